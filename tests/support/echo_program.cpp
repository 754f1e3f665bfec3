// A program for the process runner's tests: shows what it was given.
//   standard output  each argument (as UTF-8) followed by a zero byte
//   standard error   its standard input, then the value of VISTARO_ECHO_VARIABLE if set
//   exit status      the number of arguments
#include <stdio.h>
#include <stdlib.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <string>
#include <vector>

#include "platform/command_line.h"
#ifdef _WIN32
#include "platform/win32/system_error_text.h"
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    // Bytes as they are: no line-end translation on the way in or out. (What _setmode
    // returns, the previous mode, is of no use here.)
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    const std::vector<std::string> arguments = vistaro::CommandLineArguments(argc, argv);
    for (const std::string& argument : arguments)
        fwrite(argument.c_str(), 1, argument.size() + 1, stdout);
    char chunk[4096];
    for (std::size_t got; (got = fread(chunk, 1, sizeof chunk, stdin)) > 0;)
        fwrite(chunk, 1, got, stderr);
#ifdef _WIN32
    if (const wchar_t* value = _wgetenv(L"VISTARO_ECHO_VARIABLE")) {
        const std::string text = vistaro::Narrow(value);
        fwrite(text.data(), 1, text.size(), stderr);
    }
#else
    if (const char* value = getenv("VISTARO_ECHO_VARIABLE")) fputs(value, stderr);
#endif
    return static_cast<int>(arguments.size());
}
