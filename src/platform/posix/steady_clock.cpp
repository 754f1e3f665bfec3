/*
 * Measures time from the clock's construction and blocks for a requested duration, by a plain
 * sleep or, while a descriptor is set, by polling it. The first readiness uses up the registration
 * and runs its callback, then the rest of the wait is slept out.
 */
#include "platform/posix/steady_clock.h"

#include <poll.h>

#include <cerrno>
#include <thread>

namespace vistaro {

SteadyClock::SteadyClock() : epoch_(std::chrono::steady_clock::now()) {}

Millis SteadyClock::Now() const {
    return std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now() - epoch_);
}

void SteadyClock::Wait(Millis duration) {
    if (duration.count() <= 0) return;
    // Counted in full before blocking, so a callback that reads Waited() mid-wait already sees
    // this wait.
    waited_ += duration;
    if (interruptFd_ < 0) {
        std::this_thread::sleep_for(duration);
        return;
    }
    const auto end = std::chrono::steady_clock::now() + duration;
    for (auto now = std::chrono::steady_clock::now(); now < end;
         now = std::chrono::steady_clock::now()) {
        pollfd watched{interruptFd_, POLLIN, 0};
        // Rounded up: 0.4 ms left polls for 1 ms, where rounding down would give 0 and spin.
        const auto left = std::chrono::ceil<Millis>(end - now).count();
        const int ready = ::poll(&watched, 1, static_cast<int>(left));
        if (ready > 0 && interruptFd_ >= 0) {
            // Once: what it does next is the caller's, the wait goes on as asked.
            const std::function<void()> interrupted = std::move(interrupted_);
            // Cleared before the call, so a callback that waits again just sleeps.
            InterruptWaitsWhenReady(kNoWaitable, {});
            if (interrupted) interrupted();
            const auto rest = end - std::chrono::steady_clock::now();
            if (rest.count() > 0) std::this_thread::sleep_for(rest);
            return;
        }
        if (ready < 0 && errno != EINTR) {
            std::this_thread::sleep_for(end - std::chrono::steady_clock::now());
            return;
        }
    }
}

void SteadyClock::InterruptWaitsWhenReady(Waitable fd, std::function<void()> interrupted) {
    interruptFd_ = static_cast<int>(fd);
    interrupted_ = std::move(interrupted);
}

}  // namespace vistaro
