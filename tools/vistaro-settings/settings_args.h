// The command line of vistaro-settings, parsed apart from main() so that it is a pure function
// of the arguments and the default hive's path (which comes from the environment).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vistaro::tool {

enum class SettingsCommand : std::uint8_t {
    Help,
    Path,
    Show,
    Export,
    Import,
    PasswordSet,
    PasswordClear,
};

struct SettingsInvocation {
    SettingsCommand command = SettingsCommand::Help;
    std::string hive;  // --registry FILE, else the default hive
    std::uint8_t cameraType = 0;
    std::string file;  // export and import
    bool fromStdin = false;
};

enum class SettingsParse : std::uint8_t {
    Ok,
    Usage,   // `problem` says what is wrong with the command line
    NoHome,  // no --registry and no default hive: nowhere to keep the hive
};

struct SettingsArgs {
    SettingsParse status = SettingsParse::Usage;
    std::string problem;
    std::optional<SettingsInvocation> invocation;  // set when Ok
};

// Where the settings are kept: a hive file (POSIX), which --registry may name, or the system's
// registry (Windows), where --registry is refused.
enum class SettingsStore : std::uint8_t { HiveFile, SystemRegistry };

// `args` without the program's name. Options may stand anywhere; "--name=value" and
// "--name value" both work. `defaultHive` is empty when there is no home folder; for the
// system's registry it names the station's key.
SettingsArgs ParseSettingsArguments(const std::vector<std::string>& args,
                                    std::string_view defaultHive,
                                    SettingsStore store = SettingsStore::HiveFile);

}  // namespace vistaro::tool
