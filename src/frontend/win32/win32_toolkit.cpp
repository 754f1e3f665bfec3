#include "frontend/win32/win32_toolkit.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "app/box_caption.h"
#include "frontend/win32/clipboard_dib.h"
#include "platform/win32/system_error_text.h"
#include "ui/property_sheet.h"

namespace vistaro::win32 {
namespace {

// The templates' font: 8-point "MS Shell Dlg" at the 96 dots per inch the layout is drawn for.
constexpr int kFontPixels = 11;
// Another program may hold the clipboard for a moment: tries, and the pause between them.
constexpr int kClipboardTries = 10;
// In milliseconds. Each failed try is followed by the pause, so a clipboard that stays busy blocks
// the caller for about 10 * 20 = 200 ms.
constexpr DWORD kClipboardPause = 20;
// The longest path the file dialog hands back, in UTF-16 units.
constexpr std::size_t kLongestPath = 32768;

struct BoxStyle {
    MbButtons buttons;
    UINT flags;
};
// MessageBox ORs in the flags of the matching row. A button set without a row would add nothing,
// and since MB_OK is 0 the box would show a lone OK button.
constexpr std::array kBoxButtons{
    BoxStyle{MbButtons::Ok, MB_OK},
    BoxStyle{MbButtons::OkCancel, MB_OKCANCEL},
    BoxStyle{MbButtons::YesNo, MB_YESNO},
    BoxStyle{MbButtons::YesNoCancel, MB_YESNOCANCEL},
    BoxStyle{MbButtons::RetryCancel, MB_RETRYCANCEL},
};
struct BoxIcon {
    MbIcon icon;
    UINT flags;
};
constexpr std::array kBoxIcons{
    BoxIcon{MbIcon::None, 0},
    BoxIcon{MbIcon::Information, MB_ICONINFORMATION},
    BoxIcon{MbIcon::Warning, MB_ICONWARNING},
    BoxIcon{MbIcon::Error, MB_ICONERROR},
    BoxIcon{MbIcon::Question, MB_ICONQUESTION},
};

// The clipboard, open for as long as this lives.
class OpenClipboard {
public:
    // The leading :: reaches the system's function, which the class name hides here. After the
    // last failed try the object still exists with open_ false, so callers have to ask open()
    // before touching the clipboard.
    explicit OpenClipboard(HWND owner) {
        for (int i = 0; i < kClipboardTries && !open_; ++i) {
            open_ = ::OpenClipboard(owner) != FALSE;
            if (!open_) ::Sleep(kClipboardPause);
        }
    }
    // Closes only what this object opened. The clipboard is system-wide, and other programs stay
    // locked out until this runs.
    ~OpenClipboard() {
        if (open_) ::CloseClipboard();
    }
    // A copy would close the clipboard a second time.
    OpenClipboard(const OpenClipboard&) = delete;
    OpenClipboard& operator=(const OpenClipboard&) = delete;
    bool open() const { return open_; }

private:
    bool open_ = false;
};

}  // namespace

Win32Toolkit::Win32Toolkit(HINSTANCE instance) : instance_(instance), loop_(instance) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES |
                                                       ICC_BAR_CLASSES | ICC_TAB_CLASSES |
                                                       ICC_UPDOWN_CLASS};
    ::InitCommonControlsEx(&controls);
    DialogWindow::RegisterClasses(instance);
    // A negative height asks for the height of the characters rather than of the whole cell: 8
    // points at 96 dots per inch is 8 * 96 / 72 = 10.67, rounded to 11.
    font_ = GdiObject(::CreateFontW(-kFontPixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                    DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                    DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"MS Shell Dlg"));
}

// The windows were built with a reference to this toolkit, so they go here, while its maps, font
// and loop still exist.
Win32Toolkit::~Win32Toolkit() { Withdraw(); }

bool Win32Toolkit::valid() const { return loop_.valid(); }

// The returned pointer is only borrowed, as mainWindow_ keeps ownership. `main_` is set before the
// window is built, so EndModal can already tell the main dialog apart during construction.
DialogWindow* Win32Toolkit::Present(Dialog& main, const CDisplayWindow& display) {
    main_ = &main;
    mainWindow_ =
        std::make_unique<DialogWindow>(main, *this, DialogWindow::Role::Main, nullptr, &display);
    return mainWindow_->valid() ? mainWindow_.get() : nullptr;
}

void Win32Toolkit::Attach(Dialog& dialog, DialogWindow* window) { windows_[&dialog] = window; }

// The timers' callbacks hold a reference to the dialog, so they must go with it: one left behind
// would call OnTimer on a dialog that may no longer exist.
void Win32Toolkit::Detach(Dialog& dialog) {
    windows_.erase(&dialog);
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->first.first == &dialog) {
            loop_.DeleteTimer(it->second);
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
}

DialogWindow* Win32Toolkit::WindowOf(const Dialog& dialog) const {
    const auto it = windows_.find(&dialog);
    return it == windows_.end() ? nullptr : it->second;
}

// `timers_` is emptied before the windows go, so a Detach during their destruction finds no timer
// left to delete.
void Win32Toolkit::Withdraw() {
    loop_.DropHooks();
    timers_.clear();
    modeless_.clear();  // each destroys its window
    mainWindow_.reset();
    main_ = nullptr;
}

// GA_ROOT follows parents and not owners: a page yields its sheet, while a modal dialog yields
// itself and not the window it was opened over.
HWND Win32Toolkit::TopLevelOf(const Dialog* dialog) const {
    if (dialog == nullptr) return nullptr;
    const DialogWindow* window = WindowOf(*dialog);
    return window != nullptr && window->hwnd() != nullptr ? ::GetAncestor(window->hwnd(), GA_ROOT)
                                                          : nullptr;
}

// A new key starts at 0, which means that no loop timer exists yet. A second call with the same
// owner and id reuses the loop timer and starts it with the new period.
void Win32Toolkit::SetTimer(Dialog& owner, int timerId, Millis period) {
    auto& timer = timers_[{&owner, timerId}];
    if (timer == 0) timer = loop_.NewTimer([&owner, timerId] { owner.OnTimer(timerId); });
    loop_.StartTimer(timer, period);
}

// The entry stays in the map, so a later SetTimer starts the same loop timer again; Detach is what
// deletes it. An id that was never set is ignored.
void Win32Toolkit::KillTimer(Dialog& owner, int timerId) {
    const auto it = timers_.find({&owner, timerId});
    if (it != timers_.end()) loop_.StopTimer(it->second);
}

int Win32Toolkit::MessageBox(Dialog* owner, std::string_view text, std::string_view caption,
                             MbButtons buttons, MbIcon icon) {
    UINT flags = MB_SETFOREGROUND;
    for (const BoxStyle& b : kBoxButtons)
        if (b.buttons == buttons) flags |= b.flags;
    for (const BoxIcon& i : kBoxIcons)
        if (i.icon == icon) flags |= i.flags;
    // In front of the station's windows, the topmost ones (the station window, the Adjust
    // sheet) included.
    flags |= MB_TOPMOST;
    HWND parent = TopLevelOf(owner);
    if (parent == nullptr && mainWindow_ != nullptr) parent = mainWindow_->hwnd();
    // With no owner to disable, MB_TASKMODAL makes the system disable the calling thread's
    // top-level windows instead.
    if (parent == nullptr) flags |= MB_TASKMODAL;
    const std::wstring wideText = Widen(text);
    const std::wstring wideCaption = Widen(app::BoxCaption(caption));
    // The box runs the system's own modal loop: the preview keeps ticking and requests keep
    // coming through the loop's window.
    const int pressed = ::MessageBoxW(parent, wideText.c_str(), wideCaption.c_str(), flags);
    // MessageBoxW answers 0 when the box could not be shown. The caller then gets IDCANCEL, even
    // for button sets without a Cancel button.
    return pressed == 0 ? IDCANCEL : pressed;
}

// Only windows that were enabled are recorded, which keeps nested modal dialogs right. If an outer
// dialog has disabled the main window, an inner one does not list it, so closing the inner dialog
// leaves it disabled until the outer one ends.
std::vector<HWND> Win32Toolkit::DisableTopLevelWindows(HWND except) {
    std::vector<HWND> disabled;
    const auto disable = [&](const DialogWindow* window) {
        if (window == nullptr || window->hwnd() == nullptr || window->hwnd() == except) return;
        if (::IsWindowEnabled(window->hwnd())) {
            ::EnableWindow(window->hwnd(), FALSE);
            disabled.push_back(window->hwnd());
        }
    };
    disable(mainWindow_.get());
    for (const auto& window : modeless_) disable(window.get());
    return disabled;
}

// Blocks until the dialog ends, while the loop goes on delivering messages. The window and its
// Modal record live on this stack frame, and modals_ merely points at the record, so the entry has
// to be erased before returning. A window that cannot be made counts as cancelled, before anything
// has been disabled.
int Win32Toolkit::RunModal(Dialog& dialog, Dialog* owner) {
    HWND parent = TopLevelOf(owner);
    if (parent == nullptr && mainWindow_ != nullptr) parent = mainWindow_->hwnd();
    DialogWindow window(dialog, *this, DialogWindow::Role::Modal, parent);
    if (!window.valid()) return IDCANCEL;
    Modal modal;
    modals_[&dialog] = &modal;
    // Modal to the whole station, as the desktop's dialogs are to their application.
    const std::vector<HWND> disabled = DisableTopLevelWindows(window.hwnd());
    // Over the middle of its owner.
    RECT frame, around;
    ::GetWindowRect(window.hwnd(), &frame);
    if (parent != nullptr && ::GetWindowRect(parent, &around)) {
        // An owner spanning 100..900 and a dialog 300 wide give 100 + (800 - 300) / 2 = 350. A
        // dialog wider than its owner can come out negative: an owner at 0..200 gives -50, which
        // is raised to 0 below.
        const int x = around.left + ((around.right - around.left) - (frame.right - frame.left)) / 2;
        const int y = around.top + ((around.bottom - around.top) - (frame.bottom - frame.top)) / 2;
        ::SetWindowPos(window.hwnd(), HWND_TOPMOST, std::max(x, 0), std::max(y, 0), 0, 0,
                       SWP_NOSIZE);
    }
    ::ShowWindow(window.hwnd(), SW_SHOW);
    ::SetForegroundWindow(window.hwnd());
    // The keyboard starts in the first control that takes it, unless the dialog put it
    // somewhere when it was shown.
    const HWND focus = ::GetFocus();
    if (focus == nullptr || (focus != window.hwnd() && !::IsChild(window.hwnd(), focus))) {
        if (const HWND first = ::GetNextDlgTabItem(window.hwnd(), nullptr, FALSE))
            ::SetFocus(first);
        else
            ::SetFocus(window.hwnd());
    }
    loop_.RunUntil([&modal] { return modal.ended; });
    modals_.erase(&dialog);
    // The other windows are enabled before the dialog is hidden: when the active window goes while
    // its owner is still disabled, the system may activate another program's window. A window may
    // also have been destroyed during the loop, hence the IsWindow check.
    for (const HWND h : disabled)
        if (::IsWindow(h)) ::EnableWindow(h, TRUE);
    window.Detach();
    ::ShowWindow(window.hwnd(), SW_HIDE);
    if (parent != nullptr && ::IsWindow(parent)) ::SetActiveWindow(parent);
    return modal.code;
}

// Only records the result; RunModal returns once control is back in its loop and the condition is
// tested again. For the main dialog the code plays no part.
void Win32Toolkit::EndModal(Dialog& dialog, int code) {
    if (&dialog == main_) {
        // The main window ending ends the station.
        loop_.Quit();
        return;
    }
    const auto it = modals_.find(&dialog);
    // A dialog that is not running modally, or whose RunModal has already returned, has no entry
    // and is ignored.
    if (it == modals_.end()) return;
    it->second->ended = true;
    it->second->code = code;
    // The loop may be waiting for a message, so it is woken to look at the ended flag.
    loop_.Wake();
}

// A window that cannot be made is dropped without a report, and WindowOf is the way to find out.
// Otherwise modeless_ owns it until DestroyWindow or Withdraw.
void Win32Toolkit::CreateModeless(Dialog& window) {
    auto rendered =
        std::make_unique<DialogWindow>(window, *this, DialogWindow::Role::Modeless, nullptr);
    if (!rendered->valid()) return;
    ::ShowWindow(rendered->hwnd(), SW_SHOW);
    modeless_.push_back(std::move(rendered));
}

void Win32Toolkit::DestroyWindow(Dialog& window) {
    DialogWindow* rendered = WindowOf(window);
    const auto it = std::find_if(modeless_.begin(), modeless_.end(),
                                 [rendered](const auto& w) { return w.get() == rendered; });
    // Windows that modeless_ does not own, such as the main window or a modal one, are only
    // detached from their dialog; their owners delete them.
    if (it == modeless_.end()) {
        if (rendered != nullptr) rendered->Detach();
        return;
    }
    // The dialogs may go as soon as this returns; the window goes now, its object once the
    // loop runs again (this may be the window's own close message).
    std::unique_ptr<DialogWindow> going = std::move(*it);
    // The entry leaves the list before the window is destroyed, so a second DestroyWindow arriving
    // from the window's own closing messages does not find it and destroy it twice.
    modeless_.erase(it);
    going->Destroy();
    Retire(std::move(going));
}

// Ownership passes to the posted function, which does the deleting. Nothing else may keep or
// delete the pointer after this.
void Win32Toolkit::Retire(std::unique_ptr<DialogWindow> window) {
    DialogWindow* raw = window.release();
    loop_.Post([raw] { delete raw; });
}

void Win32Toolkit::RaiseWindow(Dialog& window) {
    const DialogWindow* rendered = WindowOf(window);
    if (rendered == nullptr || rendered->hwnd() == nullptr ||
        rendered->role() == DialogWindow::Role::Page)
        return;
    ::SetWindowPos(rendered->hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetForegroundWindow(rendered->hwnd());
}

// Blocks the calling thread for the whole duration, so no messages are handled meanwhile. The
// frequency is clamped to 37..32767 Hz, the range the system's Beep accepts.
void Win32Toolkit::Beep(int frequencyHz, Millis duration) {
    // The station's sequences count on the beep lasting its length: where the system plays it
    // shorter, or not at all (no sound device), the rest is waited out.
    const ULONGLONG start = ::GetTickCount64();
    // A negative duration becomes 0 here; cast straight to the unsigned DWORD it would turn into a
    // wait of weeks.
    const auto ms = static_cast<DWORD>(std::max<Millis::rep>(duration.count(), 0));
    ::Beep(static_cast<DWORD>(std::clamp(frequencyHz, 37, 32767)), ms);
    const ULONGLONG elapsed = ::GetTickCount64() - start;
    // If 200 ms were asked for and the system's call returned after 5, the remaining 195 are
    // slept.
    if (elapsed < ms) ::Sleep(static_cast<DWORD>(ms - elapsed));
}

void Win32Toolkit::SetFocus(Dialog& dialog, int controlId) {
    if (DialogWindow* window = WindowOf(dialog)) window->SetModelFocus(controlId);
}

// Measures the whole monitor the window is on, taskbar included. A dialog without a window gets
// the primary monitor.
Size Win32Toolkit::ScreenSize(const Dialog& dialog) {
    const DialogWindow* window = WindowOf(dialog);
    const HMONITOR monitor =
        ::MonitorFromWindow(window != nullptr ? window->hwnd() : nullptr, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!::GetMonitorInfoW(monitor, &info))
        return {::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    return {info.rcMonitor.right - info.rcMonitor.left, info.rcMonitor.bottom - info.rcMonitor.top};
}

Rect Win32Toolkit::WindowRect(const Dialog& dialog) {
    const DialogWindow* window = WindowOf(dialog);
    if (window == nullptr || window->hwnd() == nullptr) return {};
    RECT client;
    ::GetClientRect(window->hwnd(), &client);
    if (window->role() == DialogWindow::Role::Page) {
        // A page: where it shows on the screen, without a frame of its own.
        POINT at{0, 0};
        ::ClientToScreen(window->hwnd(), &at);
        // A client rectangle starts at 0,0, so its right and bottom are the width and height.
        return {at.x, at.y, client.right, client.bottom};
    }
    // The frame's top-left corner, the same point MoveWindow sets: the window never drifts.
    RECT frame;
    ::GetWindowRect(window->hwnd(), &frame);
    // The size is the client area plus the model's fixed frame, not the frame the system really
    // draws. ResizeWindow subtracts the same amounts, so passing this size back leaves the client
    // area as it was.
    return {frame.left, frame.top, client.right + kWindowFrame.width,
            client.bottom + kWindowFrame.height};
}

// The placement calls apply to windows; a sheet places its pages itself and does not honour a
// page's own requests.
void Win32Toolkit::MoveWindow(Dialog& dialog, Point topLeft) {
    const DialogWindow* window = WindowOf(dialog);
    if (window == nullptr || window->hwnd() == nullptr ||
        window->role() == DialogWindow::Role::Page)
        return;
    ::SetWindowPos(window->hwnd(), nullptr, topLeft.x, topLeft.y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Toolkit::ResizeWindow(Dialog& dialog, Size outerSize) {
    DialogWindow* window = WindowOf(dialog);
    if (window == nullptr || window->role() == DialogWindow::Role::Page) return;
    window->SetClientSize(
        {outerSize.width - kWindowFrame.width, outerSize.height - kWindowFrame.height});
}

void Win32Toolkit::SetTopmost(Dialog& dialog, bool topmost) {
    const DialogWindow* window = WindowOf(dialog);
    if (window == nullptr || window->hwnd() == nullptr ||
        window->role() == DialogWindow::Role::Page)
        return;
    ::SetWindowPos(window->hwnd(), topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Win32Toolkit::ShowWindow(Dialog& dialog, bool visible) {
    const DialogWindow* window = WindowOf(dialog);
    if (window == nullptr || window->hwnd() == nullptr ||
        window->role() == DialogWindow::Role::Page)
        return;
    ::ShowWindow(window->hwnd(), visible ? SW_SHOW : SW_HIDE);
}

bool Win32Toolkit::IsWindowVisible(const Dialog& dialog) {
    const DialogWindow* window = WindowOf(dialog);
    return window != nullptr && window->hwnd() != nullptr && ::IsWindowVisible(window->hwnd());
}

// Only marks the window and its children for repainting, which follows when the loop gets to their
// paint messages. UpdateWindow forces it at once.
void Win32Toolkit::Invalidate(Dialog& dialog, bool erase) {
    if (const DialogWindow* window = WindowOf(dialog); window != nullptr && window->hwnd())
        ::RedrawWindow(window->hwnd(), nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ALLCHILDREN | (erase ? RDW_ERASE : 0));
}

// Paints before returning, but only areas already marked invalid, so a change needs Invalidate
// first.
void Win32Toolkit::UpdateWindow(Dialog& dialog) {
    if (const DialogWindow* window = WindowOf(dialog); window != nullptr && window->hwnd())
        ::RedrawWindow(window->hwnd(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// Opens the clipboard and closes it again as a test. The answer holds for that moment only, and a
// busy clipboard makes the call wait through all the tries.
bool Win32Toolkit::ClipboardAvailable() {
    const HWND owner = mainWindow_ != nullptr ? mainWindow_->hwnd() : nullptr;
    const OpenClipboard clipboard(owner);
    return clipboard.open();
}

bool Win32Toolkit::SetClipboardImage(const ClipboardImage& image) {
    // The picture is converted and copied before the clipboard is opened, so a failure up to there
    // leaves its present content alone.
    const std::vector<std::uint8_t> dib = PackedDibOf(image);
    if (dib.empty()) return false;
    // SetClipboardData requires movable global memory.
    const HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, dib.size());
    if (memory == nullptr) return false;
    if (void* bytes = ::GlobalLock(memory)) {
        std::memcpy(bytes, dib.data(), dib.size());
        ::GlobalUnlock(memory);
    } else {
        ::GlobalFree(memory);
        return false;
    }
    // The clipboard's owner must be a window, or the system refuses the data.
    const HWND owner = mainWindow_ != nullptr ? mainWindow_->hwnd() : nullptr;
    const OpenClipboard clipboard(owner);
    // The order matters: EmptyClipboard makes this window the owner, which SetClipboardData
    // depends on. Whichever step fails, the system has not taken the memory, so it is still ours
    // to free.
    if (!clipboard.open() || !::EmptyClipboard() || ::SetClipboardData(CF_DIB, memory) == nullptr) {
        ::GlobalFree(memory);
        return false;
    }
    return true;  // the clipboard owns the memory now
}

std::optional<std::string> Win32Toolkit::FileSaveDialog(Dialog* owner,
                                                        const FileSaveRequest& request) {
    // The buffer works both ways: it carries the suggested name in and the chosen path out.
    std::wstring file(kLongestPath, L'\0');
    const std::wstring suggested = Widen(request.suggestedName);
    // At most 32767 units are copied, so the last one stays a terminating null however long the
    // suggestion is.
    std::copy_n(suggested.begin(), std::min(suggested.size(), file.size() - 1), file.begin());
    const std::wstring folder = Widen(request.folder);
    const std::wstring title = Widen(request.title);
    const std::wstring extension = Widen(request.defaultExtension);
    // The filter list ends with two nulls: the one written here and the one the literal adds
    // itself.
    static constexpr wchar_t kEveryFile[] = L"All Files (*.*)\0*.*\0";
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    HWND parent = TopLevelOf(owner);
    if (parent == nullptr && mainWindow_ != nullptr) parent = mainWindow_->hwnd();
    dialog.hwndOwner = parent;
    dialog.lpstrFilter = kEveryFile;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    // An empty setting goes in as null, which leaves the choice to the system: its own starting
    // folder, its standard title, and no extension added to the name.
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.lpstrTitle = title.empty() ? nullptr : title.c_str();
    dialog.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    // The dialog chooses a name and writes nothing; the station's working folder stays.
    dialog.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY |
                   (request.confirmOverwrite ? OFN_OVERWRITEPROMPT : 0);
    // Its own modal loop delivers the station's timers and requests, as a message box's does.
    if (!::GetSaveFileNameW(&dialog)) return std::nullopt;
    // Cuts the buffer at the first null, so the result holds the path alone and not the rest of
    // the 32768 units.
    file.resize(std::wcslen(file.c_str()));
    return Narrow(file);
}

void Win32Toolkit::SetBusy(bool busy) {
    // The thread takes no messages while the station is busy, so no WM_SETCURSOR puts the
    // class cursor back meanwhile; a box's or dialog's loop does, over the box, and the first
    // mouse move once the station takes messages again.
    ::SetCursor(::LoadCursorW(nullptr, busy ? IDC_WAIT : IDC_ARROW));
}

// The hook runs before the flush, so whatever it writes through C streams still reaches the files.
// Destructors of objects on the stack do not run.
void Win32Toolkit::ExitProcess(int code) {
    if (beforeExit_) beforeExit_();
    std::fflush(nullptr);
    ::ExitProcess(static_cast<UINT>(code));
}

}  // namespace vistaro::win32
