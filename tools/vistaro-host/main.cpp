// vistaro-host: a host application on the command line. Registers with a running station and
// reports its notifications, hides and shows it, presses its buttons, closes it, and captures a
// picture into a file.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "host_commands.h"
#include "picture_desk.h"
#include "platform/posix/station_socket.h"
#include "version.h"

int main(int argc, char** argv) {
    if (vistaro::PrintVersionIfAsked(argc, argv, "vistaro-host")) return 0;
    using namespace vistaro::host;
    const std::vector<std::string> args(argv + 1, argv + argc);
    const ParseResult parsed = ParseArguments(args);
    if (!parsed.invocation) {
        std::cerr << "vistaro-host: " << parsed.problem << '\n' << UsageText();
        return kExitUsage;
    }
    if (parsed.invocation->help) {
        std::cout << UsageText();
        return kExitOk;
    }
    QtPictureDesk desk(argc, argv);
    HostContext context;
    context.socketPath = vistaro::DefaultStationSocketPath();
    // The station keeps this as our window handle; the process id names us well enough.
    context.hostHandle = ::getpid();
    context.out = &std::cout;
    context.err = &std::cerr;
    context.desk = desk.Port();
    return RunCommand(*parsed.invocation, context);
}
