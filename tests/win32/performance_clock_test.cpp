// The Windows clock: the performance counter for time, Sleep for waits, 1 ms timer
// resolution for as long as the clock lives.
#include "platform/win32/performance_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "platform/win32/timer_resolution.h"

namespace vistaro {
namespace {

TEST(PerformanceClock, HoldsTheFineTimerResolutionForItsLifetime) {
    // timeBeginPeriod and timeEndPeriod pair up: clocks made one after another and side by
    // side each get the resolution, and each gives back only its own.
    std::optional<PerformanceClock> first;
    first.emplace();
    EXPECT_TRUE(first->fine_waits());
    {
        PerformanceClock second;
        EXPECT_TRUE(second.fine_waits());
    }
    first.reset();
    TimerResolution again;
    EXPECT_TRUE(again.active());
}

TEST(PerformanceClock, WaitsLastAtLeastTheirTimeAndTimeNeverGoesBack) {
    PerformanceClock clock;
    Millis last = clock.Now();
    EXPECT_GE(last.count(), 0);
    for (const Millis wait : {Millis(0), Millis(1), Millis(5), Millis(20)}) {
        const Millis before = clock.Now();
        clock.Wait(wait);
        const Millis after = clock.Now();
        EXPECT_GE(after - before, wait) << wait.count() << " ms";
        EXPECT_GE(after, last);
        last = after;
    }
    // A wait of nothing, or less, returns at once (the protocol computes some waits).
    clock.Wait(Millis(-5));
}

}  // namespace
}  // namespace vistaro
