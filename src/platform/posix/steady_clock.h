#pragma once

#include "platform/clock.h"

namespace vistaro {

// The production clock: monotonic time, and waits that really block.
class SteadyClock final : public Clock {
public:
    SteadyClock();
    Millis Now() const override;
    void Wait(Millis duration) override;

private:
    std::chrono::steady_clock::time_point epoch_;
};

}  // namespace vistaro
