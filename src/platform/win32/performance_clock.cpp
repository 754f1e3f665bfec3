#include "platform/win32/performance_clock.h"

#include <windows.h>

namespace vistaro {

namespace {

std::int64_t Counter() {
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);  // cannot fail on Windows XP and later
    return now.QuadPart;
}

}  // namespace

PerformanceClock::PerformanceClock() : epoch_(Counter()) {
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    frequency_ = frequency.QuadPart;
}

Millis PerformanceClock::Now() const {
    // Whole seconds and the rest apart, so ticks * 1000 cannot overflow after days of uptime.
    const std::int64_t ticks = Counter() - epoch_;
    return Millis((ticks / frequency_) * 1000 + (ticks % frequency_) * 1000 / frequency_);
}

void PerformanceClock::Wait(Millis duration) {
    if (duration.count() <= 0) return;
    waited_ += duration;
    // Sleep may wake up before the time is up; sleep again for what is left by this clock.
    const Millis until = Now() + duration;
    for (Millis left = duration; left.count() > 0; left = until - Now()) {
        if (interrupt_ == kNoWaitable) {
            ::Sleep(static_cast<DWORD>(left.count()));
            continue;
        }
        const HANDLE handle = reinterpret_cast<HANDLE>(interrupt_);
        const DWORD woke = ::WaitForSingleObject(handle, static_cast<DWORD>(left.count()));
        if (woke == WAIT_OBJECT_0) {
            // Once: what it does next is the caller's, the wait goes on as asked.
            const std::function<void()> interrupted = std::move(interrupted_);
            InterruptWaitsWhenReady(kNoWaitable, {});
            if (interrupted) interrupted();
        } else if (woke == WAIT_FAILED) {
            InterruptWaitsWhenReady(kNoWaitable, {});  // a handle that cannot be waited on
        }
    }
}

void PerformanceClock::InterruptWaitsWhenReady(Waitable handle, std::function<void()> interrupted) {
    interrupt_ = handle;
    interrupted_ = std::move(interrupted);
}

}  // namespace vistaro
