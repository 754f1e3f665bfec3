// Virtual time for tests and benchmarks: the station's waits run in microseconds and every
// device request can be asserted with the time it was made.
#pragma once

#include "platform/clock.h"

namespace vistaro {

// A clock that moves only when told to: a wait advances it by the wait's length at once.
class VirtualClock final : public Clock {
public:
    Millis Now() const override { return now_; }
    void Wait(Millis duration) override { Advance(duration); }
    void Advance(Millis duration) {
        if (duration.count() > 0) now_ += duration;
    }

private:
    Millis now_{0};
};

}  // namespace vistaro
