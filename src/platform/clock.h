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

}  // namespace vistaro
