// The exit statuses of the station program, in one table: the code returns them by name, --help
// and the README list them from here, and a code means one thing only.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "station/startup_exit.h"

namespace vistaro::app {

enum class ExitStatus : int {
    Done = 0,
    // The station's start-up ends the process itself with these two.
    NoDevice = kExitNoDevice,
    NoHead = kExitNoHead,
    NoPicture = 3,     // --capture-to
    NotWritten = 4,    // --capture-to
    RunningStays = 5,  // a second copy could not take over from the first
    NoWindow = 6,      // no desktop to show the station window on
    // 7 is kept for --capture-to --frame: a picture taken without being framed.
    StationRuns = 8,  // --capture-to beside a running station, which is left running
    Usage = 64,       // as sysexits' EX_USAGE, like the tools
};

constexpr int Code(ExitStatus status) { return static_cast<int>(status); }

struct ExitStatusInfo {
    ExitStatus status;
    std::string_view name;     // for the log
    std::string_view meaning;  // for --help and the README, completing "Exit status: N ..."
};

inline constexpr std::array<ExitStatusInfo, 9> kExitStatuses{{
    {ExitStatus::Done, "done", "done"},
    {ExitStatus::NoDevice, "no-device", "the capture device could not be started"},
    {ExitStatus::NoHead, "no-head", "no camera head answered"},
    {ExitStatus::NoPicture, "no-picture", "(--capture-to) no picture came from the camera"},
    {ExitStatus::NotWritten, "not-written", "(--capture-to) the picture could not be written"},
    {ExitStatus::RunningStays, "running-copy-stays",
     "a station already running would not close, so this one did not start"},
    {ExitStatus::NoWindow, "no-window",
     "the station window could not be shown (no desktop to show it on)"},
    {ExitStatus::StationRuns, "station-runs",
     "(--capture-to) a station is running: it is left running and no picture is taken"},
    {ExitStatus::Usage, "usage", "bad options"},
}};

namespace exit_status_checks {

constexpr bool CodesAndNamesAreUnique() {
    for (std::size_t i = 0; i < kExitStatuses.size(); ++i)
        for (std::size_t j = i + 1; j < kExitStatuses.size(); ++j)
            if (kExitStatuses[i].status == kExitStatuses[j].status ||
                kExitStatuses[i].name == kExitStatuses[j].name)
                return false;
    return true;
}

// A process's exit status is one byte.
constexpr bool CodesFitAByte() {
    for (const ExitStatusInfo& info : kExitStatuses)
        if (Code(info.status) < 0 || Code(info.status) > 255) return false;
    return true;
}

}  // namespace exit_status_checks

static_assert(exit_status_checks::CodesAndNamesAreUnique());
static_assert(exit_status_checks::CodesFitAByte());

// The table entry of `status`.
constexpr const ExitStatusInfo& InfoOf(ExitStatus status) {
    for (const ExitStatusInfo& info : kExitStatuses)
        if (info.status == status) return info;
    return kExitStatuses.front();  // every enumerator has its row
}

// "Exit status: 0 done; 1 ...; 64 bad options." wrapped to `width` columns.
std::string ExitStatusHelp(std::size_t width = 80);

}  // namespace vistaro::app
