// When the real loop's next tick is due: one period after the last, ticks
// that ran late not made up in a burst. Until the loop's first frame has run
// the ticks follow one another at once: the events of a window's opening
// (shown, exposed, focus) each take a tick of their own, and the first picture
// should not wait a period behind each of them.
#pragma once

#include <chrono>

#include "platform/Platform.h"

class TTickPacer {
public:
    using Clock = std::chrono::steady_clock;

    TTickPacer(Clock::duration period, Clock::time_point now)
        : period_(period > Clock::duration::zero() ? period : Clock::duration(1)), due_(now) {}

    // The time the next tick is due; the first one is due at once.
    Clock::time_point Due() const { return due_; }
    // A tick with this outcome has just ended, at now.
    void Ticked(TTickOutcome outcome, Clock::time_point now);

private:
    Clock::duration period_;
    Clock::time_point due_;
    bool framed_ = false;
};
