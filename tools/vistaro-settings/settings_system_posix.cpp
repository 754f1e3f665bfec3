// vistaro-settings on POSIX: the settings are a hive file (HiveFileRegistry), a running station
// answers on the station socket, and the terminal's echo is turned off through termios.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "platform/posix/hive_file_registry.h"
#include "platform/posix/pictures_folder.h"
#include "platform/posix/station_socket.h"
#include "settings_commands.h"
#include "settings_system.h"

namespace vistaro::tool {

namespace {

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

}  // namespace

// The hive as it is on disk, for the commands that only read: nothing is written, moved or
// created, whatever state the file is in. A missing file is an empty hive.
std::optional<Hive> ReadSettings(const std::string& path, int& status) {
    std::vector<std::uint8_t> bytes;
    std::string reason;
    switch (ReadWholeFile(path, bytes, reason)) {
        case FileRead::Missing: return Hive();
        case FileRead::Failed:
            Complain(path + ": " + reason);
            status = kExitNoInput;
            return std::nullopt;
        case FileRead::Ok: break;
    }
    if (bytes.size() > kMaxHiveBytes) {
        Complain(path + ": larger than " + std::string(kMaxHiveText) +
                 " (the station will move this file aside unread and start from its defaults)");
        status = kExitDataError;
        return std::nullopt;
    }
    HiveError error;
    std::optional<Hive> hive = ParseHive(bytes, error);
    if (!hive) {
        Complain(path + ": " + error.ToString() +
                 " (the station will move this file aside and start from its defaults)");
        status = kExitDataError;
    }
    return hive;
}

std::string ExportText(const Hive& hive) { return SerializeHive(hive); }

ImportResult ImportSettings(const std::string& place, std::span<const std::uint8_t> bytes,
                            const PasswordHasher& hash) {
    // Every change goes into this session's journal first and reaches the file in one atomic
    // save at the flush, merged with whatever another process saved meanwhile.
    HiveFileRegistry registry(place, ToolHiveOptions());
    return ImportRegistryExport(bytes, registry, hash);
}

std::unique_ptr<Registry> OpenSettingsRegistry(const std::string& place) {
    return std::make_unique<HiveFileRegistry>(place, ToolHiveOptions());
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

std::string DefaultsFolder() { return PicturesFolder(); }

std::FILE* OpenFile(const std::string& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

bool StandardInputIsTerminal() { return ::isatty(STDIN_FILENO) != 0; }

std::optional<std::string> ReadHiddenLine() {
    const NoEcho quiet;
    return ReadLine(stdin);
}

}  // namespace vistaro::tool
