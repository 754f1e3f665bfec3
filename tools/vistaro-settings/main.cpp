// vistaro-settings: shows, exports and imports the station's settings hive, and sets or clears
// the password of the settings pages, without a station running.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/hive_file_registry.h"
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

std::optional<std::uint8_t> CameraType(std::string_view text) {
    if (text == "0") return 0;
    if (text == "1") return 1;
    return std::nullopt;
}

struct Arguments {
    std::optional<std::string> registry;
    std::optional<std::string> camera;
    bool fromStdin = false;
    bool help = false;
    std::vector<std::string> words;
};

// Options may stand anywhere; "--name=value" and "--name value" both work.
std::optional<Arguments> Parse(int argc, char** argv, std::string& problem) {
    Arguments args;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-" || arg.empty() || arg[0] != '-') {
            args.words.push_back(arg);
            continue;
        }
        std::optional<std::string> inlineValue;
        if (const std::size_t eq = arg.find('=');
            arg.starts_with("--") && eq != std::string::npos) {
            inlineValue = arg.substr(eq + 1);
            arg.resize(eq);
        }
        const auto value = [&]() -> std::optional<std::string> {
            if (inlineValue) return inlineValue;
            if (i + 1 < argc) return std::string(argv[++i]);
            problem = arg + " needs a value";
            return std::nullopt;
        };
        if (arg == "--help" || arg == "-h") {
            args.help = true;
        } else if (arg == "--registry") {
            args.registry = value();
            if (!args.registry) return std::nullopt;
        } else if (arg == "--camera") {
            args.camera = value();
            if (!args.camera) return std::nullopt;
        } else if (arg == "--stdin" && !inlineValue) {
            args.fromStdin = true;
        } else {
            problem = "unknown option " + std::string(argv[i]);
            return std::nullopt;
        }
    }
    return args;
}

}  // namespace

int main(int argc, char** argv) {
    if (vistaro::PrintVersionIfAsked(argc, argv, "vistaro-settings")) return 0;
    std::string problem;
    const std::optional<Arguments> parsed = Parse(argc, argv, problem);
    if (!parsed) return Usage(problem);
    const Arguments& args = *parsed;
    if (args.help) {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    if (args.words.empty()) return Usage("no command");

    const std::vector<std::string>& w = args.words;
    const std::string& command = w[0];
    const bool passwordCommand = command == "password";
    if (args.camera && !passwordCommand) return Usage("--camera belongs to 'password'");
    if (args.fromStdin && !(passwordCommand && w.size() > 1 && w[1] == "set")) {
        return Usage("--stdin belongs to 'password set'");
    }
    if (args.registry && args.registry->empty()) return Usage("--registry needs a file");

    const std::string hive = args.registry ? *args.registry : vistaro::DefaultHivePath();
    if (hive.empty()) {
        Complain("no home folder to keep the hive in; give --registry FILE or VISTARO_REGISTRY");
        return kExitFailed;
    }

    if (command == "path") {
        if (w.size() != 1) return Usage("'path' takes nothing more");
        std::printf("%s\n", hive.c_str());
        return kExitOk;
    }
    if (command == "show") {
        if (w.size() > 2) return Usage("'show' takes at most a camera type");
        const std::optional<std::uint8_t> type = w.size() == 2 ? CameraType(w[1]) : 0;
        if (!type) return Usage("camera type " + w[1] + " is neither 0 nor 1");
        return Show(hive, *type);
    }
    if (command == "export" || command == "import") {
        if (w.size() != 2) return Usage("'" + command + "' takes one file");
        return command == "export" ? Export(hive, w[1]) : Import(hive, w[1]);
    }
    if (passwordCommand) {
        if (w.size() != 2 || (w[1] != "set" && w[1] != "clear")) {
            return Usage("'password' takes 'set' or 'clear'");
        }
        const std::optional<std::uint8_t> type = args.camera ? CameraType(*args.camera) : 0;
        if (!type) return Usage("camera type " + *args.camera + " is neither 0 nor 1");
        if (w[1] == "clear") return ClearPassword(hive, *type);
        return SetPassword(hive, *type, PasswordSource{args.fromStdin});
    }
    return Usage("unknown command '" + command + "'");
}
