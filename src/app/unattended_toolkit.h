// The desktop of a station nobody attends (the one-picture mode): every call goes to the front
// end's toolkit except the message boxes, which nobody would answer. Each box is written as one
// line on standard error, "caption: text" (the system's default caption for a box without one
// of its own, a line break in the text as the two characters \n, carriage returns dropped), and
// answered at once with its default button, so that a caller reads what the operator would have
// been told and the run never waits on a box. Front ends do not know of this mode: the
// application layer puts the station on this toolkit instead of theirs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/toolkit.h"

namespace vistaro::app {

class UnattendedToolkit final : public Toolkit {
public:
    // `desktop` must outlive this toolkit.
    explicit UnattendedToolkit(Toolkit& desktop) : desktop_(desktop) {}

    int MessageBox(Dialog* owner, std::string_view text, std::string_view caption,
                   MbButtons buttons, MbIcon icon) override;

    void SetTimer(Dialog& owner, int timerId, Millis period) override {
        desktop_.SetTimer(owner, timerId, period);
    }
    void KillTimer(Dialog& owner, int timerId) override { desktop_.KillTimer(owner, timerId); }
    int RunModal(Dialog& dialog, Dialog* owner) override {
        return desktop_.RunModal(dialog, owner);
    }
    void EndModal(Dialog& dialog, int code) override { desktop_.EndModal(dialog, code); }
    void CreateModeless(Dialog& window) override { desktop_.CreateModeless(window); }
    void DestroyWindow(Dialog& window) override { desktop_.DestroyWindow(window); }
    void RaiseWindow(Dialog& window) override { desktop_.RaiseWindow(window); }
    void Beep(int frequencyHz, Millis duration) override { desktop_.Beep(frequencyHz, duration); }
    void SetFocus(Dialog& dialog, int controlId) override { desktop_.SetFocus(dialog, controlId); }
    Size ScreenSize(const Dialog& dialog) override { return desktop_.ScreenSize(dialog); }
    Rect WindowRect(const Dialog& dialog) override { return desktop_.WindowRect(dialog); }
    void MoveWindow(Dialog& dialog, Point topLeft) override {
        desktop_.MoveWindow(dialog, topLeft);
    }
    void ResizeWindow(Dialog& dialog, Size outerSize) override {
        desktop_.ResizeWindow(dialog, outerSize);
    }
    void SetTopmost(Dialog& dialog, bool topmost) override { desktop_.SetTopmost(dialog, topmost); }
    void ShowWindow(Dialog& dialog, bool visible) override { desktop_.ShowWindow(dialog, visible); }
    bool IsWindowVisible(const Dialog& dialog) override { return desktop_.IsWindowVisible(dialog); }
    void Invalidate(Dialog& dialog, bool erase) override { desktop_.Invalidate(dialog, erase); }
    void UpdateWindow(Dialog& dialog) override { desktop_.UpdateWindow(dialog); }
    bool ClipboardAvailable() override { return desktop_.ClipboardAvailable(); }
    bool SetClipboardImage(const ClipboardImage& image) override {
        return desktop_.SetClipboardImage(image);
    }
    std::optional<std::string> FileSaveDialog(Dialog* owner,
                                              const FileSaveRequest& request) override {
        return desktop_.FileSaveDialog(owner, request);
    }
    void SetBusy(bool busy) override { desktop_.SetBusy(busy); }
    [[noreturn]] void ExitProcess(int code) override;

private:
    Toolkit& desktop_;
};

}  // namespace vistaro::app
