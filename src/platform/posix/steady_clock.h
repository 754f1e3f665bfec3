#pragma once

#include <functional>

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

    // While set, a wait also watches `fd` and, once it is readable, calls `interrupted` (and
    // then goes on waiting, unless that ended the process). The start-up's seconds of waits run
    // before the event loop does: this is how a request to close reaches them. -1 stops it.
    void InterruptWaitsWhenReadable(int fd, std::function<void()> interrupted);

private:
    std::chrono::steady_clock::time_point epoch_;
    Millis waited_{0};
    int interruptFd_ = -1;
    std::function<void()> interrupted_;
};

}  // namespace vistaro
