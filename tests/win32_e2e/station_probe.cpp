/*
 * Drives and observes another process's windows through plain Win32 calls, so that the tests see a
 * program only from outside. Program starts the process, holds its handle and output files, and
 * ends it when the object goes; the free functions find its top-level windows by caption, post
 * clicks and close requests to them, and read back tabs, clipboard contents and screen pixels.
 * Clicks and closes are posted and return before they take effect, so a caller follows them with
 * one of the waiting functions, which poll through WaitFor. Captured and clipboard pictures share
 * one layout, rows bottom-up in B, G, R order, which LookAt, ColourAt and WriteBmp rely on.
 */
#include "win32_e2e/station_probe.h"

// After station_probe.h, which brings in platform/toolkit.h before these macros exist; the
// common controls' header after the system's, which it needs.
#include <windows.h>
// (a block of its own, kept after <windows.h>)
#include <commctrl.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <thread>
#include <vector>

#include "frontend/win32/clipboard_dib.h"
#include "platform/win32/system_error_text.h"
#include "support/run_program.h"

namespace vistaro::probe {
namespace {

using Clock = std::chrono::steady_clock;
// The pause between two looks in WaitFor; a wait of 2 s comes to about 40 looks at most.
constexpr std::chrono::milliseconds kPoll{50};
// A message to the station's window is answered within this, or the station hangs.
constexpr UINT kAnswerMs = 5000;

// The error is the thread's last one, so this is called before another system call can replace it.
std::string Failed(std::string_view what) {
    return std::string(what) + ": " + SystemErrorText(::GetLastError());
}

// Polls `condition` until it holds or `timeout` has passed; its last answer.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    // The condition is asked before the clock is read, so it is tried at least once even with a
    // timeout of zero. A wait can overrun its timeout by one pause and one run of the condition.
    while (!condition()) {
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(kPoll);
    }
    return true;
}

std::string TextOf(HWND window) {
    // Another process's caption is read from what the system keeps, without a message to it.
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    // The length leaves out the terminator, hence the one extra character above; the count
    // GetWindowTextW returns leaves it out too, so this resize cuts it off. A window without a
    // caption, or one that has just gone, gives an empty text.
    text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return Narrow(text);
}

std::string ClassOf(HWND window) {
    std::array<wchar_t, 256> name{};
    // Zero on failure, which gives an empty class name that matches nothing sought here.
    const int length = ::GetClassNameW(window, name.data(), static_cast<int>(name.size()));
    return Narrow(std::wstring_view(name.data(), static_cast<std::size_t>(std::max(length, 0))));
}

// Hidden windows are passed over, since a window can exist with its caption before it is shown. Of
// several matches the first in the system's enumeration wins; process 0 stands for any process.
HWND FindVisible(std::string_view caption, std::uint32_t process) {
    for (const TopLevelWindow& window : TopLevelWindows(process))
        if (window.visible && window.caption == caption) return window.handle;
    return nullptr;
}

// Memory in another process, given back when the object goes.
class RemoteMemory {
public:
    RemoteMemory(HANDLE process, std::size_t bytes)
        : process_(process),
          address_(::VirtualAllocEx(process, nullptr, bytes, MEM_COMMIT | MEM_RESERVE,
                                    PAGE_READWRITE)) {}
    ~RemoteMemory() {
        // MEM_RELEASE takes the base address and a size of 0, and gives back the whole reservation
        // at once.
        if (address_ != nullptr) ::VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
    }
    RemoteMemory(const RemoteMemory&) = delete;
    RemoteMemory& operator=(const RemoteMemory&) = delete;
    std::uint8_t* address() const { return static_cast<std::uint8_t*>(address_); }

private:
    // Borrowed, not closed here: the handle must outlive this object, as the destructor still uses
    // it. TabsOf declares its process handle first for that reason.
    HANDLE process_;
    void* address_;
};

// A screen device context (GetDC) given back when the object goes.
class WindowDc {
public:
    // A null window asks for the whole screen's context, and ReleaseDC must be given the same
    // window again.
    explicit WindowDc(HWND window) : window_(window), dc_(::GetDC(window)) {}
    ~WindowDc() {
        if (dc_ != nullptr) ::ReleaseDC(window_, dc_);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

}  // namespace

std::unique_ptr<Program> Program::Start(const std::filesystem::path& program,
                                        const std::vector<std::string>& arguments,
                                        std::string& failure) {
    std::unique_ptr<Program> started(new Program());
    // The TRUE makes the NUL handle inheritable; without it the child would get a handle number
    // that means nothing in its own process. A child that reads its standard input meets the end
    // of the file at once.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const Handle input(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     &inherit, OPEN_EXISTING, 0, nullptr));
    started->out_ = test::InheritedTemporaryFile(failure);
    started->err_ = test::InheritedTemporaryFile(failure);
    if (!input.ok() || !started->out_.ok() || !started->err_.ok()) {
        if (failure.empty()) failure = Failed("opening NUL");
        return nullptr;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.get();
    startup.hStdOutput = started->out_.get();
    startup.hStdError = started->err_.get();
    std::wstring line = Widen(test::WindowsCommandLine(program, arguments));  // written to
    PROCESS_INFORMATION process{};
    // Handle inheritance is on, because the three standard handles in the start-up block reach the
    // child only that way.
    if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                          nullptr, nullptr, &startup, &process)) {
        failure = Failed("starting " + Narrow(program.wstring()));
        return nullptr;
    }
    // The thread handle is not needed and closes on return. The process handle is kept: with it
    // the exit status stays readable after the process has ended, and the system does not give its
    // id to another process.
    const Handle thread(process.hThread);
    started->process_ = Handle(process.hProcess);
    started->id_ = process.dwProcessId;
    return started;
}

// The zero wait picks up a process that has ended by itself; only one still running is killed, so
// a failed test leaves no process behind for the next.
Program::~Program() {
    if (!WaitExit(std::chrono::milliseconds(0))) Kill();
}

// Once read, the exit status is kept in exit_ and later calls return it without waiting. Nothing
// means that the process still runs after the timeout, or that none was started. The status is
// turned into a signed number, so a crash with 0xC0000005 reads as -1073741819.
std::optional<int> Program::WaitExit(std::chrono::milliseconds timeout) {
    if (exit_ || !process_.ok()) return exit_;
    if (::WaitForSingleObject(process_.get(), static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD status = 0;
    if (::GetExitCodeProcess(process_.get(), &status)) exit_ = static_cast<int>(status);
    return exit_;
}

// TerminateProcess only begins the end of a process, so the wait after it lets the process be gone
// before the caller goes on. It also fills exit_, which makes a second call do nothing.
void Program::Kill() {
    if (exit_ || !process_.ok()) return;
    // Fails only for a process that has ended already, which the wait then sees.
    static_cast<void>(::TerminateProcess(process_.get(), 1));
    static_cast<void>(WaitExit(std::chrono::seconds(10)));  // a killed program answers at once
}

// Goes by exit_, not by the process itself: a program that has ended still reads as running until
// WaitExit has seen it. Standard output comes first, then standard error, whatever order they were
// written in.
std::string Program::Output() const {
    if (!exit_) return "(still running)";
    std::string text = test::ReadFromStart(out_.get());
    const std::string errors = test::ReadFromStart(err_.get());
    if (!text.empty() && !errors.empty()) text += "\n";
    return text + errors;
}

std::vector<TopLevelWindow> TopLevelWindows(std::uint32_t process) {
    // EnumWindows takes a plain function, so the callback captures nothing and gets its filter and
    // its list through the LPARAM, as a pointer to this local. That holds because the enumeration
    // is over before the function returns.
    struct Walk {
        std::uint32_t process;
        std::vector<TopLevelWindow> found;
    } walk{process, {}};
    ::EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            Walk& w = *reinterpret_cast<Walk*>(data);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            if (w.process == 0 || owner == w.process)
                w.found.push_back({window, owner, ::IsWindowVisible(window) != FALSE,
                                   ClassOf(window), TextOf(window)});
            // Goes on to the next window; FALSE would end the walk at the first one.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&walk));
    return walk.found;
}

Window WaitForWindow(std::string_view caption, std::chrono::milliseconds timeout,
                     std::uint32_t process) {
    HWND found = nullptr;
    // The condition stores each look's answer in found, so after a timeout it holds the null of
    // the last look.
    WaitFor([&] { return (found = FindVisible(caption, process)) != nullptr; }, timeout);
    return found;
}

bool WaitForNoWindow(std::string_view caption, std::chrono::milliseconds timeout,
                     std::uint32_t process) {
    return WaitFor(
        [&] {
            // Hidden windows count here, unlike in WaitForWindow: a station that has hidden its
            // window but not yet destroyed it is still there.
            const std::vector<TopLevelWindow> windows = TopLevelWindows(process);
            return std::none_of(windows.begin(), windows.end(),
                                [&](const TopLevelWindow& w) { return w.caption == caption; });
        },
        timeout);
}

Rect OuterRect(Window window) {
    RECT r{};
    if (!::GetWindowRect(window, &r)) return {};
    // The right and bottom edges lie just outside the window, so the plain difference is the size:
    // from 40 to 646 is 606 wide.
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

Size ClientSize(Window window) {
    RECT r{};
    if (!::GetClientRect(window, &r)) return {};
    return {r.right - r.left, r.bottom - r.top};
}

bool MoveTo(Window window, Point topLeft) {
    // The two zeros are a size that SWP_NOSIZE has the system ignore; the stacking order and the
    // active window stay as they are.
    return ::SetWindowPos(window, nullptr, topLeft.x, topLeft.y, 0, 0,
                          SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE) != FALSE;
}

bool PostClose(Window window) { return ::PostMessageW(window, WM_CLOSE, 0, 0) != FALSE; }

bool Click(Window window, int controlId, std::string& failure) {
    HWND button = ::GetDlgItem(window, controlId);
    if (button == nullptr) {
        failure =
            "no control " + std::to_string(controlId) + " in the window \"" + TextOf(window) + "\"";
        return false;
    }
    // Posted, not sent: a button whose action opens a modal box would keep a sent message waiting
    // until that box is answered. Success means only that the message is in the queue.
    if (!::PostMessageW(button, BM_CLICK, 0, 0)) {
        failure = Failed("posting BM_CLICK");
        return false;
    }
    return true;
}

std::optional<Tabs> TabsOf(Window window, std::string& failure) {
    HWND tabs = nullptr;
    ::EnumChildWindows(
        window,
        [](HWND child, LPARAM data) -> BOOL {
            // The walk goes through nested children as well, so the tab control is found at
            // whatever depth it lies; the first one ends it.
            if (ClassOf(child) != "SysTabControl32") return TRUE;
            *reinterpret_cast<HWND*>(data) = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&tabs));
    if (tabs == nullptr) {
        failure = "no tab control in the window \"" + TextOf(window) + "\"";
        return std::nullopt;
    }
    DWORD_PTR count = 0;
    DWORD_PTR selected = 0;
    // The return value tells only whether the control answered in time; the answer itself lands in
    // the last argument. A hung station so becomes a failure instead of blocking the test.
    if (!::SendMessageTimeoutW(tabs, TCM_GETITEMCOUNT, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &count) ||
        !::SendMessageTimeoutW(tabs, TCM_GETCURSEL, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &selected)) {
        failure = Failed("asking the tab control");
        return std::nullopt;
    }

    // TCM_GETITEMW fills a TCITEMW and the text buffer it points to: both must be the station's
    // own memory, as its tab control writes them there.
    DWORD owner = 0;
    ::GetWindowThreadProcessId(tabs, &owner);
    // VM_OPERATION is for allocating and freeing there, the other two rights for copying the item
    // in and the text out.
    const Handle process(
        ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, owner));
    if (!process.ok()) {
        failure = Failed("opening the station's process");
        return std::nullopt;
    }
    constexpr int kTextMax = 256;
    // One block holds both parts: the TCITEMW at its start and room for 256 characters, 512 bytes,
    // right behind it.
    const RemoteMemory remote(process.get(), sizeof(TCITEMW) + kTextMax * sizeof(wchar_t));
    if (remote.address() == nullptr) {
        failure = Failed("memory in the station's process");
        return std::nullopt;
    }
    // An address in the station's process: it is handed to the calls below but never dereferenced
    // here.
    wchar_t* const remoteText = reinterpret_cast<wchar_t*>(remote.address() + sizeof(TCITEMW));
    Tabs result;
    // The control answers -1 when no tab is selected; going through the signed LRESULT keeps it
    // -1.
    result.selected = static_cast<int>(static_cast<LRESULT>(selected));
    for (DWORD_PTR i = 0; i < count; ++i) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = remoteText;
        item.cchTextMax = kTextMax;
        std::array<wchar_t, kTextMax> text{};
        DWORD_PTR answer = 0;
        // The order matters: item and zeroed text go over, the control fills the text, and only
        // then is it read back. The zeros keep an earlier tab's name from showing through. If a
        // step fails, the names read so far are dropped and the caller gets nothing.
        if (!::WriteProcessMemory(process.get(), remote.address(), &item, sizeof(item), nullptr) ||
            !::WriteProcessMemory(process.get(), remoteText, text.data(), sizeof(text), nullptr) ||
            !::SendMessageTimeoutW(tabs, TCM_GETITEMW, i,
                                   reinterpret_cast<LPARAM>(remote.address()), SMTO_ABORTIFHUNG,
                                   kAnswerMs, &answer) ||
            answer == 0 ||
            !::ReadProcessMemory(process.get(), remoteText, text.data(), sizeof(text), nullptr)) {
            failure = Failed("reading tab " + std::to_string(i));
            return std::nullopt;
        }
        // Ends the text within the array even if the control filled all 256 characters.
        text.back() = L'\0';
        result.names.push_back(Narrow(text.data()));
    }
    return result;
}

bool EmptyTheClipboard() {
    // Another program may hold the clipboard for a moment.
    return WaitFor(
        [] {
            // False makes WaitFor try again. Emptying first is what lets a later
            // WaitForClipboardDib take any picture it finds for a new one.
            if (!::OpenClipboard(nullptr)) return false;
            const bool emptied = ::EmptyClipboard() != FALSE;
            ::CloseClipboard();
            return emptied;
        },
        std::chrono::seconds(2));
}

std::optional<std::vector<std::uint8_t>> WaitForClipboardDib(std::chrono::milliseconds timeout) {
    std::optional<std::vector<std::uint8_t>> dib;
    WaitFor(
        [&] {
            // Availability is asked without opening the clipboard, so the polling does not keep it
            // from the program that is about to put the picture there. If another program has it
            // open, the next look tries again.
            if (!::IsClipboardFormatAvailable(CF_DIB) || !::OpenClipboard(nullptr)) return false;
            if (HANDLE data = ::GetClipboardData(CF_DIB)) {
                if (const void* bytes = ::GlobalLock(data)) {
                    const auto* begin = static_cast<const std::uint8_t*>(bytes);
                    // The memory stays the clipboard's and is copied before it is closed, not
                    // freed. GlobalSize can be larger than what was asked for at allocation, so a
                    // few bytes may follow the picture.
                    dib.emplace(begin, begin + ::GlobalSize(data));
                    ::GlobalUnlock(data);
                }
            }
            ::CloseClipboard();
            return dib.has_value();
        },
        timeout);
    return dib;
}

std::optional<DibHeader> DibHeaderOf(const std::vector<std::uint8_t>& dib) {
    if (dib.size() < sizeof(BITMAPINFOHEADER)) return std::nullopt;
    BITMAPINFOHEADER header;
    // Copied out instead of read through a cast pointer, as a byte buffer promises no alignment
    // for the structure. Only the length is checked; the fields are passed on as they stand, the
    // sign of the height included.
    std::copy_n(dib.data(), sizeof(header), reinterpret_cast<std::uint8_t*>(&header));
    return DibHeader{header.biWidth,       header.biHeight,        header.biBitCount,
                     header.biCompression, header.biXPelsPerMeter, header.biYPelsPerMeter};
}

std::optional<ClipboardImage> CaptureClientArea(Window window, std::string& failure) {
    const Size size = ClientSize(window);
    if (size.width <= 0 || size.height <= 0) {
        failure = "the window has no client area";
        return std::nullopt;
    }
    // What the screen shows where the client area is, as a person sees it: read from the
    // screen's device context, so that whatever lies on top of the window shows too.
    POINT origin{0, 0};
    // BitBlt reads from the screen's context, so the client area's corner is needed in screen
    // coordinates.
    if (!::ClientToScreen(window, &origin)) {
        failure = Failed("ClientToScreen");
        return std::nullopt;
    }
    const WindowDc screen(nullptr);
    HDC memory = ::CreateCompatibleDC(screen.get());
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = size.width;
    info.bmiHeader.biHeight = size.height;  // bottom-up
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::optional<ClipboardImage> picture;
    if (memory == nullptr || bitmap == nullptr) {
        failure = Failed("a bitmap for the capture");
    } else {
        HGDIOBJ before = ::SelectObject(memory, bitmap);
        // CAPTUREBLT takes layered windows into the copy too, which a plain SRCCOPY may leave out.
        if (::BitBlt(memory, 0, 0, size.width, size.height, screen.get(), origin.x, origin.y,
                     SRCCOPY | CAPTUREBLT)) {
            ::GdiFlush();
            // The pixels are read straight from the section's memory, which is complete only after
            // the flush above, as GDI may batch its drawing.
            ClipboardImage image;
            image.width = size.width;
            image.height = size.height;
            // Rows of a DIB are padded to a multiple of 4 bytes: 606 pixels are 1818 bytes, plus 3
            // is 1821, rounded down to 1820.
            const std::size_t stride = (3 * static_cast<std::size_t>(size.width) + 3) & ~3u;
            const auto* begin = static_cast<const std::uint8_t*>(bits);
            image.bgrBottomUp.assign(begin, begin + stride * size.height);
            picture = std::move(image);
        } else {
            failure = Failed("BitBlt from the screen");
        }
        ::SelectObject(memory, before);
    }
    // Only after the old bitmap is selected back, since a bitmap still selected into a context
    // cannot be deleted. The picture has its own copy of the pixels by then.
    if (bitmap != nullptr) ::DeleteObject(bitmap);
    if (memory != nullptr) ::DeleteDC(memory);
    return picture;
}

AreaLook LookAt(const ClipboardImage& picture, Rect area) {
    // The area is cut to the picture, and right and bottom never fall below left and top. An area
    // wholly outside therefore has no pixels and counts no colours.
    const int left = std::clamp(area.x, 0, picture.width);
    const int top = std::clamp(area.y, 0, picture.height);
    const int right = std::clamp(area.x + area.width, left, picture.width);
    const int bottom = std::clamp(area.y + area.height, top, picture.height);
    const std::size_t stride = (3 * static_cast<std::size_t>(picture.width) + 3) & ~3u;
    // One bit for each 24-bit colour, about 2 MB, so the count of distinct colours is exact.
    std::vector<bool> seen(std::size_t{1} << 24);
    AreaLook look;
    long long gray = 0;
    for (int y = top; y < bottom; ++y) {
        // Rows are stored from the bottom, so y = 0 at the top is the last one, height - 1.
        const std::uint8_t* row =
            picture.bgrBottomUp.data() + stride * static_cast<std::size_t>(picture.height - 1 - y);
        for (int x = left; x < right; ++x) {
            const std::uint8_t* p = row + 3 * x;
            const std::size_t colour = p[0] | (p[1] << 8) | (p[2] << 16);
            if (!seen[colour]) {
                seen[colour] = true;
                ++look.colours;
            }
            // The weights add up to 1000, which keeps the grey within 0 to 255. Blue 100, green
            // 150 and red 200 give 11400 + 88050 + 59800 = 159250, so 159.
            gray += (p[0] * 114 + p[1] * 587 + p[2] * 299) / 1000;
        }
    }
    const long long pixels = static_cast<long long>(right - left) * (bottom - top);
    if (pixels > 0) look.meanGray = static_cast<int>(gray / pixels);
    return look;
}

std::uint32_t ColourAt(const ClipboardImage& picture, Point at) {
    // A point outside gives 0, which a black pixel gives as well.
    if (at.x < 0 || at.y < 0 || at.x >= picture.width || at.y >= picture.height) return 0;
    const std::size_t stride = (3 * static_cast<std::size_t>(picture.width) + 3) & ~3u;
    const std::uint8_t* p = picture.bgrBottomUp.data() +
                            stride * static_cast<std::size_t>(picture.height - 1 - at.y) +
                            3 * static_cast<std::size_t>(at.x);
    // Blue is stored first and ends up lowest: bytes 0x10, 0x20, 0x30 give 0x302010, which reads
    // as red, green, blue in hexadecimal.
    return p[0] | (p[1] << 8) | (std::uint32_t{p[2]} << 16);
}

bool WriteBmp(const std::filesystem::path& file, const ClipboardImage& picture) {
    const std::vector<std::uint8_t> dib = win32::PackedDibOf(picture);
    if (dib.empty()) return false;
    constexpr std::uint32_t kFileHeader = 14;
    // Writes the low byte first, as the BMP file header wants it, whatever the machine's own byte
    // order.
    const auto le32 = [](std::uint32_t v) {
        return std::array<char, 4>{static_cast<char>(v), static_cast<char>(v >> 8),
                                   static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    };
    // Written beside the file and renamed into place: a half-written picture never shows.
    std::filesystem::path part = file;
    part += ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write("BM", 2);
        out.write(le32(static_cast<std::uint32_t>(kFileHeader + dib.size())).data(), 4);
        out.write(le32(0).data(), 4);  // two reserved words
        // Where the pixels begin, counted from the start of the file: past the file header and the
        // DIB's own header.
        out.write(le32(kFileHeader + static_cast<std::uint32_t>(win32::kDibHeaderBytes)).data(), 4);
        out.write(reinterpret_cast<const char*>(dib.data()),
                  static_cast<std::streamsize>(dib.size()));
        // Closed before the check, so that a failure to write out the last buffered bytes counts
        // too, and before the rename, which Windows can refuse for an open file.
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(part, ignored);
            return false;
        }
    }
    std::error_code error;
    // Replaces the picture that an earlier run left under the same name.
    std::filesystem::rename(part, file, error);
    return !error;
}

}  // namespace vistaro::probe
