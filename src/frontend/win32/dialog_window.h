// Renders one dialog of the dialog model as a Win32 window: one native control per control,
// placed in pixels where the model puts it, its state mirrored both ways, the controls'
// notifications turned into the model's events. A property sheet is a tool window with a tab
// control; its pages are DialogWindows of their own, children of the sheet under the tabs.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frontend/win32/win_api.h"
#include "imaging/dib.h"
#include "ui/dialog.h"
#include "ui/display_window.h"

namespace vistaro::win32 {

class Win32Toolkit;

// The window-class names this front end registers.
inline constexpr const wchar_t* kDialogClass = L"VistaroDialog";

// A GDI object of the window's own (a bitmap, a font), deleted with it.
struct GdiObjectDeleter {
    void operator()(void* object) const { ::DeleteObject(static_cast<HGDIOBJ>(object)); }
};
using GdiObject = std::unique_ptr<void, GdiObjectDeleter>;

class DialogWindow final : public DialogObserver {
public:
    enum class Role {
        Main,      // the station's window: a system menu with its own items, a minimise box
        Modal,     // run by RunModal: a dialog frame, owned by `parent`
        Modeless,  // a top-level window of its own (the Adjust sheet: a tool window)
        Page,      // a page of a sheet: a child of the sheet's window, no frame
    };
    // Registers the window classes once per process.
    static bool RegisterClasses(HINSTANCE instance);

    // Creates the window and its controls, hidden. `display` paints the live picture control,
    // when the dialog has one. valid() tells whether the window could be made.
    DialogWindow(Dialog& dialog, Win32Toolkit& toolkit, Role role, HWND parent,
                 const CDisplayWindow* display = nullptr);
    ~DialogWindow() override;
    DialogWindow(const DialogWindow&) = delete;
    DialogWindow& operator=(const DialogWindow&) = delete;

    bool valid() const { return hwnd_ != nullptr; }
    HWND hwnd() const { return hwnd_; }
    Role role() const { return role_; }
    // The dialog, until Detach.
    Dialog* dialog() const { return dialog_; }
    // Lets go of the dialog (and of its pages' dialogs) for good: nothing is mirrored and no
    // event reaches the model any more, so the dialogs may be deleted before the window goes.
    void Detach();
    // Takes the window off the screen and destroys it; the object stays until deleted.
    void Destroy();

    HWND ControlWindow(int id) const;
    // The model's number of a window of this dialog: a control's, kDialogWindow for the
    // window itself or anything else.
    int ControlIdOf(HWND window) const;

    // Sets the client area; the system's frame comes on top.
    void SetClientSize(Size size);

    // Keyboard focus as the dialog model names it: a control, the dialog window itself, or no
    // window at all (kNoControl).
    int ModelFocus() const;
    void SetModelFocus(int controlId);

    // A key message for this window or one of its controls, before the control sees it: true
    // when the dialog took it.
    bool PreTranslateKey(const MSG& message);
    // A button of this dialog was let go: the window under the cursor hears of it, as after
    // a mouse capture ends on the original platform.
    void CursorUpdateUnderMouse();
    // Whether `window` is one of this dialog's push buttons.
    bool IsPushButton(HWND window) const;

    // The window's system menu gains an item that runs `command`.
    // A switch's item (`checked` given) is checked while it is on, as the menu opens.
    void AddSystemMenuItem(const std::wstring& text, std::function<void()> command,
                           std::function<bool()> checked = {});
    // Called once after the live picture has been painted with a frame for the first time.
    std::function<void()> onFirstLivePaint;
    // Every message of the window that is not the dialog's own goes to `route` first; an
    // answer ends it there (the host messages of the station window).
    std::function<std::optional<LRESULT>(UINT, WPARAM, LPARAM)> route;

    // DialogObserver
    void ControlChanged(int id) override;
    void CaptionChanged() override;
    void ControlAdded(int id) override;
    void ControlInvalidated(int id) override;

    // The DialogWindow of `window` or of the nearest of its parents that has one.
    static DialogWindow* Of(HWND window);

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK LivePictureProc(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);
    static LRESULT CALLBACK NoFocusProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR id, DWORD_PTR data);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void OnCommandMessage(WPARAM wParam, LPARAM lParam);
    void GiveFocusBack(int id, HWND control);
    LRESULT OnNotify(const NMHDR& header);
    void OnScroll(HWND control, int code);
    void PaintLivePicture(HWND window);
    void CreateControl(int id);
    void CreateTabs(HWND tabs);
    void Stack(int id);
    void Sync(int id);
    void SyncTabs(int id);
    void SetControlText(HWND control, const std::string& text);
    HBITMAP BitmapFor(int bitmapId);
    int ControlIdOrZero(HWND control) const;

    Dialog* dialog_;
    Win32Toolkit& toolkit_;
    const Role role_;
    const CDisplayWindow* display_;
    HWND hwnd_ = nullptr;
    std::map<int, HWND> controls_;
    std::map<int, GdiObject> bitmaps_;  // by bitmap resource, for the image buttons
    std::vector<std::unique_ptr<DialogWindow>> pages_;
    struct SystemMenuItem {
        UINT id;
        std::function<void()> command;
        std::function<bool()> checked;
    };
    std::vector<SystemMenuItem> systemMenu_;
    PaintedImage picture_;
    Size shape_;  // the live picture window's visible part: the painted picture's size
    bool syncing_ = false;
    bool noWindowFocus_ = false;
    HWND focusBeforeClick_ = nullptr;  // where the keyboard was before a button took it
    HWND lastFocus_ = nullptr;         // where it was when the window was left
};

}  // namespace vistaro::win32
