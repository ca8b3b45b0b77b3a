// The real loop's pace: the first tick at once, the window's opening events
// back to back until the first frame, then one tick a period with late ticks
// not made up.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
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

// QM_CLOCK_RATE: a whole number from 1 to 8, or nothing; anything else is
// refused (0) rather than read as far as it goes.
TEST(GameClock, TheRateIsAWholeNumberFromOneToEight) {
    const std::pair<const char*, uint32_t> cases[] = {
        {nullptr, 1}, {"", 1},  {"1", 1},  {"2", 2},   {"8", 8},   {"0", 0},  {"9", 0},
        {"10", 0},    {"-2", 0}, {"2x", 0}, {" 2", 0}, {"2.5", 0}, {"two", 0},
    };
    for (const auto& [text, rate] : cases) {
        EXPECT_EQ(ClockRateFromText(text), rate) << (text ? text : "(unset)");
    }
}

// The game's clock runs rate times as fast, and a step across the 32-bit
// wrap is still the step.
TEST(GameClock, RunsRateTimesAsFastAcrossTheWrap) {
    EXPECT_EQ(GameClockMs(1000, 1), 1000u);
    EXPECT_EQ(GameClockMs(1000, 2), 2000u);
    for (const uint32_t rate : {1u, 2u, 8u}) {
        const int64_t nearWrap = int64_t(0xFFFFFFFFull / rate) - 5;
        const uint32_t before = GameClockMs(nearWrap, rate), after = GameClockMs(nearWrap + 10, rate);
        EXPECT_LT(after, before) << "the count wrapped";
        EXPECT_EQ(uint32_t(after - before), 10 * rate);
    }
}

}  // namespace
