// The dialog model and the fake toolkit's event loop.
#include "ui/dialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "testing/fake_toolkit.h"
#include "testing/virtual_clock.h"

namespace vistaro {
namespace {

using ::testing::ElementsAre;

// The two kGroupStart flags split the radio buttons into the groups 10-11 and 20-21. Button 50
// starts hidden, and 70 is the one Enter presses.
constexpr std::array kControls{
    ControlTemplate{10, ControlKind::RadioButton, "A", kAutoRadio | kGroupStart, {}},
    ControlTemplate{11, ControlKind::RadioButton, "B", kAutoRadio, {}},
    ControlTemplate{20, ControlKind::RadioButton, "C", kAutoRadio | kGroupStart, {}},
    ControlTemplate{21, ControlKind::RadioButton, "D", kAutoRadio, {}},
    ControlTemplate{30, ControlKind::Edit, "", kStyleNone, {}},
    ControlTemplate{40, ControlKind::CheckBox, "Lock", kAutoCheck, {}},
    ControlTemplate{50, ControlKind::PushButton, "Go", kHidden, {}},
    ControlTemplate{60, ControlKind::TrackBar, "", kVertical, {}},
    ControlTemplate{70, ControlKind::PushButton, "OK", kDefaultButton, {}},
};
constexpr DialogTemplate kTemplate{1, "Test", {200, 100}, kControls};

// Records what the dialog model calls, and in what order, for the tests to compare. Of the
// clickable controls only 11, 50 and 70 are bound, so a click on 10, 21 or 40 changes state but
// leaves no entry in commands.
class TestDialog : public Dialog {
public:
    explicit TestDialog(Toolkit& toolkit) : Dialog(kTemplate, toolkit) {
        Bind(11, [this] { commands.push_back(11); });
        Bind(50, [this] { commands.push_back(50); });
        Bind(70, [this] { commands.push_back(70); });
    }
    bool PreTranslateKey(bool down, int virtualKey, bool) override {
        return down && virtualKey == VK_ADD;  // the dialog's own keyboard handling takes "+"
    }
    void OnKeyDown(int virtualKey) override { keyDowns.push_back(virtualKey); }
    void OnVScroll(int id, int code, int position) override {
        // The control's position is read during the call, which shows whether the model moved the
        // thumb before or after it told the handler.
        scrolls.push_back({id, code, position, Control(id).position});
    }
    void OnCancel() override { ++cancels; }
    // Needs toolkit_clock to be set before a timer is armed; the fixture does that for its own
    // dialog. The time is noted before the wait, so ticks holds when each tick began. Only timer 1
    // can be made slow through tickCost.
    void OnTimer(int id) override {
        ticks.push_back(toolkit_clock->Now().count());
        if (id == 1 && tickCost.count() > 0) toolkit_clock->Wait(tickCost);
    }

    // What OnVScroll heard, and where the track bar's state was by then.
    struct Scroll {
        int id, code, position, positionThen;
        bool operator==(const Scroll&) const = default;
    };
    std::vector<Scroll> scrolls;
    // The first two are positions within a radio group, counted from 0, with -1 for no button
    // chosen.
    int first = -1, second = -1, number = 0, lock = 0;
    std::vector<int> commands;
    std::vector<int> keyDowns;
    int cancels = 0;
    std::vector<long> ticks;
    VirtualClock* toolkit_clock = nullptr;
    Millis tickCost{0};

protected:
    // One list serves both directions: UpdateData(false) carries the fields to the controls,
    // UpdateData(true) the controls to the fields. A radio group is named by the id of its first
    // button.
    void DoDataExchange(DataExchange& dx) override {
        dx.Radio(10, first);
        dx.Radio(20, second);
        dx.IntRange(30, number, 0, 32);
        dx.Check(40, lock);
    }
};

class DialogModel : public ::testing::Test {
protected:
    // The members are built in the order they are declared, and each needs the one before it: the
    // toolkit takes the clock, the dialog takes the toolkit.
    DialogModel() { dlg.toolkit_clock = &clock; }
    VirtualClock clock;
    FakeToolkit toolkit{clock};
    TestDialog dlg{toolkit};
};

TEST_F(DialogModel, TemplateGivesInitialState) {
    EXPECT_EQ(dlg.Caption(), "Test");
    EXPECT_EQ(dlg.Text(50), "Go");
    EXPECT_FALSE(dlg.Control(50).visible);
    EXPECT_TRUE(dlg.Control(40).visible);
    EXPECT_FALSE(dlg.Has(99));
    // Calls naming a control the dialog does not have do nothing.
    dlg.SetText(99, "x");
    dlg.Show(99, true);
    EXPECT_EQ(dlg.Text(99), "");
}

TEST_F(DialogModel, AutomaticRadioButtonsClearOnlyTheirOwnGroup) {
    dlg.Click(10);
    dlg.Click(21);
    // Clears 10, which shares its group, and leaves 21 checked in the other one.
    dlg.Click(11);
    EXPECT_EQ(dlg.Checked(10), 0);
    EXPECT_EQ(dlg.Checked(11), 1);
    EXPECT_EQ(dlg.Checked(21), 1);
    EXPECT_THAT(dlg.commands, ElementsAre(11));
    dlg.Click(40);
    EXPECT_EQ(dlg.Checked(40), 1);
    // A hidden or disabled control takes no clicks.
    dlg.Click(50);
    // Shown but disabled for the second click, so each of the two conditions is seen to block a
    // click without the other's help.
    dlg.Show(50, true);
    dlg.Enable(50, false);
    dlg.Click(50);
    EXPECT_THAT(dlg.commands, ElementsAre(11));
}

TEST_F(DialogModel, RefreshAndCollect) {
    // Position 1 in the group that starts at 10 is button 11; -1 leaves both buttons of the second
    // group clear.
    dlg.first = 1;
    dlg.second = -1;
    dlg.number = 17;
    dlg.lock = 1;
    ASSERT_TRUE(dlg.UpdateData(false));
    EXPECT_EQ(dlg.Checked(11), 1);
    EXPECT_EQ(dlg.Checked(20) + dlg.Checked(21), 0);
    EXPECT_EQ(dlg.Text(30), "17");

    dlg.Click(20);
    // Blanks around the number are accepted, and 32 itself still lies within the range.
    dlg.UserEdit(30, " 32 ");
    ASSERT_TRUE(dlg.UpdateData(true));
    EXPECT_EQ(dlg.second, 0);
    EXPECT_EQ(dlg.number, 32);
    EXPECT_TRUE(toolkit.MessageBoxes().empty());
}

TEST_F(DialogModel, FailedCollectTellsTheUserAndFocusesTheControl) {
    // One number outside the range and three texts that are not whole numbers. IntRange leaves the
    // field at 5 for all of them, whereas IntMinMax, tested further down, stores a number before
    // it checks the range.
    for (const char* typed : {"33", "abc", "", "1.5"}) {
        dlg.number = 5;
        dlg.UserEdit(30, typed);
        EXPECT_FALSE(dlg.UpdateData(true)) << typed;
        EXPECT_EQ(dlg.number, 5);
    }
    ASSERT_EQ(toolkit.MessageBoxes().size(), 4u);
    EXPECT_EQ(toolkit.MessageBoxes()[0].text, "Please enter an integer between 0 and 32.");
    // Not titled with the dialog's caption ("Test"): as every box without a caption of its own.
    for (const auto& box : toolkit.MessageBoxes()) EXPECT_EQ(box.caption, "") << box.text;
    EXPECT_EQ(toolkit.Window(dlg).focus, 30);
}

TEST_F(DialogModel, KeysGoWhereTheFocusAndTheTemplateSay) {
    // Letter keys have their upper-case ASCII code as virtual key, and the Windows headers define
    // no name for them.
    constexpr int kLetterA = 0x41;
    struct Case {
        bool down;
        int key;
        int focus;
        // What Key returns: true when the dialog has dealt with the key and the focused control is
        // not to get it.
        bool taken;
        std::vector<int> commands;
        std::vector<int> keyDowns;
        int cancels;
    };
    const Case cases[] = {
        // Enter presses the template's default button, wherever the focus is.
        {true, VK_RETURN, 30, true, {70}, {}, 0},
        {true, VK_RETURN, kNoControl, true, {70}, {}, 0},
        {true, VK_ESCAPE, kDialogWindow, true, {}, {}, 1},
        // A stray key reaches the dialog only from the dialog window itself.
        {true, kLetterA, kDialogWindow, true, {}, {kLetterA}, 0},
        {true, kLetterA, 30, false, {}, {}, 0},
        {true, kLetterA, kNoControl, false, {}, {}, 0},
        {false, kLetterA, kDialogWindow, false, {}, {}, 0},
        // What the keyboard handling takes goes no further.
        {true, VK_ADD, kDialogWindow, true, {}, {}, 0},
    };
    for (const Case& c : cases) {
        // A new dialog for each case, so that the recorded commands, keys and cancels start empty.
        TestDialog dialog(toolkit);
        EXPECT_EQ(dialog.Key(c.down, c.key, false, c.focus), c.taken) << c.key << "/" << c.focus;
        EXPECT_EQ(dialog.commands, c.commands) << c.key << "/" << c.focus;
        EXPECT_EQ(dialog.keyDowns, c.keyDowns) << c.key << "/" << c.focus;
        EXPECT_EQ(dialog.cancels, c.cancels) << c.key << "/" << c.focus;
    }
}

TEST_F(DialogModel, TheDefaultButtonIsTheTemplates) {
    EXPECT_EQ(dlg.DefaultButton(), 70);
    static constexpr std::array kNoDefault{
        ControlTemplate{1, ControlKind::PushButton, "Go", kStyleNone, {}}};
    static constexpr DialogTemplate kPlain{2, "Plain", {10, 10}, kNoDefault};
    // Its only button carries no kDefaultButton flag, and being the only one does not make it the
    // default.
    Dialog plain(kPlain, toolkit);
    EXPECT_EQ(plain.DefaultButton(), kNoControl);
    // A dialog without one takes Enter all the same: it does not reach a control.
    EXPECT_TRUE(plain.Key(true, VK_RETURN, false, 1));
}

TEST_F(DialogModel, TheNumberCheckStoresAWholeNumberBeforeItsRangeFails) {
    static constexpr std::array kNumberControls{
        ControlTemplate{5, ControlKind::Edit, "", kStyleNone, {}},
        ControlTemplate{6, ControlKind::Edit, "", kStyleNone, {}},
    };
    static constexpr DialogTemplate kNumberTemplate{3, "Number", {10, 10}, kNumberControls};
    struct NumberDialog : Dialog {
        explicit NumberDialog(Toolkit& toolkit) : Dialog(kNumberTemplate, toolkit) {}
        // The order matters here: the number comes first, so the text field after it shows whether
        // a failed check ends the exchange.
        void DoDataExchange(DataExchange& dx) override {
            dx.IntMinMax(5, factor, 0, 255);
            dx.Text(6, after);  // abandoned when the check fails
        }
        int factor = 10;
        std::string after = "kept";
    };
    struct Case {
        const char* typed;
        bool collected;
        int factor;
        const char* message;
    };
    // The text is parsed, the number is stored, and then the range is checked. So "300" leaves 300
    // in factor and brings the range message, while "abc" fails at the parsing and leaves the
    // initial 10.
    const Case cases[] = {
        {"12", true, 12, nullptr},
        {" 255 ", true, 255, nullptr},
        {"abc", false, 10, "Please enter an integer."},
        {"", false, 10, "Please enter an integer."},
        {"1.5", false, 10, "Please enter an integer."},
        {"300", false, 300, "Please enter an integer between 0 and 255."},
        {"-1", false, -1, "Please enter an integer between 0 and 255."},
    };
    for (const Case& c : cases) {
        NumberDialog dialog(toolkit);
        dialog.UserEdit(5, c.typed);
        dialog.UserEdit(6, "typed");
        // The toolkit is shared by all cases and keeps its message boxes, so each case counts from
        // the number already there.
        const std::size_t boxes = toolkit.MessageBoxes().size();
        EXPECT_EQ(dialog.UpdateData(true), c.collected) << c.typed;
        EXPECT_EQ(dialog.factor, c.factor) << c.typed;
        EXPECT_EQ(dialog.after, c.collected ? "typed" : "kept") << c.typed;
        if (c.message == nullptr) {
            EXPECT_EQ(toolkit.MessageBoxes().size(), boxes) << c.typed;
        } else {
            ASSERT_EQ(toolkit.MessageBoxes().size(), boxes + 1) << c.typed;
            EXPECT_EQ(toolkit.MessageBoxes().back().text, c.message);
            EXPECT_EQ(toolkit.Window(dialog).focus, 5);
        }
    }
}

TEST_F(DialogModel, TypingNotifiesTheEditRefreshingDoesNot) {
    int changes = 0;
    struct Watched : TestDialog {
        Watched(Toolkit& toolkit, int& changes) : TestDialog(toolkit) {
            // The parameter is itself a reference, so the lambda counts in the test's own
            // variable, which outlives the dialog.
            BindChange(30, [&changes] { ++changes; });
        }
    } dialog(toolkit, changes);
    dialog.UserEdit(30, "5");
    EXPECT_EQ(changes, 1);
    dialog.UserEdit(30, "5");  // no change
    dialog.SetText(30, "6");
    dialog.number = 7;
    dialog.UpdateData(false);
    EXPECT_EQ(dialog.Text(30), "7");
    // Still the one notice from typing "5": the same text again, SetText and the refresh to 7 have
    // added none.
    EXPECT_EQ(changes, 1);

    // A read-only or disabled edit takes no typing; read-only changes at run time.
    dialog.SetReadOnly(30, true);
    dialog.UserEdit(30, "8");
    // Lifted before the edit is disabled, so that the "9" is turned away by the disabling alone.
    dialog.SetReadOnly(30, false);
    dialog.Enable(30, false);
    dialog.UserEdit(30, "9");
    EXPECT_EQ(dialog.Text(30), "7");
    dialog.Enable(30, true);
    dialog.UserEdit(30, "10");
    EXPECT_EQ(dialog.Text(30), "10");
    // Only the typed "5" and "10" got through and were counted.
    EXPECT_EQ(changes, 2);
}

// An up-down after its buddy edit, as the settings pages have them.
constexpr std::array kUpDownControls{
    ControlTemplate{80, ControlKind::Edit, "", kReadOnly, {}},
    ControlTemplate{81, ControlKind::UpDown, "", kStyleNone, {}},
    ControlTemplate{82, ControlKind::Edit, "", kStyleNone, {}},
};
constexpr DialogTemplate kUpDownTemplate{4, "Spin", {100, 50}, kUpDownControls};

class SpinDialog : public Dialog {
public:
    explicit SpinDialog(Toolkit& toolkit) : Dialog(kUpDownTemplate, toolkit) {
        SetRange(81, -2, 2);
        BindUpDown(81, [this](const UpDownNotice& n) {
            // The position has not moved yet when the handler hears of the click.
            heard.push_back({n.position, n.delta, Control(81).position});
            // Zero lets the step happen; a value other than zero refuses it.
            return refuse;
        });
    }
    struct Heard {
        int position, delta, positionThen;
        bool operator==(const Heard&) const = default;
    };
    std::vector<Heard> heard;
    int refuse = 0;
};

TEST_F(DialogModel, AnUpDownTellsItsHandlerFirstThenStepsOnceAndNeverWraps) {
    SpinDialog spin(toolkit);
    // The buddy is the control just before the up-down in the template, so 82, which follows it,
    // has no part in this.
    EXPECT_EQ(spin.Buddy(81), 80);
    EXPECT_EQ(spin.Buddy(80), kNoControl);
    spin.SetPosition(81, 1);
    EXPECT_EQ(spin.Text(80), "1");

    // From 1 the first click steps to 2, the second is heard at 2 but stopped by the upper limit,
    // and the third steps back to 1.
    spin.UpDownClick(81, true);
    spin.UpDownClick(81, true);  // at the top: heard, but no wrap to the bottom
    spin.UpDownClick(81, false);
    EXPECT_EQ(spin.Control(81).position, 1);
    EXPECT_EQ(spin.Text(80), "1");
    const std::vector<SpinDialog::Heard> heard{{1, 1, 1}, {2, 1, 2}, {2, -1, 2}};
    EXPECT_EQ(spin.heard, heard);

    // From 1 the clicks lead to 0, -1 and -2, and the last two change nothing. The buddy's text
    // follows although that edit is read-only, since read-only blocks typing and not the program.
    for (int i = 0; i < 5; ++i) spin.UpDownClick(81, false);
    EXPECT_EQ(spin.Control(81).position, -2);
    EXPECT_EQ(spin.Text(80), "-2");

    // A handler may refuse the move; a disabled up-down hears nothing.
    spin.refuse = 1;
    // Upwards from -2 there is room to move, so a position that stays put can only come from the
    // refusal.
    spin.UpDownClick(81, true);
    EXPECT_EQ(spin.Control(81).position, -2);
    spin.refuse = 0;
    spin.Enable(81, false);
    const std::size_t before = spin.heard.size();
    spin.UpDownClick(81, true);
    EXPECT_EQ(spin.heard.size(), before);
    EXPECT_EQ(spin.Control(81).position, -2);
}

TEST_F(DialogModel, ArrowKeysStepAnUpDownWhoseBuddyHasTheFocus) {
    struct Case {
        int focus;
        int key;
        bool taken;
        int position;
    };
    const Case cases[] = {
        {80, VK_UP, true, 1},  {80, VK_DOWN, true, -1},         {81, VK_UP, true, 1},
        {82, VK_UP, false, 0}, {kDialogWindow, VK_UP, true, 0},  // reaches the dialog window as a
                                                                 // key-down
    };
    for (const Case& c : cases) {
        // A new up-down starts at 0, so one step gives 1 or -1 and 0 means that it did not move.
        // The focus may be on the buddy or on the up-down itself.
        SpinDialog spin(toolkit);
        EXPECT_EQ(spin.Key(true, c.key, false, c.focus), c.taken) << c.focus;
        EXPECT_EQ(spin.Control(81).position, c.position) << c.focus;
    }
}

TEST_F(DialogModel, EscapeAndTheCloseBoxEndAModalDialogWithCancel) {
    static constexpr std::array kModalControls{
        ControlTemplate{1, ControlKind::PushButton, "OK", kDefaultButton, {}},
        ControlTemplate{7, ControlKind::Edit, "", kStyleNone, {}},
    };
    static constexpr DialogTemplate kModalTemplate{5, "Modal", {50, 50}, kModalControls};
    struct Modal : ModalDialog {
        explicit Modal(Toolkit& toolkit) : ModalDialog(kModalTemplate, toolkit) {
            // Written with this-> because the constructor's parameter of the same name hides the
            // member function.
            Bind(1, [this] { this->toolkit().EndModal(*this, IDOK); });
        }
        void OnShowWindow(bool show) override {
            if (show) toolkit().SetFocus(*this, 7);
        }
    };
    struct Case {
        std::function<void(Dialog&)> operate;
        int result;
    };
    // The template has no Cancel button, so IDCANCEL comes from ModalDialog itself. Enter ends
    // with IDOK although the focus is in edit 7, because it presses the default button.
    const Case cases[] = {
        {[&](Dialog& d) { toolkit.PressKey(d, VK_ESCAPE); }, IDCANCEL},
        {[&](Dialog& d) { toolkit.CloseBox(d); }, IDCANCEL},
        {[&](Dialog& d) { toolkit.PressKey(d, VK_RETURN); }, IDOK},
        {[&](Dialog& d) { toolkit.ClickControl(d, 1); }, IDOK},
    };
    for (const Case& c : cases) {
        Modal modal(toolkit);
        // No control here has the id 0, so a 7 afterwards proves that the handler ran and that
        // OnShowWindow had moved the focus before it.
        int focusWhenShown = 0;
        toolkit.HandleModal([&](Dialog& d) {
            focusWhenShown = toolkit.Window(d).focus;
            c.operate(d);
        });
        // The script must be set up before this call, which returns only once the dialog has been
        // ended.
        EXPECT_EQ(toolkit.RunModal(modal, &dlg), c.result);
        EXPECT_EQ(focusWhenShown, 7);
    }
}

TEST_F(DialogModel, TrackBarPositionStaysInItsRange) {
    dlg.SetRange(60, -50, 50);
    dlg.SetPosition(60, 80);
    EXPECT_EQ(dlg.Control(60).position, 50);
    dlg.SetPosition(60, -51);
    EXPECT_EQ(dlg.Control(60).position, -50);
}

TEST_F(DialogModel, ATrackBarMoveSetsThePositionThenTellsTheHandler) {
    using Scroll = TestDialog::Scroll;
    // The range reaches below zero, so the negative positions passed on here are ordinary values
    // and not error marks.
    dlg.SetRange(60, -50, 50);
    dlg.TrackBarScroll(60, TB_THUMBTRACK, -7);
    // The end of a drag tells the handler though the thumb stays where it is.
    dlg.TrackBarScroll(60, TB_ENDTRACK, -7);
    // Past the end, the thumb stops there; the handler hears what the operator did.
    dlg.TrackBarScroll(60, TB_BOTTOM, 80);
    EXPECT_THAT(dlg.scrolls,
                ElementsAre(Scroll{60, TB_THUMBTRACK, -7, -7}, Scroll{60, TB_ENDTRACK, -7, -7},
                            Scroll{60, TB_BOTTOM, 80, 50}));
    EXPECT_EQ(dlg.Control(60).position, 50);
}

TEST_F(DialogModel, ATrackBarThatCannotBeMovedTakesNoMoves) {
    struct Case {
        const char* what;
        std::function<void(Dialog&)> prepare;
        int id;
    };
    const Case cases[] = {
        {"disabled", [](Dialog& d) { d.Enable(60, false); }, 60},
        {"hidden", [](Dialog& d) { d.Show(60, false); }, 60},
        {"not a track bar", [](Dialog&) {}, 30},
        {"no such control", [](Dialog&) {}, 99},
    };
    for (const Case& c : cases) {
        TestDialog d(toolkit);
        c.prepare(d);
        d.TrackBarScroll(c.id, TB_THUMBTRACK, 9);
        EXPECT_TRUE(d.scrolls.empty()) << c.what;
        // For the row with id 30 this and the next check show that the 9 reached neither the real
        // track bar nor the edit's text.
        EXPECT_EQ(d.Control(60).position, 0) << c.what;
        EXPECT_EQ(d.Text(30), "") << c.what;
    }
}

TEST_F(DialogModel, TimersTickOnVirtualTimeAndNeverPileUp) {
    toolkit.SetTimer(dlg, 1, Millis(25));
    // A tick that falls exactly on the end of the run is still delivered, hence the one at 100.
    toolkit.RunFor(Millis(100));
    EXPECT_THAT(dlg.ticks, ElementsAre(25, 50, 75, 100));
    // A tick that overruns its period leaves one tick pending, delivered as soon as the loop
    // is free again, not a backlog; a run never ends inside a handler's wait.
    dlg.ticks.clear();
    dlg.tickCost = Millis(60);
    // The run starts at 100. The tick at 125 keeps the handler busy until 185, and the periods
    // ending at 150 and 175 merge into one tick, delivered at 185. That one lasts until 245, past
    // the planned end at 200, and the run stops there.
    toolkit.RunFor(Millis(100));
    EXPECT_THAT(dlg.ticks, ElementsAre(125, 185));
    EXPECT_EQ(clock.Now().count(), 245);
    toolkit.KillTimer(dlg, 1);
    EXPECT_FALSE(toolkit.TimerArmed(dlg, 1));
}

TEST_F(DialogModel, MessageBoxesAreScriptedAndKeepTheLoopRunning) {
    toolkit.SetTimer(dlg, 2, Millis(10));
    // The box stays open for 35 ms before it is answered, which leaves room for the ticks at 10,
    // 20 and 30.
    toolkit.AnswerMessageBox(IDNO, Millis(35));
    EXPECT_EQ(toolkit.MessageBox(&dlg, "Sure?", "Q", MbButtons::YesNo, MbIcon::Question), IDNO);
    EXPECT_THAT(dlg.ticks, ElementsAre(10, 20, 30));
    // Without a scripted answer the box returns IDOK at once; the clock still stands at 35.
    EXPECT_EQ(toolkit.MessageBox(&dlg, "Done", "", MbButtons::Ok, MbIcon::None), IDOK);
    EXPECT_EQ(toolkit.MessageBoxes().back().time.count(), 35);

    int posted = 0;
    toolkit.Post([&] { ++posted; });
    // A run of no length still delivers what was posted, without moving the clock.
    toolkit.RunFor(Millis(0));
    EXPECT_EQ(posted, 1);

    // The beep takes its full length on the virtual clock: 35 + 200 = 235.
    toolkit.Beep(1000, Millis(200));
    EXPECT_EQ(clock.Now().count(), 235);
    // The fake throws in place of ending the process, so a test can observe the exit and carry on.
    EXPECT_THROW(toolkit.ExitProcess(2), ProcessExit);
}

}  // namespace
}  // namespace vistaro
