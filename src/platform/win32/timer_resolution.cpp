#include "platform/win32/timer_resolution.h"

#include <windows.h>
// timeapi.h needs the types windows.h defines first.
#include <timeapi.h>

namespace vistaro {

namespace {
constexpr UINT kPeriodMs = 1;
}

TimerResolution::TimerResolution() : active_(::timeBeginPeriod(kPeriodMs) == TIMERR_NOERROR) {}

TimerResolution::~TimerResolution() {
    // Every successful timeBeginPeriod needs its own timeEndPeriod with the same period.
    if (active_) ::timeEndPeriod(kPeriodMs);
}

}  // namespace vistaro
