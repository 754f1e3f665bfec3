// vistaro-settings: shows, exports and imports the station's settings, and sets or clears the
// password of the settings pages, without a station running. On POSIX the settings are the
// hive file; on Windows the registry's own keys under HKEY_CURRENT_USER.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include "platform/posix/hive_file_registry.h"
#endif
#include "platform/command_line.h"
#include "settings_args.h"
#include "settings_commands.h"
#include "version.h"

namespace {

using namespace vistaro::tool;

#ifdef _WIN32
// Neighbouring string literals are joined when the program is built, so these two macros can stand
// in the middle of the usage text; they have to remain literals for that. The option is blank here
// because ParseSettingsArguments refuses --registry for the system's registry.
#define VISTARO_HIVE_OPTION ""
#define VISTARO_HIVE "registry"
#else
// The space at the end parts the option from the command after it, as in "vistaro-settings
// [--registry FILE] show [0|1]".
#define VISTARO_HIVE_OPTION "[--registry FILE] "
#define VISTARO_HIVE "hive"
#endif

// Some facts are written out here that the code holds elsewhere and that have to be changed along
// with it: the number of settings, which Show takes from LoadedSettings(), the exit statuses of
// settings_commands.h and the station keys of settings_import.cpp. The text goes through fputs,
// not printf, so a percent sign in it would need no doubling.
constexpr const char* kUsage =
    "usage: vistaro-settings " VISTARO_HIVE_OPTION
    "show [0|1]\n"
    "       vistaro-settings " VISTARO_HIVE_OPTION
    "export FILE\n"
    "       vistaro-settings " VISTARO_HIVE_OPTION
    "import FILE\n"
    "       vistaro-settings " VISTARO_HIVE_OPTION
    "path\n"
    "       vistaro-settings " VISTARO_HIVE_OPTION
    "password set [--camera 0|1] [--stdin]\n"
    "       vistaro-settings " VISTARO_HIVE_OPTION
    "password clear [--camera 0|1]\n"
    "       vistaro-settings --version\n"
    "\n"
    "  show            the 59 settings of camera type 0 (default) or 1 as the station would\n"
    "                  load them, one 'Name = value' line each; '(default)' marks a value the\n"
    "                  " VISTARO_HIVE
    " does not hold (or holds unusably). Changes nothing.\n"
#ifdef _WIN32
    "  export FILE     the station's keys in regedit's export form (UTF-16, '-': standard\n"
    "                  output), which regedit imports.\n"
    "  import FILE     merges a registry export (UTF-8 or UTF-16, '-': standard input) into\n"
    "                  the registry: all of it, or nothing when any of it is wrong (keys that\n"
    "                  changed before a failure are put back). Only the keys\n"
#else
    "  export FILE     the hive in the registry export form ('-': standard output).\n"
    "  import FILE     merges a registry export (UTF-8 or UTF-16, '-': standard input) into\n"
    "                  the hive: all of it, or nothing when any of it is wrong. Only the keys\n"
#endif
    "                  Software\\Vistaro, Software\\VistaroC and Software\\Tarrow Corvel Zoom UM\n"
    "                  of HKEY_CURRENT_USER may change.\n"
#ifdef _WIN32
    "  path            the station's key.\n"
#else
    "  path            where the hive is.\n"
#endif
    "  password set    asks twice for the password of the settings pages (without echo), or\n"
    "                  reads one line with --stdin, and stores its hash.\n"
    "  password clear  no password: the settings pages open for everybody.\n"
    "  --camera N      the camera type whose password changes (default 0).\n"
    "                  A station that runs meanwhile keeps the password it loaded until it\n"
    "                  is started again, and never overwrites the new one.\n"
    "\n"
#ifdef _WIN32
    "The settings are the registry's keys HKEY_CURRENT_USER\\Software\\Vistaro (camera\n"
    "type 0) and HKEY_CURRENT_USER\\Software\\VistaroC (camera type 1).\n"
#else
    "The hive is --registry FILE, else $VISTARO_REGISTRY, else\n"
    "$XDG_CONFIG_HOME/vistaro/registry.reg (~/.config/vistaro/registry.reg).\n"
#endif
    "Exit status: 0 success, 1 failure, 64 usage, 65 bad input or damaged " VISTARO_HIVE
    ",\n"
    "66 input unreadable, 73 export not written.\n";

// Both the problem and the usage text go to standard error, so that a redirected export or listing
// never holds them. The same text asked for with --help goes to standard output with status 0.
int Usage(const std::string& problem) {
    Complain(problem);
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before the environment check and the parsing, so the version is still answered where
    // VISTARO_REGISTRY or a missing home folder would end the run.
    if (vistaro::PrintVersionIfAsked(argc, argv, "vistaro-settings")) return 0;
    const std::vector<std::string> args = vistaro::CommandLineArguments(argc, argv);
#ifdef _WIN32
    // Exports are UTF-16 and imports may be: standard input and output carry bytes as they
    // are, without the C runtime's line-end translation.
    static_cast<void>(::_setmode(::_fileno(stdin), _O_BINARY));   // the old mode is not needed
    // In UTF-16 a line feed is the bytes 0A 00. Translated output would turn them into 0D 0A 00,
    // and the extra byte would shift every code unit after it by half.
    static_cast<void>(::_setmode(::_fileno(stdout), _O_BINARY));  // the same
    // An empty variable counts as not set. The test precedes the parsing, so a set variable ends
    // the run whatever the command is, --help included.
    if (const char* hive = std::getenv("VISTARO_REGISTRY"); hive != nullptr && *hive != '\0') {
        return Usage(
            "VISTARO_REGISTRY has no meaning here: the settings are the registry's own keys "
            "under HKEY_CURRENT_USER\\Software; unset it");
    }
    // The key's name takes the place of the hive's path: 'path' prints it and messages begin with
    // it. It is not empty, so NoHome cannot result here.
    const SettingsArgs parsed = ParseSettingsArguments(args, "HKEY_CURRENT_USER\\Software\\Vistaro",
                                                       SettingsStore::SystemRegistry);
#else
    // The store is left at its default, HiveFile, which lets --registry replace this path. An
    // empty path is no error yet: with --registry given it is not used.
    const SettingsArgs parsed = ParseSettingsArguments(args, vistaro::DefaultHivePath());
#endif
    if (parsed.status == SettingsParse::Usage) return Usage(parsed.problem);
    if (parsed.status == SettingsParse::NoHome) {
        Complain("no home folder to keep the hive in; give --registry FILE or VISTARO_REGISTRY");
        return kExitFailed;
    }
    // The invocation is set for status Ok only. The two tests above have returned for the other
    // statuses, so a new SettingsParse value needs its own return before this dereference.
    const SettingsInvocation& run = *parsed.invocation;
    // Every case returns its exit status itself. There is no default label, so a compiler that
    // checks switches can point out a command added without a case.
    switch (run.command) {
        case SettingsCommand::Help: std::fputs(kUsage, stdout); return kExitOk;
        // Prints the name only, without opening the hive, so it works for a hive that does not
        // exist yet or is damaged.
        case SettingsCommand::Path: std::printf("%s\n", run.hive.c_str()); return kExitOk;
        case SettingsCommand::Show: return Show(run.hive, run.cameraType);
        case SettingsCommand::Export: return Export(run.hive, run.file);
        case SettingsCommand::Import: return Import(run.hive, run.file);
        case SettingsCommand::PasswordSet:
            return SetPassword(run.hive, run.cameraType, PasswordSource{run.fromStdin});
        case SettingsCommand::PasswordClear: return ClearPassword(run.hive, run.cameraType);
    }
    // Met only by a value outside the enumeration. Without this line main would run off its end,
    // which C++ defines as status 0, a success.
    return kExitFailed;
}
