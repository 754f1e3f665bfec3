#include "platform/posix/steady_clock.h"

#include <thread>

namespace vistaro {

SteadyClock::SteadyClock() : epoch_(std::chrono::steady_clock::now()) {}

Millis SteadyClock::Now() const {
    return std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now() - epoch_);
}

void SteadyClock::Wait(Millis duration) {
    if (duration.count() <= 0) return;
    waited_ += duration;
    std::this_thread::sleep_for(duration);
}

}  // namespace vistaro
