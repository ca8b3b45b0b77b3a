// The mapping of the damaged-files table (damaged_files_test.cpp): where the
// game reads each file of its built data. Each route is walked by the game
// itself, headless, in this process (the screen harness on a copy of the
// built data, with the engine's audio device that outputs nothing, so that
// sounds and music load as in the program), from a start with a player
// whose values open what the route needs; the system says which files each
// step opened (inotify on the copy, tests/support/FileOpenWatch.h): no hook in
// the game. What a route found is written for the table (tests/app/
// DamagedFilesMap.h): the player files, each step with where it is given and
// the widget the input log named for it, and the files each step opened,
// with how long after its screens settled. The definition's start-up list
// and what it names, and where each screen's OK lies, are written too.
//
// The game runs with the seed the table's runs give the program
// (QM_RANDOM_SEED), so that it draws the same bonus pictures, mosaic
// shuffles and tips; a step is given once the screens are settled, as a
// run gives it, the pointer first brought where it goes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/lang/MultiLanguages.h"
#include "core/packs/Cipher.h"
#include "core/storage/XMLStorage.h"
#include "engine/EngineStartup.h"
#include "engine/InputLog.h"
#include "game/GameConfig.h"
#include "game/HighScores.h"
#include "game/UserProfiles.h"
#include "minigames/BonusControl.h"
#include "nonogram/ControlGameNonogram.h"
#include "nonogram/NonogramRules.h"
#include "nonogram/TutorialControl.h"
#include "tests/app/AppUnderTest.h"
#include "tests/app/DamagedFilesMap.h"
#include "tests/app/DamagedFilesRun.h"
#include "tests/app/InputLogReader.h"
#include "tests/data/BuiltGame.h"
#include "tests/data/DataReaders.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/FileOpenWatch.h"
#include "tests/support/TempDir.h"
#include "widgets/WidgetUtils.h"

namespace {

namespace fs = std::filesystem;

// The game's clock per frame, as in the table's runs: the program's frame
// (10 ms of the wall clock) at twice the wall clock's pace.
constexpr int kFrameMs = 10 * kClockRate;
// Frames the game runs on after a step's screens have settled before the
// next step, so that what shows a little later (a picture is decoded when
// it is first drawn) is taken with the step.
constexpr int kLingerFrames = 25;
// A screen's landmarks: the first few of its buttons, each once it has stayed
// as it is for a few frames.
constexpr size_t kLandmarks = 4;
constexpr int kStillFrames = 10;
// A bound on any wait of the route: a minute of the game's clock.
constexpr int kMaxFrames = 3000;

using TValues = std::vector<std::pair<std::string, std::string>>;

// A player past every first visit and every hint (a level's hints come once
// its start has played), with every location, level and bonus round open,
// points for the shops and auto-complete on.
TValues EverythingOpen() {
    TValues values = {{"show_history", "yes"},          {"show_map", "yes"},
                      {"tutorial_passed", "yes"},       {"show_scene_hint", "yes"},
                      {"show_bonus_help", "yes"},       {"show_shop_hint", "yes"},
                      {"show_hint_after_purchase", "yes"}, {"show_hint_button_hint", "yes"},
                      {"show_right_button_hint", "yes"}, {"show_autocomplete_hint", "yes"},
                      {"magic_points", "100000"},       {"new_bonus_levels_enabled", "no"},
                      {"UseAutoComplete", "yes"}};
    for (const char* location : kLocations) {
        values.push_back({std::string("big_mosaic_completed_") + location, "yes"});
        values.push_back({std::string("location_state_") + location, "completed"});
        values.push_back({std::string("current_level_") + location, "11"});
    }
    return values;
}

// A player past every first visit who has completed the locations before
// the one given and none after: that one open, the later ones locked, its
// first level the current one.
TValues OpenUpTo(const std::string& open) {
    TValues values;
    for (const auto& [name, value] : EverythingOpen())
        if (name.rfind("location_state_", 0) != 0 && name.rfind("current_level_", 0) != 0 &&
            name.rfind("big_mosaic_completed_", 0) != 0)
            values.push_back({name, value});
    for (const char* location : kLocations) {
        if (location == open) break;
        values.push_back({std::string("location_state_") + location, "completed"});
        values.push_back({std::string("current_level_") + location, "11"});
        values.push_back({std::string("big_mosaic_completed_") + location, "yes"});
    }
    values.push_back({"big_mosaic_completed_" + open, "yes"});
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

// The stamp of what a mapping is made from: every file of the built data
// (its name, size and time: the build writes a file it makes anew) and this
// program (its size and time), which holds the routes and the game. A
// mapping whose files carry it is not made again.
const std::string& DataStamp() {
    static const std::string stamp = [] {
        uint64_t hash = 1469598103934665603ull;
        const auto mix = [&](const std::string& bytes) {
            for (const char c : bytes) hash = (hash ^ uint8_t(c)) * 1099511628211ull;
            hash = (hash ^ 0xFF) * 1099511628211ull;
        };
        const auto identity = [&](const std::string& path) {
            struct stat status {};
            if (::stat(path.c_str(), &status) == 0)
                mix(std::to_string(status.st_size) + "/" + std::to_string(status.st_mtim.tv_sec) + "." +
                    std::to_string(status.st_mtim.tv_nsec));
        };
        for (const std::string& file : DataFolderFiles(AppData())) {
            mix(file);
            identity((fs::path(AppData()) / file).string());
        }
        identity("/proc/self/exe");
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
        return std::string(text);
    }();
    return stamp;
}

// Skips a test whose file of the mapping was made from the data and the
// program as they are now.
#define QM_SKIP_WHEN_MAPPED(file)                                                         \
    do {                                                                                  \
        if (MappedStamp(file) == DataStamp()) GTEST_SKIP() << "mapped already: " << (file); \
    } while (false)

// Every file of the built data, relative to its folder with "/".
const std::set<std::string>& BuiltFileSet() {
    static const std::set<std::string> files = [] {
        std::set<std::string> all;
        for (const auto& entry : fs::recursive_directory_iterator(AppData()))
            if (entry.is_regular_file()) all.insert(entry.path().lexically_relative(AppData()).generic_string());
        return all;
    }();
    return files;
}

// The files each resource of the definition's lists is read from besides
// its own, by the resource's name: the list that names it and, for a font,
// its glyph table. A landmark drawing the resource cannot show as it did
// with either damaged.
const std::map<std::string, std::set<std::string>>& ReadWith() {
    static const std::map<std::string, std::set<std::string>> with = [] {
        std::map<std::string, std::set<std::string>> files;
        for (const TResourceList& list : DefinitionLists(AppData())) {
            for (const TListedResource& resource : ListedResources(AppData(), list)) {
                std::set<std::string>& own = files[resource.name];
                own.insert(RelativeDataPath(list.file));
                if (!resource.glyphTable.empty()) own.insert(resource.glyphTable);
            }
        }
        return files;
    }();
    return with;
}

// The runs of a picture's coloured cells, along its rows or its columns,
// whichever has fewer: each a drag (or a click for one cell) that opens
// them all with the arrow.
struct TRun {
    int r0, c0, r1, c1;
};
std::vector<TRun> FullRuns(const std::vector<std::string>& rows) {
    const auto runs = [&](bool alongRows) {
        std::vector<TRun> found;
        const int lines = alongRows ? int(rows.size()) : int(rows.empty() ? 0 : rows[0].size());
        const int length = alongRows ? int(rows.empty() ? 0 : rows[0].size()) : int(rows.size());
        for (int line = 0; line < lines; ++line) {
            int start = -1;
            for (int i = 0; i <= length; ++i) {
                const bool full = i < length && (alongRows ? rows[size_t(line)][size_t(i)]
                                                           : rows[size_t(i)][size_t(line)]) != '0';
                if (full && start < 0) start = i;
                if (!full && start >= 0) {
                    found.push_back(alongRows ? TRun{line, start, line, i - 1} : TRun{start, line, i - 1, line});
                    start = -1;
                }
            }
        }
        return found;
    };
    std::vector<TRun> byRows = runs(true), byCols = runs(false);
    return byRows.size() <= byCols.size() ? byRows : byCols;
}

class RouteMapping : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        ApplyQuillmarchConfiguration();
        SetInputLogSink([this](std::string_view line) { shadowLines_.emplace_back(line); });
        route_.name = GetParam();
        QM_SKIP_WHEN_MAPPED(RouteFile(route_.name));
        fs::remove(RouteFile(route_.name));
        fs::remove_all(RouteHome(route_.name).parent_path());
    }

    void TearDown() override {
        watch_.reset();
        DropBuiltGame(game_);
        SetInputLogSink({});
        LoadLanguage("");
    }

    // The game on a copy of the built data, with the player files of
    // players (none: empty), seeded as the table's runs seed the program;
    // watched from before its start when watched.
    void StartGame(const fs::path& players, bool watched) {
        watch_.reset();
        DropBuiltGame(game_);
        shadowLines_.clear();
        game_ = HarnessOnBuiltData(AppData());
        if (!players.empty())
            for (const auto& entry : fs::directory_iterator(players))
                fs::copy_file(entry.path(), fs::path(game_->UserDir()) / entry.path().filename());
        if (watched) {
            watch_ = std::make_unique<TFileOpenWatch>(game_->Folder().Path());
            ASSERT_EQ(watch_->Failure(), "");
        }
        ASSERT_TRUE(GetMultiLanguages()->LoadLanguageFile(game_->Folder().File(kBaseTextsFile)));
        const TEnvGuard seed("QM_RANDOM_SEED", kDamagedFilesSeed);
        ASSERT_TRUE(StartBuiltDefinition(*game_));
    }

    // The game makes the player "Ada" with values and saves her as the
    // route's player data (with high-score tables emptied when asked, so
    // that any score is a record); it then starts again on a copy of it,
    // watched, and is brought past its logo as a run brings the program.
    void Launch(const TValues& values, bool noHighScores = false) {
        StartGame({}, false);
        ASSERT_FALSE(HasFatalFailure());
        // Large steps of the clock to the new-player screen: nothing is
        // watched yet.
        for (int i = 0; i < 600 && !OnTop("GS_NewUser"); ++i) game_->Step(1, 100);
        ASSERT_TRUE(ReachMainMenuWithPlayer(*game_, "Ada"));
        const Ref<IEngine> engine(&game_->Engine());
        const Ref<IUserProfileCollection> profiles = game_->Game()->GetUserProfiles();
        for (const auto& [name, value] : values) profiles->GetCurrent()->GetParams()->SetValue(name, Variant(value));
        ASSERT_TRUE(profiles->Save(engine));
        const fs::path players = RouteHome(route_.name) / "Tessalind" / GetProductName();
        fs::create_directories(players);
        fs::copy_file(fs::path(game_->UserDir()) / GetUsersFileName(), players / GetUsersFileName());
        if (noHighScores) {
            const Ref<IHighScores> scores = game_->Game()->GetHighScores();
            ASSERT_TRUE(scores);
            scores->ClearAll();
            ASSERT_TRUE(scores->Save(engine));
            fs::copy_file(fs::path(game_->UserDir()) / kHighScoresFileName, players / kHighScoresFileName);
        }
        StartGame(players, true);
        ASSERT_FALSE(HasFatalFailure());
        Rest();
        // The logo ends with a click once it takes clicks.
        ASSERT_TRUE(Until([&] { return OnTop("GS_Logo") ? ShadowSettled() : game_->Top() != nullptr; }));
        if (OnTop("GS_Logo")) {
            game_->Click(kLogoClickX, kLogoClickY);
            Rest();
        }
        ASSERT_TRUE(Until([&] { return !OnTop("GS_Logo") && !OnTop("GS_Splash") && ShadowSettled(); }))
            << game_->StackNames();
        route_.start = game_->StackNames();
    }

    void Rest() { game_->MouseMove(kRestX, kRestY); }
    bool OnTop(const std::string& name) const {
        const Ref<IGameScreenSlave> top = game_->Top();
        return top && top->GetName() == name;
    }

    // The files opened since the last look, taken for the step under way at
    // the frame they were seen.
    void Collect() {
        if (!watch_) return;
        const TFileOpenWatch::TSeen seen = watch_->Take();
        EXPECT_EQ(watch_->Failure(), "");
        for (const std::string& file : seen.changed)
            EXPECT_FALSE(BuiltFileSet().count(file)) << "the game changed its data: " << file;
        for (const std::string& file : seen.opened)
            if (BuiltFileSet().count(file)) openedAt_.emplace(file, frame_);
    }

    // Frames of the game, each kFrameMs of its clock, what each opens taken
    // and when its screens settled noted.
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            game_->Step(1, kFrameMs);
            ++frame_;
            Collect();
            const std::string stack = game_->StackNames();
            if (!ShadowSettled() || stack != settledStack_) settledSince_ = -1;
            if (ShadowSettled() && settledSince_ < 0) {
                settledSince_ = frame_;
                settledStack_ = stack;
            }
        }
    }

    // Frames until ready holds, at most most.
    bool Until(const std::function<bool()>& ready, int most = kMaxFrames) {
        for (int i = 0; i < most && !ready(); ++i) Frames(1);
        return ready();
    }

    // Whether the top screen takes clicks: its last "top" line says ready
    // since the stack last changed, and no shop reveal runs (the shop's exit
    // does nothing until it ends).
    bool ShadowSettled() const {
        int reveals = 0;
        for (auto it = shadowLines_.rbegin(); it != shadowLines_.rend(); ++it) {
            if (it->rfind("shop reveal ", 0) == 0) reveals += it->find(" started") != std::string::npos ? 1 : -1;
            if (it->rfind("screens", 0) == 0) return false;
            if (it->rfind("top ", 0) == 0)
                return reveals <= 0 && it->size() > 6 && it->compare(it->size() - 6, 6, " ready") == 0;
        }
        return false;
    }

    // Ends the step under way: once its screens have settled and the game
    // has run kLingerFrames more, its files are written with how long after
    // the settling each came.
    void EndStep() {
        Until([&] { return settledSince_ >= 0 && frame_ - settledSince_ >= kLingerFrames; });
        // The landmarks first: the frames they wait for are the step's.
        if (settledSince_ >= 0 && !route_.landmarks.count(game_->StackNames()))
            route_.landmarks[game_->StackNames()] = Landmarks();
        std::map<std::string, int>& files = route_.opened[step_];
        // A step that leaves the screens as they were counts from its own
        // start.
        const int64_t since = std::max(settledSince_, stepStart_);
        for (const auto& [file, at] : openedAt_)
            files.emplace(file, settledSince_ >= 0 ? int(std::max<int64_t>(0, at - since)) * kFrameMs : 0);
        openedAt_.clear();
    }

    // The visible widgets under root, depth first.
    static void EachVisible(const Ref<IWidget>& root, const std::function<void(const Ref<IWidget>&)>& each) {
        if (!root || !root->GetVisible()) return;
        each(root);
        const Ref<IWidgetCollection> children = root->GetChildren();
        for (int32_t i = 0; children && i < children->GetCount(); ++i) EachVisible(children->GetWidgetByIndex(i), each);
    }

    // The first few buttons of the top screen the window shows whole, as it
    // shows them once they are still (a panel that slides in carries its
    // buttons; one lit in turn is no landmark), each with the files of every
    // picture and font drawn where it is, on any screen of the stack.
    std::vector<TRoute::TLandmark> Landmarks() {
        std::vector<Ref<IWidget>> buttons;
        const Ref<IGameScreenSlave> top = game_->Top();
        EachVisible(top ? top->GetWindowWidget() : nullptr, [&](const Ref<IWidget>& widget) {
            const TRect area = GetWidgetScreenBounds(widget);
            if (widget->GetName().rfind("button_", 0) == 0 && area.left >= 0 && area.top >= 0 &&
                area.right <= 1024 && area.bottom <= 768 && area.right > area.left && area.bottom > area.top)
                buttons.push_back(widget);
        });
        std::vector<TWindowPatch> seen(buttons.size());
        std::vector<int> stillFor(buttons.size(), 0);
        const auto still = [&] {
            return std::count_if(stillFor.begin(), stillFor.end(), [](int n) { return n >= kStillFrames; }) >=
                   std::min<std::ptrdiff_t>(kLandmarks, std::ssize(buttons));
        };
        for (int frame = 0; frame < kMaxFrames && !still(); ++frame) {
            for (size_t i = 0; i < buttons.size(); ++i) {
                TWindowPatch now = PatchOf(buttons[i]);
                const bool same = now.left == seen[i].left && now.top == seen[i].top && now.pixels == seen[i].pixels;
                stillFor[i] = same ? stillFor[i] + 1 : 0;
                if (!same) seen[i] = std::move(now);
            }
            if (!still()) Frames(1);
        }
        std::vector<TRoute::TLandmark> landmarks;
        for (size_t b = 0; b < buttons.size() && landmarks.size() < kLandmarks; ++b) {
            if (stillFor[b] < kStillFrames) continue;
            const TRect area = GetWidgetScreenBounds(buttons[b]);
            TRoute::TLandmark landmark{std::move(seen[b]), {}};
            const Ref<IGSCollection> stack = game_->Game()->GetStack();
            for (int32_t i = 0; stack && i < stack->GetCount(); ++i) {
                const Ref<IGameScreenSlave> screen = stack->GetItem(Variant(i));
                EachVisible(screen ? screen->GetWindowWidget() : nullptr, [&](const Ref<IWidget>& drawn) {
                    const TRect at = GetWidgetScreenBounds(drawn);
                    if (at.right <= area.left || at.left >= area.right || at.bottom <= area.top || at.top >= area.bottom)
                        return;
                    const std::string name = drawn->GetProperty("resourcename").ToString();
                    const Ref<IResource> resource = game_->Engine().GetResource(name);
                    if (resource && !resource->GetFileName().empty())
                        landmark.files.insert(RelativeDataPath(resource->GetFileName()));
                    if (const auto with = ReadWith().find(name); with != ReadWith().end())
                        landmark.files.insert(with->second.begin(), with->second.end());
                });
            }
            landmarks.push_back(std::move(landmark));
        }
        return landmarks;
    }

    // What the window shows of a widget's area now.
    TWindowPatch PatchOf(const Ref<IWidget>& widget) const {
        const TRect area = GetWidgetScreenBounds(widget);
        TWindowPatch patch;
        patch.left = std::max(0, int(area.left));
        patch.top = std::max(0, int(area.top));
        patch.width = std::min(1024, int(area.right)) - patch.left;
        patch.height = std::min(768, int(area.bottom)) - patch.top;
        for (int y = 0; y < patch.height; ++y)
            for (int x = 0; x < patch.width; ++x)
                patch.pixels.push_back(game_->Pixel(patch.left + x, patch.top + y) & 0xFFFFFF);
        return patch;
    }

    // Begins a step given on the screens now shown.
    TRouteStep BeginStep(TStepKind kind, int x, int y) {
        EndStep();
        ++step_;
        TRouteStep step;
        step.kind = kind;
        step.from = game_->StackNames();
        step.x = x;
        step.y = y;
        step.keep = keepSteps_;
        stepStart_ = frame_;
        // The pointer comes first, as a run brings it: what lights under
        // it is the step's.
        game_->MouseMove(x, y);
        Frames(2);
        return step;
    }

    // The path, in the top screen's window, of its first widget of that name
    // (depth first); empty when none.
    std::string PathOf(const std::string& name) {
        const Ref<IGameScreenSlave> top = game_->Top();
        const Ref<IWidget> root = top ? top->GetWindowWidget() : nullptr;
        return WidgetPathBelow(root, FindNamed(root, name));
    }

    // What the window shows of a widget now, for a run to wait for before
    // it clicks: a widget the top screen's control hit-tests itself (the
    // map's places, the scene's level markers) is named by no log, and its
    // control may not take clicks while the screen comes in.
    TWindowPatch Shown(const Ref<IWidget>& widget) {
        // Two seconds of the game's clock: the markers are in place and still.
        Frames(100);
        return PatchOf(widget);
    }

    // A click on the widget at path of the top screen, recorded as the
    // route's next step; whereShown: given once the window shows the widget
    // as the game does here. False when nobody took it.
    bool Click(const std::string& path, bool whereShown = false) {
        const Ref<IWidget> widget = game_->Find(path);
        EXPECT_TRUE(widget) << path << " on " << game_->StackNames();
        if (!widget) return false;
        const TWindowPatch shown = whereShown ? Shown(widget) : TWindowPatch{};
        const TPoint at = game_->CenterOf(path);
        TRouteStep step = BeginStep(TStepKind::kClick, at.x, at.y);
        step.shown = shown;
        const size_t mark = shadowLines_.size();
        game_->Click(at.x, at.y);
        Rest();
        step.taken = ClickTakenSince(shadowLines_, mark);
        const bool taken = Taken(step, path);
        route_.steps.push_back(step);
        return taken;
    }

    // Whether the step's press and release were taken: by a widget the log
    // names, or by a control that hit-tests itself, which names none but
    // leads away from the screens, or, while unnamedMoves_, by the bonus
    // board, which names none for its moves (the step is marked so).
    bool Taken(TRouteStep& step, const std::string& what) {
        EXPECT_FALSE(step.taken.empty()) << what << " was not logged";
        if (step.taken.empty()) return false;
        if (step.taken.find("widget=none|") == std::string::npos) return true;
        Until([&] { return game_->StackNames() != step.from; }, 250);
        if (game_->StackNames() != step.from) return true;
        step.unnamed = unnamedMoves_ && !step.shown.Empty();
        EXPECT_TRUE(step.unnamed) << "nobody took " << what;
        return step.unnamed;
    }
    // The first widget of that name on the top screen.
    bool ClickNamed(const std::string& name, bool whereShown = false) {
        const std::string path = PathOf(name);
        EXPECT_FALSE(path.empty()) << "no " << name << " on " << game_->StackNames();
        return !path.empty() && Click(path, whereShown);
    }

    // A press on the first widget of paths dragged over the others in turn
    // and released on the last; whereShown as for a click.
    bool Drag(const std::vector<std::string>& paths, bool whereShown = false) {
        for (const std::string& path : paths)
            if (!game_->Find(path)) {
                ADD_FAILURE() << "no " << path << " on " << game_->StackNames();
                return false;
            }
        const TWindowPatch shown = whereShown ? Shown(game_->Find(paths.front())) : TWindowPatch{};
        const TPoint a = game_->CenterOf(paths.front());
        TRouteStep step = BeginStep(TStepKind::kDrag, a.x, a.y);
        step.shown = shown;
        const size_t mark = shadowLines_.size();
        game_->MouseDown(a.x, a.y);
        Frames(1);
        for (size_t i = 1; i < paths.size(); ++i) {
            const TPoint at = game_->CenterOf(paths[i]);
            step.through.push_back({at.x, at.y});
            game_->MouseMove(at.x, at.y);
            Frames(1);
        }
        game_->MouseUp(step.through.back().x, step.through.back().y);
        Rest();
        step.taken = ClickTakenSince(shadowLines_, mark);
        const bool taken = Taken(step, "the drag from " + paths.front());
        route_.steps.push_back(step);
        return taken;
    }

    // The pointer brought over the widget at path and left there.
    bool Point(const std::string& path) {
        if (!game_->Find(path)) {
            ADD_FAILURE() << "no " << path << " on " << game_->StackNames();
            return false;
        }
        const TPoint at = game_->CenterOf(path);
        route_.steps.push_back(BeginStep(TStepKind::kPoint, at.x, at.y));
        return true;
    }

    // Closes the notices a first visit shows (their "button_ok"), each a
    // step of the route, until the top screen is target and settled; false
    // when it never comes.
    bool Reach(const std::string& target) {
        for (int guard = 0; guard < 10; ++guard) {
            Until([&] { return (OnTop(target) || game_->Find("button_ok")) && ShadowSettled(); });
            // Half a second more: what moves in with the screen is in place.
            Frames(25);
            if (OnTop(target) && ShadowSettled()) return true;
            if (!game_->Find("button_ok") || !ClickNamed("button_ok")) break;
        }
        ADD_FAILURE() << "never reached " << target << "; the game shows " << game_->StackNames();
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

    bool ToLevel(const std::string& location, int level) {
        return Click("control_scene/map_parts/" + location + "/map_levels/" + std::to_string(level), true) &&
               Reach("GS_GameNonogram");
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

    // The board of the top screen, once it plays.
    std::string Cell(const std::string& control, int r, int c) const {
        return control + "/grid/cells/cell" + std::to_string(r) + "_" + std::to_string(c);
    }
    bool BoardPlays(const std::string& control) {
        return Until([&] {
            const Ref<IWidget> board = game_->Find(control);
            const auto* level = dynamic_cast<TQuillmarchControlGameNonogram*>(board.get());
            const auto* bonus = dynamic_cast<TQuillmarchControlGameBonus*>(board.get());
            return ShadowSettled() && ((level && level->GetGameMode() == 2) ||
                                       (bonus && bonus->GetGameState() == TBonusGameState::kPlaying));
        });
    }

    // The runs given as drags (a click for one cell), the first once the
    // window shows the board as the game does.
    bool PlayRuns(const std::string& control, const std::vector<TRun>& runs) {
        bool first = true;
        for (const TRun& run : runs) {
            const std::string a = Cell(control, run.r0, run.c0), b = Cell(control, run.r1, run.c1);
            if (!(a == b ? Click(a, first) : Drag({a, b}, first))) return false;
            first = false;
        }
        return true;
    }

    // The empty cells before the first run of a row and the one after it
    // broken with the hammer, so that the run's clue is crossed once it is
    // opened; the arrow again.
    bool BreakAroundARun(const std::string& board, const std::vector<std::string>& rows) {
        for (size_t r = 0; r < rows.size(); ++r) {
            const std::string& row = rows[r];
            const size_t first = row.find_first_not_of('0');
            if (first == std::string::npos) continue;
            const size_t after = row.find('0', first);
            if (after == std::string::npos) continue;
            const int line = int(r);
            if (!Click(board + "/image_hammer", true)) return false;
            if (first == 1 && !Click(Cell(board, line, 0))) return false;
            if (first > 1 && !Drag({Cell(board, line, 0), Cell(board, line, int(first) - 1)})) return false;
            return Click(Cell(board, line, int(after))) && Click(board + "/image_select");
        }
        ADD_FAILURE() << "no row with a run before an empty cell";
        return false;
    }

    // Every state of the tutorial on top: its pages by their button, its
    // moves by the cells each state asks for, with the tool each cell
    // calls for.
    bool PlayTutorial() {
        auto* control = dynamic_cast<TQuillmarchControlTutorial*>(game_->Find("control_tutorial").get());
        EXPECT_TRUE(control);
        if (!control) return false;
        const auto value = [&](int32_t state, const char* name) {
            const Ref<IWidget> widget = game_->Find("control_tutorial/states/" + std::to_string(state));
            return widget ? widget->GetProperty(name).ToString() : std::string();
        };
        const auto cell = [](const std::string& key) { return "control_tutorial/grid/cells/cell" + key; };
        bool noted = false;
        for (int guard = 0; guard < 100 && OnTop("GS_Tutorial"); ++guard) {
            const int32_t state = control->GetCurrentState();
            SCOPED_TRACE("tutorial state " + std::to_string(state));
            if (value(state, "enable_mouse") != "yes") {
                if (!Click("control_tutorial/button_ok", true)) return false;
                Until([&] { return control->GetCurrentState() != state || !OnTop("GS_Tutorial"); }, 250);
                continue;
            }
            std::vector<std::pair<std::string, bool>> asked;
            const std::string cells = value(state, "cells_to_solve");
            for (size_t start = 0; start < cells.size();) {
                const size_t end = std::min(cells.find(',', start), cells.size());
                const std::string key = cells.substr(start, end - start);
                start = end + 1;
                const int row = std::stoi(key.substr(0, key.find('_'))), col = std::stoi(key.substr(key.find('_') + 1));
                asked.emplace_back(key, control->Rules().Value(row, col) == kCellFull);
            }
            EXPECT_FALSE(asked.empty());
            if (asked.empty()) return false;
            const bool tools = value(state, "tools_state") == "yes";
            const auto tool = [](bool full) {
                return full ? "control_tutorial/image_select" : "control_tutorial/image_hammer";
            };
            if (value(state, "info_cell") == "info_drag") {
                if (tools && !Click(tool(asked.front().second), true)) return false;
                std::vector<std::string> through;
                for (const auto& [key, full] : asked) through.push_back(cell(key));
                if (!Drag(through, true)) return false;
            } else {
                // Once, a wrong move first: the note beside the cell, closed
                // by its button.
                const auto& [key, full] = asked.front();
                if (!noted && (tools || !full)) {
                    if ((tools && !Click(tool(!full), true)) || !Click(cell(key), true)) return false;
                    if (!Until([&] { return game_->Find("control_tutorial/hint")->GetVisible(); }, 250) ||
                        !Click("control_tutorial/hint/button_close_hint", true))
                        return false;
                    noted = true;
                }
                for (const auto& [key, full] : asked)
                    if ((tools && !Click(tool(full), true)) || !Click(cell(key), true)) return false;
            }
            if (!Until([&] { return control->GetCurrentState() != state || !OnTop("GS_Tutorial"); }, 250)) {
                ADD_FAILURE() << "the state was not passed";
                return false;
            }
        }
        return true;
    }

    // A level of a location solved on its board: each run of its picture's
    // coloured cells opened by a drag with the arrow, the rest completed by
    // the game; then its results.
    bool SolveLevel(const std::string& location, int level) {
        const std::vector<std::string> rows =
            PictureRows(fs::path(AppData()) / "data/levels" / location / (std::to_string(level) + ".xml"));
        EXPECT_FALSE(rows.empty());
        const std::string board = "control_game_nonogram";
        if (!BoardPlays(board) || !BreakAroundARun(board, rows) || !PlayRuns(board, FullRuns(rows))) return false;
        // The solved picture, then its button.
        if (!Until([&] {
                const Ref<IWidget> close = game_->Find("button_close");
                return close && close->GetVisible();
            }))
            return false;
        return Click("button_close", true) && Reach("GS_StatNonogramWithTips") && Results();
    }

    // A level's results, once their lines are all shown, closed by their OK.
    bool Results() {
        if (!Until([&] {
                const Ref<IWidget> tips = game_->Find("levelTips");
                return tips && tips->GetVisible();
            }))
            return false;
        Frames(50);
        return ClickNamed("button_ok") && Until([&] { return !OnTop("GS_StatNonogramWithTips") && ShadowSettled(); });
    }

    // Whether the route has opened the file yet.
    bool Opened(const std::string& file) const {
        if (openedAt_.count(file)) return true;
        for (const auto& [step, files] : route_.opened)
            if (files.count(file)) return true;
        return false;
    }

    // The main menu's bonus levels, to a location's, once its board plays.
    bool ToBonus(const std::string& location) {
        return Open("button_bonus", "GS_MainBonus") &&
               Click("level_buttons/" + location + "/enabled_image/button") && Reach("GS_GameBonus") &&
               BoardPlays("control_game_nonogram");
    }

    // The first cell of a picture that is coloured (full) or not.
    static std::pair<int, int> FirstCell(const std::vector<std::string>& rows, bool full) {
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c)
                if ((rows[r][c] != '0') == full) return {int(r), int(c)};
        return {-1, -1};
    }

    void Walk(const std::string& name);

    void Finish() {
        EndStep();
        route_.end = game_->StackNames();
        route_.stamp = DataStamp();
        ASSERT_TRUE(WriteRoute(route_));
    }

    std::unique_ptr<TGameHarness> game_;
    std::vector<std::string> shadowLines_;
    std::unique_ptr<TFileOpenWatch> watch_;
    TRoute route_;
    // Whether the steps now recorded change what later steps meet.
    bool keepSteps_ = false;
    // Whether a press the log names nobody for may be the bonus board's move.
    bool unnamedMoves_ = false;
    int step_ = 0;
    int64_t frame_ = 0;
    int64_t settledSince_ = -1;
    int64_t stepStart_ = 0;
    std::string settledStack_;
    std::multimap<std::string, int64_t> openedAt_;
};

void RouteMapping::Walk(const std::string& name) {
    const auto starts = [&](const char* head) { return name.rfind(head, 0) == 0; };
    const std::string location = name.substr(name.rfind('_') + 1);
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
        ASSERT_TRUE(ToLevel("japan", 1));
        ASSERT_TRUE(ClickNamed("button_menu") && Reach("GS_MiniMenu"));
        ASSERT_TRUE(ClickNamed("button_rules") && Reach("GS_Tutorial"));
        keepSteps_ = true;
        ASSERT_TRUE(PlayTutorial());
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
        Launch(OpenUpTo("japan"));
        ASSERT_TRUE(Open("button_start", "GS_Map"));
    } else if (name == "bonus_new") {
        Launch(OpenUpTo("japan"));
        ASSERT_TRUE(Open("button_bonus", "GS_MainBonus"));
    } else if (name == "scene_progress") {
        // Japan half played: levels done (the first at expert level), the
        // current one and those still locked.
        TValues values = With(OpenUpTo("japan"), "current_level_japan", "5");
        for (const char* award : {"award_speed", "award_hint", "award_error"})
            values = With(values, std::string(award) + "japan_1", "yes");
        Launch(values);
        ASSERT_TRUE(ToScene("japan"));
        // Its awards on the panel of the level under the pointer.
        ASSERT_TRUE(Point("control_scene/map_parts/japan/map_levels/1"));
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
        // Its help once its picture has scrolled in, then its pause menu.
        ASSERT_TRUE(Until([&] { return OnTop("GS_HelpMosaic"); }));
        ASSERT_TRUE(Reach("GS_GameBigMosaic"));
        ASSERT_TRUE(ClickNamed("button_menu", true) && Reach("GS_MiniMenuBrief"));
    } else if (starts("levels_")) {
        Launch(EverythingOpen());
        ASSERT_TRUE(ToScene(location));
        for (int level = 1; level <= 10; ++level) {
            SCOPED_TRACE("level " + std::to_string(level));
            if (!game_->Find("control_scene/map_parts/" + location + "/map_levels/" + std::to_string(level))) break;
            ASSERT_TRUE(ToLevel(location, level));
            ASSERT_TRUE(LeaveLevel("GS_Scene"));
        }
    } else if (starts("shop_")) {
        Launch(EverythingOpen());
        ASSERT_TRUE(ToScene(location));
        ASSERT_TRUE(ClickNamed("button_shop") && Reach("GS_SceneShop"));
        // An item still to buy: its price under the pointer.
        const Ref<IWidget> items = game_->Find("locations/" + location + "/layer_1/items");
        ASSERT_TRUE(items && items->GetChildren() && items->GetChildren()->GetCount() > 0);
        ASSERT_TRUE(Point("locations/" + location + "/layer_1/items/" +
                          items->GetChildren()->GetWidgetByIndex(0)->GetName()));
    } else if (starts("map_open_")) {
        // The place open, those before it completed: its plain look, lit
        // under the pointer.
        Launch(OpenUpTo(location));
        ASSERT_TRUE(Open("button_start", "GS_Map"));
        ASSERT_TRUE(Point("map_locations/" + location + "/available/image"));
    } else if (name == "trophies_new") {
        // One trophy just won and revealed, the others still to win; a
        // medal explained under the pointer.
        Launch(With(With(EverythingOpen(), "trophy_japan", "yes"), "show_trophy", "trophy_japan"));
        ASSERT_TRUE(Open("button_trophies", "GS_Trophy"));
        ASSERT_TRUE(Point("trophies/error_medal"));
    } else if (name == "play") {
        // A level's moves: a hint, a mistake, the hammer.
        keepSteps_ = true;
        Launch(EverythingOpen());
        ASSERT_TRUE(ToScene("japan"));
        ASSERT_TRUE(ToLevel("japan", 2));
        ASSERT_TRUE(BoardPlays("control_game_nonogram"));
        const std::string board = "control_game_nonogram";
        const std::vector<std::string> rows = PictureRows(fs::path(AppData()) / "data/levels/japan/2.xml");
        const auto [fullRow, fullCol] = FirstCell(rows, true);
        const auto [emptyRow, emptyCol] = FirstCell(rows, false);
        ASSERT_GE(fullRow, 0);
        ASSERT_GE(emptyRow, 0);
        // A hint: the lamp, then the cell it opens.
        ASSERT_TRUE(Click("hint_buttons/hint_1", true));
        ASSERT_TRUE(Click(Cell(board, fullRow, fullCol)));
        // A mistake: an empty cell opened with the arrow; its help comes once.
        ASSERT_TRUE(Click(Cell(board, emptyRow, emptyCol)));
        ASSERT_TRUE(Reach("GS_GameNonogram"));
        // The hammer, over the board.
        ASSERT_TRUE(Click(board + "/image_hammer"));
        ASSERT_TRUE(Point(Cell(board, int(rows.size()) / 2, int(rows[0].size()) / 2)));
        ASSERT_TRUE(ClickNamed("button_menu") && Reach("GS_MiniMenu"));
    } else if (starts("solve_")) {
        keepSteps_ = true;
        const std::map<std::string, int> levels = {{"japan", 2}, {"rome", 3},   {"tibet", 8}, {"egypt", 1},
                                                   {"greece", 1}, {"aztecs", 7}, {"china", 1}};
        Launch(EverythingOpen());
        ASSERT_TRUE(ToScene(location));
        ASSERT_TRUE(ToLevel(location, levels.at(location)));
        ASSERT_TRUE(SolveLevel(location, levels.at(location)));
    } else if (starts("rounds_")) {
        // A location's bonus level started again until each of its
        // pictures has come as a round (the seed draws them alike in every
        // run).
        keepSteps_ = true;
        Launch(EverythingOpen());
        ASSERT_TRUE(ToBonus(location));
        const auto allCame = [&] {
            for (int picture = 1; picture <= 4; ++picture)
                if (!Opened("data/levels/bonus/" + location + "/" + std::to_string(picture) + ".xml")) return false;
            return true;
        };
        for (int again = 0; again < 12 && !allCame(); ++again) {
            ASSERT_TRUE(ClickNamed("button_menu") && Reach("GS_MiniMenu") && ClickNamed("button_restart"));
            Until([&] { return (OnTop("GS_GameBonus") || OnTop("GS_QueryRestart")) && ShadowSettled(); });
            if (OnTop("GS_QueryRestart")) {
                ASSERT_TRUE(ClickNamed("button_yes"));
            }
            ASSERT_TRUE(Reach("GS_GameBonus") && BoardPlays("control_game_nonogram"));
        }
        EXPECT_TRUE(allCame()) << "twelve starts did not bring every picture";
    } else if (name == "bonus_record") {
        // A bonus level lost by its mistakes, with no high scores yet: a
        // record all the same.
        keepSteps_ = true;
        Launch(EverythingOpen(), true);
        ASSERT_TRUE(ToBonus("japan"));
        const std::string board = "control_game_nonogram";
        const auto* bonus = dynamic_cast<TQuillmarchControlGameBonus*>(game_->Find(board).get());
        ASSERT_TRUE(bonus);
        std::vector<std::pair<int, int>> full, empty;
        for (int r = 0; r < bonus->Rules().Rows(); ++r)
            for (int c = 0; c < bonus->Rules().Cols(); ++c)
                (bonus->Rules().Value(r, c) == kCellFull ? full : empty).push_back({r, c});
        ASSERT_FALSE(full.empty());
        ASSERT_GT(empty.size(), size_t(bonus->GetErrorsAllowed()));
        // A hint lamp under the pointer, not taken: a level lost without a
        // hint still earns the hint bonus.
        ASSERT_TRUE(Point("hint_buttons/hint_1"));
        unnamedMoves_ = true;
        for (size_t i = 0; !bonus->IsOver(); ++i) {
            ASSERT_LT(i, empty.size());
            if (OnTop("GS_HintError")) {
                unnamedMoves_ = false;
                ASSERT_TRUE(ClickNamed("button_ok") && Reach("GS_GameBonus"));
                unnamedMoves_ = true;
            }
            ASSERT_TRUE(Click(Cell(board, empty[i].first, empty[i].second), true));
            Until([&] { return ShadowSettled(); });
        }
        unnamedMoves_ = false;
        ASSERT_TRUE(Reach("GS_StatNonogramBonus"));
        // Its lines shown one after another, the total last.
        ASSERT_TRUE(Until([&] {
            const Ref<IWidget> total = game_->Find("levelTotalPoints");
            return total && total->GetVisible();
        }));
        Frames(100);
    } else if (name == "tutorial_part2") {
        Launch(With(EverythingOpen(), "tutorial_passed", "no"));
        ASSERT_TRUE(ToScene("japan"));
        ASSERT_TRUE(Click("control_scene/map_parts/japan/map_levels/1", true) && Reach("GS_Tutorial"));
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

// Writes a file of the mapping: its stamp, then the lines.
::testing::AssertionResult WriteMapped(const fs::path& file, const std::vector<std::string>& lines) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file);
    out << "data\t" << DataStamp() << "\n";
    for (const std::string& line : lines) out << line << "\n";
    return out.good() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "cannot write " << file;
}

// The files the start cannot do without, from the data
// (tests/data/DataReaders.h).
TEST(DamagedFilesStart, TheStartFilesAreTakenFromTheDefinition) {
    QM_SKIP_WHEN_MAPPED(StartFilesFile());
    ApplyQuillmarchConfiguration();
    const std::vector<std::string> files = StartFiles(AppData());
    ResetBuiltGameConfiguration();
    for (const std::string& file : files) EXPECT_TRUE(fs::is_regular_file(fs::path(AppData()) / file)) << file;
    ASSERT_TRUE(WriteMapped(StartFilesFile(), files));
}

// The kind of the game's reader of every file, as the readers find it on
// intact data: what the table's rows are told apart by.
TEST(DamagedFilesStart, TheReadersOfTheFilesAreFound) {
    QM_SKIP_WHEN_MAPPED(ReadersFile());
    std::vector<std::string> lines;
    {
        TDataReaders readers(AppData());
        std::string failure;
        const std::map<std::string, size_t> index = readers.Index(failure);
        ASSERT_EQ(failure, "");
        const std::vector<std::string> start = StartFiles(readers.Folder());
        for (const std::string& file : readers.DataFiles()) {
            const auto reader = index.find(file);
            if (std::find(start.begin(), start.end(), file) != start.end())
                lines.push_back(file + "\tstart");
            else if (reader != index.end())
                lines.push_back(file + "\t" + readers.Readers()[reader->second].kind);
        }
    }
    ASSERT_FALSE(lines.empty());
    ASSERT_TRUE(WriteMapped(ReadersFile(), lines));
}

// The atlas of a text widget's font without ".png", its box and its ink, as
// a part of the message.
std::string TextPart(const char* part, const Ref<IWidget>& widget, IEngine& engine) {
    const TRect r = GetWidgetScreenBounds(widget);
    const Ref<IResource> font = engine.GetResource(widget->GetProperty("resourcename").ToString());
    std::string atlas = font ? RelativeDataPath(font->GetFileName()) : std::string();
    if (atlas.size() > 4) atlas.resize(atlas.size() - 4);
    char ink[16];
    std::snprintf(ink, sizeof ink, "%06x", unsigned(widget->GetProperty("fillcolor").ToInt64() & 0xFFFFFF));
    return std::string(part) + "\t" + std::to_string(r.left) + "\t" + std::to_string(r.top) + "\t" +
           std::to_string(r.right - r.left) + "\t" + std::to_string(r.bottom - r.top) + "\t" + atlas + "\t" + ink;
}

// A picture widget as a part of the message: its box and its picture's file.
std::string PicturePart(const char* part, const Ref<IWidget>& widget, IEngine& engine) {
    const TRect r = GetWidgetScreenBounds(widget);
    const Ref<IResource> picture = engine.GetResource(widget->GetProperty("resourcename").ToString());
    return std::string(part) + "\t" + std::to_string(r.left) + "\t" + std::to_string(r.top) + "\t" +
           std::to_string(r.right - r.left) + "\t" + std::to_string(r.bottom - r.top) + "\t" +
           (picture ? RelativeDataPath(picture->GetFileName()) : std::string()) + "\t0";
}

// Where each screen's "button_ok" lies, for the table's runs to close the
// notices the damage brings, and where the message that tells of damaged
// files shows its parts, for them to read it.
TEST(DamagedFilesStart, TheOkButtonsAndTheMessageAreFound) {
    if (MappedStamp(OkButtonsFile()) == DataStamp() && MappedStamp(MessageFile()) == DataStamp())
        GTEST_SKIP() << "mapped already";
    std::unique_ptr<TGameHarness> game = HarnessOnBuiltData(AppData());
    ASSERT_TRUE(GetMultiLanguages()->LoadLanguageFile(game->Folder().File(kBaseTextsFile)));
    ASSERT_TRUE(StartBuiltDefinition(*game));
    // The lists loaded behind the splash hold the message's pictures.
    for (int i = 0; i < 600 && game->Game()->IsStarting(); ++i) game->Step(1, 100);
    const Ref<IGSCollection> screens = game->Game()->GetGameScreens();
    ASSERT_TRUE(screens);
    std::vector<std::string> oks, message;
    for (int32_t i = 0; i < screens->GetCount(); ++i) {
        const Ref<IGameScreenSlave> screen = screens->GetItem(Variant(i));
        const Ref<IWidget> window = screen ? screen->GetWindowWidget() : nullptr;
        const Ref<IWidget> ok = FindNamed(window, "button_ok");
        if (!ok) continue;
        const TRect r = GetWidgetScreenBounds(ok);
        oks.push_back(screen->GetName() + "\t" + std::to_string((r.left + r.right) / 2) + "\t" +
                      std::to_string((r.top + r.bottom) / 2));
        if (screen->GetName() != TGame::kDataDamagedScreenName) continue;
        const Ref<IWidget> panel = FindNamed(window, "panel"), title = FindNamed(window, "title"),
                           files = FindNamed(window, "label_reason"), caption = FindNamed(ok, "caption"),
                           face = FindNamed(ok, "image_normal");
        ASSERT_TRUE(panel && title && files && caption && face) << "the message lacks a part";
        for (const Ref<IWidget>& picture : {panel, face})
            EXPECT_TRUE(game->Engine().GetResource(picture->GetProperty("resourcename").ToString()))
                << "the message's picture " << picture->GetName() << " is no resource";
        message = {PicturePart("panel", panel, game->Engine()), TextPart("title", title, game->Engine()),
                   TextPart("files", files, game->Engine()), PicturePart("ok", ok, game->Engine()),
                   TextPart("caption", caption, game->Engine()), PicturePart("face", face, game->Engine())};
    }
    EXPECT_FALSE(oks.empty());
    EXPECT_FALSE(message.empty()) << "no screen " << TGame::kDataDamagedScreenName;
    DropBuiltGame(game);
    LoadLanguage("");
    ASSERT_TRUE(WriteMapped(OkButtonsFile(), oks));
    ASSERT_TRUE(WriteMapped(MessageFile(), message));
}

}  // namespace
