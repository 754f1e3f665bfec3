// Time as the station sees it. Every wait of the head and capture sequences goes through here,
// so tests run them on virtual time and production really blocks.
#pragma once

#include <chrono>

namespace vistaro {

using Millis = std::chrono::milliseconds;

class Clock {
public:
    virtual ~Clock() = default;
    // Time since an arbitrary, fixed epoch.
    virtual Millis Now() const = 0;
    // Blocks the calling thread for `duration` (a virtual clock only advances).
    virtual void Wait(Millis duration) = 0;
};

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
