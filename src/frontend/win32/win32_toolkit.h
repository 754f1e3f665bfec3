// The Toolkit port on the Win32 API: window timers, message boxes, modal dialogs with loops of
// their own, modeless windows, the Beep, keyboard focus, the screen, window placement, the
// clipboard as CF_DIB and the common file dialog.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "frontend/win32/dialog_window.h"
#include "frontend/win32/message_loop.h"
#include "frontend/win32/win_api.h"
#include "platform/toolkit.h"

namespace vistaro::win32 {

class Win32Toolkit final : public Toolkit {
public:
    explicit Win32Toolkit(HINSTANCE instance);
    ~Win32Toolkit() override;
    Win32Toolkit(const Win32Toolkit&) = delete;
    Win32Toolkit& operator=(const Win32Toolkit&) = delete;

    // Whether the loop's window and the window classes could be made.
    bool valid() const;
    HINSTANCE instance() const { return instance_; }
    MessageLoop& loop() { return loop_; }
    // The font of the dialog templates, for every control.
    HFONT font() const { return static_cast<HFONT>(font_.get()); }

    // Runs just before ExitProcess ends the process, which unwinds nothing (the log's last
    // lines).
    void SetBeforeExit(std::function<void()> last) { beforeExit_ = std::move(last); }

    // The main dialog's window; its end ends the loop.
    DialogWindow* Present(Dialog& main, const CDisplayWindow& display);
    // The window that renders `dialog`; registered by the window itself.
    void Attach(Dialog& dialog, DialogWindow* window);
    void Detach(Dialog& dialog);
    DialogWindow* WindowOf(const Dialog& dialog) const;
    // Drops the windows this toolkit made and the hooks of its loop.
    void Withdraw();

    void SetTimer(Dialog& owner, int timerId, Millis period) override;
    void KillTimer(Dialog& owner, int timerId) override;
    int MessageBox(Dialog* owner, std::string_view text, std::string_view caption,
                   MbButtons buttons, MbIcon icon) override;
    int RunModal(Dialog& dialog, Dialog* owner) override;
    void EndModal(Dialog& dialog, int code) override;
    void CreateModeless(Dialog& window) override;
    void DestroyWindow(Dialog& window) override;
    void RaiseWindow(Dialog& window) override;
    void Beep(int frequencyHz, Millis duration) override;
    void SetFocus(Dialog& dialog, int controlId) override;
    Size ScreenSize(const Dialog& dialog) override;
    Rect WindowRect(const Dialog& dialog) override;
    void MoveWindow(Dialog& dialog, Point topLeft) override;
    void ResizeWindow(Dialog& dialog, Size outerSize) override;
    void SetTopmost(Dialog& dialog, bool topmost) override;
    void ShowWindow(Dialog& dialog, bool visible) override;
    bool IsWindowVisible(const Dialog& dialog) override;
    void Invalidate(Dialog& dialog, bool erase) override;
    void UpdateWindow(Dialog& dialog) override;
    bool ClipboardAvailable() override;
    bool SetClipboardImage(const ClipboardImage& image) override;
    std::optional<std::string> FileSaveDialog(Dialog* owner,
                                              const FileSaveRequest& request) override;
    void SetBusy(bool busy) override;
    [[noreturn]] void ExitProcess(int code) override;

private:
    // The top-level window of `dialog`'s window (a page's sheet), or null.
    HWND TopLevelOf(const Dialog* dialog) const;
    // The station's top-level windows that are enabled now, disabled while a modal dialog of
    // the station is open; they are enabled again afterwards.
    std::vector<HWND> DisableTopLevelWindows(HWND except);
    // Asks the system to end the window `window` later, from the loop: a window may be
    // destroyed from inside its own messages, its object not.
    void Retire(std::unique_ptr<DialogWindow> window);

    struct Modal {
        bool ended = false;
        int code = IDCANCEL;
    };

    HINSTANCE instance_;
    MessageLoop loop_;
    GdiObject font_;
    std::function<void()> beforeExit_;
    Dialog* main_ = nullptr;
    std::map<const Dialog*, DialogWindow*> windows_;
    std::map<std::pair<const Dialog*, int>, MessageLoop::TimerId> timers_;
    std::map<const Dialog*, Modal*> modals_;
    // The main window and the modeless windows this toolkit made; it deletes them.
    std::unique_ptr<DialogWindow> mainWindow_;
    std::vector<std::unique_ptr<DialogWindow>> modeless_;
};

}  // namespace vistaro::win32
