// vistaro-host: a host application on the command line. Registers with a running station and
// reports its notifications, hides and shows it, presses its buttons, closes it, and captures a
// picture into a file.
#include <iostream>
#include <string>
#include <vector>

#include "host_commands.h"
#include "picture_desk.h"
#include "platform/command_line.h"
#include "platform/posix/station_socket.h"
#include "socket_link.h"
#include "version.h"

int main(int argc, char** argv) {
    if (vistaro::PrintVersionIfAsked(argc, argv, "vistaro-host")) return 0;
    using namespace vistaro::host;
    const std::vector<std::string> args = vistaro::CommandLineArguments(argc, argv);
    const ParseResult parsed = ParseArguments(args);
    if (!parsed.invocation) {
        std::cerr << "vistaro-host: " << parsed.problem << '\n' << UsageText();
        return kExitUsage;
    }
    if (parsed.invocation->help) {
        std::cout << UsageText();
        return kExitOk;
    }
    HostContext context;
    QtPictureDesk desk(argc, argv);
    context.connect = [path = vistaro::DefaultStationSocketPath()] {
        return ConnectToStationSocket(path);
    };
    context.desk = desk.Port();
    context.out = &std::cout;
    context.err = &std::cerr;
    return RunCommand(*parsed.invocation, context);
}
