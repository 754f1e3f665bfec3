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

struct Options {
    bool help = false;
    bool version = false;
    std::string device = "sim";
    std::string simModel;
    std::string simScene;
    std::string simFaults;
    std::string simLog;
    std::string simMount = "side";
    std::string registry;    // empty: the default hive
    std::string screenshot;  // the front end's
    std::string captureTo;   // non-empty: the one-picture mode
    std::string log;         // --log, else $VISTARO_LOG; empty: no log file
    std::string logSource;   // which of the two named the log file, for messages about it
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
ParseResult ParseOptions(std::span<const std::string> args, const EnvironmentLookup& environment,
                         std::span<const std::string_view> frontEndOptions = {});

// The text of --help, exit statuses included.
std::string HelpText();

// The capture type a --capture-to file asks for by its name: 1 JPG, 2 BMP, 0 neither.
int CaptureTypeOf(std::string_view file);

// Writes "vistaro: PROBLEM" and the pointer to --help on standard error; Usage.
ExitStatus ReportUsageProblem(std::string_view problem);

// This process's command line and environment. The options, or the status to end with when the
// run ends here: --help printed (Done) or a usage problem reported (Usage).
std::variant<Options, ExitStatus> ReadCommandLine(
    int argc, const char* const* argv, std::span<const std::string_view> frontEndOptions = {});

}  // namespace vistaro::app
