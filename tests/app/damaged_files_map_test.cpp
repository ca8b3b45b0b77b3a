// The mapping of the damaged-files table (damaged_files_test.cpp): where the
// game reads each file of its built data. On an intact copy of the built
// data, the real program walks each route in a window of its own X server,
// from a start with a player whose values open what the route needs, and the
// system says which files each step opened (inotify, tests/app/
// FileOpenWatch.h): no hook in the program. What a route found is written
// for the table (tests/app/DamagedFilesMap.h): the player files, each click
// with the widget the input log named for it, and the files each step
// opened. The definition's start-up list and what it names, and where each
// screen's OK lies, are written too.
//
// The player is guided by a shadow, as in the damaged-level tests: the same
// game on the same data in this process, which makes the player the route
// starts with, says where a widget lies and which screens a click leads to;
// each click is given to the window once its input log shows the shadow's
// stack settled, and counts when the window names the widget the shadow
// named.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/lang/MultiLanguages.h"
#include "core/packs/Cipher.h"
#include "core/storage/XMLStorage.h"
#include "engine/EngineStartup.h"
#include "engine/InputLog.h"
#include "game/GameConfig.h"
#include "game/UserProfiles.h"
#include "tests/app/AppUnderTest.h"
#include "tests/app/DamagedFilesMap.h"
#include "tests/app/DamagedFilesRun.h"
#include "tests/app/FileOpenWatch.h"
#include "tests/app/InputLogReader.h"
#include "tests/app/OwnXServer.h"
#include "tests/app/ShadowGuide.h"
#include "tests/app/X11Driver.h"
#include "tests/data/BuiltGame.h"
#include "tests/support/BuiltDataCopy.h"
#include "tests/support/TempDir.h"
#include "widgets/WidgetUtils.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

const char* const kLocations[] = {"japan", "rome", "tibet", "egypt", "greece", "aztecs", "china"};

using TValues = std::vector<std::pair<std::string, std::string>>;

// A player past every first visit and every hint (a level's hints come once
// its start has played, when the window may already have taken the next
// click), with every location, level and bonus round open and points for
// the shops.
TValues EverythingOpen() {
    TValues values = {{"show_history", "yes"},          {"show_map", "yes"},
                      {"tutorial_passed", "yes"},       {"show_scene_hint", "yes"},
                      {"show_bonus_help", "yes"},       {"show_shop_hint", "yes"},
                      {"show_hint_after_purchase", "yes"}, {"show_hint_button_hint", "yes"},
                      {"show_right_button_hint", "yes"}, {"show_autocomplete_hint", "yes"},
                      {"magic_points", "100000"},       {"new_bonus_levels_enabled", "no"}};
    for (const char* location : kLocations) {
        values.push_back({std::string("big_mosaic_completed_") + location, "yes"});
        values.push_back({std::string("location_state_") + location, "completed"});
        values.push_back({std::string("current_level_") + location, "11"});
    }
    return values;
}

// A player past every first visit who has completed nothing: Japan open,
// the other places locked, Japan's first level the current one.
TValues NothingDone() {
    TValues values;
    for (const auto& [name, value] : EverythingOpen())
        if (name.rfind("location_state_", 0) != 0 && name.rfind("current_level_", 0) != 0 &&
            name.rfind("big_mosaic_completed_", 0) != 0)
            values.push_back({name, value});
    values.push_back({"big_mosaic_completed_japan", "yes"});
    return values;
}

TValues With(TValues values, const std::string& name, const std::string& value) {
    for (auto& [n, v] : values)
        if (n == name) {
            v = value;
            return values;
        }
    values.push_back({name, value});
    return values;
}

class RouteMapping : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        ASSERT_TRUE(xserver_.Running()) << xserver_.Failure();
        QM_REQUIRE_X_DISPLAY(real_);
        ApplyQuillmarchConfiguration();
        SetInputLogSink([this](std::string_view line) { shadowLines_.emplace_back(line); });
        fs::create_directories(DamagedFilesArtifactsDir());
        route_.name = GetParam();
        fs::remove(RouteFile(route_.name));
        fs::remove_all(RouteHome(route_.name).parent_path());
        data_ = std::make_unique<TTempDir>("damaged-files-map-data");
        ASSERT_EQ(CopyBuiltData(AppData(), QM_SGDTOOL, data_->Path(), false), "");
    }

    void TearDown() override {
        if (real_.Connected() && real_.Running()) {
            real_.Signal(SIGTERM);
            real_.WaitForExit(kRunTimeout);
        }
        DropBuiltGame(shadow_);
        SetInputLogSink({});
        LoadLanguage("");
    }

    // The shadow on the intact data, started with the players file given
    // (none: empty).
    void StartShadow(const fs::path& users) {
        DropBuiltGame(shadow_);
        shadow_ = HarnessOnBuiltData(data_->Path().string());
        if (!users.empty()) fs::copy_file(users, fs::path(shadow_->UserDir()) / GetUsersFileName());
        ASSERT_TRUE(GetMultiLanguages()->LoadLanguageFile(shadow_->Folder().File("lang/default.lng")));
        ASSERT_TRUE(StartBuiltDefinition(*shadow_));
    }

    // The shadow makes the player "Ada" with values and saves her as the
    // route's player data; the program starts on the data with a copy of it,
    // watched from before its start, and its window comes to the shadow's
    // first screens.
    void Launch(const TValues& values) {
        StartShadow({});
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(ReachMainMenuWithPlayer(*shadow_, "Ada"));
        const Ref<IUserProfileCollection> profiles = shadow_->Game()->GetUserProfiles();
        for (const auto& [name, value] : values) profiles->GetCurrent()->GetParams()->SetValue(name, Variant(value));
        ASSERT_TRUE(profiles->Save(Ref<IEngine>(&shadow_->Engine())));
        const fs::path players = RouteHome(route_.name) / "Tessalind" / GetProductName();
        fs::create_directories(players);
        fs::copy_file(fs::path(shadow_->UserDir()) / GetUsersFileName(), players / GetUsersFileName());
        StartShadow(players / GetUsersFileName());
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(Until([&] {
            const Ref<IGameScreenSlave> top = shadow_->Top();
            return top && top->GetName() != "GS_Logo" && top->GetName() != "GS_Splash";
        })) << shadow_->StackNames();
        shadow_->Step(20, 20);

        home_ = std::make_unique<TTempDir>("damaged-files-map-home");
        fs::copy(RouteHome(route_.name), home_->Path(), fs::copy_options::recursive);
        watch_ = std::make_unique<TFileOpenWatch>(data_->Path());
        ASSERT_EQ(watch_->Failure(), "");
        const std::string inputLog = (DamagedFilesArtifactsDir() / ("map-" + route_.name + "-input.log")).string();
        fs::remove(inputLog);
        window_.Open(inputLog);
        ASSERT_TRUE(real_.Start(AppProgram(), {"--data", data_->Path().string()}, OutputPath(),
                                DamagedFilesEnvironment(home_->Path(), inputLog)));
        ASSERT_TRUE(real_.WaitForWindow(kRunTimeout)) << "no window; see " << OutputPath();
        Rest();
        ASSERT_TRUE(SkipLogo(real_, window_));
        ASSERT_TRUE(WindowSettled()) << "the program did not come to \"" << shadow_->StackNames()
                                     << "\"; it shows \"" << window_.Stack() << "\"";
        route_.start = shadow_->StackNames();
        TakeOpened(0);
    }

    fs::path OutputPath() const { return DamagedFilesArtifactsDir() / ("map-" + route_.name + ".log"); }

    void Rest() {
        shadow_->MouseMove(kRestX, kRestY);
        real_.MoveTo(kRestX, kRestY);
    }

    // Frames of the shadow until ready holds (at most 60 s of its clock).
    bool Until(const std::function<bool()>& ready) { return StepShadowUntil(*shadow_, ready, 3000); }
    bool OnTop(const std::string& name) const { return ShadowOnTop(*shadow_, name); }
    bool WindowSettled() { return WindowSettledAsShadow(window_, real_, *shadow_, kRunTimeout); }

    // What the step the window has settled after opened: once it has drawn
    // a few frames more, since a picture is decoded when it is first drawn.
    void TakeOpened(int step) {
        ASSERT_TRUE(WaitForFrames(real_, window_, kGraceFrames)) << "the window stopped drawing";
        const TFileOpenWatch::TSeen seen = watch_->Take();
        ASSERT_EQ(watch_->Failure(), "");
        EXPECT_TRUE(seen.changed.empty()) << "the program changed its data: " << *seen.changed.begin();
        route_.opened[step].insert(seen.opened.begin(), seen.opened.end());
    }

    // The path, in the top screen's window, of its first widget of that name
    // (depth first); empty when none.
    std::string PathOf(const std::string& name) {
        const Ref<IGameScreenSlave> top = shadow_->Top();
        const Ref<IWidget> root = top ? top->GetWindowWidget() : nullptr;
        return WidgetPathBelow(root, FindNamed(root, name));
    }

    // A click on the widget at path of the shadow's top screen, given to the
    // shadow, then to the window once it is settled on the same screens (again
    // while nobody in the window took it), recorded as the route's next step
    // with what the step opened. False when the window took it elsewhere or
    // never answered.
    // A widget the top screen's control hit-tests itself (the map's places,
    // the scene's level markers) is named by neither log, and its control
    // may not take clicks while the screen comes in: the click is then given
    // once the window shows the widget where the shadow does, and the step
    // keeps that picture for the table's runs to wait for.
    bool Click(const std::string& path, bool whereShown = false) {
        const Ref<IWidget> widget = shadow_->Find(path);
        EXPECT_TRUE(widget) << path << " on " << shadow_->StackNames();
        if (!widget) return false;
        const TPoint at = shadow_->CenterOf(path);
        TRouteStep step;
        step.from = shadow_->StackNames();
        step.x = at.x;
        step.y = at.y;
        if (whereShown) {
            // Two seconds of the shadow's time: the scene's markers are in
            // place and still.
            shadow_->Step(100, 20);
            const TRect area = GetWidgetScreenBounds(widget);
            TWindowPatch expected;
            expected.left = std::max(0, int(area.left));
            expected.top = std::max(0, int(area.top));
            expected.width = std::min(1024, int(area.right)) - expected.left;
            expected.height = std::min(768, int(area.bottom)) - expected.top;
            for (int y = 0; y < expected.height; ++y)
                for (int x = 0; x < expected.width; ++x)
                    expected.pixels.push_back(shadow_->Pixel(expected.left + x, expected.top + y) & 0xFFFFFF);
            const TShot shown = real_.WaitFor([&](const TShot& s) { return PatchShown(s, expected); },
                                              kRunTimeout, milliseconds(50));
            EXPECT_FALSE(shown.Empty()) << "the window never showed " << path << " where the shadow does";
            if (shown.Empty()) return false;
            // The window's own pixels, which the table's runs will see.
            step.shown = expected;
            for (int y = 0; y < expected.height; ++y)
                for (int x = 0; x < expected.width; ++x)
                    step.shown.pixels[size_t(y) * expected.width + x] = shown.At(expected.left + x, expected.top + y);
        }
        const size_t shadowMark = shadowLines_.size();
        shadow_->Click(at.x, at.y);
        shadow_->MouseMove(kRestX, kRestY);
        step.taken = ClickTakenSince(shadowLines_, shadowMark);
        EXPECT_FALSE(step.taken.empty()) << "the shadow did not log the click on " << path;
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (!window_.WaitFor([&](const std::vector<std::string>&) { return window_.Settled(step.from); },
                                 [&] { return real_.Running(); }, kRunTimeout)) {
                ADD_FAILURE() << "the window never settled on \"" << step.from << "\" for the click on " << path
                              << "; it shows \"" << window_.Stack() << "\"";
                return false;
            }
            const size_t mark = window_.Count();
            PointAndClick(real_, window_, at.x, at.y);
            std::string got;
            if (!window_.WaitFor([&](const std::vector<std::string>& lines) {
                    return !(got = ClickTakenSince(lines, mark)).empty();
                }, [&] { return real_.Running(); }, kRunTimeout)) {
                ADD_FAILURE() << "the window never said what became of the click on " << path;
                return false;
            }
            if (SameClick(step.taken, got) &&
                (step.taken.rfind("widget=none|") == std::string::npos || shadow_->StackNames() == step.from ||
                 LedAway(real_, window_, step.from))) {
                route_.steps.push_back(step);
                // The shadow's screens after the click, settled in the
                // window, and what they opened.
                Until([&] { return ShadowSettled(); });
                if (!WindowSettled()) {
                    ADD_FAILURE() << "after the click on " << path << " the window never came to \""
                                  << shadow_->StackNames() << "\"; it shows \"" << window_.Stack() << "\"";
                    return false;
                }
                TakeOpened(int(route_.steps.size()));
                return !HasFatalFailure();
            }
            if (got.find("widget=none") == std::string::npos) {
                ADD_FAILURE() << "the click on " << path << " was taken as \"" << got << "\", the shadow's as \""
                              << step.taken << "\"";
                return false;
            }
        }
        ADD_FAILURE() << "nobody in the window took the click on " << path;
        return false;
    }
    // The first widget of that name on the top screen.
    bool ClickNamed(const std::string& name, bool whereShown = false) {
        const std::string path = PathOf(name);
        EXPECT_FALSE(path.empty()) << "no " << name << " on " << shadow_->StackNames();
        return !path.empty() && Click(path, whereShown);
    }

    // Whether the shadow's top screen takes clicks: its last "top" line
    // says ready since the stack last changed.
    bool ShadowSettled() {
        for (auto it = shadowLines_.rbegin(); it != shadowLines_.rend(); ++it) {
            if (it->rfind("screens", 0) == 0) return false;
            if (it->rfind("top ", 0) == 0) return it->size() > 6 && it->compare(it->size() - 6, 6, " ready") == 0;
        }
        return false;
    }

    // Closes the notices a first visit shows (their "button_ok"), each a
    // step of the route, until the top screen is target; false when it
    // never comes.
    bool Reach(const std::string& target) {
        for (int guard = 0; guard < 10; ++guard) {
            Until([&] { return (OnTop(target) || shadow_->Find("button_ok")) && ShadowSettled(); });
            // Half a second of the shadow's time more: what moves in with
            // the screen is in place.
            shadow_->Step(25, 20);
            if (OnTop(target)) return true;
            if (!shadow_->Find("button_ok") || !Click("button_ok")) break;
        }
        ADD_FAILURE() << "never reached " << target << "; the shadow shows " << shadow_->StackNames();
        return false;
    }

    // The main menu's button, to the screen it opens.
    bool Open(const std::string& button, const std::string& screen) {
        return ClickNamed(button) && Reach(screen);
    }

    bool ToScene(const std::string& location) {
        return Open("button_start", "GS_Map") &&
               Click("map_locations/" + location + "/available/image", true) && Reach("GS_Scene");
    }

    // From a level's or a bonus round's screen back to the screen it came
    // from, through its menu's leave button and the question that may
    // follow.
    bool LeaveLevel(const std::string& back) {
        if (!ClickNamed("button_menu") || !Reach("GS_MiniMenu") || !ClickNamed("button_main_menu")) return false;
        Until([&] { return OnTop(back) || OnTop("GS_QueryMainMenu"); });
        if (OnTop("GS_QueryMainMenu") && !ClickNamed("button_yes")) return false;
        return Reach(back);
    }

    void Walk(const std::string& name);

    void Finish() {
        route_.end = shadow_->StackNames();
        real_.Signal(SIGTERM);
        ASSERT_TRUE(real_.WaitForExit(kRunTimeout));
        EXPECT_EQ(real_.ExitStatus(), 0);
        ASSERT_TRUE(WriteRoute(route_));
    }

    TOwnXServer xserver_;  // before the driver, which opens its display
    TX11Driver real_;
    std::unique_ptr<TGameHarness> shadow_;
    std::vector<std::string> shadowLines_;
    TInputLogReader window_;
    std::unique_ptr<TTempDir> data_;
    std::unique_ptr<TTempDir> home_;
    std::unique_ptr<TFileOpenWatch> watch_;
    TRoute route_;
};

void RouteMapping::Walk(const std::string& name) {
    const auto starts = [&](const char* head) { return name.rfind(head, 0) == 0; };
    const std::string location = name.substr(name.find('_') + 1);
    if (name == "menu") {
        Launch(EverythingOpen());
    } else if (name == "dialogs") {
        Launch(EverythingOpen());
        ASSERT_TRUE(Open("button_options", "GS_Options") && ClickNamed("button_close") && Reach("GS_Main"));
        ASSERT_TRUE(Open("button_profiles", "GS_UserProfiles") && ClickNamed("button_cancel") && Reach("GS_Main"));
        ASSERT_TRUE(Open("button_highscores", "GS_HighScores") && ClickNamed("button_close") && Reach("GS_Main"));
        ASSERT_TRUE(Open("button_exit", "GS_Quit") && ClickNamed("button_cancel") && Reach("GS_Main"));
    } else if (name == "story") {
        Launch(With(EverythingOpen(), "show_history", "no"));
        ASSERT_TRUE(Open("button_start", "GS_History"));
    } else if (name == "tutorial") {
        Launch(EverythingOpen());
        ASSERT_TRUE(ToScene("japan"));
        ASSERT_TRUE(Click("control_scene/map_parts/japan/map_levels/1", true) && Reach("GS_GameNonogram"));
        ASSERT_TRUE(ClickNamed("button_menu") && Reach("GS_MiniMenu"));
        ASSERT_TRUE(ClickNamed("button_rules") && Reach("GS_Tutorial"));
    } else if (name == "map") {
        Launch(EverythingOpen());
        ASSERT_TRUE(Open("button_start", "GS_Map"));
    } else if (name == "map_expert") {
        // Every place completed at expert level: the gold looks.
        TValues values = EverythingOpen();
        for (const char* place : kLocations) values = With(values, std::string("expert_location_") + place, "yes");
        Launch(values);
        ASSERT_TRUE(Open("button_start", "GS_Map"));
    } else if (name == "map_new") {
        Launch(NothingDone());
        ASSERT_TRUE(Open("button_start", "GS_Map"));
    } else if (name == "bonus_new") {
        Launch(NothingDone());
        ASSERT_TRUE(Open("button_bonus", "GS_MainBonus"));
    } else if (name == "scene_progress") {
        // Japan half played: levels done (the first at expert level), the
        // current one and those still locked.
        TValues values = With(NothingDone(), "current_level_japan", "5");
        for (const char* award : {"award_speed", "award_hint", "award_error"})
            values = With(values, std::string(award) + "japan_1", "yes");
        Launch(values);
        ASSERT_TRUE(ToScene("japan"));
    } else if (name == "trophies") {
        // Every trophy owned: their full looks.
        TValues values = EverythingOpen();
        for (const char* trophy : {"trophy_japan", "trophy_rome", "trophy_tibet", "trophy_egypt", "trophy_greece",
                                   "trophy_aztecs", "trophy_china", "trophy_error_big", "trophy_error_small",
                                   "trophy_hint_big", "trophy_hint_small", "trophy_speed_big", "trophy_speed_small"})
            values = With(values, trophy, "yes");
        Launch(values);
        ASSERT_TRUE(Open("button_trophies", "GS_Trophy"));
    } else if (name == "bonus") {
        Launch(EverythingOpen());
        ASSERT_TRUE(Open("button_bonus", "GS_MainBonus"));
        for (const char* place : kLocations) {
            ASSERT_TRUE(Click(std::string("level_buttons/") + place + "/enabled_image/button") &&
                        Reach("GS_GameBonus"));
            ASSERT_TRUE(LeaveLevel("GS_MainBonus"));
        }
    } else if (starts("scene_")) {
        Launch(EverythingOpen());
        ASSERT_TRUE(ToScene(location));
    } else if (starts("mosaic_")) {
        Launch(With(EverythingOpen(), "big_mosaic_completed_" + location, "no"));
        ASSERT_TRUE(Open("button_start", "GS_Map"));
        ASSERT_TRUE(Click("map_locations/" + location + "/available/image", true));
        ASSERT_TRUE(Reach("GS_GameBigMosaic"));
    } else if (starts("levels_")) {
        Launch(EverythingOpen());
        ASSERT_TRUE(ToScene(location));
        for (int level = 1; level <= 10; ++level) {
            SCOPED_TRACE("level " + std::to_string(level));
            const std::string marker = "control_scene/map_parts/" + location + "/map_levels/" + std::to_string(level);
            if (!shadow_->Find(marker)) break;
            ASSERT_TRUE(Click(marker, true) && Reach("GS_GameNonogram"));
            ASSERT_TRUE(LeaveLevel("GS_Scene"));
        }
    } else if (starts("shop_")) {
        Launch(EverythingOpen());
        ASSERT_TRUE(ToScene(location));
        ASSERT_TRUE(ClickNamed("button_shop") && Reach("GS_SceneShop"));
    } else {
        FAIL() << "no route " << name;
    }
}

TEST_P(RouteMapping, OpensTheFilesItNeeds) {
    Walk(GetParam());
    ASSERT_FALSE(HasFatalFailure());
    Finish();
}

INSTANTIATE_TEST_SUITE_P(Routes, RouteMapping, ::testing::ValuesIn(DamagedFilesRouteNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// The key the build enciphers the game definition and the resource lists
// with.
std::string Deciphered(const fs::path& file) {
    return TCipher_Xtea(GetDataFileKey()).CodeString(ReadFileBytes(file.string()), paDecode, kFormatHex);
}

// A list's "\"-separated path as the data folder's relative "/" path.
std::string Relative(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// The files the start cannot do without, from the data: the game
// definition and the base texts (the program's fixed names), every resource
// list the definition loads before the first screen ("synch"), and the
// fonts those lists name: each font's atlas and its glyph table.
TEST(DamagedFilesStart, TheStartFilesAreTakenFromTheDefinition) {
    ApplyQuillmarchConfiguration();
    const fs::path data = AppData();
    // A font's glyph table is read from the data folder as the list loads.
    TCurrentFolder inData(data);
    std::vector<std::string> files = {kDefinitionFile, kBaseTextsFile};
    const Ref<IHierStorage> definition = LoadStorageFromXML(Deciphered(data / kDefinitionFile));
    const Ref<IHierStorage> lists = definition->FindChild("resourcefiles");
    ASSERT_TRUE(lists);
    for (int32_t i = 0; i < lists->GetChildCount("resourcefile"); ++i) {
        const Ref<IHierStorage> list = lists->GetChild("resourcefile", i);
        if (list->GetValue("loadmode", Variant("")).ToString() != "synch") continue;
        const std::string listFile = Relative(list->GetValue("filename", Variant("")).ToString());
        files.push_back(listFile);
        const Ref<IHierStorage> content = LoadStorageFromXML(Deciphered(data / listFile))->FindChild("content");
        ASSERT_TRUE(content) << listFile;
        for (int32_t j = 0; j < content->GetChildCount("resource"); ++j) {
            const Ref<IHierStorage> resource = content->GetChild("resource", j);
            if (resource->GetValue("type", Variant("")).ToString() != "FontResource") continue;
            files.push_back(Relative(resource->GetValue("file", Variant("")).ToString()));
            // "\file=data/fonts/NAME.xml": the glyph table.
            const std::string outStorage = resource->GetValue("_outstorage", Variant("")).ToString();
            const size_t at = outStorage.find("file=");
            ASSERT_NE(at, std::string::npos) << outStorage;
            files.push_back(Relative(outStorage.substr(at + 5, outStorage.find('\\', at) - at - 5)));
        }
    }
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    for (const std::string& file : files) EXPECT_TRUE(fs::is_regular_file(data / file)) << file;
    fs::create_directories(DamagedFilesMapDir());
    std::ofstream out(StartFilesFile());
    for (const std::string& file : files) out << file << "\n";
    ASSERT_TRUE(out.good());
}

// Where each screen's "button_ok" lies, for the table's runs to close the
// notices the damage brings without a shadow of their own.
TEST(DamagedFilesStart, TheOkButtonsOfTheScreensAreFound) {
    std::unique_ptr<TGameHarness> game = HarnessOnBuiltData(AppData());
    ASSERT_TRUE(GetMultiLanguages()->LoadLanguageFile(game->Folder().File("lang/default.lng")));
    ASSERT_TRUE(StartBuiltDefinition(*game));
    const Ref<IGSCollection> screens = game->Game()->GetGameScreens();
    ASSERT_TRUE(screens);
    fs::create_directories(DamagedFilesMapDir());
    std::ofstream out(OkButtonsFile());
    int found = 0;
    for (int32_t i = 0; i < screens->GetCount(); ++i) {
        const Ref<IGameScreenSlave> screen = screens->GetItem(Variant(i));
        const Ref<IWidget> ok = screen ? FindNamed(screen->GetWindowWidget(), "button_ok") : nullptr;
        if (!ok) continue;
        const TRect r = GetWidgetScreenBounds(ok);
        out << screen->GetName() << "\t" << (r.left + r.right) / 2 << "\t" << (r.top + r.bottom) / 2 << "\n";
        ++found;
    }
    ASSERT_TRUE(out.good());
    EXPECT_GT(found, 0);
    DropBuiltGame(game);
    LoadLanguage("");
}

}  // namespace
