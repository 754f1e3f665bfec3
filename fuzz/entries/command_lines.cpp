// The command lines of the four programs: vistaro, vistaro-frame, vistaro-settings and
// vistaro-host. Byte 0 chooses the program (its low two bits) and, for vistaro, whether
// VISTARO_LOG is set (bit 2) and whether the front end takes options of its own (bit 3); the
// rest is the argument vector, arguments separated by NUL bytes. Each parser must answer
// either a usable invocation or a problem to show; the station's options then hold together.
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "fuzz_entries.h"
#include "vistaro-frame/frame_args.h"
#include "vistaro-host/host_commands.h"
#include "vistaro-settings/settings_args.h"

namespace vistaro::fuzz {
namespace {

std::vector<std::string> Arguments(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args;
    if (size == 0) return args;
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(std::move(current));
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    args.push_back(std::move(current));
    return args;
}

void Station(const std::vector<std::string>& args, unsigned control) {
    const bool logSet = (control & 4u) != 0;
    const app::EnvironmentLookup environment = [logSet](std::string_view name) {
        return logSet && name == "VISTARO_LOG" ? std::string("/tmp/vistaro-fuzz.log")
                                               : std::string();
    };
    static constexpr std::string_view kFrontEnd[] = {"-platform", "-display"};
    const std::span<const std::string_view> frontEnd =
        (control & 8u) != 0 ? std::span<const std::string_view>(kFrontEnd)
                            : std::span<const std::string_view>();
    const app::ParseResult parsed = app::ParseOptions(args, environment, frontEnd);
    if (!parsed.options) {
        if (parsed.problem.empty()) Violated("vistaro: refused without a problem");
        return;
    }
    const app::Options& options = *parsed.options;
    if (options.help) return;  // --help stops the parse where it stands: nothing else is used
    if (!options.log.empty() && options.logSource.empty()) {
        Violated("vistaro: a log file without the option or variable that named it");
    }
    if (options.Unattended() && app::CaptureTypeOf(options.captureTo) == 0) {
        Violated("vistaro: a picture to take into a file of no known type");
    }
}

void Frame(const std::vector<std::string>& args) {
    const frametool::FrameArgs parsed = frametool::ParseFrameArguments(args);
    if (!parsed.invocation) {
        if (parsed.problem.empty()) Violated("vistaro-frame: refused without a problem");
        return;
    }
    const frametool::FrameInvocation& run = *parsed.invocation;
    if (run.runs < 1 || run.runs > 1000000) Violated("vistaro-frame: runs out of range");
}

void Settings(const std::vector<std::string>& args) {
    const tool::SettingsArgs parsed =
        tool::ParseSettingsArguments(args, "/home/fuzz/.config/vistaro/registry.reg");
    switch (parsed.status) {
        case tool::SettingsParse::Usage:
            if (parsed.problem.empty()) Violated("vistaro-settings: refused without a problem");
            return;
        case tool::SettingsParse::NoHome:
            Violated("vistaro-settings: no home although a default hive was given");
        case tool::SettingsParse::Ok: break;
    }
    if (!parsed.invocation) Violated("vistaro-settings: accepted without an invocation");
    if (parsed.invocation->cameraType > 1) Violated("vistaro-settings: camera type beyond 1");
}

void Host(const std::vector<std::string>& args) {
    const host::ParseResult parsed = host::ParseArguments(args);
    if (!parsed.invocation && parsed.problem.empty()) {
        Violated("vistaro-host: refused without a problem");
    }
}

}  // namespace

int CommandLines(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned control = data[0];
    const std::vector<std::string> args = Arguments(data + 1, size - 1);
    switch (control & 3u) {
        case 0: Station(args, control); break;
        case 1: Frame(args); break;
        case 2: Settings(args); break;
        default: Host(args); break;
    }
    return 0;
}

}  // namespace vistaro::fuzz
