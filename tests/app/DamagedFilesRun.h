// How the damaged-files table and its mapping run the program: its
// environment, the logo a click ends, the frames it draws after settling, and
// a patch of its window to wait for.
#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/app/AppUnderTest.h"
#include "tests/app/DamagedFilesMap.h"
#include "tests/app/InputLogReader.h"
#include "tests/app/X11Driver.h"
#include "tests/support/DataFiles.h"

// A safety bound on each wait for what the program says: it is never reached
// while the program does what it should, even on a busy machine.
inline constexpr std::chrono::milliseconds kRunTimeout(120000);
// Where a click ends the logo: the sequence covers the screen, and the
// splash and the main menu have nothing there.
inline constexpr int kLogoClickX = 1000, kLogoClickY = 40;
// Frames the program draws once settled before what it opened is taken, or
// before a notice it owes is given up: a picture is decoded when it is first
// drawn, and the notice follows.
inline constexpr int kGraceFrames = 30;
// How much longer than the mapping saw a file opened after its step settled
// a run goes on for the notice: the program's frames are not the mapping's.
inline constexpr int kLateMarginMs = 1000;

inline std::filesystem::path DamagedFilesArtifactsDir() {
    return std::filesystem::path(QM_ARTIFACTS_DIR) / "damaged-files";
}

// The seed of the play's draws (the bonus pictures, the mosaic's shuffle,
// the tips) in the mapping's game and in every run, so that a run meets
// what the mapping met.
inline constexpr char kDamagedFilesSeed[] = "4711";

// How many times as fast as the wall clock the program's game clock runs in
// every run (QM_CLOCK_RATE): a row spends most of its time in the game's own
// waits (the splash, the fades, a level's start). Twice: each of the
// program's frames (one each 10 ms) is then a step of 20 ms of the game's,
// the mapping's step, so that nothing the mapping saw drawn is stepped over.
inline constexpr int kClockRate = 2;

// The program's environment: its player data in home, its input log, the
// seed, and SDL's dummy audio device, so that music and sounds are loaded as
// with a sound card.
inline std::vector<std::string> DamagedFilesEnvironment(const std::filesystem::path& home,
                                                        const std::string& inputLog) {
    return {AppAsanOptions(), "XDG_DATA_HOME=" + home.string(), "QM_INPUT_LOG=" + inputLog,
            std::string("QM_RANDOM_SEED=") + kDamagedFilesSeed,
            "QM_CLOCK_RATE=" + std::to_string(kClockRate), "SDL_MOUSE_DOUBLE_CLICK_TIME=0",
            "SDL_AUDIODRIVER=dummy",
            // Mesa's software renderer draws each frame in the program's own
            // thread: rows run side by side, and a rasterizing thread per core
            // in each would only wait on the others.
            "LP_NUM_THREADS=0"};
}

inline size_t CountPresented(const std::vector<std::string>& lines) {
    return size_t(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("presented ", 0) == 0;
    }));
}

// Waits until the program says it has shown frames more frames.
inline bool WaitForFrames(TX11Driver& driver, TInputLogReader& log, int frames) {
    log.Poll();
    const size_t target = CountPresented(log.Lines()) + size_t(frames);
    size_t seen = 0, counted = 0;
    return log.WaitFor(
        [&](const std::vector<std::string>& lines) {
            for (; seen < lines.size(); ++seen)
                counted += lines[seen].rfind("presented ", 0) == 0 ? 1 : 0;
            return counted >= target;
        },
        [&] { return driver.Running(); }, kRunTimeout);
}

// A click at x, y: the pointer goes there first, and the press follows once
// the program has drawn frames with it there (a control that looks where
// the pointer is, rather than where the press is, sees it there too); the
// pointer then rests.
inline void PointAndClick(TX11Driver& driver, TInputLogReader& log, int x, int y) {
    driver.MoveTo(x, y);
    WaitForFrames(driver, log, 2);
    driver.Click(x, y);
    driver.MoveTo(kRestX, kRestY);
}

// Ends the logo with a click once it takes clicks, as a player may; true
// once the program is past it (its stack is more than the logo).
inline bool SkipLogo(TX11Driver& driver, TInputLogReader& log) {
    bool clicked = false;
    return log.WaitFor(
        [&](const std::vector<std::string>&) {
            const std::string stack = log.Stack();
            if (!stack.empty() && stack != "GS_Logo") return true;
            if (!clicked && log.Settled("GS_Logo")) {
                driver.Click(kLogoClickX, kLogoClickY);
                driver.MoveTo(kRestX, kRestY);
                clicked = true;
            }
            return false;
        },
        [&] { return driver.Running(); }, kRunTimeout);
}

// Whether the shot shows the patch: nearly every pixel within a small
// difference per channel. A patch without pixels is shown nowhere.
inline bool PatchShown(const TShot& shot, const TWindowPatch& patch) {
    if (patch.pixels.empty() || shot.width < patch.left + patch.width || shot.height < patch.top + patch.height)
        return false;
    size_t same = 0;
    for (int y = 0; y < patch.height; ++y) {
        for (int x = 0; x < patch.width; ++x) {
            const uint32_t a = shot.At(patch.left + x, patch.top + y),
                           b = patch.pixels[size_t(y) * patch.width + x];
            bool near = true;
            for (int shift : {0, 8, 16}) {
                const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
                if (d > 6 || d < -6) near = false;
            }
            same += near ? 1 : 0;
        }
    }
    return same * 100 >= patch.pixels.size() * 97;
}

// A patch the mapping kept, with its pixels; a failure naming its file where
// it holds none (a mapping cut short, or changed by hand), so that a patch
// that cannot be read is never taken for one the window shows.
inline ::testing::AssertionResult ReadKeptPatch(const TWindowPatch& kept, TWindowPatch& patch) {
    patch = kept.Decoded();
    if (!patch.pixels.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the mapping's patch " << kept.file
                                         << " cannot be read; remake the mapping (damaged_files.map)";
}

// Whether a click the log tells as got is the one expected: the same words
// for the press and the release, or for the press alone where the press
// acted (the map opens a place as it is pressed): the release then reaches
// whichever screen is on top by then.
inline bool SameClick(const std::string& expected, const std::string& got) {
    if (got == expected) return true;
    const auto split = [](const std::string& words, std::string& down, std::string& up) {
        const size_t bar = words.find('|');
        down = words.substr(0, bar);
        up = bar == std::string::npos ? std::string() : words.substr(bar + 1);
    };
    const auto screen = [](const std::string& where) { return where.substr(0, where.find(' ')); };
    std::string expectedDown, expectedUp, gotDown, gotUp;
    split(expected, expectedDown, expectedUp);
    split(got, gotDown, gotUp);
    return gotDown == expectedDown &&
           (screen(expectedUp) != screen(expectedDown) || screen(gotUp) != screen(gotDown));
}

// The time of a "presented" line in milliseconds of the program's game
// clock (the line tells the wall clock's); negative for another line.
inline double PresentedAt(const std::string& line) {
    if (line.rfind("presented ", 0) != 0) return -1;
    try {
        return std::stod(line.substr(10)) * kClockRate;
    } catch (const std::exception&) {
        return -1;
    }
}

// The program's clock at the last frame it drew; negative before the first.
inline double ProgramNow(TInputLogReader& log) {
    log.Poll();
    for (auto it = log.Lines().rbegin(); it != log.Lines().rend(); ++it)
        if (const double at = PresentedAt(*it); at >= 0) return at;
    return -1;
}

// Waits until the program has drawn kGraceFrames frames more over ms of its
// clock, or until done holds; false when the program ended or stopped
// drawing first. The game's own waits (a scenario, a fade) run on its clock,
// which a busy machine slows as much as it slows the program: counting
// frames alone would give up sooner where the program draws faster.
template <class Done>
bool WaitOnClock(TX11Driver& driver, TInputLogReader& log, double ms, Done done) {
    log.Poll();
    size_t seen = log.Lines().size(), frames = 0;
    double first = -1, last = -1;
    return log.WaitFor(
        [&](const std::vector<std::string>& lines) {
            for (; seen < lines.size(); ++seen) {
                const double at = PresentedAt(lines[seen]);
                if (at < 0) continue;
                ++frames;
                if (first < 0) first = at;
                last = at;
            }
            return done() || (frames >= size_t(kGraceFrames) && last - first >= ms);
        },
        [&] { return driver.Running(); }, kRunTimeout + std::chrono::milliseconds(int64_t(ms)));
}

// How long of the program's clock a click on a control that hit-tests
// itself may take to lead away: a scene's marker first hides the scene
// (about a third of a second), and a press given again meanwhile would
// reach whatever comes next.
inline constexpr double kLeadAwayMs = 2000;

// Whether a click whose press nobody was named for (a control that
// hit-tests itself: the map's places, the scene's markers) led away from
// stack: once the stack changes, or not once the program's clock has gone on
// by kLeadAwayMs without a change, when the control was not yet taking
// clicks and the click is given again.
inline bool LedAway(TX11Driver& driver, TInputLogReader& log, const std::string& stack) {
    if (log.Stack() != stack) return true;
    WaitOnClock(driver, log, kLeadAwayMs, [&] { return log.Stack() != stack; });
    return log.Stack() != stack;
}
