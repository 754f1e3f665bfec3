// What a person at the station's Windows desktop, or a host application beside it, does and
// sees: finds the station's windows by their captions, presses its buttons, reads the Adjust
// sheet's tabs, takes a picture off the clipboard, and looks at a window's client area. Only
// the system's own calls on the station from outside its process, as another program makes
// them: nothing of the station's code, so what is checked is what vistaro.exe shows.
//
// The end-to-end tests use it directly; vistaro_probe.exe (probe_main.cpp) offers the same as
// commands, to look at a running station by hand.
//
// Without <windows.h>: its macros (IDOK, VK_RETURN) would take the names platform/toolkit.h
// declares, so a file that includes both must include toolkit.h first, and this header lets
// the tests include neither.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"
#include "platform/toolkit.h"
#include "support/win32_handle.h"

// The system's window handle type, as its headers declare it.
struct HWND__;

namespace vistaro::probe {

using Window = HWND__*;

// A handle closed when the object goes (a HANDLE: a process, a file).
using Handle = test::Handle;

// A program started and left running, as a person starts the station: its standard output and
// error go to temporary files of its own. Ended (TerminateProcess) when the object goes while
// it still runs, so a test that fails half way leaves no station behind.
class Program {
public:
    // Starts `program` with `arguments` (UTF-8; quoted for CommandLineToArgvW). Null, with
    // `failure` saying why, when it does not start.
    static std::unique_ptr<Program> Start(const std::filesystem::path& program,
                                          const std::vector<std::string>& arguments,
                                          std::string& failure);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    std::uint32_t id() const { return id_; }
    // Its exit status once it has ended, waiting up to `timeout`; nothing while it still runs.
    std::optional<int> WaitExit(std::chrono::milliseconds timeout);
    // Ends it at once (the status is then 1, as TerminateProcess is given).
    void Kill();
    // What it wrote to standard output and standard error, for messages; read once it has
    // ended (the files' position is shared with the program while it runs).
    std::string Output() const;

private:
    Program() = default;
    Handle process_;
    Handle out_;
    Handle err_;
    std::uint32_t id_ = 0;
    std::optional<int> exit_;
};

// A top-level window as EnumWindows lists it.
struct TopLevelWindow {
    Window handle = nullptr;
    std::uint32_t process = 0;
    bool visible = false;
    std::string className;  // UTF-8
    std::string caption;    // UTF-8
};

// Every top-level window of the desktop, or only those of `process` (when not 0).
std::vector<TopLevelWindow> TopLevelWindows(std::uint32_t process = 0);

// The visible top-level window captioned exactly `caption` (case and all), of `process` when
// not 0, waiting up to `timeout` for it to appear; null when none did.
Window WaitForWindow(std::string_view caption, std::chrono::milliseconds timeout,
                     std::uint32_t process = 0);

// Waits up to `timeout` until no window captioned `caption` is left; false when one still is.
bool WaitForNoWindow(std::string_view caption, std::chrono::milliseconds timeout,
                     std::uint32_t process = 0);

// The window's outer rectangle on the screen and the size of its client area.
Rect OuterRect(Window window);
Size ClientSize(Window window);

// Moves the window's outer frame to `topLeft` on the screen, as a person drags it there.
bool MoveTo(Window window, Point topLeft);
// Asks the window to close, as its close box does (WM_CLOSE, posted).
bool PostClose(Window window);

// Presses the button with control identifier `controlId` of `window` (its child window
// GetDlgItem finds) as a click does: BM_CLICK, posted so that a modal loop the click opens does
// not hold this program. False, with `failure` saying why, when there is no such control.
bool Click(Window window, int controlId, std::string& failure);

// The tabs of the first tab control (SysTabControl32) among `window`'s descendants: their
// texts in order, and which one is selected.
struct Tabs {
    std::vector<std::string> names;  // UTF-8, "&" marks as the control holds them
    int selected = -1;
};
// Read across processes as the system allows it: the item structure and its text buffer in the
// station's own memory. Nothing, with `failure` saying why, when there is no tab control or
// its items cannot be read.
std::optional<Tabs> TabsOf(Window window, std::string& failure);

// Empties the clipboard, so that what comes next is new. False when it stays held.
bool EmptyTheClipboard();
// The clipboard's CF_DIB block (a packed DIB, as the system hands it out: its size may be
// rounded up) once there is one, waiting up to `timeout`; nothing when none came.
std::optional<std::vector<std::uint8_t>> WaitForClipboardDib(std::chrono::milliseconds timeout);

// A packed DIB's header as a person checking it reads it.
struct DibHeader {
    int width = 0;
    int height = 0;  // negative: rows top-down
    int bitCount = 0;
    std::uint32_t compression = 0;
    int xPixelsPerMeter = 0;
    int yPixelsPerMeter = 0;
};
std::optional<DibHeader> DibHeaderOf(const std::vector<std::uint8_t>& dib);

// The window's client area as it is on the screen now: 24 bits, rows bottom-up, as the
// clipboard's pictures are held. Nothing, with `failure` saying why, when it cannot be read.
std::optional<ClipboardImage> CaptureClientArea(Window window, std::string& failure);

// How a rectangle of a picture looks: how many different colours it holds and its mean
// brightness (0-255). A live camera picture holds thousands of colours; a flat area, one.
struct AreaLook {
    int colours = 0;
    int meanGray = 0;
};
// `area` in the picture's top-down coordinates, cut to the picture.
AreaLook LookAt(const ClipboardImage& picture, Rect area);
// The colour at `at` (top-down coordinates) as 0xRRGGBB; 0 outside the picture.
std::uint32_t ColourAt(const ClipboardImage& picture, Point at);

// Writes a picture as a .bmp file (BITMAPFILEHEADER, then the packed DIB). False when the
// picture is not whole or the file cannot be written.
bool WriteBmp(const std::filesystem::path& file, const ClipboardImage& picture);

}  // namespace vistaro::probe
