/*
 * Turns the command line into one checked SettingsInvocation without reading a file or the
 * environment. It takes two passes: Split parts options from operands and knows nothing of
 * commands, then ParseSettingsArguments checks which options and how many operands the command
 * takes. The second pass needs the complete list, since an option may stand before its command. A
 * failure travels back as a status with a problem text, and printing it is left to the caller.
 */
#include "settings_args.h"

#include "arguments/argument_reader.h"

namespace vistaro::tool {
namespace {

// Compares the whole text, so "01", "+1" and an empty text are refused rather than read as
// numbers.
std::optional<std::uint8_t> CameraType(std::string_view text) {
    if (text == "0") return 0;
    if (text == "1") return 1;
    return std::nullopt;
}

// The two options with values are optional strings so that "not given" stays distinct from "given
// but empty", as in "--registry=".
struct Arguments {
    std::optional<std::string> registry;
    std::optional<std::string> camera;
    bool fromStdin = false;
    bool help = false;
    std::vector<std::string> words;
};

// Answers nothing after filling `problem`. The arguments "--camera=1 password set" give camera "1"
// and the words "password" and "set". When an option is repeated, the last value stands.
std::optional<Arguments> Split(const std::vector<std::string>& argv, std::string& problem) {
    Arguments args;
    toolargs::ArgumentReader reader(argv);
    while (reader.Next()) {
        if (reader.IsOperand()) {
            args.words.push_back(reader.Word());
            continue;
        }
        const std::string& arg = reader.Name();
        const auto value = [&]() -> std::optional<std::string> {
            std::optional<std::string> given = reader.Value();
            if (!given) problem = arg + " needs a value";
            return given;
        };
        if (arg == "--help" || arg == "-h") {
            args.help = true;
        } else if (arg == "--registry") {
            args.registry = value();
            if (!args.registry) return std::nullopt;
        } else if (arg == "--camera") {
            args.camera = value();
            if (!args.camera) return std::nullopt;
        } else if (arg == "--stdin" && !reader.InlineValue()) {
            args.fromStdin = true;
        } else {
            // A --stdin with an inline value, such as "--stdin=yes", ends here too, because the
            // flag takes none.
            problem = "unknown option " + reader.Word();
            return std::nullopt;
        }
    }
    return args;
}

SettingsArgs Usage(std::string problem) {
    return SettingsArgs{SettingsParse::Usage, std::move(problem), std::nullopt};
}

}  // namespace

SettingsArgs ParseSettingsArguments(const std::vector<std::string>& argv,
                                    std::string_view defaultHive, SettingsStore store) {
    std::string problem;
    const std::optional<Arguments> parsed = Split(argv, problem);
    if (!parsed) return Usage(problem);
    const Arguments& args = *parsed;
    SettingsInvocation invocation;
    // Help wins over the checks below, so it needs neither a command nor a home folder; an unknown
    // option has already failed in Split. The fresh invocation's command is Help by default.
    if (args.help) return SettingsArgs{SettingsParse::Ok, {}, invocation};
    if (args.words.empty()) return Usage("no command");

    const std::vector<std::string>& w = args.words;
    const std::string& command = w[0];
    const bool passwordCommand = command == "password";
    if (args.camera && !passwordCommand) return Usage("--camera belongs to 'password'");
    // The size is tested before w[1] is read, as 'password' may stand alone. Then "password
    // --stdin" gets this message and not the one about 'set' or 'clear'.
    if (args.fromStdin && !(passwordCommand && w.size() > 1 && w[1] == "set")) {
        return Usage("--stdin belongs to 'password set'");
    }
    if (args.registry && store == SettingsStore::SystemRegistry) {
        return Usage(
            "--registry has no meaning here: the settings are the registry's own keys under "
            "HKEY_CURRENT_USER\\Software");
    }
    // Has to precede the choice of the hive: an empty name let through would be reported as a
    // missing home folder.
    if (args.registry && args.registry->empty()) return Usage("--registry needs a file");

    invocation.hive = args.registry ? *args.registry : std::string(defaultHive);
    // Applies to all commands, and before the command's name is checked: without a hive even an
    // unknown command gives NoHome.
    if (invocation.hive.empty()) return SettingsArgs{SettingsParse::NoHome, {}, std::nullopt};

    if (command == "path") {
        if (w.size() != 1) return Usage("'path' takes nothing more");
        invocation.command = SettingsCommand::Path;
    } else if (command == "show") {
        if (w.size() > 2) return Usage("'show' takes at most a camera type");
        // The conditional yields an optional, so the plain 0 becomes a set value, camera type 0.
        // Only a second word that is neither "0" nor "1" leaves it empty.
        const std::optional<std::uint8_t> type = w.size() == 2 ? CameraType(w[1]) : 0;
        if (!type) return Usage("camera type " + w[1] + " is neither 0 nor 1");
        invocation.command = SettingsCommand::Show;
        invocation.cameraType = *type;
    } else if (command == "export" || command == "import") {
        if (w.size() != 2) return Usage("'" + command + "' takes one file");
        invocation.command =
            command == "export" ? SettingsCommand::Export : SettingsCommand::Import;
        invocation.file = w[1];
    } else if (passwordCommand) {
        if (w.size() != 2 || (w[1] != "set" && w[1] != "clear")) {
            return Usage("'password' takes 'set' or 'clear'");
        }
        const std::optional<std::uint8_t> type = args.camera ? CameraType(*args.camera) : 0;
        // Reading *args.camera is allowed here because the type can only be empty when --camera
        // was given; its absence gives 0.
        if (!type) return Usage("camera type " + *args.camera + " is neither 0 nor 1");
        invocation.command =
            w[1] == "clear" ? SettingsCommand::PasswordClear : SettingsCommand::PasswordSet;
        invocation.cameraType = *type;
        invocation.fromStdin = args.fromStdin;
    } else {
        return Usage("unknown command '" + command + "'");
    }
    return SettingsArgs{SettingsParse::Ok, {}, invocation};
}

}  // namespace vistaro::tool
