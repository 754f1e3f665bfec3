// The dialog model and the fake toolkit's event loop.
#include "ui/dialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>

#include "testing/fake_toolkit.h"
#include "testing/virtual_clock.h"

namespace vistaro {
namespace {

using ::testing::ElementsAre;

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
    void OnCancel() override { ++cancels; }
    void OnTimer(int id) override {
        ticks.push_back(toolkit_clock->Now().count());
        if (id == 1 && tickCost.count() > 0) toolkit_clock->Wait(tickCost);
    }

    int first = -1, second = -1, number = 0, lock = 0;
    std::vector<int> commands;
    std::vector<int> keyDowns;
    int cancels = 0;
    std::vector<long> ticks;
    VirtualClock* toolkit_clock = nullptr;
    Millis tickCost{0};

protected:
    void DoDataExchange(DataExchange& dx) override {
        dx.Radio(10, first);
        dx.Radio(20, second);
        dx.IntRange(30, number, 0, 32);
        dx.Check(40, lock);
    }
};

class DialogModel : public ::testing::Test {
protected:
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
    dlg.Click(11);
    EXPECT_EQ(dlg.Checked(10), 0);
    EXPECT_EQ(dlg.Checked(11), 1);
    EXPECT_EQ(dlg.Checked(21), 1);
    EXPECT_THAT(dlg.commands, ElementsAre(11));
    dlg.Click(40);
    EXPECT_EQ(dlg.Checked(40), 1);
    // A hidden or disabled control takes no clicks.
    dlg.Click(50);
    dlg.Show(50, true);
    dlg.Enable(50, false);
    dlg.Click(50);
    EXPECT_THAT(dlg.commands, ElementsAre(11));
}

TEST_F(DialogModel, RefreshAndCollect) {
    dlg.first = 1;
    dlg.second = -1;
    dlg.number = 17;
    dlg.lock = 1;
    ASSERT_TRUE(dlg.UpdateData(false));
    EXPECT_EQ(dlg.Checked(11), 1);
    EXPECT_EQ(dlg.Checked(20) + dlg.Checked(21), 0);
    EXPECT_EQ(dlg.Text(30), "17");

    dlg.Click(20);
    dlg.UserEdit(30, " 32 ");
    ASSERT_TRUE(dlg.UpdateData(true));
    EXPECT_EQ(dlg.second, 0);
    EXPECT_EQ(dlg.number, 32);
    EXPECT_TRUE(toolkit.MessageBoxes().empty());
}

TEST_F(DialogModel, FailedCollectTellsTheUserAndFocusesTheControl) {
    for (const char* typed : {"33", "abc", "", "1.5"}) {
        dlg.number = 5;
        dlg.UserEdit(30, typed);
        EXPECT_FALSE(dlg.UpdateData(true)) << typed;
        EXPECT_EQ(dlg.number, 5);
    }
    ASSERT_EQ(toolkit.MessageBoxes().size(), 4u);
    EXPECT_EQ(toolkit.MessageBoxes()[0].text, "Please enter an integer between 0 and 32.");
    EXPECT_EQ(toolkit.Window(dlg).focus, 30);
}

TEST_F(DialogModel, KeysGoWhereTheFocusAndTheTemplateSay) {
    constexpr int kLetterA = 0x41;
    struct Case {
        bool down;
        int key;
        int focus;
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
    Dialog plain(kPlain, toolkit);
    EXPECT_EQ(plain.DefaultButton(), kNoControl);
    // A dialog without one takes Enter all the same: it does not reach a control.
    EXPECT_TRUE(plain.Key(true, VK_RETURN, false, 1));
}

TEST_F(DialogModel, TrackBarPositionStaysInItsRange) {
    dlg.SetRange(60, -50, 50);
    dlg.SetPosition(60, 80);
    EXPECT_EQ(dlg.Control(60).position, 50);
    dlg.UserTrack(60, -7);
    EXPECT_EQ(dlg.Control(60).position, -7);
}

TEST_F(DialogModel, TimersTickOnVirtualTimeAndNeverPileUp) {
    toolkit.SetTimer(dlg, 1, Millis(25));
    toolkit.RunFor(Millis(100));
    EXPECT_THAT(dlg.ticks, ElementsAre(25, 50, 75, 100));
    // A tick that overruns its period leaves one tick pending, delivered as soon as the loop
    // is free again, not a backlog; a run never ends inside a handler's wait.
    dlg.ticks.clear();
    dlg.tickCost = Millis(60);
    toolkit.RunFor(Millis(100));
    EXPECT_THAT(dlg.ticks, ElementsAre(125, 185));
    EXPECT_EQ(clock.Now().count(), 245);
    toolkit.KillTimer(dlg, 1);
    EXPECT_FALSE(toolkit.TimerArmed(dlg, 1));
}

TEST_F(DialogModel, MessageBoxesAreScriptedAndKeepTheLoopRunning) {
    toolkit.SetTimer(dlg, 2, Millis(10));
    toolkit.AnswerMessageBox(IDNO, Millis(35));
    EXPECT_EQ(toolkit.MessageBox(&dlg, "Sure?", "Q", MbButtons::YesNo, MbIcon::Question), IDNO);
    EXPECT_THAT(dlg.ticks, ElementsAre(10, 20, 30));
    EXPECT_EQ(toolkit.MessageBox(&dlg, "Done", "", MbButtons::Ok, MbIcon::None), IDOK);
    EXPECT_EQ(toolkit.MessageBoxes().back().time.count(), 35);

    int posted = 0;
    toolkit.Post([&] { ++posted; });
    toolkit.RunFor(Millis(0));
    EXPECT_EQ(posted, 1);

    toolkit.Beep(1000, Millis(200));
    EXPECT_EQ(clock.Now().count(), 235);
    EXPECT_THROW(toolkit.ExitProcess(2), ProcessExit);
}

}  // namespace
}  // namespace vistaro
