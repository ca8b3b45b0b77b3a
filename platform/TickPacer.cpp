/*
 * Parses the clock-rate text, and moves the pacer's due time on after each tick, always at once
 * until a frame has run.
 */
#include "platform/TickPacer.h"

#include <cstring>

uint32_t ClockRateFromText(const char* text) {
    if (!text || !*text) return 1;
    // Only one digit from 1 to kMaxClockRate passes: "9", "0" and "12" all give 0.
    if (std::strlen(text) != 1 || text[0] < '1' || text[0] > char('0' + kMaxClockRate)) return 0;
    return uint32_t(text[0] - '0');
}

void TTickPacer::Ticked(TTickOutcome outcome, Clock::time_point now) {
    if (outcome == TTickOutcome::Frame) framed_ = true;
    if (!framed_) {
        due_ = now;
        return;
    }
    // Stepping from the old due time, not from now, keeps ticks that end early on the period's
    // grid.
    due_ += period_;
    if (due_ < now) due_ = now;
}
