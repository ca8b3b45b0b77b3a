// The game from start to quit in a real window: the program as built, on the
// data as built, under the X display (Xvfb in ./test.sh) with the real SDL
// backend. A scripted player waits for the logo, the splash and the main
// menu, which asks for a player at once: types a name, changes the sound
// volume in Options, finds the player selected in Players, and quits through
// the close box and its query; a second start goes straight to the menu with
// the player and the volume kept, and quits through the menu's Quit button. Each step's screenshot
// is kept in test-artifacts/app/<suite>.<test> of the build folder and checked where the art says a picture lies:
// its opaque pixels must be on the screen as the build drew them. The start-up times are printed
// (measured, never asserted); to take them from another build, QM_APP_PROGRAM and QM_APP_DATA name
// its program and data folder (a release build: build/rel/bin/quillmarch and build/rel/gamedata).
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "engine/EngineStartup.h"
#include "game/GameConfig.h"
#include "game/LogFile.h"
#include "game/PlayerDataFile.h"
#include "tests/app/AppUnderTest.h"
#include "tests/app/InputLogReader.h"
#include "tests/app/PlayerSteps.h"
#include "tests/app/X11Driver.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using TClock = TX11Driver::TClock;

// A bound on a hang, not a wait: a sanitizer build on a busy machine may take
// tens of seconds to its first frame.
const milliseconds kScreenTimeout(60000);

// A rectangle inside a picture, in the picture's pixels.
struct TPart {
    int left, top, right, bottom;  // right and bottom exclusive
};

// Where the data puts things (data/ini/Quillmarch.xml).
struct TPlaced {
    const char* art;  // data/images/<art>.png
    int x, y;         // its place on the 1024 x 768 screen
    TPart part;       // the part to compare (where no caption lies over it)
};

const TPlaced kProgressFrame{"progress_frame", 272, 484, {0, 0, 480, 28}};
// The main menu's buttons, above their captions.
const TPlaced kOptionsButton{"button_normal", 112, 336, {0, 0, 256, 18}};
const TPlaced kProfilesButton{"button_normal", 112, 408, {0, 0, 256, 18}};
const TPlaced kLargePanel{"panel_large", 192, 104, {0, 0, 640, 34}};
const TPlaced kPanel{"panel", 256, 192, {0, 0, 512, 34}};
const TPlaced kNameField{"field", 352, 352, {0, 0, 320, 40}};
// Where the first letters of a typed name go (the caret starts there too).
const TPlaced kNameStart{"field", 352, 352, {8, 4, 120, 36}};
const TPlaced kSmallButtonLeft{"button_small_normal", 320, 472, {0, 0, 176, 14}};
// The sound volume's thumb at 25 (of 0 to 100 over 232 pixels of travel).
const TPlaced kThumbAt25{"slider_thumb", 570, 374, {0, 0, 24, 32}};
const TPlaced kThumbAt70{"slider_thumb", 674, 374, {0, 0, 24, 32}};
// The selected row's background under the second row of the list, right of
// the name.
const TPlaced kSecondRowSelected{"list_selection", 360, 240, {150, 2, 300, 30}};
const TPlaced kFirstRowSelected{"list_selection", 360, 208, {150, 2, 300, 30}};

const std::string& kProgram = AppProgram();
const std::string& kData = AppData();

std::string ArtPath(const std::string& name) {
    return kData + "/data/images/" + name + ".png";
}

// How many of the part's opaque art pixels the shot shows (within a small
// tolerance per channel) and how many it shows otherwise; {0, 0} when the
// art cannot be read.
struct TTally {
    int same = 0;
    int different = 0;
};

TTally Compare(const TShot& shot, const TPlaced& placed) {
    static std::map<std::string, TPicture> cache;
    TPicture& art = cache[placed.art];
    if (art.pixels.empty()) art = ReadPng(ArtPath(placed.art));
    TTally tally;
    if (art.pixels.empty()) return tally;
    for (int y = placed.part.top; y < placed.part.bottom && y < art.height; ++y) {
        for (int x = placed.part.left; x < placed.part.right && x < art.width; ++x) {
            const uint32_t a = art.At(x, y);
            if ((a >> 24) != 0xFF) continue;
            const int sx = placed.x + x, sy = placed.y + y;
            if (sx < 0 || sy < 0 || sx >= shot.width || sy >= shot.height) continue;
            const uint32_t s = shot.At(sx, sy);
            bool near = true;
            for (int shift : {0, 8, 16}) {
                const int d = int((a >> shift) & 0xFF) - int((s >> shift) & 0xFF);
                if (d > 4 || d < -4) near = false;
            }
            ++(near ? tally.same : tally.different);
        }
    }
    return tally;
}

// The share of the part's opaque art pixels that the shot shows.
double Agreement(const TShot& shot, const TPlaced& placed) {
    const TTally tally = Compare(shot, placed);
    const int opaque = tally.same + tally.different;
    return opaque == 0 ? 0 : double(tally.same) / opaque;
}

bool Shows(const TShot& shot, const TPlaced& placed) {
    return Agreement(shot, placed) >= 0.97;
}

class AppEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        QM_REQUIRE_X_DISPLAY(driver);
        // A folder of the test's own, cleared: the shares of these tests run
        // side by side, and one clearing a folder they shared took away the
        // input log another was reading.
        const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
        artifacts /= std::string(test.test_suite_name()) + "." + test.name();
        fs::create_directories(artifacts);
        for (const auto& entry : fs::directory_iterator(artifacts)) fs::remove_all(entry.path());
    }

    // Starts the program with its input log read by inputLog (through a
    // pipe, which a file-size limit does not cover) and waits for its window.
    void Launch(const std::string& run, TLaunch launch = {}) {
        const std::string inputLogPath = (artifacts / (run + "-input.log")).string();
        launch.environment.push_back("QM_INPUT_LOG=" +
                                     TX11Driver::PipedOutputName(launch.pipedOutputs.size()));
        launch.pipedOutputs.push_back(inputLogPath);
        launch.environment.push_back(AppAsanOptions());
        run_ = run;
        inputLog.Open(inputLogPath);
        ASSERT_TRUE(driver.Start(kProgram, {"--data", kData}, OutputPath(run), launch));
        ASSERT_TRUE(driver.WaitForWindow(kScreenTimeout))
            << "no window (status " << driver.ExitStatus() << "); see " << OutputPath(run);
    }
    // Where a run's standard output and error go.
    std::string OutputPath(const std::string& run) const {
        return (artifacts / (run + ".log")).string();
    }

    // Waits for a screen that shows every placed picture, keeps the shot as
    // an artifact and answers it.
    TShot Expect(const std::string& step, std::initializer_list<TPlaced> pictures) {
        TShot shot = driver.WaitFor(
            [&](const TShot& s) {
                for (const TPlaced& p : pictures)
                    if (!Shows(s, p)) return false;
                return true;
            },
            kScreenTimeout);
        if (shot.Empty()) {
            const TShot last = driver.Shot();
            if (!last.Empty()) WriteShotPng(last, (artifacts / (step + "-FAILED.png")).string());
            std::string detail;
            for (const TPlaced& p : pictures) {
                detail += std::string(" ") + p.art + "=" +
                          std::to_string(last.Empty() ? -1.0 : Agreement(last, p));
            }
            ADD_FAILURE() << "step " << step << " did not show its pictures:" << detail;
            return shot;
        }
        EXPECT_TRUE(WriteShotPng(shot, (artifacts / (step + ".png")).string()));
        return shot;
    }

    // The player's steps, each once the program says it is ready for it and
    // checked to be taken by the widget meant; the pointer is drawn by the
    // game, so it leaves for a corner with nothing to check after each.
    bool Settle(const std::string& stack) { return steps.Settle(stack); }
    bool ClickOn(const std::string& stack, int x, int y, const std::string& widget) {
        return steps.ClickOn(stack, x, y, widget);
    }
    bool TypeName(const std::string& name) { return steps.TypeName(name); }

    static double Ms(TClock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    }

    // A player file of the player data folder, deciphered.
    Ref<IHierStorage> PlayerFile(const std::string& name, const std::string& root,
                                 const std::string& key) {
        const std::string path = GetUserDataDir() + name;
        std::ifstream in(path, std::ios::binary);
        EXPECT_TRUE(in.good()) << path << " is missing";
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        std::string why;
        const Ref<IHierStorage> node = DecodePlayerFileText(text, {name, root, key}, why);
        EXPECT_TRUE(node) << path << ": " << why;
        return node;
    }

    TX11Driver driver;
    fs::path artifacts = fs::path(QM_ARTIFACTS_DIR) / "app";
    TInputLogReader inputLog;
    TPlayerSteps steps{driver, inputLog, kScreenTimeout};
    std::string run_;
};

TEST_F(AppEndToEnd, FromTheLogoToTheQuitQueryAndBackWithThePlayerKept) {
    // The configuration names the player data folder the program will use.
    ApplyQuillmarchConfiguration();

    // ---- First start.
    Launch("run1");
    const TShot first = driver.WaitFor(
        [](const TShot& s) { return s.At(s.width / 2, 40) != 0 && s.At(40, s.height / 2) != 0; },
        kScreenTimeout, milliseconds(2));
    ASSERT_FALSE(first.Empty()) << "the window never showed a frame";
    const TClock::duration toFirstFrame = TClock::now() - driver.StartTime();
    driver.MoveTo(1010, 755);

    // The logo lasts a second of the wall clock, which a loaded machine may
    // spend before the window shows a frame of it: the program says it came,
    // and the in-process tests read its picture (StartPictures).
    ASSERT_TRUE(inputLog.WaitFor(
        [&](const std::vector<std::string>& lines) {
            return std::find(lines.begin(), lines.end(), "screens GS_Logo") != lines.end();
        },
        [&] { return driver.Running(); }, kScreenTimeout))
        << "the logo never came";
    // The splash and its loading bar, then the main menu, which asks for a
    // player first.
    bool splashSeen = false;
    TShot newPlayer = driver.WaitFor(
        [&](const TShot& s) {
            if (!splashSeen && Shows(s, kProgressFrame)) {
                splashSeen = true;
                WriteShotPng(s, (artifacts / "02-splash.png").string());
            }
            return Shows(s, kPanel) && Shows(s, kNameField);
        },
        kScreenTimeout, milliseconds(5));
    ASSERT_FALSE(newPlayer.Empty()) << "the main menu never asked for a player";
    const TClock::duration toMainScreen = TClock::now() - driver.StartTime();
    // A fast build loads the menus' resources in a few frames, so the splash
    // may come and go between two looks at the window: it is kept when seen.
    if (!splashSeen) std::printf("the splash screen came and went between two screenshots\n");
    WriteShotPng(newPlayer, (artifacts / "03-new-player.png").string());

    // Three letters cover far more of the field than the caret alone.
    ASSERT_TRUE(Settle("GS_Main GS_NewUser"));
    const int caret = std::max(Compare(driver.Shot(), kNameStart).different, 48);
    ASSERT_TRUE(steps.TypeInto("GS_NewUser", "edit_name", "Ada"));
    TShot typed = driver.WaitFor(
        [&](const TShot& s) { return Compare(s, kNameStart).different > caret + 100; },
        kScreenTimeout);
    ASSERT_FALSE(typed.Empty()) << "the typed name never showed in the field";
    WriteShotPng(typed, (artifacts / "04-name-typed.png").string());
    driver.Key("Return");
    // The new player is made current and the menu shows on its own.
    ASSERT_TRUE(Settle("GS_Main"));
    Expect("05-main", {kOptionsButton, kProfilesButton});

    // Options: the sound volume from 70 down to 25 by dragging its thumb.
    ASSERT_TRUE(ClickOn("GS_Main", 240, 378, "button_options"));
    ASSERT_TRUE(Settle("GS_Main GS_Options"));
    Expect("06-options", {kLargePanel, kThumbAt70});
    ASSERT_TRUE(steps.DragOn("GS_Main GS_Options", 686, 390, 582, 390, "trackbar_soundvolume"));
    Expect("07-volume-changed", {kLargePanel, kThumbAt25});
    // Close: the main menu again.
    ASSERT_TRUE(ClickOn("GS_Main GS_Options", 624, 568, "button_close"));
    ASSERT_TRUE(Settle("GS_Main"));
    Expect("08-options-closed", {kOptionsButton, kProfilesButton});

    // Players: the new player is the selected row, below "Create new player".
    ASSERT_TRUE(ClickOn("GS_Main", 240, 452, "button_profiles"));
    ASSERT_TRUE(Settle("GS_Main GS_UserProfiles"));
    const TShot firstPlayers = Expect("09-players", {kLargePanel, kSecondRowSelected});
    if (!firstPlayers.Empty()) {
        EXPECT_LT(Agreement(firstPlayers, kFirstRowSelected), 0.5)
            << "the first row is selected too";
    }
    ASSERT_TRUE(ClickOn("GS_Main GS_UserProfiles", 704, 568, "button_cancel"));
    ASSERT_TRUE(Settle("GS_Main"));
    Expect("10-main-again", {kOptionsButton, kProfilesButton});

    // The close box asks first; Quit ends the program.
    driver.CloseWindow();
    ASSERT_TRUE(Settle("GS_Main GS_Quit"));
    Expect("11-quit-query", {kPanel, kSmallButtonLeft});
    ASSERT_TRUE(ClickOn("GS_Main GS_Quit", 408, 496, "button_exit"));
    ASSERT_TRUE(driver.WaitForExit(kScreenTimeout)) << "the program did not end";
    EXPECT_EQ(driver.ExitStatus(), 0);

    // The player files hold the player and the volume.
    if (const Ref<IHierStorage> users =
            PlayerFile("users.dat", "userprofiles", GetUsersFileKey())) {
        EXPECT_EQ(users->GetValue("current_user_profile_name", Variant("")).ToString(), "Ada");
    }
    if (const Ref<IHierStorage> options =
            PlayerFile("options.dat", "options", GetOptionsFileKey())) {
        EXPECT_EQ(options->GetChildText("SoundVolume").ToString(), "25");
    }

    // ---- Second start: the menu at once, with the volume and the player.
    Launch("run2");
    Expect("12-second-main", {kOptionsButton, kProfilesButton});
    const TClock::duration secondToMain = TClock::now() - driver.StartTime();
    ASSERT_TRUE(ClickOn("GS_Main", 240, 378, "button_options"));
    ASSERT_TRUE(Settle("GS_Main GS_Options"));
    Expect("13-second-options", {kLargePanel, kThumbAt25});
    ASSERT_TRUE(ClickOn("GS_Main GS_Options", 624, 568, "button_close"));
    ASSERT_TRUE(Settle("GS_Main"));
    Expect("14-second-options-closed", {kOptionsButton, kProfilesButton});
    ASSERT_TRUE(ClickOn("GS_Main", 240, 452, "button_profiles"));
    ASSERT_TRUE(Settle("GS_Main GS_UserProfiles"));
    const TShot players = Expect("15-second-players", {kLargePanel, kSecondRowSelected});
    if (!players.Empty()) {
        EXPECT_LT(Agreement(players, kFirstRowSelected), 0.5) << "the first row is selected too";
    }
    // Cancel, then Quit from the main menu and its query.
    ASSERT_TRUE(ClickOn("GS_Main GS_UserProfiles", 704, 568, "button_cancel"));
    ASSERT_TRUE(Settle("GS_Main"));
    Expect("16-second-main-again", {kOptionsButton, kProfilesButton});
    ASSERT_TRUE(ClickOn("GS_Main", 240, 674, "button_exit"));
    ASSERT_TRUE(Settle("GS_Main GS_Quit"));
    Expect("17-second-quit-query", {kPanel, kSmallButtonLeft});
    ASSERT_TRUE(ClickOn("GS_Main GS_Quit", 408, 496, "button_exit"));
    ASSERT_TRUE(driver.WaitForExit(kScreenTimeout)) << "the program did not end";
    EXPECT_EQ(driver.ExitStatus(), 0);

    const std::string timing =
        "first presented frame: " + std::to_string(Ms(toFirstFrame)) + " ms\n" +
        "main menu asking for a player: " + std::to_string(Ms(toMainScreen)) +
        " ms (the logo's 1200 ms included)\n" +
        "main screen, second start: " + std::to_string(Ms(secondToMain)) + " ms\n";
    std::ofstream(artifacts / "timing.txt") << timing;
    std::printf("%s", timing.c_str());
}

// At logout or shutdown the session sends SIGHUP or SIGTERM: the program
// saves what leaving through the close box would and ends at once, with
// status 0 and no query, where the close box asks first (above).
TEST_F(AppEndToEnd, SigtermAndSighupSaveAndEndWithoutAQuery) {
    ApplyQuillmarchConfiguration();
    for (const int signal : {SIGTERM, SIGHUP}) {
        const std::string run = signal == SIGTERM ? "sigterm" : "sighup";
        SCOPED_TRACE(run);
        // A first start each time: the menu asks for a player.
        fs::remove_all(GetUserDataDir());
        Launch(run);
        ASSERT_TRUE(Settle("GS_Main GS_NewUser"));
        const TShot newPlayer =
            driver.WaitFor([&](const TShot& s) { return Shows(s, kPanel) && Shows(s, kNameField); },
                           kScreenTimeout);
        ASSERT_FALSE(newPlayer.Empty()) << "the main menu never asked for a player";
        ASSERT_TRUE(TypeName("Ada"));
        ASSERT_TRUE(Settle("GS_Main"));
        Expect(run + "-1-main", {kOptionsButton, kProfilesButton});
        // Start: the story rolls down over the menu. That the story was told
        // is kept in the player's profile, in memory until the game ends.
        ASSERT_TRUE(ClickOn("GS_Main", 240, 304, "button_start"));
        ASSERT_TRUE(inputLog.WaitFor(
            [&](const std::vector<std::string>&) {
                return inputLog.Stack() == "GS_Main GS_History";
            },
            [&] { return driver.Running(); }, kScreenTimeout))
            << "the story never began" << steps.Ended()
            << "; its input log ends:" << steps.InputLogTail();
        const TShot story = driver.WaitFor(
            [&](const TShot& s) { return !Shows(s, kOptionsButton); }, kScreenTimeout);
        ASSERT_FALSE(story.Empty()) << "the story never began";
        if (const Ref<IHierStorage> users =
                PlayerFile("users.dat", "userprofiles", GetUsersFileKey())) {
            EXPECT_EQ(users->GetXML().ToString().find("show_history"), std::string::npos)
                << "already saved: the test would show nothing";
        }

        const TClock::time_point sent = TClock::now();
        driver.Signal(signal);
        ASSERT_TRUE(driver.WaitForExit(kScreenTimeout)) << "the program did not end";
        std::printf("%s: the program ended %.0f ms after the signal\n", run.c_str(),
                    Ms(TClock::now() - sent));
        EXPECT_EQ(driver.ExitStatus(), 0);
        std::ifstream log(artifacts / (run + ".log"));
        const std::string logText((std::istreambuf_iterator<char>(log)),
                                  std::istreambuf_iterator<char>());
        EXPECT_NE(logText.find("Asked to quit from outside the window"), std::string::npos)
            << logText;
        if (const Ref<IHierStorage> users =
                PlayerFile("users.dat", "userprofiles", GetUsersFileKey())) {
            const std::string xml = users->GetXML().ToString();
            const size_t at = xml.find(R"("show_history")");
            const size_t end = xml.find('>', at);
            EXPECT_TRUE(at != std::string::npos &&
                        xml.substr(at, end - at).find(R"(value="yes")") != std::string::npos)
                << xml;
        }
    }
}

// A disk that takes no file above a few hundred bytes: the program started
// under a file-size limit (RLIMIT_FSIZE, as `prlimit --fsize` or the shell's
// `ulimit -f` gives it), its output and input log through pipes, which the
// limit does not cover. A first start without the limit makes the player
// Ada; the second, limited, creates a second player and turns a check box
// in Options, and each save crosses the limit. Each time the window shows
// the "Not saved" dialog with a reason and the program names the file and
// the system's words; the old file is as it was, no temporary file is left,
// and the program goes on and ends through its Quit button. Once with the
// audio the machine has (its library's shared memory already crosses the
// limit at start-up) and once with SDL's dummy device, which writes nothing.
class FileSizeLimit : public AppEndToEnd {
protected:
    static constexpr uint64_t kLimit = 300;

    // Starts the program limited to kLimit bytes a file when limited.
    void LaunchLimited(const std::string& run, bool limited, const std::string& audio) {
        TLaunch launch;
        if (!audio.empty()) launch.environment.push_back(audio);
        launch.fileSizeLimit = limited ? kLimit : 0;
        Launch(run, launch);
    }

    // Waits until the program's output holds text.
    bool OutputSays(const std::string& text) {
        const TClock::time_point end = TClock::now() + kScreenTimeout;
        for (;;) {
            std::ifstream in(OutputPath(run_));
            const std::string output((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
            if (output.find(text) != std::string::npos) return true;
            if (TClock::now() >= end) {
                ADD_FAILURE() << "the program never said \"" << text << "\":\n" << output;
                return false;
            }
            TX11Driver::Sleep(milliseconds(10));
        }
    }

    static std::string Bytes(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return "(no file)";
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The temporary files of saves in the player data folder.
    static std::vector<std::string> TemporaryFiles() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(GetUserDataDir())) {
            const std::string name = entry.path().filename().string();
            if (name.find(".tmp-") != std::string::npos) names.push_back(name);
        }
        return names;
    }

    // After a save of file crossed the limit: the dialog that says so is on
    // top of stack with a reason, the program said why, and the folder holds
    // the file as it was and no temporary file; OK closes the dialog.
    void ExpectToldAndDismiss(const std::string& stack, const std::string& file,
                              const std::string& before, const std::string& step) {
        const std::string shown = stack + " GS_SaveFailed";
        const bool told = Settle(shown);
        // The folder as the save left it, whether or not the program lives.
        EXPECT_EQ(Bytes(GetUserDataDir() + file), before) << file << " was changed";
        EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{});
        ASSERT_TRUE(told);
        const TShot shot = Expect(step, {kPanel, kSaveFailedOk});
        if (!shot.Empty()) {
            // One button, where the quit query has two.
            EXPECT_LT(Agreement(shot, kSmallButtonLeft), 0.5);
            // The reason's lines cover a good part of the panel below the
            // message, where the panel's art has no ink.
            EXPECT_GT(Compare(shot, kSaveFailedReason).different, 300);
        }
        OutputSays("Cannot save " + GetUserDataDir() + file + ": File too large");
        ASSERT_TRUE(ClickOn(shown, 512, 496, "button_ok"));
        ASSERT_TRUE(Settle(stack));
    }

    // A first start without the limit, which makes the player Ada, then a
    // second under it, which tries to make a second player and to change an
    // option; audio ("NAME=value") picks the audio device.
    void PlayUnderTheLimit(const std::string& run, const std::string& audio) {
        fs::remove_all(GetUserDataDir());

        // ---- Without the limit: the player Ada, and the game's options.
        ASSERT_NO_FATAL_FAILURE(LaunchLimited(run + "-1", false, audio));
        ASSERT_TRUE(Settle("GS_Main GS_NewUser"));
        ASSERT_TRUE(TypeName("Ada"));
        ASSERT_TRUE(ClickOn("GS_Main", 240, 674, "button_exit"));
        ASSERT_TRUE(ClickOn("GS_Main GS_Quit", 408, 496, "button_exit"));
        ASSERT_TRUE(driver.WaitForExit(kScreenTimeout));
        ASSERT_EQ(driver.ExitStatus(), 0);
        const std::string users = Bytes(GetUserDataDir() + "users.dat");
        const std::string options = Bytes(GetUserDataDir() + "options.dat");
        ASSERT_NE(users, "(no file)");
        ASSERT_NE(options, "(no file)");
        // The log file one byte short of the limit, in whole lines: every
        // line the limited run writes crosses it, whatever the first run
        // wrote (which depends on the machine's audio).
        std::string seeded(kLimit - 1, 'x');
        for (size_t i = 9; i < seeded.size(); i += 10) seeded[i] = '\n';
        seeded.back() = '\n';
        std::ofstream(GetLogFileName(), std::ios::binary | std::ios::trunc) << seeded;
        ASSERT_EQ(Bytes(GetLogFileName()), seeded);

        // ---- Under the limit. Players, "Create new player", the name Bea.
        ASSERT_NO_FATAL_FAILURE(LaunchLimited(run + "-2", true, audio));
        ASSERT_TRUE(ClickOn("GS_Main", 240, 452, "button_profiles"));
        ASSERT_TRUE(ClickOn("GS_Main GS_UserProfiles", 500, 220, "listbox_profiles"));
        ASSERT_TRUE(Settle("GS_Main GS_UserProfiles GS_NewUser"));
        ASSERT_TRUE(TypeName("Bea"));
        ASSERT_NO_FATAL_FAILURE(ExpectToldAndDismiss("GS_Main GS_UserProfiles", "users.dat", users,
                                                     run + "-users-not-saved"));
        ASSERT_TRUE(ClickOn("GS_Main GS_UserProfiles", 704, 568, "button_cancel"));
        // Options: showing them writes nothing, so nothing fails; the hints'
        // check box is written, and fails.
        ASSERT_TRUE(ClickOn("GS_Main", 240, 378, "button_options"));
        ASSERT_TRUE(Settle("GS_Main GS_Options"));
        ASSERT_TRUE(ClickOn("GS_Main GS_Options", 628, 330, "checkbox_showhints"));
        ASSERT_NO_FATAL_FAILURE(ExpectToldAndDismiss("GS_Main GS_Options", "options.dat", options,
                                                     run + "-options-not-saved"));
        ASSERT_TRUE(ClickOn("GS_Main GS_Options", 624, 568, "button_close"));
        // The game goes on, and ends as it always does.
        ASSERT_TRUE(ClickOn("GS_Main", 240, 674, "button_exit"));
        ASSERT_TRUE(ClickOn("GS_Main GS_Quit", 408, 496, "button_exit"));
        ASSERT_TRUE(driver.WaitForExit(kScreenTimeout));
        EXPECT_EQ(driver.ExitStatus(), 0);
        EXPECT_EQ(Bytes(GetUserDataDir() + "users.dat"), users);
        EXPECT_EQ(Bytes(GetUserDataDir() + "options.dat"), options);
        EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{});
        // Each line the run logged (the saves above) was taken back whole: no
        // piece of one is left for the next line to run on from.
        const std::string laterLog = Bytes(GetLogFileName());
        EXPECT_EQ(laterLog, seeded)
            << "the log file gained: " << laterLog.substr(std::min(laterLog.size(), seeded.size()));
    }

    // The "Not saved" dialog's button, and the part of its panel where the
    // reason is written.
    static constexpr TPlaced kSaveFailedOk{"button_small_normal", 424, 472, {0, 0, 176, 14}};
    static constexpr TPlaced kSaveFailedReason{"panel", 256, 192, {48, 140, 464, 268}};
};

TEST_F(FileSizeLimit, ASaveOverTheLimitIsUndoneAndToldAndTheGameGoesOn) {
    ApplyQuillmarchConfiguration();
    const struct {
        const char* name;
        const char* audio;
    } cases[] = {{"own-audio", ""}, {"dummy-audio", "SDL_AUDIODRIVER=dummy"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A failed case leaves its program behind: the next would meet it.
        ASSERT_NO_FATAL_FAILURE(PlayUnderTheLimit(c.name, c.audio));
    }
}

}  // namespace
