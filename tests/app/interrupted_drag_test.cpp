// A drag that another screen interrupts, in the real program: the sound
// volume's thumb is held and dragged in Options while saving the options
// cannot succeed (options.dat is a folder in the player data folder), so the
// "Not saved" dialog opens in the middle of the drag and takes the button's
// release. After OK the thumb is at rest, drawn as such, and moves of the
// pointer with no button held leave it where it is and open no dialog; Close
// then closes Options. The test waits on the program's input log for every
// step and reads the thumb from the window's pixels.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/EngineStartup.h"
#include "game/GameConfig.h"
#include "tests/app/AppUnderTest.h"
#include "tests/app/InputLogReader.h"
#include "tests/app/X11Driver.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// The sound volume's track bar (data/ini/screens/shell.xml): its thumb's
// top-left corner runs from x 512 (volume 0) to 744 (100) on row 374.
constexpr int kTrackLeft = 512;
constexpr int kTrackRight = 744;
constexpr int kThumbTop = 374;
constexpr int kThumbY = 390;  // a row through the thumb

class InterruptedDrag : public ::testing::Test {
protected:
    void SetUp() override {
        QM_REQUIRE_X_DISPLAY(driver);
        fs::create_directories(artifacts);
        ApplyQuillmarchConfiguration();
    }
    void TearDown() override {
        if (driver.Running()) {
            driver.Signal(SIGTERM);
            driver.WaitForExit(kTimeout);
        }
    }

    void Launch() {
        const std::string inputLogPath = (artifacts / "drag-input.log").string();
        inputLog.Open(inputLogPath);
        ASSERT_TRUE(driver.Start(AppProgram(), {"--data", AppData()},
                                 (artifacts / "drag.log").string(),
                                 {AppAsanOptions(), "QM_INPUT_LOG=" + inputLogPath}));
        ASSERT_TRUE(driver.WaitForWindow(kTimeout)) << "no window";
    }

    std::string Tail() {
        inputLog.Poll();
        const std::vector<std::string>& lines = inputLog.Lines();
        std::string tail;
        for (size_t i = lines.size() > 8 ? lines.size() - 8 : 0; i < lines.size(); ++i)
            tail += "\n  " + lines[i];
        return tail;
    }

    // Waits for a line after mark that begins with prefix and holds part;
    // the line, or empty after the timeout.
    std::string WaitLine(size_t mark, const std::string& prefix, const std::string& part = "") {
        std::string found;
        inputLog.WaitFor(
            [&](const std::vector<std::string>& lines) {
                for (size_t i = mark; i < lines.size(); ++i) {
                    if (lines[i].rfind(prefix, 0) == 0 &&
                        lines[i].find(part) != std::string::npos) {
                        found = lines[i];
                        return true;
                    }
                }
                return false;
            },
            [&] { return driver.Running(); }, kTimeout);
        EXPECT_FALSE(found.empty()) << "the program never said \"" << prefix << "..." << part
                                    << "\"; its input log ends:" << Tail();
        return found;
    }

    bool Settle(const std::string& stack) {
        const bool settled = inputLog.WaitFor(
            [&](const std::vector<std::string>&) { return inputLog.Settled(stack); },
            [&] { return driver.Running(); }, kTimeout);
        EXPECT_TRUE(settled) << "never settled on \"" << stack << "\"; its input log ends:"
                             << Tail();
        return settled;
    }

    // A click at x, y once stack is settled (again while nobody takes it);
    // the widget that took its release.
    std::string ClickOn(const std::string& stack, int x, int y) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (!Settle(stack)) return "";
            const size_t mark = inputLog.Count();
            driver.Click(x, y);
            const std::string line = WaitLine(mark, "mouse left-up ", " widget=");
            const std::string taker = line.empty() ? "" : line.substr(line.find(" widget=") + 8);
            if (taker != "none") return taker;
        }
        return "none";
    }

    // A key nothing on the screen acts on, and the first frame presented
    // after the program took it: every input given before it has been
    // handled and drawn.
    TShot Drawn(const std::string& step) {
        const size_t mark = inputLog.Count();
        driver.Type("x");
        WaitLine(mark, "key up-after 120 ");
        WaitLine(inputLog.Count(), "presented");
        const TShot shot = driver.Shot();
        if (!shot.Empty()) WriteShotPng(shot, (artifacts / ("drag-" + step + ".png")).string());
        return shot;
    }

    // Where the shot shows the thumb art (slider_thumb or slider_thumb_held)
    // along the track: its left edge, -1 where it is not.
    static int ThumbAt(const TShot& shot, const std::string& art) {
        const TPicture thumb = ReadPng(AppData() + "/data/images/" + art + ".png");
        if (thumb.pixels.empty() || shot.Empty()) return -1;
        for (int left = kTrackLeft; left <= kTrackRight; ++left) {
            int same = 0, opaque = 0;
            for (int y = 0; y < thumb.height; ++y) {
                for (int x = 0; x < thumb.width; ++x) {
                    const uint32_t a = thumb.At(x, y);
                    if ((a >> 24) != 0xFF) continue;
                    ++opaque;
                    const uint32_t s = shot.At(left + x, kThumbTop + y);
                    bool near = true;
                    for (int shift : {0, 8, 16}) {
                        const int d = int((a >> shift) & 0xFF) - int((s >> shift) & 0xFF);
                        near = near && d <= 4 && d >= -4;
                    }
                    same += near;
                }
            }
            if (opaque > 0 && same >= opaque * 97 / 100) return left;
        }
        return -1;
    }

    TX11Driver driver;
    TInputLogReader inputLog;
    fs::path artifacts = fs::path(QM_ARTIFACTS_DIR) / "app";
    TTempDir home_{"drag_home"};
    TEnvGuard dataHome_{"XDG_DATA_HOME", home_.Path().c_str()};
};

TEST_F(InterruptedDrag, ADialogThatOpensDuringASliderDragEndsTheDrag) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    // A player, then the options can no longer be saved.
    ASSERT_TRUE(Settle("GS_Main GS_NewUser"));
    for (const char c : std::string("Ada")) {
        const size_t mark = inputLog.Count();
        driver.Type(std::string(1, c));
        ASSERT_FALSE(WaitLine(mark, "key up-after " + std::to_string(int(c)) + " ").empty());
    }
    driver.Key("Return");
    ASSERT_TRUE(Settle("GS_Main"));
    const fs::path options = fs::path(GetUserDataDir()) / "options.dat";
    fs::remove_all(options);
    fs::create_directories(options);

    ASSERT_EQ(ClickOn("GS_Main", 240, 378), "button_options");
    ASSERT_TRUE(Settle("GS_Main GS_Options"));
    const TShot before = Drawn("1-options");
    const int start = ThumbAt(before, "slider_thumb");
    ASSERT_GE(start, 0) << "the thumb at rest is not on the track";

    // The thumb held and dragged left until the dialog is on top.
    size_t mark = inputLog.Count();
    driver.Press(start + 12, kThumbY);
    ASSERT_FALSE(WaitLine(mark, "mouse left-down ", "widget=trackbar_soundvolume").empty());
    for (int x = start + 6; inputLog.Stack() == "GS_Main GS_Options" && x > kTrackLeft; x -= 6) {
        mark = inputLog.Count();
        driver.MoveTo(x, kThumbY);
        WaitLine(mark, "mouse move ");
    }
    ASSERT_TRUE(Settle("GS_Main GS_Options GS_SaveFailed"));
    mark = inputLog.Count();
    driver.Release();
    ASSERT_FALSE(WaitLine(mark, "mouse left-up ", "screen=GS_SaveFailed").empty());
    ASSERT_EQ(ClickOn("GS_Main GS_Options GS_SaveFailed", 512, 496), "button_ok");
    ASSERT_TRUE(Settle("GS_Main GS_Options"));

    // At rest where the drag left it, drawn so.
    const TShot after = Drawn("2-after-ok");
    const int left = ThumbAt(after, "slider_thumb");
    EXPECT_GE(left, 0) << "the thumb is not drawn at rest";
    EXPECT_EQ(ThumbAt(after, "slider_thumb_held"), -1) << "the thumb is drawn held";

    // Moves with no button held, over the track and beyond it.
    for (const int x : {kTrackLeft + 4, kTrackRight, kTrackLeft - 60}) driver.MoveTo(x, kThumbY);
    driver.MoveTo(1010, 755);
    const TShot moved = Drawn("3-moved");
    EXPECT_EQ(ThumbAt(moved, "slider_thumb"), left) << "the thumb followed the pointer";
    EXPECT_EQ(inputLog.Stack(), "GS_Main GS_Options");

    // Close is within reach and closes Options.
    EXPECT_EQ(ClickOn("GS_Main GS_Options", 624, 568), "button_close");
    EXPECT_TRUE(Settle("GS_Main"));
}

}  // namespace
