/*
 * Holds the state of a dialog's controls and turns keys, clicks and typing into changes of that
 * state, leaving display to an observer and window work to the toolkit. Setters store the new
 * value first and then tell the observer. Input enters through Key, Click, UserEdit, UpDownClick
 * and TrackBarScroll, which use the same setters and call the handlers. UpdateData moves values
 * between the controls and the dialog's variables by running DoDataExchange in one direction or
 * the other. Radio groups and the buddy of an up-down are not stored: they follow from the
 * sequence of controls in order_.
 */
#include "ui/dialog.h"

#include <algorithm>
#include <charconv>

#include "platform/toolkit.h"

namespace vistaro {
namespace {

// What Control returns for an unknown id. Code that may hold such an id has to test source for
// null before reading through it, as RadioGroup does.
const ControlState kNoControlState{};

bool ParseInt(const std::string& text, int& value) {
    // Leading and trailing blanks are allowed, as the platform's number exchange allows them.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return false;
    const auto last = text.find_last_not_of(" \t");
    const char* begin = text.data() + first;
    // One past the last nonblank: for " 42 " first is 1 and last is 2, so the range covers exactly
    // "42".
    const char* end = text.data() + last + 1;
    // from_chars takes a minus sign but no plus, so a plus is stepped over here. A lone "+" leaves
    // an empty range, which from_chars refuses.
    if (*begin == '+') ++begin;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // Both tests are needed: "12x" parses as 12 but stops before the end, and a number too large
    // for int sets ec. In the first case value has been written although the result is false,
    // which is why callers parse into a local.
    return ec == std::errc{} && ptr == end;
}

// Overwrites a text's bytes before it is dropped, so that a typed password does not stay
// behind in freed memory. The writes go through a volatile pointer: they cannot be left out as
// dead stores.
void Scrub(std::string& text) {
    volatile char* bytes = text.data();
    for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = 0;
    // Only after the loop, because clearing sets the size to 0 and the loop would then overwrite
    // nothing.
    text.clear();
}

bool IsPasswordEdit(const ControlState& c) {
    return c.source != nullptr && c.source->kind == ControlKind::Edit &&
           (c.source->style & kPassword) != 0;
}

ControlState InitialState(const ControlTemplate& t, Rect rect) {
    ControlState state;
    // Keeps a pointer, not a copy: the template must outlive the control's state. The rectangle
    // comes separately because AddControl may place a control elsewhere than its template says.
    state.source = &t;
    state.text = std::string(t.text);
    state.visible = (t.style & kHidden) == 0;
    state.enabled = (t.style & kDisabled) == 0;
    state.readOnly = (t.style & kReadOnly) != 0;
    state.rect = rect;
    return state;
}

}  // namespace

// ---------------------------------------------------------------- data exchange

void DataExchange::Fail(int id, std::string message) {
    // From here on the other exchange functions return at once, so the first failure is the one
    // reported and later fields stay untouched.
    failed_ = true;
    failedControl_ = id;
    failMessage_ = std::move(message);
}

void DataExchange::Text(int id, std::string& value, std::size_t maxChars) {
    if (failed_) return;
    if (!collect_) {
        dialog_.SetText(id, value);
        return;
    }
    const std::string& text = dialog_.Text(id);
    // A maxChars of 0 means no limit. The length is counted in bytes of the string. A text that is
    // too long leaves value as it was.
    if (maxChars != 0 && text.size() > maxChars) {
        Fail(id, "Please enter no more than " + std::to_string(maxChars) + " characters.");
        return;
    }
    value = text;
}

void DataExchange::Int(int id, int& value) {
    if (failed_) return;
    if (!collect_) {
        dialog_.SetText(id, std::to_string(value));
        return;
    }
    // Parsed into a local, so that a refused text leaves the caller's value unchanged.
    int parsed = 0;
    if (!ParseInt(dialog_.Text(id), parsed)) {
        Fail(id, "Please enter an integer.");
        return;
    }
    value = parsed;
}

void DataExchange::IntRange(int id, int& value, int min, int max) {
    if (failed_) return;
    if (!collect_) {
        dialog_.SetText(id, std::to_string(value));
        return;
    }
    int parsed = 0;
    if (!ParseInt(dialog_.Text(id), parsed) || parsed < min || parsed > max) {
        Fail(id, "Please enter an integer between " + std::to_string(min) + " and " +
                     std::to_string(max) + ".");
        return;
    }
    value = parsed;
}

void DataExchange::IntMinMax(int id, int& value, int min, int max) {
    // Unlike IntRange, the range is checked after Int has stored the number. With a range of 1 to
    // 10, typing 12 fails the exchange but leaves 12 in value; text that is no number gets Int's
    // message instead. When showing, the range is not checked.
    Int(id, value);
    if (failed_ || !collect_) return;
    if (value < min || value > max)
        Fail(id, "Please enter an integer between " + std::to_string(min) + " and " +
                     std::to_string(max) + ".");
}

void DataExchange::Radio(int first, int& value) {
    if (failed_) return;
    const std::vector<int> group = dialog_.RadioGroup(first);
    if (!collect_) {
        // value is a position within the group, not a control id. A value outside the group, such
        // as -1, clears all its buttons.
        for (std::size_t i = 0; i < group.size(); ++i)
            dialog_.SetChecked(group[i], static_cast<int>(i) == value ? 1 : 0);
        return;
    }
    // Stays -1 when no button is checked or first is not a radio button. Should several be
    // checked, the last one counts.
    value = -1;
    for (std::size_t i = 0; i < group.size(); ++i)
        if (dialog_.Checked(group[i]) != 0) value = static_cast<int>(i);
}

void DataExchange::Check(int id, int& value) {
    if (failed_) return;
    if (!collect_)
        dialog_.SetChecked(id, value);
    else
        value = dialog_.Checked(id);
}

void DataExchange::TrackBarPosition(int id, int& value) {
    if (failed_) return;
    // SetPosition clamps to the control's range, so the range has to be set before the value is
    // shown.
    if (!collect_)
        dialog_.SetPosition(id, value);
    else
        value = dialog_.Control(id).position;
}

// ---------------------------------------------------------------- dialog

Dialog::Dialog(const DialogTemplate& source, Toolkit& toolkit)
    : source_(source), toolkit_(toolkit), caption_(source.caption) {
    for (const ControlTemplate& t : source.controls) {
        controls_[t.id] = InitialState(t, t.rect);
        // order_ keeps the template's sequence, on which RadioGroup, Buddy and DefaultButton
        // depend.
        order_.push_back(t.id);
    }
}

void Dialog::AddControl(const ControlTemplate& source, Rect rect) {
    if (Has(source.id)) return;
    controls_[source.id] = InitialState(source, rect);
    // Added at the end, so sequence matters here too: an up-down takes the control added just
    // before it as its buddy, and a radio button without kGroupStart joins a group that ends the
    // list.
    order_.push_back(source.id);
    if (observer_ != nullptr) observer_->ControlAdded(source.id);
}

void Dialog::InvalidateControl(int id) {
    if (Has(id) && observer_ != nullptr) observer_->ControlInvalidated(id);
}

void Dialog::SetCaption(std::string caption) {
    caption_ = std::move(caption);
    if (observer_ != nullptr) observer_->CaptionChanged();
}

const ControlState& Dialog::Control(int id) const {
    const auto it = controls_.find(id);
    return it == controls_.end() ? kNoControlState : it->second;
}

// Throws std::out_of_range for an unknown id, where the setters below quietly return.
ControlState& Dialog::Mutable(int id) { return controls_.at(id); }

void Dialog::Changed(int id) {
    if (observer_ != nullptr) observer_->ControlChanged(id);
}

// Calls on an identifier the dialog does not contain do nothing, as on the original platform.
#define VISTARO_CONTROL_OR_RETURN(id)      \
    const auto found = controls_.find(id); \
    if (found == controls_.end()) return;  \
    ControlState& c = found->second

void Dialog::SetText(int id, std::string text) {
    VISTARO_CONTROL_OR_RETURN(id);
    // An unchanged text causes no notice to the observer.
    if (c.text == text) return;
    // Before the assignment, which may release or reuse the old buffer.
    if (IsPasswordEdit(c)) Scrub(c.text);
    c.text = std::move(text);
    Changed(id);
}

void Dialog::WipeText(int id) {
    VISTARO_CONTROL_OR_RETURN(id);
    // Read before Scrub empties the text; afterwards the answer would be no every time.
    const bool hadText = !c.text.empty();
    Scrub(c.text);
    if (hadText) Changed(id);
}

void Dialog::SetChecked(int id, int checked) {
    VISTARO_CONTROL_OR_RETURN(id);
    if (c.checked == checked) return;
    c.checked = checked;
    Changed(id);
}

std::vector<int> Dialog::RadioGroup(int id) const {
    auto isRadio = [this](int other) {
        return Control(other).source != nullptr &&
               Control(other).source->kind == ControlKind::RadioButton;
    };
    auto startsGroup = [this](int other) {
        // Reads source without a null test, so it may only be asked about ids taken from order_,
        // which have a template.
        return (Control(other).source->style & kGroupStart) != 0;
    };
    auto it = std::find(order_.begin(), order_.end(), id);
    // Otherwise walk back to the button that starts the group, then forward to the next start or
    // the first control of another kind. With radio buttons 10 (start), 11, 12 (start), 13, asking
    // for 11 gives 10 and 11, and asking for 12 gives 12 and 13.
    if (it == order_.end() || !isRadio(id)) return {};
    while (it != order_.begin() && !startsGroup(*it) && isRadio(*std::prev(it))) --it;
    std::vector<int> group{*it};
    for (++it; it != order_.end() && isRadio(*it) && !startsGroup(*it); ++it) group.push_back(*it);
    return group;
}

void Dialog::CheckRadioButton(int first, int last, int id) {
    // Goes by the numeric range of ids, not by group or kind. An id outside first to last clears
    // the whole range.
    for (int other : order_)
        if (other >= first && other <= last) SetChecked(other, other == id ? 1 : 0);
}

void Dialog::Show(int id, bool visible) {
    VISTARO_CONTROL_OR_RETURN(id);
    if (c.visible == visible) return;
    c.visible = visible;
    Changed(id);
}

void Dialog::Enable(int id, bool enabled) {
    VISTARO_CONTROL_OR_RETURN(id);
    if (c.enabled == enabled) return;
    c.enabled = enabled;
    Changed(id);
}

void Dialog::SetReadOnly(int id, bool readOnly) {
    VISTARO_CONTROL_OR_RETURN(id);
    if (c.readOnly == readOnly) return;
    c.readOnly = readOnly;
    Changed(id);
}

void Dialog::Place(int id, Rect rect) {
    VISTARO_CONTROL_OR_RETURN(id);
    if (c.rect == rect) return;
    c.rect = rect;
    Changed(id);
}

void Dialog::MoveTo(int id, Point topLeft) {
    VISTARO_CONTROL_OR_RETURN(id);
    // Through Place, which skips an unchanged rectangle and tells the observer.
    Place(id, {topLeft.x, topLeft.y, c.rect.width, c.rect.height});
}

void Dialog::SetRange(int id, int min, int max) {
    VISTARO_CONTROL_OR_RETURN(id);
    c.rangeMin = min;
    c.rangeMax = max;
    // std::clamp needs its lower bound first, while a range may run downwards: with 100 to 0, a
    // position of 150 becomes 100.
    const int position = std::clamp(c.position, std::min(min, max), std::max(min, max));
    const bool moved = position != c.position;
    c.position = position;
    Changed(id);
    // Only a position that had to move rewrites the buddy's text; a new range alone leaves it.
    if (moved) PositionMoved(id);
}

void Dialog::SetPosition(int id, int position) {
    VISTARO_CONTROL_OR_RETURN(id);
    position =
        std::clamp(position, std::min(c.rangeMin, c.rangeMax), std::max(c.rangeMin, c.rangeMax));
    // Compared after clamping: a step to 11 in a range ending at 10, from 10, changes nothing and
    // notifies nobody.
    if (c.position == position) return;
    c.position = position;
    Changed(id);
    PositionMoved(id);
}

int Dialog::Buddy(int upDownId) const {
    const auto it = std::find(order_.begin(), order_.end(), upDownId);
    if (it == order_.end() || it == order_.begin() ||
        Control(upDownId).source->kind != ControlKind::UpDown)
        return kNoControl;
    // The buddy is the control directly before the up-down in order_, whatever its kind.
    return *std::prev(it);
}

void Dialog::PositionMoved(int id) {
    const ControlState& c = Control(id);
    if (c.source->kind != ControlKind::UpDown) return;
    // Through SetText rather than UserEdit, so the buddy's change handler does not run. Without a
    // buddy the id is kNoControl.
    SetText(Buddy(id), std::to_string(c.position));
}

int Dialog::UpDownAt(int id) const {
    for (auto it = order_.begin(); it != order_.end(); ++it) {
        if (Control(*it).source->kind != ControlKind::UpDown) continue;
        // An up-down that comes first has kNoControl as its buddy, so asking for kNoControl could
        // match it; Key tests the focus for that reason.
        if (*it == id || Buddy(*it) == id) return *it;
    }
    return kNoControl;
}

void Dialog::SetImage(int id, int bitmapId) {
    VISTARO_CONTROL_OR_RETURN(id);
    c.image = bitmapId;
    // Sent even when the bitmap id is the same as before, unlike in the setters that compare
    // first.
    Changed(id);
}

#undef VISTARO_CONTROL_OR_RETURN

bool Dialog::UpdateData(bool collect) {
    DataExchange exchange(*this, collect);
    // With collect the controls are read into the variables, otherwise the variables are shown.
    // Fields exchanged before a failing one have already been stored, so a false result does not
    // mean that nothing changed.
    DoDataExchange(exchange);
    if (!exchange.failed()) return true;
    // Titled as the station's other boxes without a caption of their own: a page's name says
    // nothing of what went wrong, and on Windows no box may carry the station window's caption.
    toolkit_.MessageBox(this, exchange.failMessage(), {}, MbButtons::Ok, MbIcon::Warning);
    // After the box has been answered, so that the operator returns to the field to correct.
    toolkit_.SetFocus(*this, exchange.failedControl());
    return false;
}

void Dialog::OnCommand(int id) {
    const auto it = handlers_.find(id);
    if (it != handlers_.end()) it->second();
}

void Dialog::Click(int id) {
    const auto found = controls_.find(id);
    if (found == controls_.end() || !found->second.enabled || !found->second.visible) return;
    const ControlTemplate& t = *found->second.source;
    // Buttons without the automatic style keep their state here; their handler has to change it.
    if (t.kind == ControlKind::RadioButton && (t.style & kAutoRadio)) {
        // An automatic radio button clears the other buttons of its group.
        for (int other : RadioGroup(id)) SetChecked(other, other == id ? 1 : 0);
    } else if (t.kind == ControlKind::CheckBox && (t.style & kAutoCheck)) {
        SetChecked(id, found->second.checked ? 0 : 1);
    }
    // Last, so that the handler already sees the new checked state.
    OnCommand(id);
}

int Dialog::DefaultButton() const {
    for (int id : order_) {
        const ControlTemplate& t = *Control(id).source;
        // The first match counts even if it is disabled or hidden. Click then ignores it, so Enter
        // does nothing rather than falling to another button.
        if (t.kind == ControlKind::PushButton && (t.style & kDefaultButton) != 0) return id;
    }
    return kNoControl;
}

void Dialog::OnEnterKey() {
    if (const int button = DefaultButton(); button != kNoControl) Click(button);
}

bool Dialog::Key(bool down, int virtualKey, bool repeat, int focus) {
    // A held key is one key-down with repeats; a release marked as a repeat (how X11 reports
    // auto-repeat) does not let go of it.
    if (!down && repeat) return false;
    // Sees presses and releases before the rest of the dialog, and a true result ends the
    // handling. What follows is for presses only.
    if (PreTranslateKey(down, virtualKey, repeat)) return true;
    if (!down) return false;
    // The arrow keys step an up-down that holds the focus, or whose buddy does.
    if (virtualKey == VK_UP || virtualKey == VK_DOWN) {
        if (const int upDown = UpDownAt(focus); focus != kNoControl && upDown != kNoControl) {
            UpDownClick(upDown, virtualKey == VK_UP);
            // Taken even when the position is at its limit or the handler refused the step.
            return true;
        }
    }
    switch (virtualKey) {
        case VK_RETURN: OnEnterKey(); return true;
        case VK_ESCAPE: OnCancel(); return true;
        default: break;
    }
    // A stray key-down reaches the dialog only from the dialog window itself: not through a
    // control that holds the focus, and not when the focus was taken from every window.
    if (focus != kDialogWindow) return false;
    OnKeyDown(virtualKey);
    return true;
}

void Dialog::UserEdit(int id, std::string text) {
    const auto found = controls_.find(id);
    if (found == controls_.end()) return;
    const ControlState& c = found->second;
    // These conditions hold back edits only; other kinds of control take the text regardless.
    if (c.source->kind == ControlKind::Edit && (c.readOnly || !c.enabled || !c.visible)) return;
    if (c.text == text) return;
    // Stored before the handler runs, so that it reads the new text. SetText by itself never runs
    // the handler.
    SetText(id, std::move(text));
    if (const auto handler = changeHandlers_.find(id); handler != changeHandlers_.end())
        handler->second();
}

void Dialog::UpDownClick(int id, bool up) {
    const auto found = controls_.find(id);
    if (found == controls_.end()) return;
    const ControlState& c = found->second;
    if (c.source->kind != ControlKind::UpDown || !c.enabled || !c.visible) return;
    // Taken before the handler runs, which may move the position itself. From 5, an up click ends
    // at 6 even if the handler set 8, or at 5 if it cut the range to end there.
    const UpDownNotice notice{c.position, up ? 1 : -1};
    // A nonzero answer from the handler refuses the step.
    if (const auto handler = upDownHandlers_.find(id); handler != upDownHandlers_.end())
        if (handler->second(notice) != 0) return;
    // One step from where the click found it; the range as it is now, should the handler
    // have changed it.
    SetPosition(id, notice.position + notice.delta);
}

void Dialog::TrackBarScroll(int id, int code, int position) {
    const auto found = controls_.find(id);
    if (found == controls_.end()) return;
    const ControlState& c = found->second;
    if (c.source->kind != ControlKind::TrackBar || !c.enabled || !c.visible) return;
    SetPosition(id, position);
    // Runs even when the position did not change, and passes it on as given: in a range of 0 to
    // 100, a scroll to 120 leaves the control at 100 while OnVScroll gets 120.
    OnVScroll(id, code, position);
}

// Escape arrives here through Key. No UpdateData is run, so edits still in the controls are not
// collected.
void ModalDialog::OnCancel() { toolkit().EndModal(*this, IDCANCEL); }

}  // namespace vistaro
