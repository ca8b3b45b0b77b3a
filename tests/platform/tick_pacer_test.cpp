// The real loop's pace: the first tick at once, the window's opening events
// back to back until the first frame, then one tick a period with late ticks
// not made up.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/TickPacer.h"

namespace {

using namespace std::chrono_literals;
using Clock = TTickPacer::Clock;

TEST(TickPacer, TicksRunBackToBackUntilTheFirstFrameThenOneAPeriod) {
    struct TStep {
        TTickOutcome outcome;
        int endsAtMs;  // when the tick ends
        int dueMs;     // when the next one is due, worked out by hand
    };
    struct TCase {
        const char* name;
        std::vector<TStep> steps;
    };
    constexpr auto kEvent = TTickOutcome::Event;
    constexpr auto kFrame = TTickOutcome::Frame;
    const TCase cases[] = {
        {"frames only: one a period from the first",
         {{kFrame, 2, 10}, {kFrame, 11, 20}, {kFrame, 21, 30}}},
        {"the opening's events do not wait; the first frame starts the pace",
         {{kEvent, 1, 1}, {kEvent, 3, 3}, {kFrame, 5, 13}, {kFrame, 14, 23}}},
        {"after the first frame an event waits its period like a frame",
         {{kFrame, 1, 10}, {kEvent, 10, 20}, {kFrame, 21, 30}}},
        {"a late tick is not made up in a burst",
         {{kEvent, 0, 0}, {kFrame, 2, 10}, {kFrame, 35, 35}, {kFrame, 36, 45}}},
    };
    const Clock::time_point start{};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTickPacer pacer(10ms, start);
        EXPECT_EQ(pacer.Due(), start);  // the first tick at once
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            pacer.Ticked(c.steps[i].outcome,
                         start + std::chrono::milliseconds(c.steps[i].endsAtMs));
            EXPECT_EQ(pacer.Due(), start + std::chrono::milliseconds(c.steps[i].dueMs));
        }
    }
}

TEST(TickPacer, APeriodOfNothingIsTakenAsTheShortestOne) {
    const Clock::time_point start{};
    TTickPacer pacer(0ms, start);
    pacer.Ticked(TTickOutcome::Frame, start);
    EXPECT_GT(pacer.Due(), start);  // the loop still sleeps between frames
}

}  // namespace
