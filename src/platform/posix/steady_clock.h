#pragma once

#include "platform/clock.h"

namespace vistaro {

// The production clock: monotonic time, and waits that really block.
class SteadyClock final : public Clock {
public:
    SteadyClock();
    Millis Now() const override;
    void Wait(Millis duration) override;
    // The waits asked for since the clock was made: the part of the start-up that the
    // camera's protocol prescribes rather than the station's own work.
    Millis Waited() const { return waited_; }

private:
    std::chrono::steady_clock::time_point epoch_;
    Millis waited_{0};
};

}  // namespace vistaro
