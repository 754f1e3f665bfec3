#pragma once

#include <cstdint>
#include <functional>

#include "platform/station_platform.h"
#include "platform/win32/timer_resolution.h"

namespace vistaro {

// The production clock on Windows: time from the performance counter, waits by Sleep at the
// 1 ms timer resolution this clock holds for as long as it lives (the station's lifetime). A
// wait that is to be interrupted waits on the event handle it is given instead.
class PerformanceClock final : public StationClock {
public:
    PerformanceClock();
    Millis Now() const override;
    void Wait(Millis duration) override;
    Millis Waited() const override { return waited_; }
    void InterruptWaitsWhenReady(Waitable handle, std::function<void()> interrupted) override;

    bool fine_waits() const { return resolution_.active(); }

private:
    TimerResolution resolution_;
    std::int64_t frequency_;
    std::int64_t epoch_;
    Millis waited_{0};
    Waitable interrupt_ = kNoWaitable;
    std::function<void()> interrupted_;
};

}  // namespace vistaro
