#pragma once

#include <cstdint>

#include "platform/clock.h"
#include "platform/win32/timer_resolution.h"

namespace vistaro {

// The production clock on Windows: time from the performance counter, waits by Sleep at the
// 1 ms timer resolution this clock holds for as long as it lives (the station's lifetime).
class PerformanceClock final : public Clock {
public:
    PerformanceClock();
    Millis Now() const override;
    void Wait(Millis duration) override;

    bool fine_waits() const { return resolution_.active(); }

private:
    TimerResolution resolution_;
    std::int64_t frequency_;
    std::int64_t epoch_;
};

}  // namespace vistaro
