// The command line of vistaro-frame, parsed apart from main() as a pure function of the
// arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vistaro::frametool {

enum class FrameCommand : std::uint8_t { Help, Decode, Info, Bench };
enum class FrameOutput : std::uint8_t { Yuyv, Ppm, Bmp };

struct FrameInvocation {
    FrameCommand command = FrameCommand::Help;
    std::string in;
    std::string out;  // decode
    FrameOutput output = FrameOutput::Yuyv;
    int runs = 200;  // bench
};

struct FrameArgs {
    std::optional<FrameInvocation> invocation;  // empty on a usage problem
    std::string problem;
};

// `args` without the program's name.
FrameArgs ParseFrameArguments(const std::vector<std::string>& args);

}  // namespace vistaro::frametool
