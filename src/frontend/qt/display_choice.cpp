/*
 * Finds a Qt platform that can start, by trying the displays the environment names before Qt does.
 * ProbeDisplays fills a DisplayFacts, and ChooseDisplay turns it into a platform name or a problem
 * text without touching the environment or a socket. An empty problem string means either that the
 * display opened or that it was not tried. The two functions therefore have to filter platforms
 * alike and prefer X11 alike, or an untried display would pass for a usable one.
 */
#include "frontend/qt/display_choice.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QDir>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace vistaro::qt {
namespace {

// What xcb_connection_has_error's codes mean to someone who set DISPLAY.
struct XcbProblem {
    int code;
    std::string_view text;
};
constexpr std::array<XcbProblem, 7> kXcbProblems{{
    {XCB_CONN_ERROR, "no X server accepted the connection"},
    {XCB_CONN_CLOSED_EXT_NOTSUPPORTED, "the X server lacks an extension the connection needs"},
    {XCB_CONN_CLOSED_MEM_INSUFFICIENT, "out of memory"},
    {XCB_CONN_CLOSED_REQ_LEN_EXCEED, "a request longer than the X server takes"},
    {XCB_CONN_CLOSED_PARSE_ERR, "not a display name"},
    {XCB_CONN_CLOSED_INVALID_SCREEN, "the X server has no such screen"},
    {XCB_CONN_CLOSED_FDPASSING_FAILED, "passing descriptors to the X server failed"},
}};
// libxcb numbers them from 1 without gaps: the row of code N is N - 1.
constexpr bool XcbProblemsInOrder() {
    for (std::size_t i = 0; i < kXcbProblems.size(); ++i)
        if (kXcbProblems[i].code != static_cast<int>(i) + 1) return false;
    return true;
}
// The lookup indexes by code instead of searching, so a row added or moved out of order stops the
// build here.
static_assert(XcbProblemsInOrder());

std::string XcbProblemText(int code) {
    // The range check keeps 0 and codes past the table away from the index. Code 5, for example,
    // reads row 4, "not a display name".
    if (code >= 1 && code <= static_cast<int>(kXcbProblems.size()))
        return std::string(kXcbProblems[static_cast<std::size_t>(code) - 1].text);
    return "xcb error " + std::to_string(code);
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable and an empty one look the same to the callers; a null pointer must not
    // reach std::string.
    return value != nullptr ? value : "";
}

bool KeepsToX11(const std::string& platform) { return platform == "xcb"; }
// A prefix match, unlike the exact one for xcb, so that "wayland-egl" counts too.
bool KeepsToWayland(const std::string& platform) { return platform.starts_with("wayland"); }

// Opens the X display as Qt's xcb platform would, and closes it again.
std::string X11Problem(const std::string& display) {
    // xcb_connect returns a connection object even when it fails, and that object has to be
    // disconnected as well.
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(display.c_str(), nullptr), &xcb_disconnect);
    const int error = xcb_connection_has_error(connection.get());
    return error == 0 ? std::string() : XcbProblemText(error);
}

bool QtHasWaylandPlatform() {
    // Goes by file name only and loads nothing: a match shows that the plugin is there, not that
    // it starts.
    for (const QString& folder : QCoreApplication::libraryPaths())
        if (!QDir(folder + "/platforms")
                 .entryList({QStringLiteral("libqwayland*")}, QDir::Files)
                 .isEmpty())
            return true;
    return false;
}

// The compositor's socket as a Wayland client finds it, connected to and closed again; and
// Qt's platform plugin for it, which is a package of its own.
std::string WaylandProblem(const std::string& display) {
    if (!QtHasWaylandPlatform()) return "Qt's Wayland platform plugin is not installed";
    std::string path = display;
    // An absolute name is the socket path itself. Otherwise "wayland-0" under "/run/user/1000"
    // becomes "/run/user/1000/wayland-0", and only then is the runtime folder needed.
    if (!display.starts_with('/')) {
        const std::string runtime = Environment("XDG_RUNTIME_DIR");
        if (runtime.empty()) return "XDG_RUNTIME_DIR is not set";
        path = runtime + "/" + display;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Equal size is refused too, because the terminating zero, left by the zeroed address, needs
    // the last byte.
    if (path.size() >= sizeof address.sun_path) return "the socket path " + path + " is too long";
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::strerror(errno);
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    // Saved before close, which may overwrite errno.
    const int error = errno;
    ::close(fd);
    return connected ? std::string() : path + ": " + std::strerror(error);
}

}  // namespace

DisplayChoice ChooseDisplay(const DisplayFacts& facts, bool unattended) {
    const bool x11Only = KeepsToX11(facts.qtPlatform);
    const bool waylandOnly = KeepsToWayland(facts.qtPlatform);
    // Another platform the user named (offscreen, vnc, eglfs …) is Qt's to start.
    if (!facts.qtPlatform.empty() && !x11Only && !waylandOnly) return {};
    const bool x11 = !waylandOnly && !facts.x11.empty();
    const bool wayland = !x11Only && !facts.wayland.empty();
    if (x11 && facts.x11Problem.empty()) return {"xcb", {}};
    // A platform the user named is handed back whole, so "wayland-egl" is not shortened to
    // "wayland".
    if (wayland && facts.waylandProblem.empty())
        return {waylandOnly ? facts.qtPlatform : "wayland", {}};
    // Reached also when the user asked for xcb or wayland and it failed: offscreen then replaces
    // that request.
    if (unattended) return {"offscreen", {}};

    std::vector<std::string> cannot;
    if (x11) cannot.push_back("the display " + facts.x11 + " (" + facts.x11Problem + ")");
    if (wayland)
        cannot.push_back("the Wayland display " + facts.wayland + " (" + facts.waylandProblem +
                         ")");
    // No display was a candidate, so the text names the variable that the requested platform
    // depends on, even if the other one is set.
    if (cannot.empty()) {
        if (x11Only) return {{}, "no display is set (DISPLAY is empty)"};
        if (waylandOnly) return {{}, "no Wayland display is set (WAYLAND_DISPLAY is empty)"};
        return {{}, "no display is set (neither DISPLAY nor WAYLAND_DISPLAY)"};
    }
    std::string problem = "cannot open " + cannot.front();
    // With both failing this reads "cannot open the display :0 (…) or the Wayland display
    // wayland-0 (…)".
    for (std::size_t i = 1; i < cannot.size(); ++i) problem += " or " + cannot[i];
    return {{}, problem};
}

DisplayFacts ProbeDisplays() {
    DisplayFacts facts;
    facts.qtPlatform = Environment("QT_QPA_PLATFORM");
    facts.x11 = Environment("DISPLAY");
    facts.wayland = Environment("WAYLAND_DISPLAY");
    const bool other = !facts.qtPlatform.empty() && !KeepsToX11(facts.qtPlatform) &&
                       !KeepsToWayland(facts.qtPlatform);
    if (other) return facts;  // nothing of ours to open
    const bool x11 = !facts.x11.empty() && !KeepsToWayland(facts.qtPlatform);
    if (x11) facts.x11Problem = X11Problem(facts.x11);
    // Wayland only where X11 will not do: the choice takes X11 first.
    const bool x11Usable = x11 && facts.x11Problem.empty();
    // When X11 works, waylandProblem stays empty untested; ChooseDisplay has returned "xcb" before
    // it would read it.
    if (!facts.wayland.empty() && !KeepsToX11(facts.qtPlatform) && !x11Usable)
        facts.waylandProblem = WaylandProblem(facts.wayland);
    return facts;
}

}  // namespace vistaro::qt
