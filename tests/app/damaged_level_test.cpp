// The program on a copy of the built data whose level files or pictures a
// disk or a download has damaged, in a real window under the X display, as a
// player meets it: a level or a bonus round that cannot be loaded says so in
// the window and leads back to where it was chosen, recording nothing, and a
// full-screen background cut short still covers the main menu beneath it.
//
// The player is guided by a shadow: the same game on the same damaged data,
// run in this process under the screen harness. It makes the player the
// program starts with, says where a widget lies and which screens a click
// leads to; each click is given to the window once the window's input log
// (QM_INPUT_LOG) shows the shadow's stack settled, and counts when the
// window names the widget the shadow named. What the window shows is read
// from its pixels against the art of the built data, and what it kept from
// the player files it wrote. Shots and output are kept in
// test-artifacts/damaged-level of the build folder.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/lang/MultiLanguages.h"
#include "core/storage/XMLStorage.h"
#include "engine/EngineStartup.h"
#include "engine/InputLog.h"
#include "game/GameConfig.h"
#include "game/PlayerDataFile.h"
#include "game/UserProfiles.h"
#include "tests/app/AppUnderTest.h"
#include "tests/app/InputLogReader.h"
#include "tests/app/ShadowGuide.h"
#include "tests/app/X11Driver.h"
#include "tests/data/BuiltGame.h"
#include "tests/support/BuiltDataCopy.h"
#include "tests/support/TempDir.h"
#include "widgets/WidgetUtils.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr char kNotice[] = "GS_LevelNotLoaded";

class DamagedLevel : public ::testing::Test {
protected:
    void SetUp() override {
        QM_REQUIRE_X_DISPLAY(real_);
        ApplyQuillmarchConfiguration();
        fs::create_directories(artifacts_);
        SetInputLogSink([this](std::string_view line) { shadowLines_.emplace_back(line); });
    }

    void TearDown() override {
        if (real_.Connected() && real_.Running()) {
            real_.Signal(SIGTERM);
            real_.WaitForExit(kTimeout);
        }
        EndShadow();
        SetInputLogSink({});
        LoadLanguage("");
    }

    // The shadow runs on damaged data, so it logs.
    void EndShadow() { DropBuiltGame(shadow_); }

    // The shadow on the data, started with the players file given (none:
    // empty).
    void StartShadow(const fs::path& users) {
        EndShadow();
        shadow_ = HarnessOnBuiltData(data_->Path().string());
        if (!users.empty()) fs::copy_file(users, fs::path(shadow_->UserDir()) / GetUsersFileName());
        ASSERT_TRUE(
            GetMultiLanguages()->LoadLanguageFile(shadow_->Folder().File("lang/default.lng")));
        ASSERT_TRUE(StartBuiltDefinition(*shadow_));
    }

    // A copy of the built data, damaged by damage.
    void MakeData(const std::function<void(const fs::path&)>& damage) {
        data_ = std::make_unique<TTempDir>("damaged-level-data");
        ASSERT_EQ(CopyBuiltData(AppData(), QM_SGDTOOL, data_->Path(), false), "");
        damage(data_->Path());
    }

    // The shadow makes the player "Ada" with the profile values given and
    // saves her; the program starts on the same data with that player file
    // and comes to the main menu.
    void Launch(const std::string& run,
                const std::vector<std::pair<std::string, std::string>>& values) {
        run_ = run;
        StartShadow({});
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(ReachMainMenuWithPlayer(*shadow_, "Ada"));
        const Ref<IUserProfileCollection> profiles = shadow_->Game()->GetUserProfiles();
        for (const auto& [name, value] : values)
            profiles->GetCurrent()->GetParams()->SetValue(name, Variant(value));
        ASSERT_TRUE(profiles->Save(Ref<IEngine>(&shadow_->Engine())));
        home_ = std::make_unique<TTempDir>("damaged-level-home");
        fs::create_directories(PlayerDir());
        fs::copy_file(fs::path(shadow_->UserDir()) / GetUsersFileName(),
                      PlayerDir() / GetUsersFileName());
        // Both start with the player, as a second start does.
        StartShadow(PlayerDir() / GetUsersFileName());
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(Until([&] {
            const Ref<IGameScreenSlave> top = shadow_->Top();
            return top && top->GetName() != "GS_Logo" && top->GetName() != "GS_Splash";
        })) << shadow_->StackNames();
        shadow_->Step(20, 20);
        const std::string inputLog = (artifacts_ / (run + "-input.log")).string();
        fs::remove(inputLog);
        window_.Open(inputLog);
        ASSERT_TRUE(real_.Start(AppProgram(), {"--data", data_->Path().string()}, OutputPath(),
                                {AppAsanOptions(), "XDG_DATA_HOME=" + home_->Path().string(),
                                 "QM_INPUT_LOG=" + inputLog, "SDL_MOUSE_DOUBLE_CLICK_TIME=0"}));
        ASSERT_TRUE(real_.WaitForWindow(kTimeout)) << "no window; see " << OutputPath();
        Rest();
        ASSERT_TRUE(WindowSettled()) << "the program did not come to \"" << shadow_->StackNames()
                                     << "\"; it shows \"" << window_.Stack() << "\"";
        ASSERT_TRUE(ReachScreen("GS_Main"));
    }

    fs::path PlayerDir() const { return home_->Path() / "Tessalind" / GetProductName(); }
    std::string OutputPath() const { return (artifacts_ / (run_ + ".log")).string(); }

    void Rest() {
        shadow_->MouseMove(kRestX, kRestY);
        real_.MoveTo(kRestX, kRestY);
    }

    // Frames of the shadow until ready holds (at most 30 s of its clock).
    bool Until(const std::function<bool()>& ready) {
        return StepShadowUntil(*shadow_, ready, 1500);
    }
    bool OnTop(const std::string& name) const { return ShadowOnTop(*shadow_, name); }

    // Whether the window's log shows the shadow's stack with its top taking
    // clicks.
    bool WindowSettled() { return WindowSettledAsShadow(window_, real_, *shadow_, kTimeout); }

    // A click on the widget at path of the shadow's top screen, given to the
    // shadow, then to the window once it is settled on the same screens (again
    // while nobody in the window took it). False when the window took it
    // elsewhere or never answered.
    // A widget the top screen's control hit-tests itself (the scene's level
    // markers) is named by neither log: the click is then given once the
    // window shows the widget where the shadow does.
    bool Click(const std::string& path, bool whereShown = false) {
        const Ref<IWidget> widget = shadow_->Find(path);
        EXPECT_TRUE(widget) << path << " on " << shadow_->StackNames();
        if (!widget) return false;
        const TPoint at = shadow_->CenterOf(path);
        if (whereShown) {
            const TRect area = GetWidgetScreenBounds(widget);
            shadow_->Step(1, 20);
            const TShot shown = real_.WaitFor(
                [&](const TShot& s) {
                    int same = 0, total = 0;
                    for (int y = std::max(0, int(area.top));
                         y < std::min(s.height, int(area.bottom)); ++y) {
                        for (int x = std::max(0, int(area.left));
                             x < std::min(s.width, int(area.right)); ++x) {
                            ++total;
                            const uint32_t a = s.At(x, y), b = shadow_->Pixel(x, y);
                            bool near = true;
                            for (int shift : {0, 8, 16}) {
                                const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
                                if (d > 6 || d < -6) near = false;
                            }
                            same += near ? 1 : 0;
                        }
                    }
                    return total > 0 && same >= total * 97 / 100;
                },
                kTimeout, milliseconds(50));
            EXPECT_FALSE(shown.Empty())
                << "the window never showed " << path << " where the shadow does";
            if (shown.Empty()) return false;
        }
        const std::string stack = shadow_->StackNames();
        const size_t shadowMark = shadowLines_.size();
        shadow_->Click(at.x, at.y);
        shadow_->MouseMove(kRestX, kRestY);
        const std::string expected = ClickTakenSince(shadowLines_, shadowMark);
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (!window_.WaitFor(
                    [&](const std::vector<std::string>&) { return window_.Settled(stack); },
                    [&] { return real_.Running(); }, kTimeout)) {
                ADD_FAILURE() << "the window never settled on \"" << stack << "\" for the click on "
                              << path << "; it shows \"" << window_.Stack() << "\"";
                return false;
            }
            const size_t mark = window_.Count();
            real_.Click(at.x, at.y);
            real_.MoveTo(kRestX, kRestY);
            std::string got;
            if (!window_.WaitFor(
                    [&](const std::vector<std::string>& lines) {
                        return !(got = ClickTakenSince(lines, mark)).empty();
                    },
                    [&] { return real_.Running(); }, kTimeout)) {
                ADD_FAILURE() << "the window never said what became of the click on " << path;
                return false;
            }
            if (got == expected) return true;
            if (got.find("widget=none") == std::string::npos) {
                ADD_FAILURE() << "the click on " << path << " was taken as \"" << got
                              << "\", the shadow's as \"" << expected << "\"";
                return false;
            }
        }
        ADD_FAILURE() << "nobody in the window took the click on " << path;
        return false;
    }

    // Closes the notices a first visit shows (their "button_ok") until the
    // top screen is target; false when it never comes.
    bool ReachScreen(const std::string& target) {
        for (int guard = 0; guard < 10; ++guard) {
            Until([&] { return OnTop(target) || shadow_->Find("button_ok"); });
            // Two seconds of the shadow's time: its arrival's scenarios end.
            shadow_->Step(100, 20);
            if (OnTop(target)) return true;
            if (!shadow_->Find("button_ok") || !Click("button_ok")) break;
        }
        ADD_FAILURE() << "never reached " << target << "; the shadow shows "
                      << shadow_->StackNames();
        return false;
    }

    // The message naming the damaged files comes over the screen's own
    // notice: it names some of the files damaged and no other, in the
    // shadow and in the window (whose round may have drawn another of
    // them), and its OK leads on to the notice beneath.
    void ExpectDamagedFilesTold(const std::vector<std::string>& damaged) {
        ASSERT_TRUE(Until([&] { return OnTop("GS_DataDamaged"); })) << shadow_->StackNames();
        ASSERT_TRUE(WindowSettled()) << "the window shows \"" << window_.Stack() << "\"";
        const auto named = [](const std::vector<std::string>& lines) {
            std::vector<std::string> files;
            for (const std::string& line : lines)
                if (line.rfind("damaged-file ", 0) == 0) files.push_back(line.substr(13));
            return files;
        };
        window_.Poll();
        for (const std::vector<std::string>& told : {named(shadowLines_), named(window_.Lines())}) {
            ASSERT_FALSE(told.empty());
            for (const std::string& file : told)
                EXPECT_NE(std::find(damaged.begin(), damaged.end(), file), damaged.end()) << file;
        }
        ASSERT_TRUE(Click("button_ok"));
    }

    // The notice's OK leads back to the screens of stack (the last on top),
    // in the program and in its window.
    void ExpectOkLeadsBackTo(const std::string& stack) {
        const std::string top = stack.substr(stack.rfind(' ') + 1);
        ASSERT_TRUE(Click("button_ok"));
        ASSERT_TRUE(Until([&] { return OnTop(top); })) << shadow_->StackNames();
        EXPECT_EQ(shadow_->StackNames(), stack);
        EXPECT_TRUE(WindowSettled()) << "the window shows \"" << window_.Stack() << "\"";
    }

    // The notice in the window: its panel where the data puts it, as the
    // build drew it, and ink of its message over the panel; the shot is
    // kept.
    void ExpectNoticeShown(const std::string& step, const std::string& notice = kNotice) {
        ASSERT_TRUE(OnTop(notice)) << shadow_->StackNames();
        ASSERT_TRUE(WindowSettled()) << "the window shows \"" << window_.Stack() << "\"";
        const TPicture panel = ReadPng(data_->Path().string() + "/data/images/panel.png");
        ASSERT_FALSE(panel.pixels.empty());
        const Ref<IWidget> panelWidget = shadow_->Find("panel");
        const Ref<IWidget> message = shadow_->Find("label_message");
        ASSERT_TRUE(panelWidget && message && shadow_->Find("title") && shadow_->Find("button_ok"));
        const TRect at = GetWidgetScreenBounds(panelWidget);
        const TRect text = GetWidgetScreenBounds(message);
        // The panel is compared where nothing lies over it.
        const TRect over[] = {GetWidgetScreenBounds(shadow_->Find("title")),
                              GetWidgetScreenBounds(shadow_->Find("button_ok"))};
        const auto inside = [](const TRect& r, int x, int y) {
            return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        };
        double panelShare = 0;
        int ink = 0;
        const TShot shot = real_.WaitFor(
            [&](const TShot& s) {
                int same = 0, opaque = 0;
                ink = 0;
                for (int y = 0; y < panel.height; y += 2) {
                    for (int x = 0; x < panel.width; x += 2) {
                        const uint32_t a = panel.At(x, y);
                        if ((a >> 24) != 0xFF) continue;
                        const int sx = int(at.left) + x, sy = int(at.top) + y;
                        const bool inText = inside(text, sx, sy);
                        if (!inText && (inside(over[0], sx, sy) || inside(over[1], sx, sy)))
                            continue;
                        bool near = true;
                        for (int shift : {0, 8, 16}) {
                            const int d =
                                int((a >> shift) & 0xFF) - int((s.At(sx, sy) >> shift) & 0xFF);
                            if (d > 24 || d < -24) near = false;
                        }
                        if (inText) {
                            ink += near ? 0 : 1;
                        } else {
                            ++opaque;
                            same += near ? 1 : 0;
                        }
                    }
                }
                panelShare = opaque ? double(same) / opaque : 0;
                return panelShare >= 0.97 && ink >= 200;
            },
            kTimeout, milliseconds(50));
        if (shot.Empty()) {
            const TShot last = real_.Shot();
            if (!last.Empty()) WriteShotPng(last, (artifacts_ / (step + "-FAILED.png")).string());
            FAIL() << step << ": the window never showed the notice (panel " << panelShare
                   << ", ink " << ink << ")";
        }
        WriteShotPng(shot, (artifacts_ / (step + ".png")).string());
    }

    // The current player's values in the program's users file, deciphered.
    std::map<std::string, std::string> SavedValues() {
        std::ifstream in(PlayerDir() / GetUsersFileName(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        std::string why;
        const Ref<IHierStorage> root = DecodePlayerFileText(
            text, {GetUsersFileName(), "userprofiles", GetUsersFileKey()}, why);
        EXPECT_TRUE(root) << why;
        std::map<std::string, std::string> values;
        if (!root) return values;
        const Ref<IUserProfileCollection> profiles =
            Query<IUserProfileCollection>(CreateAbstractObject(ClassOf<TUserProfileCollection>()));
        LoadPersistObject(Ref<IInterface>(profiles), root);
        const Ref<IUserProfile> ada = profiles->GetItem(Variant("Ada"));
        EXPECT_TRUE(ada) << "no player Ada in the users file";
        const Ref<IParamCollection> params = ada ? ada->GetParams() : nullptr;
        for (int32_t i = 0; params && i < params->GetCount(); ++i) {
            const Ref<IParam> param = params->GetParam(Variant(i));
            values[param->GetName()] = TextOrEmpty(param->GetValue());
        }
        return values;
    }

    // What the window shows once two looks a tenth of a second apart agree.
    TShot StableShot() {
        TShot last;
        return real_.WaitFor(
            [&](const TShot& now) {
                const bool same = now.pixels == last.pixels;
                last = now;
                return same;
            },
            kTimeout, milliseconds(100));
    }

    // Ends the program as a session does; it saves on the way out.
    void EndProgram() {
        real_.Signal(SIGTERM);
        ASSERT_TRUE(real_.WaitForExit(kTimeout));
        EXPECT_EQ(real_.ExitStatus(), 0);
    }

    std::vector<std::string> Output() const {
        std::ifstream in(OutputPath());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    TX11Driver real_;
    std::unique_ptr<TGameHarness> shadow_;
    std::vector<std::string> shadowLines_;
    TInputLogReader window_;
    std::unique_ptr<TTempDir> data_;
    std::unique_ptr<TTempDir> home_;
    std::string run_;
    fs::path artifacts_ = fs::path(QM_ARTIFACTS_DIR) / "damaged-level";
};

// The values that take a player past the story, the map's help, the
// tutorial and Japan's mosaic, so that Japan's first level is one click from
// the map.
const std::vector<std::pair<std::string, std::string>> kPastTheFirstVisit = {
    {"show_history", "yes"},    {"show_map", "yes"},
    {"tutorial_passed", "yes"}, {"big_mosaic_completed_japan", "yes"},
    {"show_scene_hint", "yes"},
};

// A level whose file is random bytes is said to be a damaged picture in the
// window, one whose screen's pictures did not load (their resource list is
// random bytes) a screen that cannot be shown; its OK leads back to the
// scene, and the player file records nothing played.
TEST_F(DamagedLevel, ALevelThatCannotBeLoadedSaysSoAndLeadsBackToTheSceneWithNothingPlayed) {
    const struct {
        const char* run;
        const char* file;
        bool toldAtTheLevel;  // else at the start, as every list is read then
        const char* notice;
    } cases[] = {
        {"level-file", "data/levels/japan/1.xml", true, kNotice},
        {"level-resources", "data/resources/level.xml", false, "GS_ScreenNotShown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.run);
        MakeData([&](const fs::path& data) { ASSERT_EQ(ScrambleFile(data / c.file), ""); });
        ASSERT_FALSE(HasFatalFailure());
        Launch(c.run, kPastTheFirstVisit);
        ASSERT_FALSE(HasFatalFailure());
        const std::map<std::string, std::string> before = SavedValues();

        ASSERT_TRUE(Click("button_start"));
        ASSERT_TRUE(ReachScreen("GS_Map"));
        ASSERT_TRUE(Click("map_locations/japan/available/image"));
        ASSERT_TRUE(ReachScreen("GS_Scene"));
        ASSERT_TRUE(Click("control_scene/map_parts/japan/map_levels/1", true));
        if (c.toldAtTheLevel) {
            ASSERT_NO_FATAL_FAILURE(ExpectDamagedFilesTold({c.file}));
        }
        ASSERT_TRUE(Until([&] { return OnTop(c.notice); }))
            << "the shadow shows " << shadow_->StackNames();
        EXPECT_EQ(shadow_->StackNames(),
                  std::string("GS_Main GS_Map GS_Scene GS_GameNonogram ") + c.notice);
        ExpectNoticeShown(std::string(c.run) + "-notice", c.notice);
        ASSERT_FALSE(HasFatalFailure());

        ASSERT_NO_FATAL_FAILURE(ExpectOkLeadsBackTo("GS_Main GS_Map GS_Scene"));

        EndProgram();
        // The map notes the places' states on arrival; nothing of a level.
        for (const auto& [name, value] : SavedValues()) {
            if (before.count(name) && before.at(name) == value) continue;
            EXPECT_TRUE(name.rfind("location_state_", 0) == 0 || name == "enter_to_map")
                << "the player file holds " << name << " = " << value
                << " though nothing was played";
        }
    }
}

// A bonus round whose pictures are random bytes is said to be damaged in the
// window instead of ending as lost; its OK leads back to the bonus
// selection, and no score is kept.
TEST_F(DamagedLevel, ABonusRoundThatCannotBeLoadedSaysSoAndLeadsBackToTheSelection) {
    std::vector<std::string> damaged;
    MakeData([&](const fs::path& data) {
        for (const auto& entry : fs::directory_iterator(data / "data/levels/bonus/japan")) {
            ASSERT_EQ(ScrambleFile(entry.path()), "");
            damaged.push_back("data/levels/bonus/japan/" + entry.path().filename().string());
        }
    });
    ASSERT_FALSE(HasFatalFailure());
    std::vector<std::pair<std::string, std::string>> values = kPastTheFirstVisit;
    values.push_back({"location_state_japan", "completed"});
    values.push_back({"show_bonus_help", "yes"});
    Launch("bonus-round", values);
    ASSERT_FALSE(HasFatalFailure());
    const std::map<std::string, std::string> before = SavedValues();

    ASSERT_TRUE(Click("button_bonus"));
    ASSERT_TRUE(ReachScreen("GS_MainBonus"));
    ASSERT_TRUE(Click("level_buttons/japan/enabled_image/button"));
    ASSERT_NO_FATAL_FAILURE(ExpectDamagedFilesTold(damaged));
    ASSERT_TRUE(Until([&] { return OnTop(kNotice) || OnTop("GS_StatNonogramBonus"); }))
        << "the shadow shows " << shadow_->StackNames();
    EXPECT_EQ(shadow_->StackNames(), "GS_Main GS_MainBonus GS_GameBonus GS_LevelNotLoaded");
    ExpectNoticeShown("bonus-round-notice");
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_NO_FATAL_FAILURE(ExpectOkLeadsBackTo("GS_Main GS_MainBonus"));

    EndProgram();
    EXPECT_EQ(SavedValues(), before) << "the player file changed though nothing was played";
    // Nothing entered the high scores: the program wrote none of its own.
    EXPECT_FALSE(fs::exists(PlayerDir() / kHighScoresFileName));
}

// With the map's or the trophy cabinet's background cut short, the screen
// still covers the main menu: no pixel of the menu, as the window showed it
// just before, shows through, and the damaged picture is logged once.
TEST_F(DamagedLevel, AFullScreenBackgroundCutShortStillCoversTheMainMenu) {
    const struct {
        const char* run;
        const char* picture;
        const char* button;
        const char* screen;
    } cases[] = {
        {"map-background", "map_background.jpg", "button_start", "GS_Map"},
        {"cabinet-background", "cabinet_background.jpg", "button_trophies", "GS_Trophy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.run);
        MakeData([&](const fs::path& data) {
            ASSERT_EQ(CutFileToHalf(data / "data/images/world" / c.picture), "");
        });
        ASSERT_FALSE(HasFatalFailure());
        Launch(c.run, kPastTheFirstVisit);
        ASSERT_FALSE(HasFatalFailure());
        const TShot menu = StableShot();
        ASSERT_FALSE(menu.Empty());
        WriteShotPng(menu, (artifacts_ / (std::string(c.run) + "-menu.png")).string());

        ASSERT_TRUE(Click(c.button));
        ASSERT_TRUE(ReachScreen(c.screen));
        ASSERT_TRUE(WindowSettled()) << "the window shows \"" << window_.Stack() << "\"";
        // Blocks of 8 x 8 pixels of the menu, with a fair number of pixels
        // of no dark shade, found again exactly in the window over the
        // screen (a glyph of a caption may meet the menu's by chance, never
        // the picture around it); the resting pointer's corner is left out.
        const auto showingThrough = [&](const TShot& s) {
            int count = 0;
            for (int top = 0; top + 8 <= menu.height; top += 8) {
                for (int left = 0; left + 8 <= menu.width; left += 8) {
                    if (left + 8 > kRestX - 8 && top + 8 > kRestY - 8) continue;
                    int bright = 0;
                    bool same = true;
                    for (int y = top; y < top + 8; ++y) {
                        for (int x = left; x < left + 8; ++x) {
                            const uint32_t p = menu.At(x, y);
                            if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) >= 96) ++bright;
                            same = same && s.At(x, y) == p;
                        }
                    }
                    if (same && bright >= 16) ++count;
                }
            }
            return count;
        };
        const TShot shot = StableShot();
        ASSERT_FALSE(shot.Empty());
        const int through = showingThrough(shot);
        WriteShotPng(shot, (artifacts_ / (std::string(c.run) + "-screen.png")).string());
        EXPECT_EQ(through, 0) << "blocks of the main menu show through " << c.screen;

        EndProgram();
        int named = 0;
        for (const std::string& line : Output())
            if (line.find(c.picture) != std::string::npos) ++named;
        EXPECT_EQ(named, 1) << "the damaged picture is not logged once";
    }
}

}  // namespace
