/*
 * Turns a command line into either one invocation or a usage message. The first word picks the
 * command, and the number of words is checked before the rest are read. Fields are filled as the
 * checks pass, and a failed check returns no invocation at all.
 */
#include "frame_args.h"

#include <cstdlib>
#include <string_view>

namespace vistaro::frametool {
namespace {

bool EndsWith(std::string_view s, std::string_view suffix) {
    // The length test comes first because the subtraction would wrap for a shorter name. Case
    // counts: "a.PPM" does not end in ".ppm".
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

FrameArgs Usage(std::string problem) { return FrameArgs{std::nullopt, std::move(problem)}; }

}  // namespace

FrameArgs ParseFrameArguments(const std::vector<std::string>& args) {
    FrameInvocation run;
    if (args.empty()) return Usage("no command given");
    // A fresh invocation already holds the Help command, so it is returned as it stands; words
    // after it are ignored.
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") return FrameArgs{run, {}};
    if (args[0] == "decode") {
        if (args.size() != 3) return Usage("decode takes IN.jpg and OUT");
        if (EndsWith(args[2], ".yuyv")) {
            run.output = FrameOutput::Yuyv;
        } else if (EndsWith(args[2], ".ppm")) {
            run.output = FrameOutput::Ppm;
        } else if (EndsWith(args[2], ".bmp")) {
            run.output = FrameOutput::Bmp;
        } else {
            return Usage("the output name must end in .yuyv, .ppm or .bmp");
        }
        run.command = FrameCommand::Decode;
        run.in = args[1];
        run.out = args[2];
        return FrameArgs{run, {}};
    }
    if (args[0] == "info") {
        if (args.size() != 2) return Usage("info takes IN.jpg");
        run.command = FrameCommand::Info;
        run.in = args[1];
        return FrameArgs{run, {}};
    }
    if (args[0] == "bench") {
        if (args.size() < 2 || args.size() > 3)
            return Usage("bench takes IN.jpg and optionally RUNS");
        if (args.size() == 3) {
            char* end = nullptr;
            const long n = std::strtol(args[2].c_str(), &end, 10);
            // No digits leave `end` at the start, "12x" leaves it at the 'x', and a number too
            // large for long comes back as LONG_MAX, which the range test refuses.
            if (end == args[2].c_str() || *end != '\0' || n < 1 || n > 1000000)
                return Usage("RUNS must be a number from 1 to 1000000");
            run.runs = static_cast<int>(n);
        }
        run.command = FrameCommand::Bench;
        run.in = args[1];
        return FrameArgs{run, {}};
    }
    return Usage("unknown command '" + args[0] + "'");
}

}  // namespace vistaro::frametool
