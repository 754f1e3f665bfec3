#include "settings_commands.h"

#include <signal.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/posix/hive_file_registry.h"
#include "platform/posix/pictures_folder.h"
#include "platform/posix/station_socket.h"
#include "platform/registry_support.h"
#include "settings/hive_registry.h"
#include "settings/password_hash.h"
#include "settings/registry_hive.h"
#include "settings/settings_store.h"
#include "settings_import.h"

namespace vistaro::tool {

namespace {

using Bytes = std::vector<std::uint8_t>;

// The value that holds the password, under the same name for load and save.
constexpr std::string_view kPasswordValue = "PassWord";

std::string ErrnoText(int error) { return ::strerror(error); }

std::span<const std::uint8_t> AsSpan(const Bytes& bytes) { return bytes; }

enum class FileRead : std::uint8_t { Ok, Missing, Failed };

// A whole file, or standard input for "-".
FileRead ReadWholeFile(const std::string& path, Bytes& bytes, std::string& reason) {
    bytes.clear();
    std::FILE* in = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        reason = ErrnoText(errno);
        return errno == ENOENT ? FileRead::Missing : FileRead::Failed;
    }
    std::uint8_t chunk[65536];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    const bool failed = std::ferror(in) != 0;
    const int error = errno;
    if (in != stdin) std::fclose(in);
    if (failed) {
        reason = ErrnoText(error);
        return FileRead::Failed;
    }
    return FileRead::Ok;
}

// The hive as it is on disk, for the commands that only read: nothing is written, moved or
// created, whatever state the file is in. A missing file is an empty hive.
std::optional<Hive> ReadHiveReadOnly(const std::string& path, int& status) {
    Bytes bytes;
    std::string reason;
    switch (ReadWholeFile(path, bytes, reason)) {
        case FileRead::Missing: return Hive();
        case FileRead::Failed:
            Complain(path + ": " + reason);
            status = kExitNoInput;
            return std::nullopt;
        case FileRead::Ok: break;
    }
    HiveError error;
    std::optional<Hive> hive = ParseHive(AsSpan(bytes), error);
    if (!hive) {
        Complain(path + ": " + error.ToString() +
                 " (the station will move this file aside and start from its defaults)");
        status = kExitDataError;
    }
    return hive;
}

// Control characters would break the one line per value; everything else is shown as it is.
std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string ValueText(const SettingSpec& spec, const SettingsRecord& record) {
    return std::visit(
        [&](auto SettingsRecord::*member) -> std::string {
            const auto& value = record.*member;
            using Value = std::remove_cvref_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, std::string>) {
                if (member == &SettingsRecord::m_PassWord) {
                    return record.HasPassword() ? "(set)" : "(none)";
                }
                return Quoted(value);
            } else {
                // Widened so that the 8-bit members print as numbers, with their own sign.
                return std::to_string(static_cast<long long>(value));
            }
        },
        spec.member);
}

HiveFileOptions ToolHiveOptions() {
    HiveFileOptions options;
    options.error_sink = [](std::string_view message) { Complain(std::string(message)); };
    return options;
}

// --- passwords on the terminal ---

struct termios g_savedTerminal;
volatile sig_atomic_t g_echoIsOff = 0;

void RestoreEchoAndDie(int signal) {
    if (g_echoIsOff != 0) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_savedTerminal);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Echo off on the terminal for the object's life, and back on should the user interrupt.
class NoEcho {
public:
    NoEcho() {
        if (::tcgetattr(STDIN_FILENO, &g_savedTerminal) != 0) return;
        struct termios quiet = g_savedTerminal;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::signal(SIGINT, RestoreEchoAndDie);
        ::signal(SIGTERM, RestoreEchoAndDie);
        ::signal(SIGHUP, RestoreEchoAndDie);
        g_echoIsOff = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0 ? 1 : 0;
    }
    ~NoEcho() {
        if (g_echoIsOff != 0) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_savedTerminal);
        g_echoIsOff = 0;
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGHUP, SIG_DFL);
    }
    NoEcho(const NoEcho&) = delete;
    NoEcho& operator=(const NoEcho&) = delete;
};

// One line without its line end; nothing at the end of input.
std::optional<std::string> ReadLine(std::FILE* in) {
    std::string line;
    int c = 0;
    while ((c = std::fgetc(in)) != EOF && c != '\n') line += static_cast<char>(c);
    if (c == EOF && line.empty()) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::optional<std::string> AskHidden(const char* prompt) {
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    std::optional<std::string> line;
    {
        NoEcho quiet;
        line = ReadLine(stdin);
    }
    std::fputs("\n", stderr);
    return line;
}

// Overwrites a password that is no longer needed.
void Forget(std::string& secret) {
    ::explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

// A station answering on the station socket loaded its password at its start and keeps it
// until it starts again; it does not write it back, so the new one is not lost either. The
// socket does not say which hive that station uses, so the note says "if".
void NoteRunningStation(const std::string& hive) {
    const std::string socket = DefaultStationSocketPath();
    if (StationClient::Connect(socket).status != ConnectStatus::Ok) return;
    Complain("a station is running (" + socket + "); if it uses " + hive +
             ", it keeps the password it loaded until it is started again");
}

int WritePassword(const std::string& hive, std::uint8_t cameraType, const std::string& stored) {
    HiveFileRegistry registry(hive, ToolHiveOptions());
    ScopedRegKey key(registry, SettingsKeyPath(cameraType));
    if (!key.is_open()) {
        Complain(hive + ": cannot open " + std::string(SettingsKeyPath(cameraType)) + ": " +
                 ToString(key.status()));
        return kExitFailed;
    }
    const RegStatus set = registry.SetString(key.get(), kPasswordValue, stored);
    const RegStatus closed = key.Close();
    if (set != RegStatus::Ok || closed != RegStatus::Ok) {
        Complain(hive +
                 ": the password was not saved: " + ToString(set != RegStatus::Ok ? set : closed));
        return kExitFailed;
    }
    NoteRunningStation(hive);
    return kExitOk;
}

}  // namespace

void Complain(const std::string& message) {
    std::fprintf(stderr, "vistaro-settings: %s\n", message.c_str());
}

int Show(const std::string& hive, std::uint8_t cameraType) {
    int status = kExitOk;
    std::optional<Hive> contents = ReadHiveReadOnly(hive, status);
    if (!contents) return status;
    // A copy in memory: the load may write its defaults back without touching the file.
    HiveRegistry copy(std::move(*contents));
    SettingsRecord record;
    // No window, so no screen: only the lower bounds of "Top" and "Left" apply.
    const SettingsLoadReport report =
        LoadSettingsRecord(copy, cameraType, PicturesFolder(), record, SettingsLoadHooks{});
    std::string out;
    for (std::size_t i = 0; i < LoadedSettings().size(); ++i) {
        const SettingSpec& spec = LoadedSettings()[i];
        out += std::string(spec.name) + " = " + ValueText(spec, record);
        if (report.defaulted.test(i)) out += " (default)";
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

int Export(const std::string& hive, const std::string& file) {
    int status = kExitOk;
    std::optional<Hive> contents = ReadHiveReadOnly(hive, status);
    if (!contents) return status;
    const std::string text = SerializeHive(*contents);
    std::FILE* out = file == "-" ? stdout : std::fopen(file.c_str(), "wb");
    if (out == nullptr) {
        Complain(file + ": " + ErrnoText(errno));
        return kExitCantCreate;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    const int error = errno;
    const bool closed = out == stdout ? std::fflush(out) == 0 : std::fclose(out) == 0;
    if (!written || !closed) {
        Complain(file + ": " + ErrnoText(written ? errno : error));
        return kExitCantCreate;
    }
    return kExitOk;
}

int Import(const std::string& hive, const std::string& file) {
    Bytes bytes;
    std::string reason;
    if (ReadWholeFile(file, bytes, reason) != FileRead::Ok) {
        Complain(file + ": " + reason);
        return kExitNoInput;
    }
    // The whole file is read and checked before the hive is even opened.
    HiveError error;
    if (!ParseHive(AsSpan(bytes), error)) {
        Complain(file + ": " + error.ToString() + "; nothing imported");
        return kExitDataError;
    }

    // Every change goes into this session's journal first and reaches the file in one atomic
    // save at the flush, merged with whatever another process saved meanwhile.
    HiveFileRegistry registry(hive, ToolHiveOptions());
    const ImportResult result =
        ImportRegistryExport(AsSpan(bytes), registry,
                             [](const std::string& password) { return HashPassword(password); });
    const ImportPlan& plan = result.plan;
    switch (result.outcome) {
        case ImportOutcome::Unreadable:
        case ImportOutcome::Refused:
            Complain(file + ": " + result.problem + "; nothing imported");
            return kExitDataError;
        case ImportOutcome::HashFailed:
            Complain(file + ": a password could not be hashed (out of memory?); nothing imported");
            return kExitFailed;
        case ImportOutcome::NothingToChange:
            std::printf("%s: nothing to change in %s\n", file.c_str(), hive.c_str());
            return kExitOk;
        case ImportOutcome::NotSaved:
            Complain(hive + ": the import was not saved: " + ToString(result.saved));
            return kExitFailed;
        case ImportOutcome::Imported: break;
    }
    std::printf(
        "%s: imported into %s (values set: %zu, keys created: %zu, values deleted: %zu, "
        "keys deleted: %zu%s)\n",
        file.c_str(), hive.c_str(), plan.setValues.size(), plan.newKeys.size(),
        plan.deletedValues.size(), plan.deletedKeys.size(),
        result.hashed == 0 ? "" : "; a clear password was stored as its hash");
    return kExitOk;
}

int SetPassword(const std::string& hive, std::uint8_t cameraType, PasswordSource source) {
    std::string password;
    if (source.fromStdin) {
        std::optional<std::string> line = ReadLine(stdin);
        if (!line) {
            Complain("no password on standard input; nothing changed");
            return kExitDataError;
        }
        password = std::move(*line);
    } else {
        if (::isatty(STDIN_FILENO) == 0) {
            Complain("standard input is not a terminal to ask on; use --stdin");
            return kExitUsage;
        }
        const std::string prompt =
            "New password for camera type " + std::to_string(cameraType) + ": ";
        std::optional<std::string> first = AskHidden(prompt.c_str());
        std::optional<std::string> second = AskHidden("Type it again: ");
        const bool same = first && second && *first == *second;
        if (first) password = std::move(*first);
        if (second) Forget(*second);
        if (!same) {
            Forget(password);
            Complain("the two entries differ; nothing changed");
            return kExitFailed;
        }
    }
    if (password.empty()) {
        Complain("an empty password opens the settings to everybody; use 'password clear'");
        return kExitDataError;
    }
    SettingsRecord record;
    const bool hashed = record.SetPassword(password);
    Forget(password);
    if (!hashed) {
        Complain("the password could not be hashed (out of memory?); nothing changed");
        return kExitFailed;
    }
    return WritePassword(hive, cameraType, record.m_PassWord);
}

int ClearPassword(const std::string& hive, std::uint8_t cameraType) {
    SettingsRecord record;
    record.ClearPassword();
    return WritePassword(hive, cameraType, record.m_PassWord);
}

}  // namespace vistaro::tool
