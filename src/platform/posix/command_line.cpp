/*
 * Copies the arguments after the program name; without any, returns an empty list.
 */
#include "platform/command_line.h"

namespace vistaro {

std::vector<std::string> CommandLineArguments(int argc, const char* const* argv) {
    if (argc <= 1) return {};
    return {argv + 1, argv + argc};
}

}  // namespace vistaro
