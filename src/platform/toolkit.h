// Everything the station needs from a windowing toolkit, as one port: timers, message boxes,
// modal dialogs, modeless top-level windows, the beep, keyboard focus, the screen, window
// placement and visibility, repainting, the clipboard and the file-save dialog.
//
// The Qt front end implements it for the desktop; FakeToolkit implements it for tests, with
// a scripted operator and an event loop on virtual time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/geometry.h"

namespace vistaro {

class Dialog;

// Buttons and icon of a message box, and the button that closed it.
enum class MbButtons : std::uint8_t { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class MbIcon : std::uint8_t { None, Information, Warning, Error, Question };
enum MbResult : int { IDOK = 1, IDCANCEL = 2, IDRETRY = 4, IDYES = 6, IDNO = 7 };

// A 24-bit picture as the clipboard takes it: rows bottom-up, B G R, stride 3 * width padded
// to 4 bytes, with its resolution.
struct ClipboardImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgrBottomUp;
    int xPixelsPerMeter = 0;
    int yPixelsPerMeter = 0;
};

// What the file-save dialog is asked to show. It lists every file (no type filter) and only
// chooses a name: it writes nothing, and the caller decides what to do with the name.
struct FileSaveRequest {
    std::string title;          // empty: the desktop's own ("Save As")
    std::string folder;         // where the dialog starts; empty: the desktop's choice
    std::string suggestedName;  // the file name proposed, without a folder; empty: none
    // Added to a name chosen without an extension, without the dot ("JPG"); empty: none.
    std::string defaultExtension;
    // Ask the operator before an existing file may be chosen.
    bool confirmOverwrite = true;
};

// Virtual-key codes of the keys the station handles, and of the others a front end delivers.
// Letters and digits of the main keyboard are their upper-case character ('A' 0x41, '0' 0x30).
enum VirtualKey : int {
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_NUMPAD0 = 0x60,  // to VK_NUMPAD0 + 9
    VK_ADD = 0x6B,
    VK_SUBTRACT = 0x6D,
    VK_F1 = 0x70,  // to VK_F1 + 11
};

// The original's outer-size rule, which WindowRect and ResizeWindow follow: a 3-pixel border
// on each side and a 19-pixel caption, so the client area is the outer size less 6 x 25.
inline constexpr Size kWindowFrame{6, 25};

// Identifier that names no control: focus on it leaves no window with the focus.
inline constexpr int kNoControl = -1;
// Focus on the dialog window itself rather than on one of its controls.
inline constexpr int kDialogWindow = 0;

class Toolkit {
public:
    virtual ~Toolkit() = default;

    // A window timer of `owner`: fires every `period` until killed; setting it again replaces
    // it. A timer never has more than one tick pending, and ticks come only from the event
    // loop, never inside a Clock wait.
    virtual void SetTimer(Dialog& owner, int timerId, Millis period) = 0;
    virtual void KillTimer(Dialog& owner, int timerId) = 0;

    // A modal message box; the event loop keeps running while it is open. Returns an MbResult.
    // An empty caption asks for the desktop's default one (app/box_caption.h).
    virtual int MessageBox(Dialog* owner, std::string_view text, std::string_view caption,
                           MbButtons buttons, MbIcon icon) = 0;
    // Runs `dialog` modally until it ends; returns its end code.
    virtual int RunModal(Dialog& dialog, Dialog* owner) = 0;
    // Ends a modal dialog with `code` (called by the dialog itself).
    virtual void EndModal(Dialog& dialog, int code) = 0;

    // A modeless top-level window of its own, without owner, shown at once with the client
    // size window.ClientSize(); a PropertySheet shows its pages under its tabs. Until
    // DestroyWindow its close box calls window.OnClose(), and on a sheet the choice of a tab
    // calls PropertySheet::SelectTab. The event loop goes on as before: the station's timers
    // keep ticking while the window is open.
    virtual void CreateModeless(Dialog& window) = 0;
    // Takes the window (and a sheet's page windows) off the screen; the toolkit lets go of the
    // dialogs at once, so they may be deleted right after.
    virtual void DestroyWindow(Dialog& window) = 0;
    // Brings a top-level window in front of the others.
    virtual void RaiseWindow(Dialog& window) = 0;

    // A tone of `frequencyHz` for `duration`; blocks for its length.
    virtual void Beep(int frequencyHz, Millis duration) = 0;

    // Gives the keyboard focus to a control of `dialog`, or to no window for kNoControl (or any
    // identifier the dialog does not contain).
    virtual void SetFocus(Dialog& dialog, int controlId) = 0;

    // Pixel size of the screen the dialog is on.
    virtual Size ScreenSize(const Dialog& dialog) = 0;
    // The window's outer frame in screen pixels (top-left corner and outer size).
    virtual Rect WindowRect(const Dialog& dialog) = 0;
    // A page on a property sheet is placed by its sheet: moving it does nothing.
    virtual void MoveWindow(Dialog& dialog, Point topLeft) = 0;
    virtual void ResizeWindow(Dialog& dialog, Size outerSize) = 0;
    virtual void SetTopmost(Dialog& dialog, bool topmost) = 0;
    virtual void ShowWindow(Dialog& dialog, bool visible) = 0;
    virtual bool IsWindowVisible(const Dialog& dialog) = 0;

    // Asks for a repaint of the whole window (erasing the background when `erase`), and with
    // UpdateWindow paints what is pending at once.
    virtual void Invalidate(Dialog& dialog, bool erase) = 0;
    virtual void UpdateWindow(Dialog& dialog) = 0;

    // Whether the clipboard can take a picture now (another program may hold it).
    virtual bool ClipboardAvailable() = 0;
    // Puts a picture on the clipboard. False when the clipboard could not take it.
    virtual bool SetClipboardImage(const ClipboardImage& image) = 0;
    // The file-save dialog, modal, in front of `owner`'s window (the topmost Adjust sheet
    // included) or, without an owner, in front of every window of the station: the chosen
    // full path, or nothing when the operator cancelled.
    virtual std::optional<std::string> FileSaveDialog(Dialog* owner,
                                                      const FileSaveRequest& request) = 0;

    // While busy the pointer shows the desktop's busy cursor over the station's windows: the
    // station is blocked in waits of its own and takes no input. A message box or modal dialog
    // opened meanwhile shows the ordinary pointer, as it waits for the operator.
    virtual void SetBusy(bool busy) = 0;

    // Ends the process with `code` at once (the fatal start-up paths).
    [[noreturn]] virtual void ExitProcess(int code) = 0;
};

// The busy pointer for as long as it lives, or until lifted.
class BusyPointer {
public:
    explicit BusyPointer(Toolkit& toolkit) : toolkit_(&toolkit) { toolkit.SetBusy(true); }
    ~BusyPointer() { Lift(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

    // The ordinary pointer again before the end of the scope (a path that ends the process,
    // which unwinds nothing).
    void Lift() {
        if (toolkit_ != nullptr) toolkit_->SetBusy(false);
        toolkit_ = nullptr;
    }

private:
    Toolkit* toolkit_;
};

}  // namespace vistaro
