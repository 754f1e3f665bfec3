// vistaro-settings: shows, exports and imports the station's settings hive, and sets or clears
// the password of the settings pages, without a station running.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/hive_file_registry.h"
#include "settings_args.h"
#include "settings_commands.h"
#include "version.h"

namespace {

using namespace vistaro::tool;

constexpr const char* kUsage =
    "usage: vistaro-settings [--registry FILE] show [0|1]\n"
    "       vistaro-settings [--registry FILE] export FILE\n"
    "       vistaro-settings [--registry FILE] import FILE\n"
    "       vistaro-settings [--registry FILE] path\n"
    "       vistaro-settings [--registry FILE] password set [--camera 0|1] [--stdin]\n"
    "       vistaro-settings [--registry FILE] password clear [--camera 0|1]\n"
    "       vistaro-settings --version\n"
    "\n"
    "  show            the 59 settings of camera type 0 (default) or 1 as the station would\n"
    "                  load them, one 'Name = value' line each; '(default)' marks a value the\n"
    "                  hive does not hold (or holds unusably). Changes nothing.\n"
    "  export FILE     the hive in the registry export form ('-': standard output).\n"
    "  import FILE     merges a registry export (UTF-8 or UTF-16, '-': standard input) into\n"
    "                  the hive: all of it, or nothing when any of it is wrong. Only the keys\n"
    "                  Software\\Vistaro, Software\\VistaroC and Software\\Tarrow Corvel Zoom UM\n"
    "                  of HKEY_CURRENT_USER may change.\n"
    "  path            where the hive is.\n"
    "  password set    asks twice for the password of the settings pages (without echo), or\n"
    "                  reads one line with --stdin, and stores its hash.\n"
    "  password clear  no password: the settings pages open for everybody.\n"
    "  --camera N      the camera type whose password changes (default 0).\n"
    "                  A station that runs meanwhile keeps the password it loaded until it\n"
    "                  is started again, and never overwrites the new one.\n"
    "\n"
    "The hive is --registry FILE, else $VISTARO_REGISTRY, else\n"
    "$XDG_CONFIG_HOME/vistaro/registry.reg (~/.config/vistaro/registry.reg).\n"
    "Exit status: 0 success, 1 failure, 64 usage, 65 bad input or damaged hive,\n"
    "66 input unreadable, 73 export not written.\n";

int Usage(const std::string& problem) {
    Complain(problem);
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    if (vistaro::PrintVersionIfAsked(argc, argv, "vistaro-settings")) return 0;
    const std::vector<std::string> args(argv + 1, argv + argc);
    const SettingsArgs parsed = ParseSettingsArguments(args, vistaro::DefaultHivePath());
    if (parsed.status == SettingsParse::Usage) return Usage(parsed.problem);
    if (parsed.status == SettingsParse::NoHome) {
        Complain("no home folder to keep the hive in; give --registry FILE or VISTARO_REGISTRY");
        return kExitFailed;
    }
    const SettingsInvocation& run = *parsed.invocation;
    switch (run.command) {
        case SettingsCommand::Help: std::fputs(kUsage, stdout); return kExitOk;
        case SettingsCommand::Path: std::printf("%s\n", run.hive.c_str()); return kExitOk;
        case SettingsCommand::Show: return Show(run.hive, run.cameraType);
        case SettingsCommand::Export: return Export(run.hive, run.file);
        case SettingsCommand::Import: return Import(run.hive, run.file);
        case SettingsCommand::PasswordSet:
            return SetPassword(run.hive, run.cameraType, PasswordSource{run.fromStdin});
        case SettingsCommand::PasswordClear: return ClearPassword(run.hive, run.cameraType);
    }
    return kExitFailed;
}
