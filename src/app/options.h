// The station program's command line: the options every front end takes, and --help.
//
// Parsing is a pure function of the arguments and the environment's values, so that it is
// tested as a table and can be fuzzed; nothing here prints or ends the process except
// ReadCommandLine, which is the program's own use of it.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/exit_status.h"
#include "sim/fault_plan.h"

namespace vistaro::app {

// The devices --device names.
inline constexpr std::string_view kSimDevice = "sim";        // the simulated camera
inline constexpr std::string_view kDriverDevice = "driver";  // the capture device's driver

// What the command line may ask for on a system.
struct SystemRules {
    std::string_view defaultDevice;
    bool hasDriver = false;
    // The settings are a hive file that --registry and VISTARO_REGISTRY may name (POSIX), not
    // the system's own registry (Windows), where both are refused.
    bool settingsInFile = true;
    // The build has the simulated camera's live picture source (--sim-source): GStreamer on
    // Linux, an option of the build.
    bool liveSource = false;
    // Where the log goes when neither --log nor VISTARO_LOG names a file, as --help says it.
    std::string_view defaultLog = "$XDG_STATE_HOME/vistaro/vistaro.log";
};
inline constexpr SystemRules kPosixRules{kSimDevice, false, true};
inline constexpr SystemRules kWindowsRules{kDriverDevice, true, false, false,
                                           "%LOCALAPPDATA%\\Vistaro\\vistaro.log"};
#ifdef VISTARO_LIVE_SOURCE
inline constexpr bool kLiveSourceBuilt = true;
#else
inline constexpr bool kLiveSourceBuilt = false;
#endif
constexpr SystemRules WithThisBuild(SystemRules rules) {
    rules.liveSource = kLiveSourceBuilt;
    return rules;
}
#ifdef _WIN32
inline constexpr SystemRules kThisSystem = WithThisBuild(kWindowsRules);
#else
inline constexpr SystemRules kThisSystem = WithThisBuild(kPosixRules);
#endif

struct Options {
    bool help = false;
    bool version = false;
    std::string device{kThisSystem.defaultDevice};
    std::string simModel;
    std::string simScene;
    std::string simSource;  // --sim-source: webcam[:DEVICE] or gst:PIPELINE
    std::string simFaults;
    std::string simLog;
    std::string simMount = "side";
    std::string registry;    // empty: the default hive
    std::string screenshot;  // the front end's
    std::string captureTo;   // non-empty: the one-picture mode
    std::string log;         // --log, else $VISTARO_LOG; empty: none named
    std::string logSource;   // which of the two named the log file, for messages about it
    // Neither named one (`--log ''` names none on purpose): the station keeps its own log file,
    // the system's default (StationPlatform::DefaultLogFile).
    bool defaultLog = false;
    bool frame = false;  // --frame: the one picture framed first, as with AutoFraming on
    // --sim-faults with --sim-model's item after it, parsed.
    sim::FaultPlan faults;

    bool Unattended() const { return !captureTo.empty(); }
};

struct ParseResult {
    std::optional<Options> options;  // empty on a usage problem
    std::string problem;             // why, when empty
};

// An environment variable's value; empty when unset.
using EnvironmentLookup = std::function<std::string(std::string_view name)>;

// `args` without the program's name. "--name value" and "--name=value" both work; a later
// option overrides an earlier one. `frontEndOptions` are the front end's own options that take
// a value (Qt's "-platform"): they and their value are passed over, for the front end to read.
// `rules` are those of the system the program runs on.
ParseResult ParseOptions(std::span<const std::string> args, const EnvironmentLookup& environment,
                         std::span<const std::string_view> frontEndOptions = {},
                         const SystemRules& rules = kThisSystem);

// The text of --help, exit statuses included.
std::string HelpText(const SystemRules& rules = kThisSystem);

// The capture type a --capture-to file asks for by its name: 1 JPG, 2 BMP, 0 neither.
int CaptureTypeOf(std::string_view file);

// Writes "vistaro: PROBLEM" and the pointer to --help on standard error; Usage.
ExitStatus ReportUsageProblem(std::string_view problem);

// This process's command line (read as UTF-8 on every system) and environment. The options, or the
// status to end with when the run ends here: --help printed (Done) or a usage problem reported
// (Usage).
std::variant<Options, ExitStatus> ReadCommandLine(
    int argc, const char* const* argv, std::span<const std::string_view> frontEndOptions = {});

}  // namespace vistaro::app
