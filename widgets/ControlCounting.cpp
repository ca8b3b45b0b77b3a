/*
 * Moves a counted value one update closer to its target within a time budget. Each step takes the
 * update's share of the distance that is left, but no less than minPerSecond per second, and it
 * never passes the target. Once the elapsed time exceeds what is left of maxDuration, the value
 * jumps to the target.
 */
#include "core/base/SafeConvert.h"
#include "widgets/ControlCounting.h"

#include <cstdlib>
#include <limits>

void StepValueCount(int32_t& current, int32_t value, int32_t& countTime, int32_t minPerSecond,
                    int32_t maxDuration, int32_t elapsedMs) {
    const int64_t dt = elapsedMs;
    const int64_t remaining = int64_t{maxDuration} - countTime;
    if (dt == 0 && remaining >= 0) return;
    // Time up (or, with a negative step, no time left to share it by): the
    // target at once.
    if (dt > remaining || remaining <= 0) {
        current = value;
        return;
    }
    const int64_t dir = value > current ? 1 : -1;
    // Example: 400 to go, 1000 ms left and a 100 ms update give a share of 40.
    const int64_t share = dt * (int64_t{value} - current) / remaining;
    const int64_t minStep = dir * (dt * minPerSecond / 1000);
    const int64_t next =
        int64_t{current} + (std::llabs(share) > std::llabs(minStep) ? share : minStep);
    if ((dir > 0 && next > value) || (dir < 0 && next < value)) {
        current = value;
    } else {
        current = ClampToInt32(next);
    }
    countTime = ClampToInt32(int64_t{countTime} + dt);
}
