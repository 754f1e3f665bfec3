// The program's arguments as UTF-8 text, on every platform.
//
// On Windows the `argv` that main() receives has passed through the ANSI code page, which
// turns a folder named "Фото Анна" or "写真" into question marks; the arguments are read again
// from the wide command line there. On POSIX they are the bytes the shell passed, which the
// desktop's locale makes UTF-8.
#pragma once

#include <string>
#include <vector>

namespace vistaro {

// The arguments after the program's name.
std::vector<std::string> CommandLineArguments(int argc, const char* const* argv);

}  // namespace vistaro
