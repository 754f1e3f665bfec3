// A toolkit for tests: a scripted operator, a record of everything the station showed, and an
// event loop on virtual time that delivers timers and posted messages as a desktop would.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/toolkit.h"
#include "testing/virtual_clock.h"
#include "ui/dialog.h"
#include "ui/property_sheet.h"

namespace vistaro {

// Thrown by ExitProcess so that a test can see the exit code.
struct ProcessExit : std::runtime_error {
    explicit ProcessExit(int exitCode)
        : std::runtime_error("process exit " + std::to_string(exitCode)), code(exitCode) {}
    int code;
};

class FakeToolkit final : public Toolkit {
public:
    struct MessageBoxShown {
        Millis time;
        std::string text;
        std::string caption;
        MbButtons buttons;
        MbIcon icon;
        int answer;
        bool busy = false;  // whether the busy pointer was asked for as the box opened
    };
    struct BeepSounded {
        Millis time;
        int frequencyHz;
        Millis duration;
    };
    struct WindowState {
        Rect rect{100, 100, 640, 480};
        bool visible = false;
        bool topmost = false;
        int invalidations = 0;
        int focus = kNoControl;
        bool open = false;  // a modeless window between CreateModeless and DestroyWindow
        int raised = 0;     // RaiseWindow calls
    };
    // One thing the desktop showed or the operator did, in the order it happened: "box
    // <caption>" (or the quoted text of a box without caption), "beep 1000 Hz 50 ms",
    // "dialog <caption>" and "end <caption> OK|Cancel|<code>" for a modal dialog, save dialog
    // "<chosen path>" or "save dialog cancelled" for the file-save dialog, "window <caption>",
    // "raise <caption>" and "gone <caption>" for a modeless window, and the scripted
    // operator's "close <caption>", "tab <page caption>", "up <id>", "down <id>",
    // type <id> "text" (stars for a password), "click <id>" and "key <name>".
    struct JournalEntry {
        Millis time;
        std::string text;
    };
    struct ModalShown {
        Millis time;
        std::string caption;
        int result;
    };
    // A file-save dialog as it was asked for, and what the operator chose.
    struct FileSaveShown {
        Millis time;
        const Dialog* owner;
        FileSaveRequest request;
        std::optional<std::string> answer;
    };

    explicit FakeToolkit(VirtualClock& clock) : clock_(clock) {}

    // --- the operator's script ---
    // The next message box is answered with `answer` after staying open for `openFor` (the
    // event loop runs meanwhile). Unscripted boxes are answered at once with their first button.
    void AnswerMessageBox(int answer, Millis openFor = Millis(0));
    // The next modal dialog is handled by `script`, which may click its controls; it ends with
    // the code the dialog gives EndModal (IDCANCEL when it never ends).
    void HandleModal(std::function<void(Dialog&)> script);
    // The next file-save dialog answers `path` (nothing: cancelled). Unscripted dialogs are
    // cancelled.
    void AnswerFileSave(std::optional<std::string> path);
    void SetScreenSize(Size size) { screen_ = size; }
    void SetClipboardFails(bool fails) { clipboardFails_ = fails; }
    // The clipboard is held by another program: the check before a picture fails (copying
    // fails only with SetClipboardFails).
    void SetClipboardBusy(bool busy) { clipboardBusy_ = busy; }

    // --- the operator at a window (modal dialogs and modeless windows alike) ---
    // The close box.
    void CloseBox(Dialog& window);
    // A tab of a property sheet.
    void SelectTab(PropertySheet& sheet, int index);
    // An arrow of an up-down.
    void ClickUpDown(Dialog& dialog, int id, bool up);
    // Typing that leaves `text` in edit `id`.
    void Type(Dialog& dialog, int id, std::string text);
    // A click on a control.
    void ClickControl(Dialog& dialog, int id);
    // A key pressed and released with the keyboard focus where it is.
    void PressKey(Dialog& dialog, int virtualKey);

    // --- the event loop ---
    // Queues a message for the event loop (as a window message posted from outside).
    void Post(std::function<void()> message) { posted_.push_back(std::move(message)); }
    // Runs the event loop for `duration` of virtual time: posted messages first, then every
    // timer as it falls due. A handler's own waits move the clock on; a timer never piles up.
    void RunFor(Millis duration);
    // Runs until no message is queued, without moving time.
    void RunPending();
    bool TimerArmed(const Dialog& owner, int timerId) const;
    // The code a window outside a modal loop (the main window) was ended with, once it was.
    std::optional<int> EndedWith(const Dialog& dialog) const {
        const auto it = modalResults_.find(&dialog);
        if (it == modalResults_.end()) return std::nullopt;
        return it->second;
    }

    // --- what was shown ---
    const std::vector<MessageBoxShown>& MessageBoxes() const { return messageBoxes_; }
    const std::vector<BeepSounded>& Beeps() const { return beeps_; }
    const std::vector<ClipboardImage>& Clipboard() const { return clipboard_; }
    const std::vector<FileSaveShown>& FileSaveDialogs() const { return fileSaves_; }
    const std::vector<ModalShown>& ModalDialogs() const { return modals_; }
    const std::vector<JournalEntry>& Journal() const { return journal_; }
    WindowState& Window(const Dialog& dialog) { return windows_[&dialog]; }

    // --- the port ---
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
    bool ClipboardAvailable() override { return !clipboardBusy_; }
    bool SetClipboardImage(const ClipboardImage& image) override;
    std::optional<std::string> FileSaveDialog(Dialog* owner,
                                              const FileSaveRequest& request) override;
    void SetBusy(bool busy) override;
    [[noreturn]] void ExitProcess(int code) override;

    // The busy pointer: whether it shows now, and each change with its time.
    struct BusyChange {
        Millis time;
        bool busy;
    };
    bool Busy() const { return busy_; }
    const std::vector<BusyChange>& BusyChanges() const { return busyChanges_; }

private:
    struct Timer {
        Dialog* owner;
        int id;
        Millis period;
        Millis due;
    };
    struct ScriptedBox {
        int answer;
        Millis openFor;
    };

    void Note(std::string text) { journal_.push_back({clock_.Now(), std::move(text)}); }

    VirtualClock& clock_;
    Size screen_{1280, 1024};
    bool clipboardFails_ = false;
    bool clipboardBusy_ = false;
    std::vector<Timer> timers_;
    std::deque<std::function<void()>> posted_;
    std::deque<ScriptedBox> boxAnswers_;
    std::deque<std::function<void(Dialog&)>> modalScripts_;
    std::deque<std::optional<std::string>> fileSaveAnswers_;
    std::map<const Dialog*, int> modalResults_;
    std::vector<MessageBoxShown> messageBoxes_;
    std::vector<BeepSounded> beeps_;
    std::vector<ClipboardImage> clipboard_;
    std::vector<FileSaveShown> fileSaves_;
    std::vector<ModalShown> modals_;
    std::vector<JournalEntry> journal_;
    std::map<const Dialog*, WindowState> windows_;
    bool busy_ = false;
    std::vector<BusyChange> busyChanges_;
};

}  // namespace vistaro
