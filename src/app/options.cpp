/*
 * Turns the program's arguments into an Options value or the text of one problem, and that value
 * into a station's settings or an exit status. One table drives both directions: the parser looks
 * each argument up in it and stores the value through a member pointer, and the help text is
 * printed from the same rows. Parsing runs one loop over the arguments, then the checks that need
 * several options or the system's rules, and settles the log file last. The first problem found
 * ends the parse.
 */
#include "app/options.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/command_line.h"
#include "version.h"

namespace vistaro::app {
namespace {

constexpr std::string_view kLogVariable = "VISTARO_LOG";
constexpr std::string_view kRegistryVariable = "VISTARO_REGISTRY";

// A value the option refuses, as the problem to report; empty when the value is good.
using Check = std::string (*)(const std::string& value);

// One row per option. The member pointer lets the parser store any value with the same line of
// code, so a new valued option needs only a row and a field in Options. A row with neither member
// nor flag is told apart by its name in ParseOptions. Rows with empty help are left out of --help
// unless HelpText supplies the words.
struct OptionSpec {
    std::string_view name;
    std::string_view value;        // the value's placeholder in --help; empty for a flag
    std::string Options::*member;  // where the value goes; null for --help
    std::string_view help;         // lines of --help, separated by '\n'
    Check check = nullptr;
    bool faultList = false;         // --help lists the simulator's faults after this option
    bool Options::*flag = nullptr;  // a switch without a value: set when given
};

// Not a Check in the table, because it needs the system's rules. It runs once after the loop, so
// only the last --device counts: "--device x --device sim" passes, whereas a table check refuses a
// bad value even when a later one would replace it.
std::string CheckDevice(const std::string& device, const SystemRules& rules) {
    if (device == kSimDevice || (rules.hasDriver && device == kDriverDevice)) return {};
    return "unknown device '" + device + "' (known: " + (rules.hasDriver ? "driver, sim" : "sim") +
           ")";
}

// Where the settings are the system's registry, nothing may send them elsewhere.
constexpr std::string_view kNoHiveFile =
    "the settings are in the registry under HKEY_CURRENT_USER on this system; there is no "
    "hive file to name";

std::string CheckMount(const std::string& mount) {
    if (mount == "side" || mount == "upright") return {};
    return "--sim-mount: '" + mount + "' is neither side nor upright";
}

// The forms of --sim-source; whether this build can serve one is checked after the options.
std::string CheckSource(const std::string& source) {
    // A bare "webcam" is complete, but a prefix must be followed by something other than spaces:
    // "webcam:/dev/video2" passes, "gst:" and "webcam:  " do not. An empty value matches no form
    // and is refused, so a non-empty simSource later means the option was given.
    const std::string_view text = source;
    if (text == "webcam") return {};
    for (const std::string_view prefix : {std::string_view("webcam:"), std::string_view("gst:")}) {
        if (text.substr(0, prefix.size()) != prefix) continue;
        if (text.find_first_not_of(' ', prefix.size()) != std::string_view::npos) return {};
        return "--sim-source: '" + source + "' names no " +
               (prefix == "gst:" ? "pipeline" : "video device");
    }
    return "--sim-source: '" + source + "' is none of webcam, webcam:DEVICE and gst:PIPELINE";
}

// Refusing other endings here means TakeOnePicture gets 1 or 2 when it asks CaptureTypeOf for the
// same name. An empty name is refused too, which matters because an empty captureTo stands for the
// ordinary station mode.
std::string CheckCaptureTo(const std::string& file) {
    if (CaptureTypeOf(file) != 0) return {};
    return "--capture-to: '" + file +
           "' must end in .jpg, .jpeg or .bmp (the format follows the name)";
}

// clang-format off
constexpr std::array<OptionSpec, 15> kOptions{{
    {"--device", "DEVICE", &Options::device, ""},  // --help words it for the system
    {"--sim-model", "N", &Options::simModel,
     "the model code the simulated head answers (64 full head, 62 the\n"
     "full head of camera type 1), or none: no head answers"},
    {"--sim-scene", "FILE", &Options::simScene,
     "a JPEG or PPM picture for the simulated camera to look at"},
    {"--sim-source", "SOURCE", &Options::simSource,
     "a live picture for the simulated camera to look at: webcam (the\n"
     "first video device), webcam:DEVICE (/dev/video2), or\n"
     "gst:PIPELINE, any GStreamer pipeline that gives video", CheckSource},
    {"--sim-faults", "LIST", &Options::simFaults,
     "faults of the simulated camera, name[=N] separated by commas:", nullptr, true},
    {"--sim-mount", "side|upright", &Options::simMount,
     "how the simulated camera is mounted: on its side (the\n"
     "default, for the default rotation 1) or upright (rotation 0)", CheckMount},
    {"--sim-log", "FILE", &Options::simLog,
     "write every device request to FILE, one per line:\n"
     "TIME OP REGISTER VALUE LENGTH"},
    {"--registry", "FILE", &Options::registry,
     "the settings hive (default: $VISTARO_REGISTRY, else\n"
     "$XDG_CONFIG_HOME/vistaro/registry.reg)"},
    {"--log", "FILE", &Options::log, ""},  // --help words it for the system
    {"--screenshot", "FILE", &Options::screenshot,
     "once the first live frame is shown, save the window as PNG"},
    {"--capture-to", "FILE", &Options::captureTo,
     "take one picture with the saved settings' flash choice, write it\n"
     "to FILE (.jpg/.jpeg: JPEG, .bmp: BMP), close and exit; needs no\n"
     "display. Message boxes go to standard error.", CheckCaptureTo},
    {"--frame", "", nullptr,
     "with --capture-to: frame the subject by the zoom and the cut\n"
     "first, as the AutoFraming setting does (where the station can\n"
     "find faces), without changing the setting", nullptr, false, &Options::frame},
    {"--help", "", nullptr, "show this help"},
    {"-h", "", nullptr, ""},  // --help's short form, not listed
    {"--version", "", nullptr, "show the version"},
}};
// clang-format on

constexpr bool NamesAreUnique() {
    // The parser's lookup runs through the whole table and keeps the last match, so a repeated
    // name would silently hide the earlier row.
    for (std::size_t i = 0; i < kOptions.size(); ++i)
        for (std::size_t j = i + 1; j < kOptions.size(); ++j)
            if (kOptions[i].name == kOptions[j].name) return false;
    return true;
}
static_assert(NamesAreUnique());

// An option takes a value exactly when it has a member for it; the others are --help, its short
// form, --version, and the switches.
constexpr bool FlagsAreHelpOrSwitches() {
    // The parser decides by the member whether to read a value, and the help decides by the
    // placeholder whether to show one; this keeps the two in step. A flag beside a member would
    // never be set, since the parser looks at flags only in rows without a member.
    for (const OptionSpec& spec : kOptions) {
        if ((spec.member == nullptr) != spec.value.empty()) return false;
        if (spec.flag != nullptr && spec.member != nullptr) return false;
    }
    return true;
}
static_assert(FlagsAreHelpOrSwitches());

// The help column: option and value in the first 24 columns, the explanation after.
constexpr std::size_t kHelpColumn = 24;

// The indent is written before a line's first character rather than after a newline, so text
// ending in '\n' gets no stray indent at its end, and empty text stays empty.
std::string Indented(std::string_view text, std::string_view indent) {
    std::string out;
    bool lineStart = true;
    for (const char c : text) {
        if (lineStart) out += indent;
        out += c;
        lineStart = c == '\n';
    }
    return out;
}

}  // namespace

int CaptureTypeOf(std::string_view file) {
    const auto endsWith = [file](std::string_view suffix) {
        // Without this a name shorter than the suffix would make the unsigned subtraction below
        // wrap round. Only the file's letters are lowered, so the suffixes must be given in lower
        // case: "A.JPG" gives 1.
        if (file.size() < suffix.size()) return false;
        for (std::size_t i = 0; i < suffix.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(file[file.size() - suffix.size() + i])) !=
                suffix[i])
                return false;
        return true;
    };
    if (endsWith(".jpg") || endsWith(".jpeg")) return 1;
    if (endsWith(".bmp")) return 2;
    return 0;
}

ParseResult ParseOptions(std::span<const std::string> args, const EnvironmentLookup& environment,
                         std::span<const std::string_view> frontEndOptions,
                         const SystemRules& rules) {
    Options options;
    // Options starts with the default of the system it was built for; the rules passed in may be
    // another system's.
    options.device = rules.defaultDevice;
    std::optional<std::string> logOption;
    const auto refuse = [](std::string problem) { return ParseResult{std::nullopt, problem}; };

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Only the first '=' splits, so "--sim-source=gst:a=b" gives the value "gst:a=b". Without
        // one, find returns npos and substr keeps the whole argument as the name.
        const std::size_t eq = arg.find('=');
        const std::string_view name = arg.substr(0, eq);

        bool frontEnds = false;
        for (const std::string_view option : frontEndOptions)
            frontEnds = frontEnds || name == option;
        if (frontEnds) {
            // When the option is the last argument this steps past the end, which simply ends the
            // loop.
            if (eq == std::string_view::npos) ++i;  // its value follows
            continue;
        }

        const OptionSpec* spec = nullptr;
        for (const OptionSpec& candidate : kOptions)
            if (candidate.name == name) spec = &candidate;
        // A plain word such as "photo.jpg" ends here as well, as the program takes no positional
        // arguments.
        if (spec == nullptr) return refuse("unknown option '" + std::string(arg) + "'");

        if (spec->member == nullptr) {
            if (eq != std::string_view::npos) return refuse(std::string(name) + " takes no value");
            if (spec->flag != nullptr) {
                options.*(spec->flag) = true;
                continue;
            }
            // As soon as it comes: what follows may be what the reader wants explained.
            if (name == "--version")
                options.version = true;
            else
                options.help = true;
            // The checks after the loop are skipped too. "--help --bogus" shows the help, while
            // "--bogus --help" is refused at its first argument.
            return {std::move(options), {}};
        }
        std::string value;
        if (eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
        } else if (i + 1 < args.size()) {
            // The next argument is taken as it stands, even if it is empty or begins with dashes.
            value = args[++i];
        } else {
            return refuse(std::string(name) + " needs a value");
        }
        if (spec->check != nullptr) {
            std::string problem = spec->check(value);
            if (!problem.empty()) return refuse(std::move(problem));
        }
        // Kept apart because an empty options.log cannot tell `--log ''` from no --log at all. The
        // copy must come before the value is moved away below.
        if (spec->member == &Options::log) logOption = value;
        if (spec->member == &Options::registry && !rules.settingsInFile)
            return refuse("--registry: " + std::string(kNoHiveFile));
        options.*(spec->member) = std::move(value);
    }
    if (std::string problem = CheckDevice(options.device, rules); !problem.empty())
        return refuse(std::move(problem));
    // Rules between options wait until the loop is over, so that their order on the command line
    // does not matter: --frame may come before --capture-to.
    if (options.frame && options.captureTo.empty())
        return refuse(
            "--frame: only with --capture-to (the station frames on its own with the "
            "AutoFraming setting)");
    if (!options.simSource.empty() && !rules.liveSource)
        return refuse(
            "--sim-source: this build of vistaro has no live picture source (it was built "
            "without GStreamer)");
    if (!options.simSource.empty() && !options.simScene.empty())
        return refuse(
            "--sim-scene and --sim-source both name what the simulated camera looks "
            "at: give one");
    // The lookup may be an empty std::function, and calling one throws, so it is tested first.
    if (!rules.settingsInFile && environment && !environment(kRegistryVariable).empty())
        return refuse(std::string(kRegistryVariable) + ": " + std::string(kNoHiveFile) +
                      " (unset it)");
    std::string error;
    // The list goes in first and --sim-model's item after it, whatever their order on the command
    // line. Each has its own message prefix, so the operator sees which option was wrong.
    if (!options.faults.Merge(options.simFaults, error)) return refuse("--sim-faults: " + error);
    if (!options.simModel.empty() &&
        !options.faults.Merge(*sim::FaultPlan::ShortForm("--sim-model", options.simModel), error))
        return refuse("--sim-model: " + error);

    // The option wins over the environment, also when it is empty: `--log ''` runs without a
    // log file whatever the environment says.
    if (logOption) {
        options.logSource = "--log";
    } else {
        // A variable that is set but empty counts as unset and leads to the default log, unlike
        // `--log ''`, which leaves defaultLog false.
        options.log = environment ? environment(kLogVariable) : std::string();
        options.logSource = kLogVariable;
        // A station started from the desktop's menu has no terminal: its record must be
        // somewhere the operator can find it.
        options.defaultLog = options.log.empty();
    }
    return {std::move(options), {}};
}

std::string HelpText(const SystemRules& rules) {
    std::string text =
        "Usage: vistaro [OPTION]...\n"
        "The capture station of an ID-photo camera.\n\n";
    for (const OptionSpec& spec : kOptions) {
        std::string_view value = spec.value;
        std::string_view explained = spec.help;
        if (spec.member == &Options::device) {
            value = rules.hasDriver ? "driver|sim" : "sim";
            explained = rules.hasDriver
                            ? "the capture device to use: driver, the capture device's\n"
                              "driver (the default), or sim, the simulated camera"
                            : "the capture device to use (sim: the simulated camera; the default)";
        }
        // Declared outside the block because `explained` is only a view of it and is still read
        // further down.
        std::string logHelp;
        if (spec.member == &Options::log) {
            logHelp =
                "the diagnostic log: every event appended to FILE, one line each\n"
                "(default: $VISTARO_LOG, else the events from info up in\n" +
                std::string(rules.defaultLog) +
                ",\nmoved aside as vistaro.log.1 at 1 MiB; --log '' keeps none).\n"
                "Warnings and errors also go to standard error";
            explained = logHelp;
        }
        if (spec.member == &Options::registry && !rules.settingsInFile) continue;
        // Must follow the substitutions above, since --device and --log have no help text in the
        // table; what remains empty is -h.
        if (explained.empty()) continue;
        std::string head = "  " + std::string(spec.name);
        if (!value.empty()) head += " " + std::string(value);
        // At least two spaces follow the head. "  --sim-model N" is 15 characters and is padded to
        // 24; "  --sim-mount side|upright" is 26 and becomes 28, so only its first line of help
        // starts further right.
        head.resize(std::max(head.size() + 2, kHelpColumn), ' ');
        const std::string help = Indented(explained, std::string(kHelpColumn, ' '));
        // The first line's indent is cut off because the head already fills those columns.
        text += head + help.substr(kHelpColumn) + "\n";
        if (spec.faultList) text += Indented(sim::FaultPlan::Help(), "    ");
    }
    text += "\n" + ExitStatusHelp() + "\n";
    return text;
}

// Returns the status so that a caller can report and return in one statement, as Station::Prepare
// does. The length is passed to the format because a string_view need not end in a zero.
ExitStatus ReportUsageProblem(std::string_view problem) {
    std::fprintf(stderr, "vistaro: %.*s\nTry 'vistaro --help'.\n", static_cast<int>(problem.size()),
                 problem.data());
    return ExitStatus::Usage;
}

std::variant<Options, ExitStatus> ReadCommandLine(
    int argc, const char* const* argv, std::span<const std::string_view> frontEndOptions) {
    const std::vector<std::string> args = CommandLineArguments(argc, argv);
    const ParseResult parsed = ParseOptions(
        args,
        [](std::string_view name) {
            // getenv needs a zero-terminated name, hence the copy, and returns null for an unset
            // variable, from which a std::string must not be built.
            const char* value = std::getenv(std::string(name).c_str());
            return std::string(value != nullptr ? value : "");
        },
        frontEndOptions);
    if (!parsed.options) return ReportUsageProblem(parsed.problem);
    if (parsed.options->help) {
        std::fputs(HelpText().c_str(), stdout);
        return ExitStatus::Done;
    }
    if (parsed.options->version) {
        std::printf("vistaro %.*s\n%.*s\n", static_cast<int>(kVersion.size()), kVersion.data(),
                    static_cast<int>(kLicenceLine.size()), kLicenceLine.data());
        return ExitStatus::Done;
    }
    return *parsed.options;
}

}  // namespace vistaro::app
