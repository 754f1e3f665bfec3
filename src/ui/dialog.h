// The dialog model: the station's windows are dialogs whose controls are known by number.
//
// A dialog is built from a template (src/resources) into live control state. Handlers bind to
// control numbers; DoDataExchange moves members to controls (refresh) and back (collect) with
// the number and range checks the behaviour needs. A front end renders the state generically
// and feeds user input back in as events; tests drive the same events without any toolkit.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"

namespace vistaro {

class Toolkit;

// Mouse messages that cause a cursor update, numbered as on the original platform.
enum MouseMessage : int {
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
};

// Notification codes of a track bar's scroll, the `code` of OnVScroll, numbered as on the
// original platform. A vertical track bar has its minimum at the top: "line down" moves the
// thumb down, towards the maximum.
enum TrackBarCode : int {
    TB_LINEUP = 0,
    TB_LINEDOWN = 1,
    TB_PAGEUP = 2,
    TB_PAGEDOWN = 3,
    TB_THUMBPOSITION = 4,
    TB_THUMBTRACK = 5,
    TB_TOP = 6,
    TB_BOTTOM = 7,
    TB_ENDTRACK = 8,
};

enum class ControlKind : std::uint8_t {
    PushButton,
    GroupBox,
    StaticText,
    Edit,
    RadioButton,
    CheckBox,
    TrackBar,
    UpDown,
    ComboBox,
    Picture,      // an icon or bitmap shown as it is
    LivePicture,  // a child window that shows a painted picture (the preview)
    TabControl,   // the row of tabs of a property sheet; its position is the chosen tab
};

// Style bits of a control template.
enum ControlStyle : std::uint32_t {
    kStyleNone = 0,
    kDefaultButton = 1u << 0,  // the button Enter presses
    kBitmapButton = 1u << 1,   // shows an image instead of its text
    kReadOnly = 1u << 2,       // an edit the operator cannot type into (changes at run time)
    kAutoHScroll = 1u << 3,
    kAutoRadio = 1u << 4,   // checks itself and clears its group when clicked
    kGroupStart = 1u << 5,  // first control of a radio group
    kHidden = 1u << 6,      // not visible at first
    kDisabled = 1u << 7,    // disabled at first
    kVertical = 1u << 8,    // track bar or up-down orientation
    kNoTicks = 1u << 9,
    kPassword = 1u << 10,   // edit that shows no text
    kNumber = 1u << 11,     // edit that takes digits only
    kAutoCheck = 1u << 12,  // check box that toggles itself
    kMultiLine = 1u << 13,
};

struct ControlTemplate {
    int id;
    ControlKind kind;
    std::string_view text;
    std::uint32_t style;
    Rect rect;  // the template's own place; most station controls are placed at run time
};

struct DialogTemplate {
    int id;
    std::string_view caption;
    Size clientSize;
    std::span<const ControlTemplate> controls;
};

struct ControlState {
    const ControlTemplate* source = nullptr;
    std::string text;
    int checked = 0;  // radio buttons and check boxes
    bool enabled = true;
    bool visible = true;
    bool readOnly = false;  // edits
    Rect rect;
    int rangeMin = 0, rangeMax = 100, position = 0;  // track bars, up-downs and tab controls
    int image = 0;  // bitmap resource shown by a bitmap button; 0 none
};

// Sees every change of a dialog's state, so that a front end can mirror it.
class DialogObserver {
public:
    virtual ~DialogObserver() = default;
    virtual void ControlChanged(int id) = 0;
    virtual void CaptionChanged() = 0;
    // A control added while the dialog runs (such as the live picture).
    virtual void ControlAdded(int id) { (void)id; }
    // The control's content must be painted again (its state did not change).
    virtual void ControlInvalidated(int id) { (void)id; }
};

class Dialog;

// One direction of a data exchange: refresh (members to controls) or collect (controls to
// members, with checks). A failed check stops the collect and names the control.
class DataExchange {
public:
    DataExchange(Dialog& dialog, bool collect) : dialog_(dialog), collect_(collect) {}
    bool collecting() const { return collect_; }
    bool failed() const { return failed_; }
    int failedControl() const { return failedControl_; }
    const std::string& failMessage() const { return failMessage_; }

    void Text(int id, std::string& value, std::size_t maxChars = 0);
    void Int(int id, int& value);
    void IntRange(int id, int& value, int min, int max);
    // The index of the checked button of the radio group that starts at `first`; -1 for none.
    void Radio(int first, int& value);
    void Check(int id, int& value);
    void TrackBarPosition(int id, int& value);
    // The framework's whole-number edit with its range check, as two steps: text that is not a
    // whole number fails with "Please enter an integer." and leaves `value` as it was; a whole
    // number is stored in `value` first, and then, outside min..max, fails with "Please enter
    // an integer between min and max.".
    void IntMinMax(int id, int& value, int min, int max);

private:
    void Fail(int id, std::string message);

    Dialog& dialog_;
    bool collect_;
    bool failed_ = false;
    int failedControl_ = 0;
    std::string failMessage_;
};

// What an up-down control tells its handler when the operator clicks one of its arrows, before
// its position moves: the position now and the step the click asks for (+1 up, -1 down).
struct UpDownNotice {
    int position;
    int delta;
};

class Dialog {
public:
    Dialog(const DialogTemplate& source, Toolkit& toolkit);
    virtual ~Dialog() = default;
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    const DialogTemplate& Template() const { return source_; }
    Toolkit& toolkit() const { return toolkit_; }
    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string caption);
    // The client area the window is created with: the template's, unless the dialog sizes
    // itself (a property sheet).
    virtual Size ClientSize() const { return source_.clientSize; }

    // --- controls, as the handlers use them ---
    bool Has(int id) const { return controls_.count(id) != 0; }
    const ControlState& Control(int id) const;
    // In template order, then those added at run time.
    const std::vector<int>& ControlIds() const { return order_; }
    // Adds a control while the dialog runs; `source` must outlive the dialog. An identifier
    // already present is left as it is.
    void AddControl(const ControlTemplate& source, Rect rect);
    // Asks for the control's content to be painted again.
    void InvalidateControl(int id);

    // Programmatic: an edit's change handler is not called. The old text of a password edit is
    // overwritten before it is dropped.
    void SetText(int id, std::string text);
    // Overwrites the control's text in memory, then empties it: a typed password.
    void WipeText(int id);
    const std::string& Text(int id) const { return Control(id).text; }
    void SetChecked(int id, int checked);
    int Checked(int id) const { return Control(id).checked; }
    // Checks `id` and clears the other buttons from `first` to `last`.
    void CheckRadioButton(int first, int last, int id);
    // The radio group `id` belongs to: the radio buttons from the group's first (the one that
    // starts a group) up to the next group start, in template order. Empty for other controls.
    std::vector<int> RadioGroup(int id) const;
    void Show(int id, bool visible);
    void Enable(int id, bool enabled);
    void SetReadOnly(int id, bool readOnly);
    void Place(int id, Rect rect);
    void MoveTo(int id, Point topLeft);
    // Track bars and up-downs keep their position inside the range. An up-down writes every
    // new position into its buddy, as a decimal number.
    void SetRange(int id, int min, int max);
    void SetPosition(int id, int position);
    // An up-down's buddy: the control just before it in the template. kNoControl for none.
    int Buddy(int upDownId) const;
    void SetImage(int id, int bitmapId);

    // Runs DoDataExchange: refresh (false) or collect (true). A failed collect shows the
    // platform's message box and answers false; the members keep what was collected so far.
    bool UpdateData(bool collect);

    // --- events, from the front end or from tests ---
    // A command: a click on a button or radio button (after its automatic checking), or a menu
    // or accelerator identifier. Unbound identifiers do nothing.
    virtual void OnCommand(int id);
    // A click on a control as the user makes it: automatic radio buttons and check boxes
    // update themselves first, then the command is dispatched.
    void Click(int id);
    // The operator typed into an edit: the text changes and the edit's change handler runs.
    // A read-only, disabled or hidden edit takes no typing.
    void UserEdit(int id, std::string text);
    // The operator moved a track bar: its position takes `position` (held in its range), then
    // OnVScroll(id, code, position) runs with the notification code of the move (TB_...), as the
    // original platform's scroll message follows the thumb. A disabled or hidden track bar, or
    // a control that is none, takes no moves.
    void TrackBarScroll(int id, int code, int position);
    // The operator clicked an up-down's arrow (`up` or down): its handler hears of it first and
    // may refuse by answering nonzero; otherwise the position moves exactly one step that way,
    // never past the range (no wrap). A disabled or hidden up-down takes no clicks.
    void UpDownClick(int id, bool up);
    // A key as the keyboard delivers it, with the window that holds the keyboard focus: a
    // control's number, kDialogWindow for the dialog window itself, or kNoControl when no window
    // has it. The dialog's keyboard handling (PreTranslateKey) sees every key first. Of the
    // key-downs it leaves, the up and down arrows step an up-down that has the focus or whose
    // buddy has it, Enter goes to OnEnterKey and Escape to OnCancel; any other reaches
    // OnKeyDown only when the dialog window itself holds the focus. `repeat` marks a key-down
    // of a key held down; a key-up marked so is no release and is not handled. True when the
    // dialog took the key; false leaves it to the focused control.
    bool Key(bool down, int virtualKey, bool repeat, int focus);
    // The button Enter presses: the first with the default style in the template; kNoControl
    // for none.
    int DefaultButton() const;
    // Keyboard, before the focused control sees it. True when the key was consumed.
    virtual bool PreTranslateKey(bool down, int virtualKey, bool repeat) {
        (void)down, (void)virtualKey, (void)repeat;
        return false;
    }
    // A key-down that reached the dialog window itself.
    virtual void OnKeyDown(int virtualKey) { (void)virtualKey; }
    // Enter: presses the default button, when there is one.
    virtual void OnEnterKey();
    // Escape, and the close box of a dialog that does not handle its close request itself.
    virtual void OnCancel() {}
    // The window is being shown (true) or hidden.
    virtual void OnShowWindow(bool show) { (void)show; }
    virtual void OnTimer(int timerId) { (void)timerId; }
    // A track bar moved (TrackBarScroll); its position is already the new one.
    virtual void OnVScroll(int id, int code, int position) { (void)id, (void)code, (void)position; }
    // The close box. Unless a dialog handles it, it is Cancel, as on the original platform.
    virtual void OnClose() { OnCancel(); }
    // The cursor moved over `windowId` (a control number, kDialogWindow for the dialog itself)
    // because of `mouseMessage` (WM_MOUSEMOVE, WM_LBUTTONDOWN, ...). True when the dialog
    // handled it; false lets the front end show its default cursor.
    virtual bool OnSetCursor(int windowId, int mouseMessage) {
        (void)windowId, (void)mouseMessage;
        return false;
    }

    void SetObserver(DialogObserver* observer) { observer_ = observer; }

protected:
    virtual void DoDataExchange(DataExchange& exchange) { (void)exchange; }
    void Bind(int id, std::function<void()> handler) { handlers_[id] = std::move(handler); }
    // The operator changed the text of edit `id` (never called for a refresh).
    void BindChange(int id, std::function<void()> handler) {
        changeHandlers_[id] = std::move(handler);
    }
    // An up-down's arrow was clicked; the position has not moved yet. Nonzero refuses the move.
    void BindUpDown(int id, std::function<int(const UpDownNotice&)> handler) {
        upDownHandlers_[id] = std::move(handler);
    }

private:
    ControlState& Mutable(int id);
    void Changed(int id);
    // An up-down's position moved: its buddy shows it.
    void PositionMoved(int id);
    // The up-down whose buddy is `id`, or that is `id` itself; kNoControl for none.
    int UpDownAt(int id) const;

    const DialogTemplate& source_;
    Toolkit& toolkit_;
    std::string caption_;
    std::map<int, ControlState> controls_;
    std::vector<int> order_;
    std::map<int, std::function<void()>> handlers_;
    std::map<int, std::function<void()>> changeHandlers_;
    std::map<int, std::function<int(const UpDownNotice&)>> upDownHandlers_;
    DialogObserver* observer_ = nullptr;
};

// A dialog run modally (RunModal): Escape and the close box end it with Cancel.
class ModalDialog : public Dialog {
public:
    using Dialog::Dialog;
    void OnCancel() override;
};

}  // namespace vistaro
