#include "platform/TickPacer.h"

void TTickPacer::Ticked(TTickOutcome outcome, Clock::time_point now) {
    if (outcome == TTickOutcome::Frame) framed_ = true;
    if (!framed_) {
        due_ = now;
        return;
    }
    due_ += period_;
    if (due_ < now) due_ = now;
}
