#include "testing/fake_toolkit.h"

#include <algorithm>

namespace vistaro {
namespace {

int FirstButton(MbButtons buttons) {
    switch (buttons) {
        case MbButtons::Ok:
        case MbButtons::OkCancel: return IDOK;
        case MbButtons::YesNo:
        case MbButtons::YesNoCancel: return IDYES;
        case MbButtons::RetryCancel: return IDRETRY;
    }
    return IDOK;
}

}  // namespace

void FakeToolkit::AnswerMessageBox(int answer, Millis openFor) {
    boxAnswers_.push_back({answer, openFor});
}

void FakeToolkit::HandleModal(std::function<void(Dialog&)> script) {
    modalScripts_.push_back(std::move(script));
}

void FakeToolkit::AnswerFileSave(std::optional<std::string> path) {
    fileSaveAnswers_.push_back(std::move(path));
}

void FakeToolkit::RunPending() {
    while (!posted_.empty()) {
        auto message = std::move(posted_.front());
        posted_.pop_front();
        message();
    }
}

void FakeToolkit::RunFor(Millis duration) {
    const Millis end = clock_.Now() + duration;
    for (;;) {
        RunPending();
        auto next = std::min_element(timers_.begin(), timers_.end(),
                                     [](const Timer& a, const Timer& b) { return a.due < b.due; });
        if (next == timers_.end() || next->due > end) break;
        clock_.Advance(next->due - clock_.Now());
        // Re-armed from the moment it fires: a handler that overruns gets one tick, not many.
        next->due = clock_.Now() + next->period;
        Dialog* owner = next->owner;
        const int id = next->id;
        owner->OnTimer(id);
    }
    clock_.Advance(end - clock_.Now());
}

bool FakeToolkit::TimerArmed(const Dialog& owner, int timerId) const {
    return std::any_of(timers_.begin(), timers_.end(),
                       [&](const Timer& t) { return t.owner == &owner && t.id == timerId; });
}

void FakeToolkit::SetTimer(Dialog& owner, int timerId, Millis period) {
    KillTimer(owner, timerId);
    timers_.push_back({&owner, timerId, period, clock_.Now() + period});
}

void FakeToolkit::KillTimer(Dialog& owner, int timerId) {
    std::erase_if(timers_, [&](const Timer& t) { return t.owner == &owner && t.id == timerId; });
}

int FakeToolkit::MessageBox(Dialog*, std::string_view text, std::string_view caption,
                            MbButtons buttons, MbIcon icon) {
    ScriptedBox scripted{FirstButton(buttons), Millis(0)};
    if (!boxAnswers_.empty()) {
        scripted = boxAnswers_.front();
        boxAnswers_.pop_front();
    }
    messageBoxes_.push_back(
        {clock_.Now(), std::string(text), std::string(caption), buttons, icon, scripted.answer});
    // A modal loop: timers and messages go on while the box is open.
    if (scripted.openFor.count() > 0) RunFor(scripted.openFor);
    return scripted.answer;
}

int FakeToolkit::RunModal(Dialog& dialog, Dialog*) {
    modalResults_[&dialog] = IDCANCEL;
    if (!modalScripts_.empty()) {
        auto script = std::move(modalScripts_.front());
        modalScripts_.pop_front();
        script(dialog);
    }
    const int result = modalResults_[&dialog];
    modalResults_.erase(&dialog);
    return result;
}

void FakeToolkit::EndModal(Dialog& dialog, int code) { modalResults_[&dialog] = code; }

void FakeToolkit::Beep(int frequencyHz, Millis duration) {
    beeps_.push_back({clock_.Now(), frequencyHz, duration});
    clock_.Advance(duration);
}

void FakeToolkit::SetFocus(Dialog& dialog, int controlId) {
    windows_[&dialog].focus =
        controlId == kDialogWindow || dialog.Has(controlId) ? controlId : kNoControl;
}

Size FakeToolkit::ScreenSize(const Dialog&) { return screen_; }

Rect FakeToolkit::WindowRect(const Dialog& dialog) { return windows_[&dialog].rect; }

void FakeToolkit::MoveWindow(Dialog& dialog, Point topLeft) {
    Rect& rect = windows_[&dialog].rect;
    rect.x = topLeft.x;
    rect.y = topLeft.y;
}

void FakeToolkit::ResizeWindow(Dialog& dialog, Size outerSize) {
    Rect& rect = windows_[&dialog].rect;
    rect.width = outerSize.width;
    rect.height = outerSize.height;
}

void FakeToolkit::SetTopmost(Dialog& dialog, bool topmost) { windows_[&dialog].topmost = topmost; }

void FakeToolkit::ShowWindow(Dialog& dialog, bool visible) { windows_[&dialog].visible = visible; }

bool FakeToolkit::IsWindowVisible(const Dialog& dialog) { return windows_[&dialog].visible; }

void FakeToolkit::Invalidate(Dialog& dialog, bool) { ++windows_[&dialog].invalidations; }

void FakeToolkit::UpdateWindow(Dialog&) {}

bool FakeToolkit::SetClipboardImage(const ClipboardImage& image) {
    if (clipboardFails_) return false;
    clipboard_.push_back(image);
    return true;
}

std::optional<std::string> FakeToolkit::FileSaveDialog(Dialog*, const FileSaveRequest& request) {
    fileSaves_.push_back(request);
    if (fileSaveAnswers_.empty()) return std::nullopt;
    auto answer = std::move(fileSaveAnswers_.front());
    fileSaveAnswers_.pop_front();
    return answer;
}

void FakeToolkit::ExitProcess(int code) { throw ProcessExit(code); }

}  // namespace vistaro
