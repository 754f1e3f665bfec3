/*
 * Plays the operator and the desktop for dialogs under test, on a virtual clock. Answers and
 * scripts wait in queues, and each box, modal or save dialog takes the front one or falls back to
 * a default. What happens is appended to typed records and to a journal stamped with virtual time.
 * RunFor drives posted messages and timers, and a message box held open runs that same loop nested
 * inside the caller. Window state lives in a map keyed by dialog address, where looking up an
 * unknown dialog creates a default entry.
 */
#include "testing/fake_toolkit.h"

#include <algorithm>

namespace vistaro {
namespace {

// Supplies the answer of a box nobody scripted.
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

std::string ResultName(int code) {
    switch (code) {
        case IDOK: return "OK";
        case IDCANCEL: return "Cancel";
        default: return std::to_string(code);
    }
}

std::string KeyName(int virtualKey) {
    switch (virtualKey) {
        case VK_RETURN: return "Enter";
        case VK_ESCAPE: return "Escape";
        case VK_UP: return "Up";
        case VK_DOWN: return "Down";
        default: return std::to_string(virtualKey);
    }
}

// Where the client area starts inside the outer frame: the border, and the caption above.
constexpr Point kClientOrigin{kWindowFrame.width / 2, kWindowFrame.height - kWindowFrame.width / 2};

}  // namespace

// Answers are used first in, first out, so a test queues them in the order the boxes will open.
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
    // The queue is checked again after each message, so messages posted by a handler run in this
    // same call. A handler that always posts another one would keep the loop from ending.
    while (!posted_.empty()) {
        // Taken off the queue before it runs: the message may itself post or run the loop, and
        // must not be found there again.
        auto message = std::move(posted_.front());
        posted_.pop_front();
        message();
    }
}

void FakeToolkit::RunFor(Millis duration) {
    // The end is fixed on entry, so time spent inside handlers counts towards the duration.
    const Millis end = clock_.Now() + duration;
    for (;;) {
        RunPending();
        // On equal due times the first in the vector wins, which is the one armed earliest.
        auto next = std::min_element(timers_.begin(), timers_.end(),
                                     [](const Timer& a, const Timer& b) { return a.due < b.due; });
        // A timer due exactly at the end still fires: period 50 and a run of 100 from the moment
        // of arming give ticks at 50 and 100.
        if (next == timers_.end() || next->due > end) break;
        // After an overrun the due time is already past, and the clock ignores the negative step.
        // With period 50, a tick at 50 that takes 120 leaves the clock at 170; the tick due at 100
        // fires then, and the next is due at 220.
        clock_.Advance(next->due - clock_.Now());
        // Re-armed from the moment it fires: a handler that overruns gets one tick, not many.
        next->due = clock_.Now() + next->period;
        // Copied out before the call, because OnTimer may set or kill timers, which changes the
        // vector and invalidates `next`.
        Dialog* owner = next->owner;
        const int id = next->id;
        owner->OnTimer(id);
    }
    // Does nothing when a handler has already carried the clock past the end.
    clock_.Advance(end - clock_.Now());
}

bool FakeToolkit::TimerArmed(const Dialog& owner, int timerId) const {
    return std::any_of(timers_.begin(), timers_.end(),
                       [&](const Timer& t) { return t.owner == &owner && t.id == timerId; });
}

void FakeToolkit::SetTimer(Dialog& owner, int timerId, Millis period) {
    // Arming an id that is already armed replaces it: the period restarts from now and the owner
    // never holds two timers with one id.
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
    // Recorded before the box's loop runs, so the time and busy state are those at opening, and
    // boxes opened by timers meanwhile are listed after this one.
    messageBoxes_.push_back({clock_.Now(), std::string(text), std::string(caption), buttons, icon,
                             scripted.answer, busy_});
    Note("box " + (caption.empty() ? '"' + std::string(text) + '"' : std::string(caption)));
    // A modal loop: timers and messages go on while the box is open.
    if (scripted.openFor.count() > 0) RunFor(scripted.openFor);
    return scripted.answer;
}

int FakeToolkit::RunModal(Dialog& dialog, Dialog*) {
    // Set before any handler runs, since even OnShowWindow may call EndModal. Whatever code is
    // stored last becomes the result.
    modalResults_[&dialog] = IDCANCEL;
    Note("dialog " + dialog.Caption());
    windows_[&dialog].rect.width = dialog.ClientSize().width + kWindowFrame.width;
    windows_[&dialog].rect.height = dialog.ClientSize().height + kWindowFrame.height;
    windows_[&dialog].visible = true;
    dialog.OnShowWindow(true);
    if (!modalScripts_.empty()) {
        // Removed before it runs, so a modal dialog opened from within this script takes the next
        // script in the queue. EndModal only stores a code; the script carries on to its own end.
        auto script = std::move(modalScripts_.front());
        modalScripts_.pop_front();
        script(dialog);
    }
    windows_[&dialog].visible = false;
    dialog.OnShowWindow(false);
    // Read after the hide notification, so a code given there still counts. Erasing it keeps
    // EndedWith from reporting a finished modal dialog.
    const int result = modalResults_[&dialog];
    modalResults_.erase(&dialog);
    // Listed on closing, so a nested dialog comes before the one that opened it, and the time is
    // that of the end.
    modals_.push_back({clock_.Now(), dialog.Caption(), result});
    Note("end " + dialog.Caption() + " " + ResultName(result));
    // The dialog goes when its caller returns: nothing of its window stays behind.
    windows_.erase(&dialog);
    return result;
}

// Outside RunModal nothing erases the code, which is how EndedWith can find it later.
void FakeToolkit::EndModal(Dialog& dialog, int code) { modalResults_[&dialog] = code; }

void FakeToolkit::CreateModeless(Dialog& window) {
    WindowState& state = windows_[&window];
    state.open = true;
    state.visible = true;
    state.rect.width = window.ClientSize().width + kWindowFrame.width;
    state.rect.height = window.ClientSize().height + kWindowFrame.height;
    Note("window " + window.Caption());
}

void FakeToolkit::DestroyWindow(Dialog& window) {
    // The pages' entries are erased, while the window's own entry is only reset, so its raise and
    // invalidation counts can still be read.
    if (const auto* sheet = dynamic_cast<const PropertySheet*>(&window))
        for (const PropertyPage* page : sheet->Pages()) windows_.erase(page);
    WindowState& state = windows_[&window];
    state.open = false;
    state.visible = false;
    state.topmost = false;
    state.focus = kNoControl;
    Note("gone " + window.Caption());
}

void FakeToolkit::RaiseWindow(Dialog& window) {
    ++windows_[&window].raised;
    Note("raise " + window.Caption());
}

void FakeToolkit::CloseBox(Dialog& window) {
    Note("close " + window.Caption());
    window.OnClose();
}

void FakeToolkit::SelectTab(PropertySheet& sheet, int index) {
    // An index outside the pages is journaled as a number and still passed on to the sheet.
    Note("tab " + (index >= 0 && index < sheet.PageCount() ? sheet.Page(index).Caption()
                                                           : std::to_string(index)));
    sheet.SelectTab(index);
}

void FakeToolkit::ClickUpDown(Dialog& dialog, int id, bool up) {
    Note((up ? "up " : "down ") + std::to_string(id));
    dialog.UpDownClick(id, up);
}

void FakeToolkit::Type(Dialog& dialog, int id, std::string text) {
    // Text typed into a password edit is journaled as one star per char, "abc" as ***. This must
    // precede the UserEdit call, which moves the text away.
    const ControlTemplate* source = dialog.Control(id).source;
    const bool masked = source != nullptr && (source->style & kPassword) != 0;
    Note("type " + std::to_string(id) + " \"" + (masked ? std::string(text.size(), '*') : text) +
         '"');
    dialog.UserEdit(id, std::move(text));
}

void FakeToolkit::ClickControl(Dialog& dialog, int id) {
    Note("click " + std::to_string(id));
    dialog.Click(id);
}

void FakeToolkit::PressKey(Dialog& dialog, int virtualKey) {
    Note("key " + KeyName(virtualKey));
    // Read once, so the key-up goes to the same control even if the key-down moves the focus.
    const int focus = windows_[&dialog].focus;
    dialog.Key(true, virtualKey, false, focus);
    dialog.Key(false, virtualKey, false, focus);
}

void FakeToolkit::Beep(int frequencyHz, Millis duration) {
    beeps_.push_back({clock_.Now(), frequencyHz, duration});
    Note("beep " + std::to_string(frequencyHz) + " Hz " + std::to_string(duration.count()) + " ms");
    // Only the clock moves here; timers that fall due during the beep wait until the event loop
    // next looks.
    clock_.Advance(duration);
}

void FakeToolkit::SetFocus(Dialog& dialog, int controlId) {
    // Asking for a control the dialog lacks leaves the focus nowhere instead of where it was.
    windows_[&dialog].focus =
        controlId == kDialogWindow || dialog.Has(controlId) ? controlId : kNoControl;
}

Size FakeToolkit::ScreenSize(const Dialog&) { return screen_; }

Rect FakeToolkit::WindowRect(const Dialog& dialog) {
    // A page sits in its sheet's page area.
    if (const auto* page = dynamic_cast<const PropertyPage*>(&dialog);
        page != nullptr && page->Sheet() != nullptr) {
        // Worked out from the sheet's current place, so pages follow when it moves. A sheet at x
        // 100 with its page area at x 10 puts the page at 110 plus the left border.
        const Rect sheet = windows_[page->Sheet()].rect;
        const Rect area = page->Sheet()->PageRect();
        return {sheet.x + kClientOrigin.x + area.x, sheet.y + kClientOrigin.y + area.y,
                page->ClientSize().width, page->ClientSize().height};
    }
    return windows_[&dialog].rect;
}

void FakeToolkit::MoveWindow(Dialog& dialog, Point topLeft) {
    // The sheet places its pages; a page's own request is not honoured.
    if (const auto* page = dynamic_cast<const PropertyPage*>(&dialog);
        page != nullptr && page->Sheet() != nullptr)
        return;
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

std::optional<std::string> FakeToolkit::FileSaveDialog(Dialog* owner,
                                                       const FileSaveRequest& request) {
    std::optional<std::string> answer;
    // An empty queue and a queued nullopt both end as cancelled.
    if (!fileSaveAnswers_.empty()) {
        answer = std::move(fileSaveAnswers_.front());
        fileSaveAnswers_.pop_front();
    }
    fileSaves_.push_back({clock_.Now(), owner, request, answer});
    Note("save dialog " + (answer ? '"' + *answer + '"' : std::string("cancelled")));
    return answer;
}

void FakeToolkit::SetBusy(bool busy) {
    busy_ = busy;
    // Added on each call, even when the state stays the same.
    busyChanges_.push_back({clock_.Now(), busy});
}

// Throwing keeps the promise never to return and unwinds to the test, which can read the code.
void FakeToolkit::ExitProcess(int code) { throw ProcessExit(code); }

}  // namespace vistaro
