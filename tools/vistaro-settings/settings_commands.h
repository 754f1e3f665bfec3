// The commands of vistaro-settings, apart from argument parsing. Each prints its own messages
// ("vistaro-settings: ..." on standard error) and answers the exit status.
#pragma once

#include <cstdint>
#include <string>

namespace vistaro::tool {

// sysexits(3)
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // the hive could not be written, passwords differ, ...
inline constexpr int kExitUsage = 64;
inline constexpr int kExitDataError = 65;   // unparsable file, unknown key, damaged hive
inline constexpr int kExitNoInput = 66;     // a file to read cannot be read
inline constexpr int kExitCantCreate = 73;  // the export cannot be written

// The values of `cameraType` as the station would load them, one "Name = value" line each.
int Show(const std::string& hive, std::uint8_t cameraType);
// The hive in the registry export form, to `file` ("-": standard output).
int Export(const std::string& hive, const std::string& file);
// Merges a registry export (`file`, "-": standard input) into the hive: all of it or nothing.
int Import(const std::string& hive, const std::string& file);

struct PasswordSource {
    bool fromStdin = false;  // one line from standard input; otherwise asked twice on the terminal
};
int SetPassword(const std::string& hive, std::uint8_t cameraType, PasswordSource source);
int ClearPassword(const std::string& hive, std::uint8_t cameraType);

// Prints "vistaro-settings: <message>" on standard error.
void Complain(const std::string& message);

}  // namespace vistaro::tool
