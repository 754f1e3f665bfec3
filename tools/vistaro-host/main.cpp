// vistaro-host: a host application on the command line. Registers with a running station and
// reports its notifications, hides and shows it, presses its buttons, closes it, and captures a
// picture into a file. The commands are the same on both systems; what differs is how the
// station is reached (its socket, or its window on Windows) and how the picture is read off
// the clipboard (with Qt, or as CF_DIB).
#include <iostream>
#include <string>
#include <vector>

#include "host_commands.h"
#include "platform/command_line.h"
#include "version.h"
#ifdef _WIN32
#include "clipboard_picture.h"
#include "window_link.h"
#else
#include "picture_desk.h"
#include "platform/posix/station_socket.h"
#include "socket_link.h"
#endif

int main(int argc, char** argv) {
    if (vistaro::PrintVersionIfAsked(argc, argv, "vistaro-host")) return 0;
    using namespace vistaro::host;
    // On Windows read again from the wide command line, so that a file in "Фото Анна" is found.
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
#ifdef _WIN32
    // Finding the station's window does not wait for the station.
    context.connect = [](vistaro::Millis) { return ConnectToStationWindow(); };
    context.desk = ClipboardPictureDesk();
#else
    QtPictureDesk desk(argc, argv);
    context.connect = [path = vistaro::DefaultStationSocketPath()](vistaro::Millis timeout) {
        return ConnectToStationSocket(path, timeout);
    };
    context.desk = desk.Port();
#endif
    context.out = &std::cout;
    context.err = &std::cerr;
    return RunCommand(*parsed.invocation, context);
}
