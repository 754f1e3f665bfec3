// vistaro-settings on Windows: the settings are the registry's own keys under
// HKEY_CURRENT_USER (WinRegistry), exports are in regedit's form, a running station is its
// top-level window captioned "Vistaro", files are opened by wide names and the console's echo
// is turned off through its input mode.
#include <windows.h>

#include <cwchar>
#include <string_view>

#include "platform/files.h"
#include "platform/registry_support.h"
#include "platform/win32/system_error_text.h"
#include "platform/win32/win_registry.h"
#include "settings_commands.h"
#include "settings_system.h"

namespace vistaro::tool {

namespace {

// The caption by which host applications and a second copy find the station.
constexpr wchar_t kStationCaption[] = L"Vistaro";

// --- passwords on the console ---

HANDLE g_console = nullptr;
DWORD g_savedMode = 0;

// The console's modes outlive this program: an interrupt gives the echo back before the
// program ends.
BOOL WINAPI RestoreEchoOnInterrupt(DWORD) {
    ::SetConsoleMode(g_console, g_savedMode);
    return FALSE;  // and the default handling ends the program
}

// Echo off on the console for the object's life, and back on should the user interrupt.
class NoEcho {
public:
    NoEcho() {
        g_console = ::GetStdHandle(STD_INPUT_HANDLE);
        if (::GetConsoleMode(g_console, &g_savedMode) == 0) return;
        ::SetConsoleCtrlHandler(RestoreEchoOnInterrupt, TRUE);
        quiet_ =
            ::SetConsoleMode(g_console, g_savedMode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) != 0;
    }
    ~NoEcho() {
        if (quiet_) ::SetConsoleMode(g_console, g_savedMode);
        ::SetConsoleCtrlHandler(RestoreEchoOnInterrupt, FALSE);
    }
    NoEcho(const NoEcho&) = delete;
    NoEcho& operator=(const NoEcho&) = delete;

private:
    bool quiet_ = false;
};

// The hive's text (UTF-8, LF) as regedit writes its exports: UTF-16LE after a byte order
// mark, CRLF line ends.
std::string AsRegeditFile(const std::string& text) {
    std::string crlf;
    crlf.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    const std::vector<std::uint8_t> wide = Utf8ToUtf16Le(crlf);
    std::string file = "\xff\xfe";
    file.append(wide.begin(), wide.end());
    return file;
}

}  // namespace

std::optional<Hive> ReadSettings(const std::string& place, int& status) {
    WinRegistry registry(HKEY_CURRENT_USER);
    Hive hive;
    if (const RegStatus read = ReadStationKeys(registry, hive); read != RegStatus::Ok) {
        Complain(place + ": " +
                 (registry.last_error() != 0 ? SystemErrorText(registry.last_error())
                                             : std::string(ToString(read))));
        status = kExitNoInput;
        return std::nullopt;
    }
    return hive;
}

std::string ExportText(const Hive& hive) { return AsRegeditFile(SerializeHive(hive)); }

ImportResult ImportSettings(const std::string&, std::span<const std::uint8_t> bytes,
                            const PasswordHasher& hash) {
    // The registry takes every change at once: what changed before a failure is put back.
    WinRegistry registry(HKEY_CURRENT_USER);
    return ImportRestoringOnFailure(
        bytes, registry, [&](Hive& hive) { return ReadStationKeys(registry, hive); }, hash);
}

std::unique_ptr<Registry> OpenSettingsRegistry(const std::string&) {
    return std::make_unique<WinRegistry>(HKEY_CURRENT_USER);
}

// A running station loaded its password at its start and keeps it until it starts again; it
// does not write it back, so the new one is not lost either. There is one registry per user,
// so the station that runs is the one whose password changed.
void NoteRunningStation(const std::string&) {
    if (::FindWindowW(nullptr, kStationCaption) == nullptr) return;
    Complain("a station is running; it keeps the password it loaded until it is started again");
}

// On Windows nothing is translated: the defaults name C:\ itself.
std::string DefaultsFolder() { return "C:\\"; }

std::FILE* OpenFile(const std::string& path, const char* mode) {
    return ::_wfopen(PathFromUtf8(path).c_str(), Widen(mode).c_str());
}

bool StandardInputIsTerminal() {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

std::optional<std::string> ReadHiddenLine() {
    const NoEcho quiet;
    // The console's own characters, not the bytes of its code page: a password with letters
    // beyond ASCII is the same UTF-8 text it would be on the station's password dialog.
    std::wstring line;
    for (;;) {
        wchar_t c = 0;
        DWORD got = 0;
        if (::ReadConsoleW(g_console, &c, 1, &got, nullptr) == 0 || got == 0) {
            if (line.empty()) return std::nullopt;
            break;
        }
        if (c == L'\n') break;
        line += c;
    }
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    std::string text = Narrow(line);
    ::SecureZeroMemory(line.data(), line.size() * sizeof(wchar_t));
    return text;
}

}  // namespace vistaro::tool
