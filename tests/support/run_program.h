// Runs a built program as its user would, without a shell, and collects what it printed.
//
// The arguments go to the program exactly as given, as UTF-8: on POSIX as the bytes of argv,
// on Windows through a wide command line quoted so that the program's CommandLineToArgvW (or
// its C runtime) splits it back into the same arguments. Nothing needs quoting by the caller,
// and a folder named "Фото Анна" or "写真" reaches the program whole on both systems.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vistaro::test {

struct RunOptions {
    // Variables set for the program on top of this process's environment (NAME, value in
    // UTF-8); a name already set takes the value given here.
    std::vector<std::pair<std::string, std::string>> environment;
    // What the program reads on its standard input; it then sees the input's end.
    std::string input;
};

struct ProgramRun {
    // The exit status; 128 + the signal's number for a program a POSIX signal ended (as the
    // shell reports it); -1 when the program could not be started, with `err` saying why.
    int status = -1;
    std::string out;  // standard output, byte for byte
    std::string err;  // standard error, byte for byte
};

// A program this build made, in `folder` of the build tree ("tools", "tests"): the build's
// folder from $VISTARO_BINARY_DIR (as CTest sets it) or the one compiled in, ".exe" on Windows.
std::filesystem::path BuiltProgram(std::string_view folder, std::string_view name);

// Runs `program` (a path, never looked up in PATH) with `arguments` and waits for it to end.
ProgramRun RunProgram(const std::filesystem::path& program,
                      const std::vector<std::string>& arguments, const RunOptions& options = {});

// The command line that CreateProcessW receives for `program` and `arguments`, quoted by the
// rules CommandLineToArgvW reads back, in UTF-8. Public for its tests; Windows runs it.
std::string WindowsCommandLine(const std::filesystem::path& program,
                               const std::vector<std::string>& arguments);

}  // namespace vistaro::test
