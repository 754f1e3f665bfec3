#pragma once

#include <functional>

#include "platform/station_platform.h"

namespace vistaro {

// The production clock: monotonic time, and waits that really block.
// A wait that is to be interrupted polls the descriptor it is given.
class SteadyClock final : public StationClock {
public:
    SteadyClock();
    Millis Now() const override;
    void Wait(Millis duration) override;
    Millis Waited() const override { return waited_; }
    void InterruptWaitsWhenReady(Waitable fd, std::function<void()> interrupted) override;

private:
    std::chrono::steady_clock::time_point epoch_;
    Millis waited_{0};
    int interruptFd_ = -1;
    std::function<void()> interrupted_;
};

}  // namespace vistaro
