// vistaro_probe: the end-to-end tests' probe as commands, to look at a running station under
// Wine (or on Windows) by hand, from another process as the tests do:
//   DISPLAY=:N WINEPREFIX=build/mingw/wineprefix-e2e wine build/mingw/tests/vistaro_probe.exe
//   windows
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/win32/clipboard_dib.h"
#include "platform/command_line.h"
#include "win32_e2e/station_probe.h"

namespace {

using namespace vistaro;
using namespace std::chrono_literals;

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 64;  // sysexits(3)

constexpr const char* kUsage =
    "usage: vistaro_probe windows                 the top-level windows: handle, process,\n"
    "                                             visible, class, caption\n"
    "       vistaro_probe wait CAPTION [SECONDS]  waits for the visible window captioned\n"
    "                                             exactly CAPTION; its outer rectangle and\n"
    "                                             client size\n"
    "       vistaro_probe click CAPTION ID        BM_CLICK to control ID of that window\n"
    "       vistaro_probe tabs CAPTION            the tabs of its SysTabControl32\n"
    "       vistaro_probe clipboard OUT.bmp [SECONDS]\n"
    "                                             waits for a CF_DIB, writes it, prints its\n"
    "                                             width, height, bit count, pixels per metre\n"
    "       vistaro_probe capture CAPTION OUT.bmp [X Y WIDTH HEIGHT]\n"
    "                                             the client area as on the screen; the\n"
    "                                             colours of the rectangle (default: all)\n"
    "       vistaro_probe close CAPTION           WM_CLOSE to that window\n"
    "Waits are 30 s unless given. Exit status: 0 done, 1 not found or failed, 64 usage.\n";

// A path from the UTF-8 argument: std::filesystem would read a plain string in the ANSI code
// page.
std::filesystem::path PathOf(const std::string& utf8) {
    // The bytes are copied unchanged into a char8_t string, whose type makes std::filesystem::path
    // decode them as UTF-8, so a file name with letters outside the ANSI code page survives.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// Returns the status as well as printing, so main can end with its result directly; the text goes
// to standard error and leaves standard output to the commands' results.
int Usage() {
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

// The wait stated at index `at`, or 30 s when the command line ends before it. Fractions count
// down to a millisecond: "2.5" gives 2500 ms. Text that is no number reads as 0 in atof, which
// makes the timeout zero rather than an error.
std::chrono::milliseconds Seconds(const std::vector<std::string>& args, std::size_t at) {
    if (args.size() <= at) return 30s;
    return std::chrono::milliseconds(static_cast<long long>(std::atof(args[at].c_str()) * 1000));
}

// Reports a missing window itself, so a caller that gets null only has to return kExitFailed;
// printing there too would say it twice.
probe::Window Find(const std::string& caption, std::chrono::milliseconds timeout) {
    probe::Window window = probe::WaitForWindow(caption, timeout);
    if (window == nullptr)
        std::fprintf(stderr, "vistaro_probe: no window \"%s\"\n", caption.c_str());
    return window;
}

// The casts match the arguments to %p and %lu, which printf cannot check or convert by itself. An
// empty list prints nothing and still counts as done.
int Windows() {
    for (const probe::TopLevelWindow& w : probe::TopLevelWindows())
        std::printf("%p %lu %s %s \"%s\"\n", static_cast<void*>(w.handle),
                    static_cast<unsigned long>(w.process), w.visible ? "visible" : "hidden",
                    w.className.c_str(), w.caption.c_str());
    return 0;
}

int Wait(const std::vector<std::string>& args) {
    probe::Window window = Find(args[1], Seconds(args, 2));
    if (window == nullptr) return kExitFailed;
    const Rect outer = probe::OuterRect(window);
    const Size client = probe::ClientSize(window);
    std::printf("window %d,%d %d x %d, client %d x %d\n", outer.x, outer.y, outer.width,
                outer.height, client.width, client.height);
    return 0;
}

// An ID that is not a number becomes 0 in atoi and is passed on as control 0, not refused as a
// usage error.
int Click(const std::vector<std::string>& args) {
    probe::Window window = Find(args[1], 30s);
    std::string failure;
    if (window == nullptr) return kExitFailed;
    if (!probe::Click(window, std::atoi(args[2].c_str()), failure)) {
        std::fprintf(stderr, "vistaro_probe: %s\n", failure.c_str());
        return kExitFailed;
    }
    return 0;
}

int Tabs(const std::vector<std::string>& args) {
    probe::Window window = Find(args[1], 30s);
    if (window == nullptr) return kExitFailed;
    std::string failure;
    const std::optional<probe::Tabs> tabs = probe::TabsOf(window, failure);
    if (!tabs) {
        std::fprintf(stderr, "vistaro_probe: %s\n", failure.c_str());
        return kExitFailed;
    }
    std::printf("%zu tabs, tab %d selected\n", tabs->names.size(), tabs->selected);
    for (const std::string& name : tabs->names) std::printf("\"%s\"\n", name.c_str());
    return 0;
}

// Here args[1] is the output file, not a caption, and the optional seconds follow it at index 2.
int Clipboard(const std::vector<std::string>& args) {
    const std::optional<std::vector<std::uint8_t>> dib =
        probe::WaitForClipboardDib(Seconds(args, 2));
    if (!dib) {
        std::fputs("vistaro_probe: no CF_DIB on the clipboard\n", stderr);
        return kExitFailed;
    }
    // Header and picture are read from the same bytes separately, so a DIB that cannot be turned
    // into a picture still has its size, bit count and compression printed before the command
    // fails.
    const std::optional<probe::DibHeader> header = probe::DibHeaderOf(*dib);
    const std::optional<ClipboardImage> picture = win32::ImageOfPackedDib(*dib);
    if (header)
        std::printf("%d x %d, %d bits, compression %u, %d x %d pixels per metre, %zu bytes\n",
                    header->width, header->height, header->bitCount,
                    static_cast<unsigned>(header->compression), header->xPixelsPerMeter,
                    header->yPixelsPerMeter, dib->size());
    // The order matters: the picture is dereferenced only once it is known to exist, and no write
    // is attempted without one.
    if (!picture || !probe::WriteBmp(PathOf(args[1]), *picture)) {
        std::fputs("vistaro_probe: the DIB is not a whole 24-bit picture, or not written\n",
                   stderr);
        return kExitFailed;
    }
    return 0;
}

int Capture(const std::vector<std::string>& args) {
    probe::Window window = Find(args[1], 30s);
    if (window == nullptr) return kExitFailed;
    std::string failure;
    const std::optional<ClipboardImage> shot = probe::CaptureClientArea(window, failure);
    if (!shot) {
        std::fprintf(stderr, "vistaro_probe: %s\n", failure.c_str());
        return kExitFailed;
    }
    // The rectangle narrows only the colour figures; the file written below holds the whole client
    // area. With "capture Vistaro out.bmp 0 0 476 635" there are seven arguments, command word
    // included, and the area becomes 0,0 476 x 635.
    Rect area{0, 0, shot->width, shot->height};
    if (args.size() >= 7)
        area = {std::atoi(args[3].c_str()), std::atoi(args[4].c_str()), std::atoi(args[5].c_str()),
                std::atoi(args[6].c_str())};
    const probe::AreaLook look = probe::LookAt(*shot, area);
    // A single colour is called "flat" and two or more "live", so even a plain area with one line
    // of text in it counts as live. The figures come out before the file is written and stay
    // visible if that fails.
    std::printf("client %d x %d; %d,%d %d x %d: %d colours, mean grey %d: %s\n", shot->width,
                shot->height, area.x, area.y, area.width, area.height, look.colours, look.meanGray,
                look.colours > 1 ? "live" : "flat");
    if (!probe::WriteBmp(PathOf(args[2]), *shot)) {
        std::fputs("vistaro_probe: the capture was not written\n", stderr);
        return kExitFailed;
    }
    return 0;
}

// The status tells whether the window was found and PostClose succeeded; nothing here looks
// afterwards whether the window has gone. With no window, PostClose is not called.
int Close(const std::vector<std::string>& args) {
    probe::Window window = Find(args[1], 30s);
    return window != nullptr && probe::PostClose(window) ? 0 : kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
    // The list starts at the command word, without the program's name, so a command's first
    // operand is args[1].
    const std::vector<std::string> args = vistaro::CommandLineArguments(argc, argv);
    if (args.empty()) return Usage();
    const std::string& command = args[0];
    const std::size_t n = args.size();
    // The counts include the command word and are the only guard for the handlers, which index
    // args unchecked up to them: a new operand needs its count changed here as well. "capture"
    // takes 3 or 7, so an incomplete rectangle falls through to the usage text, as an unknown
    // command does.
    if (command == "windows" && n == 1) return Windows();
    if (command == "wait" && (n == 2 || n == 3)) return Wait(args);
    if (command == "click" && n == 3) return Click(args);
    if (command == "tabs" && n == 2) return Tabs(args);
    if (command == "clipboard" && (n == 2 || n == 3)) return Clipboard(args);
    if (command == "capture" && (n == 3 || n == 7)) return Capture(args);
    if (command == "close" && n == 2) return Close(args);
    return Usage();
}
