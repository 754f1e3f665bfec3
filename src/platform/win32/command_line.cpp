#include "platform/command_line.h"

#include <windows.h>
// shellapi.h needs what windows.h declares.
#include <shellapi.h>

#include <memory>

#include "platform/win32/system_error_text.h"

namespace vistaro {

std::vector<std::string> CommandLineArguments(int argc, const char* const* argv) {
    int count = 0;
    // The same splitting rules as the C runtime's, on the line as the system keeps it.
    const std::unique_ptr<wchar_t*, decltype(&::LocalFree)> wide(
        ::CommandLineToArgvW(::GetCommandLineW(), &count), &::LocalFree);
    if (!wide) {
        // Cannot happen short of memory running out: the runtime's own reading then.
        if (argc <= 1) return {};
        return {argv + 1, argv + argc};
    }
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(Narrow(wide.get()[i]));
    return arguments;
}

}  // namespace vistaro
