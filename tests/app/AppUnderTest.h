// Which program and data the end-to-end tests run: the build's own, unless
// QM_APP_PROGRAM and QM_APP_DATA name another build's (a release build:
// build/rel/bin/quillmarch and build/rel/gamedata), to take its timings.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "tests/app/X11Driver.h"

// A bound on a hang, never a wait: each wait ends as soon as the window or
// the program does what it waits for. A sanitizer build starting on a
// heavily loaded machine can take tens of seconds to show its window.
inline constexpr std::chrono::milliseconds kTimeout(60000);

// Where the pointer rests between steps: over no widget of any screen.
inline constexpr int kRestX = 1010, kRestY = 755;

inline std::string AppSetting(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

inline const std::string& AppProgram() {
    static const std::string program = AppSetting("QM_APP_PROGRAM", QM_PROGRAM);
    return program;
}

inline const std::string& AppData() {
    static const std::string data = AppSetting("QM_APP_DATA", QM_BUILT_DATA_DIR);
    return data;
}

// The environment of a sanitizer build of the program under X: the X and
// Mesa libraries keep allocations for the life of the process, some in a
// driver unloaded before the leak check, where no suppression can name them,
// so the program runs without the leak check (the unit tests keep it).
// Everything else is reported, a fault of ours inside a call into SDL too.
inline std::string AppAsanOptions() {
    const char* asan = std::getenv("ASAN_OPTIONS");
    return "ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":detect_leaks=0";
}

// The same for a run that types letters beyond ASCII: SDL's own over-read
// on each such key is not reported (see the suppressions file). The
// suppression silences every report raised inside SDL, so only such runs
// take it.
inline std::string AppAsanOptionsTypingBeyondAscii() {
    return AppAsanOptions() + ":suppressions=" QM_APP_ASAN_SUPPRESSIONS;
}

// In a test's SetUp: skips the test where no X display is named, and fails it
// where the display named cannot be opened or offers no XTEST, which the
// input needs.
#define QM_REQUIRE_X_DISPLAY(driver)                                                    \
    do {                                                                                \
        if (!TX11Driver::DisplayNamed()) GTEST_SKIP() << "no X display (DISPLAY is not set)"; \
        ASSERT_TRUE((driver).Connected())                                               \
            << "the X display " << std::getenv("DISPLAY") << " could not be opened";    \
        ASSERT_TRUE((driver).HasXTest()) << "the X server offers no XTEST extension";   \
    } while (false)
