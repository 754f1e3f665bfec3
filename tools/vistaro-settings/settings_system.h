// What vistaro-settings does differently on each system, behind one set of functions: where
// the settings are (a hive file on POSIX, the registry's own keys on Windows), the export's
// form, how an import reaches them, files by UTF-8 name, the terminal, and how a running
// station is found. settings_system_posix.cpp and settings_system_win32.cpp define them; the
// commands (settings_commands.cpp) are the same on both.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "settings/registry_hive.h"
#include "settings_import.h"

namespace vistaro::tool {

// The settings as they are, read without writing, moving or creating anything. Nothing, after
// a message and with `status` set, when they cannot be read.
std::optional<Hive> ReadSettings(const std::string& place, int& status);

// The file `export` writes: the hive file's own form on POSIX (UTF-8, LF); regedit's on
// Windows (UTF-16LE with its byte order mark, CRLF).
std::string ExportText(const Hive& hive);

// A registry export imported into the settings, all of it or nothing.
ImportResult ImportSettings(const std::string& place, std::span<const std::uint8_t> bytes,
                            const PasswordHasher& hash);

// The settings as a registry, for the password commands.
std::unique_ptr<Registry> OpenSettingsRegistry(const std::string& place);

// Says on standard error that a running station keeps the password it loaded, if one runs.
void NoteRunningStation(const std::string& place);

// The folder that stands in the defaults of "JPG File Name" and "Path": the user's pictures
// folder on POSIX, "C:\" itself on Windows.
std::string DefaultsFolder();

enum class FileRead : std::uint8_t { Ok, Missing, Failed };
// A whole file, or standard input for "-"; `reason` says why it failed. The same on both
// systems (settings_commands.cpp).
FileRead ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes,
                       std::string& reason);

// One line without its line end ("\r\n" or "\n"); nothing at the end of input.
std::optional<std::string> ReadLine(std::FILE* in);

// A file by its UTF-8 name (wide at the system on Windows), as fopen opens it; errno is set on
// failure.
std::FILE* OpenFile(const std::string& path, const char* mode);

// True when standard input is a terminal (a console) to ask on.
bool StandardInputIsTerminal();
// One line typed on the terminal without echo, in UTF-8 and without its line end; nothing at
// the end of input. The echo comes back even when the user interrupts.
std::optional<std::string> ReadHiddenLine();

}  // namespace vistaro::tool
