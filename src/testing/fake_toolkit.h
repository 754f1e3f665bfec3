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
    };

    explicit FakeToolkit(VirtualClock& clock) : clock_(clock) {}

    // --- the operator's script ---
    // The next message box is answered with `answer` after staying open for `openFor` (the
    // event loop runs meanwhile). Unscripted boxes are answered at once with their first button.
    void AnswerMessageBox(int answer, Millis openFor = Millis(0));
    // The next modal dialog is handled by `script`, which may click its controls; it ends with
    // the code the dialog gives EndModal (IDCANCEL when it never ends).
    void HandleModal(std::function<void(Dialog&)> script);
    // The next file-save dialog answers `path` (nothing: cancelled).
    void AnswerFileSave(std::optional<std::string> path);
    void SetScreenSize(Size size) { screen_ = size; }
    void SetClipboardFails(bool fails) { clipboardFails_ = fails; }
    // The clipboard is held by another program: the check before a picture fails (copying
    // fails only with SetClipboardFails).
    void SetClipboardBusy(bool busy) { clipboardBusy_ = busy; }

    // --- the event loop ---
    // Queues a message for the event loop (as a window message posted from outside).
    void Post(std::function<void()> message) { posted_.push_back(std::move(message)); }
    // Runs the event loop for `duration` of virtual time: posted messages first, then every
    // timer as it falls due. A handler's own waits move the clock on; a timer never piles up.
    void RunFor(Millis duration);
    // Runs until no message is queued, without moving time.
    void RunPending();
    bool TimerArmed(const Dialog& owner, int timerId) const;

    // --- what was shown ---
    const std::vector<MessageBoxShown>& MessageBoxes() const { return messageBoxes_; }
    const std::vector<BeepSounded>& Beeps() const { return beeps_; }
    const std::vector<ClipboardImage>& Clipboard() const { return clipboard_; }
    const std::vector<FileSaveRequest>& FileSaveRequests() const { return fileSaves_; }
    WindowState& Window(const Dialog& dialog) { return windows_[&dialog]; }

    // --- the port ---
    void SetTimer(Dialog& owner, int timerId, Millis period) override;
    void KillTimer(Dialog& owner, int timerId) override;
    int MessageBox(Dialog* owner, std::string_view text, std::string_view caption,
                   MbButtons buttons, MbIcon icon) override;
    int RunModal(Dialog& dialog, Dialog* owner) override;
    void EndModal(Dialog& dialog, int code) override;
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
    [[noreturn]] void ExitProcess(int code) override;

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
    std::vector<FileSaveRequest> fileSaves_;
    std::map<const Dialog*, WindowState> windows_;
};

}  // namespace vistaro
