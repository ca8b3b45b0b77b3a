// What the end-to-end tests guided by a shadow share: the same game on the
// same data run in the test's process under the screen harness, stepped
// until it is where the window must come, and the window's input log
// compared with it.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/app/InputLogReader.h"
#include "tests/app/X11Driver.h"
#include "tests/support/GameHarness.h"

// Frames of 20 ms of the shadow until ready holds, at most frames of them.
inline bool StepShadowUntil(TGameHarness& shadow, const std::function<bool()>& ready, int frames) {
    for (int i = 0; i < frames && !ready(); ++i) shadow.Step(1, 20);
    return ready();
}

inline bool ShadowOnTop(const TGameHarness& shadow, const std::string& name) {
    const Ref<IGameScreenSlave> top = shadow.Top();
    return top && top->GetName() == name;
}

// Whether the window's log comes to show the shadow's stack with its top
// taking clicks.
inline bool WindowSettledAsShadow(TInputLogReader& window, TX11Driver& real, const TGameHarness& shadow,
                                  std::chrono::milliseconds timeout) {
    const std::string stack = shadow.StackNames();
    return window.WaitFor([&](const std::vector<std::string>&) { return window.Settled(stack); },
                          [&] { return real.Running(); }, timeout);
}
