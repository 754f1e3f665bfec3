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
    // Sleep may wake up before the time is up; sleep again for what is left by this clock.
    const Millis until = Now() + duration;
    for (Millis left = duration; left.count() > 0; left = until - Now())
        ::Sleep(static_cast<DWORD>(left.count()));
}

}  // namespace vistaro
