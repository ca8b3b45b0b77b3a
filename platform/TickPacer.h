// When the real loop's next tick is due: one period after the last, ticks
// that ran late not made up in a burst. Until the loop's first frame has run
// the ticks follow one another at once: the events of a window's opening
// (shown, exposed, focus) each take a tick of their own, and the first picture
// should not wait a period behind each of them.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/Platform.h"

// How many times as fast as the wall clock the game's clock runs, from the
// text of QM_CLOCK_RATE: a whole number from 1 to kMaxClockRate; 0 for any
// other text (the caller says so and keeps the wall clock's pace), 1 when
// there is none. A driver that walks the program through its own waits (the
// fades, a level's start) many times over sets it; the frames keep their
// pace, each a longer step of the game.
inline constexpr uint32_t kMaxClockRate = 8;
uint32_t ClockRateFromText(const char* text);

// The game's clock in milliseconds from the wall clock's: rate times as
// fast. It wraps as a 32-bit count does, and differences across the wrap
// stay right.
inline uint32_t GameClockMs(int64_t wallMs, uint32_t rate) {
    return static_cast<uint32_t>(static_cast<uint64_t>(wallMs) * rate);
}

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
