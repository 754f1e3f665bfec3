// The keyboard as the Qt front end delivers it to the station: the real main window on Qt's
// offscreen desktop, the station core on the simulated camera and virtual time. Keys go in at
// the window, as the desktop sends them (X11 reports a held key as pairs of a release and a
// press, both marked as auto-repeat); the device's request log and the message boxes that
// open are what the test reads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "camera/camera_link.h"
#include "frontend/offscreen_application.h"
#include "frontend/qt/dialog_widget.h"
#include "frontend/qt/key_repeat.h"
#include "frontend/qt/qt_toolkit.h"
#include "head/head_commands.h"
#include "resources/main_dialog.h"
#include "sim/sim_device.h"
#include "station/kelda_dlg.h"
#include "testing/memory_log.h"
#include "testing/memory_registry.h"
#include "testing/virtual_clock.h"
#include "ui/property_sheet.h"

namespace vistaro {
namespace {

using test::EnsureApplication;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The head's command codes these tests look for, written down apart from the station's table.
constexpr std::uint32_t kZoomInMedium = 1;
constexpr std::uint32_t kZoomStop = 3;
constexpr std::uint32_t kZoomInSlow = 21;
constexpr std::uint32_t kUpStep = 161;
constexpr std::uint32_t kHeadCommandRegister = 7;

// How a desktop reports the repeats of a held key.
enum class Repeats {
    MarkedPairs,  // X11 as Qt reads it: a release and a press, both marked as repeats
    PressesOnly,  // X11 with detectable auto-repeat: presses alone, unmarked
};
constexpr Repeats kEveryRepeatForm[] = {Repeats::MarkedPairs, Repeats::PressesOnly};

struct Box {
    std::string caption;
    std::string text;
};

// The station as the vistaro program runs it, but on virtual time and an in-memory registry.
class QtStation : public ::testing::Test {
protected:
    QtStation()
        : link(device, log),
          dlg(StationPorts{link, registry, toolkit, clock, nullptr, &log}),
          window(dlg, toolkit, &dlg.m_Display) {}

    void SetUp() override {
        // Any box that opens is read and answered, so that a test never waits on one.
        boxWatch.setInterval(5);
        QObject::connect(&boxWatch, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            boxes.push_back({box->windowTitle().toStdString(), box->text().toStdString()});
            box->done(QMessageBox::Ok);
        });
        boxWatch.start();
        ASSERT_TRUE(dlg.OnInitDialog());
        dlg.m_PTZSpeed = 1;  // Med
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        ASSERT_THAT(boxes, IsEmpty());
        device.ClearLog();
    }

    // A key as the desktop sends it to the station's window.
    void Key(bool press, Qt::Key key, bool repeat, Qt::KeyboardModifiers modifiers = {},
             const QString& text = {}) {
        QTest::simulateEvent(window.windowHandle(), press, key, modifiers, text, repeat);
    }
    // Pressed, held through `repeats` auto-repeats, released.
    void Hold(Qt::Key key, int repeats, Qt::KeyboardModifiers modifiers = {},
              const QString& text = {}, Repeats how = Repeats::MarkedPairs) {
        Key(true, key, false, modifiers, text);
        for (int i = 0; i < repeats; ++i) {
            if (how == Repeats::MarkedPairs) Key(false, key, true, modifiers, text);
            Key(true, key, how == Repeats::MarkedPairs, modifiers, text);
        }
        Key(false, key, false, modifiers, text);
    }

    // The codes written to the head's command register since the set-up.
    std::vector<std::uint32_t> HeadCommands() const {
        std::vector<std::uint32_t> codes;
        for (const sim::SimRequest& r : device.Log())
            if (r.op == "wr" && r.reg == kHeadCommandRegister) codes.push_back(r.value);
        return codes;
    }

    // The control that holds the keyboard focus, as the station names it.
    int Focus() const {
        const QWidget* focus = QApplication::focusWidget();
        if (focus == nullptr) return kNoControl;
        for (const int id : dlg.ControlIds())
            if (window.ControlWidget(id) == focus) return id;
        return kDialogWindow;
    }
    // A key pressed and let go at once.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}, const QString& text = {}) {
        Key(true, key, false, modifiers, text);
        Key(false, key, false, modifiers, text);
    }

    struct ApplicationFirst {
        ApplicationFirst() { EnsureApplication(); }
    } application;
    QTimer boxWatch;
    VirtualClock clock;
    MemoryLog log{MemoryLog::kOff};
    sim::SimDevice device{clock};
    CameraLink link;
    MemoryRegistry registry;
    qt::QtToolkit toolkit;
    CKeldaDlg dlg;
    qt::DialogWidget window;
    std::vector<Box> boxes;
};

TEST_F(QtStation, AHeldZoomKeyZoomsOnceAndStopsOnceWhenLetGo) {
    for (const Repeats how : kEveryRepeatForm) {
        SCOPED_TRACE(how == Repeats::MarkedPairs ? "marked pairs" : "presses only");
        device.ClearLog();
        Hold(Qt::Key_Plus, 12, Qt::KeypadModifier, QStringLiteral("+"), how);
        EXPECT_THAT(HeadCommands(), ElementsAre(kZoomInMedium, kZoomStop));
        EXPECT_FALSE(device.Head().ZoomMoving());
        EXPECT_THAT(boxes, IsEmpty());
    }
}

TEST_F(QtStation, AHeldUpArrowStepsTheFullHeadFourTimes) {
    for (const Repeats how : kEveryRepeatForm) {
        SCOPED_TRACE(how == Repeats::MarkedPairs ? "marked pairs" : "presses only");
        device.ClearLog();
        Hold(Qt::Key_Up, 9, {}, {}, how);
        EXPECT_THAT(HeadCommands(), ElementsAre(kUpStep, kUpStep, kUpStep, kUpStep));
        // Let go and pressed again: the count starts over.
        Hold(Qt::Key_Up, 0, {}, {}, how);
        EXPECT_EQ(HeadCommands().size(), 5u);
    }
}

// A held key stops repeating when another is pressed: X11 then repeats Shift, as presses alone.
TEST_F(QtStation, ShiftDuringAHeldZoomKeySlowsItOnceAndBackToMediumOnce) {
    const Qt::KeyboardModifiers keypad = Qt::KeypadModifier;
    Key(true, Qt::Key_Plus, false, keypad, QStringLiteral("+"));
    Key(true, Qt::Key_Plus, false, keypad, QStringLiteral("+"));
    Key(true, Qt::Key_Shift, false, Qt::ShiftModifier | keypad);
    for (int i = 0; i < 6; ++i) Key(true, Qt::Key_Shift, false, Qt::ShiftModifier | keypad);
    Key(false, Qt::Key_Shift, false, keypad);
    Key(false, Qt::Key_Plus, false, keypad, QStringLiteral("+"));
    EXPECT_THAT(HeadCommands(), ElementsAre(kZoomInMedium, kZoomInSlow, kZoomInMedium, kZoomStop));
}

TEST_F(QtStation, AStrayKeyIsShownOnlyWhenTheWindowItselfHasTheFocus) {
    struct Case {
        const char* where;
        int focus;  // as the station names it
        bool shown;
    };
    const Case cases[] = {
        {"the window itself", kDialogWindow, true},
        {"the subject-distance edit", IDC_SUBJECT_DISTANCE, false},
        {"the capture button", IDC_CAPTURE, false},
        {"no window", kNoControl, false},
    };
    for (const Case& c : cases) {
        boxes.clear();
        // The window takes the keyboard back from a box of the case before.
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window)) << c.where;
        window.SetModelFocus(c.focus);
        if (c.focus == IDC_SUBJECT_DISTANCE) {
            ASSERT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
        }
        Key(true, Qt::Key_A, false, {}, QStringLiteral("a"));
        QTest::qWait(50);  // a box is seen and answered meanwhile
        Key(false, Qt::Key_A, false, {}, QStringLiteral("a"));
        if (c.shown) {
            // No caption of its own: the desktop's default one, the station's name.
            ASSERT_EQ(boxes.size(), 1u) << c.where;
            EXPECT_EQ(boxes[0].text, "Key Down");
            EXPECT_EQ(boxes[0].caption, "Vistaro");
        } else {
            EXPECT_THAT(boxes, IsEmpty()) << c.where;
        }
    }
    EXPECT_THAT(HeadCommands(), IsEmpty());
}

// Tab and Shift+Tab visit the buttons in the template's order; a radio group is one stop, at its
// checked button; the read-only subject distance and the hidden colour controls are none.
TEST_F(QtStation, TabVisitsTheControlsInTheTemplatesOrder) {
    ASSERT_EQ(dlg.Checked(IDC_FLASH_OFF), 1);
    ASSERT_EQ(dlg.Checked(IDC_PREVIEW_YES), 1);
    const std::vector<int> order{IDC_ZOOMIN,  IDC_ZOOMOUT,   IDC_IRIS,
                                 IDC_DARKER,  IDC_FLASH_OFF, IDC_PREVIEW_YES,
                                 IDC_CAPTURE, IDC_ADJUST,    IDC_AUTO_WHITE};
    // From no window at all (where choosing a radio button leaves the keyboard), the first.
    window.SetModelFocus(kNoControl);
    std::vector<int> forward;
    for (std::size_t i = 0; i <= order.size(); ++i) {
        Press(Qt::Key_Tab);
        forward.push_back(Focus());
    }
    std::vector<int> expected = order;
    expected.push_back(order.front());  // round the end
    EXPECT_EQ(forward, expected);
    std::vector<int> backward;
    for (std::size_t i = 0; i < order.size(); ++i) {
        Press(Qt::Key_Backtab, Qt::ShiftModifier);
        backward.push_back(Focus());
    }
    EXPECT_EQ(backward, std::vector<int>(order.rbegin(), order.rend()));
    // The stop moves with the check.
    dlg.Click(IDC_FLASH_ON);
    window.SetModelFocus(IDC_DARKER);
    Press(Qt::Key_Tab);
    EXPECT_EQ(Focus(), IDC_FLASH_ON);
    EXPECT_THAT(HeadCommands(), IsEmpty());
    EXPECT_THAT(boxes, IsEmpty());
}

// The station's keyboard handling sees each key before the dialog's navigation, as on the
// original platform: an arrow moves within a radio group only where the head keys pass it.
TEST_F(QtStation, ArrowsMoveWithinARadioGroupWhereTheHeadKeysLetThemThrough) {
    struct Case {
        const char* what;
        int head;
        int focus;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int checked;  // of the flash pair afterwards
        std::vector<std::uint32_t> sent;
    };
    const Case cases[] = {
        {"full head, Right on Flash Off",
         kHeadFull,
         IDC_FLASH_OFF,
         Qt::Key_Right,
         {},
         IDC_FLASH_ON,
         {}},
        {"full head, Up on Flash Off: round the group, and a step",
         kHeadFull,
         IDC_FLASH_OFF,
         Qt::Key_Up,
         {},
         IDC_FLASH_ON,
         {kUpStep}},
        {"basic head, Right is the head's",
         kHeadBasic,
         IDC_FLASH_OFF,
         Qt::Key_Right,
         {},
         IDC_FLASH_OFF,
         {}},
        {"basic head, Shift+Right passes",
         kHeadBasic,
         IDC_FLASH_OFF,
         Qt::Key_Right,
         Qt::ShiftModifier,
         IDC_FLASH_ON,
         {}},
        {"the window itself: a head key only",
         kHeadFull,
         kDialogWindow,
         Qt::Key_Right,
         {},
         IDC_FLASH_OFF,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dlg.Click(IDC_FLASH_OFF);
        dlg.m_HeadClass = c.head;
        device.ClearLog();
        window.SetModelFocus(c.focus);
        if (c.modifiers & Qt::ShiftModifier) Key(true, Qt::Key_Shift, false, Qt::ShiftModifier);
        Press(c.key, c.modifiers);
        if (c.modifiers & Qt::ShiftModifier) Key(false, Qt::Key_Shift, false);
        EXPECT_EQ(dlg.Checked(c.checked), 1);
        // The choice reached the setting, and the station took the keyboard from the group.
        EXPECT_EQ(dlg.m_FlashCapture, c.checked == IDC_FLASH_ON ? 1 : 0);
        EXPECT_EQ(HeadCommands(), c.sent);
        EXPECT_THAT(boxes, IsEmpty());
    }
}

// Space presses the focused button; Enter presses "&CAPTURE" wherever the focus is, and so does
// Alt+C, its mnemonic.
TEST_F(QtStation, SpacePressesTheFocusedButtonAndEnterOrAltCCaptures) {
    window.SetModelFocus(IDC_PREVIEW_NO);
    Press(Qt::Key_Space, {}, QStringLiteral(" "));
    EXPECT_EQ(dlg.Checked(IDC_PREVIEW_NO), 1);
    EXPECT_EQ(dlg.m_PreviewCapture, 0);
    dlg.Click(IDC_PREVIEW_YES);  // a picture under review shows Save

    struct Case {
        const char* what;
        int focus;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        {"Enter on \"&Adjust\"", IDC_ADJUST, Qt::Key_Return, {}},
        {"Enter on a radio button", IDC_FLASH_OFF, Qt::Key_Return, {}},
        {"Alt+C", IDC_ZOOMIN, Qt::Key_C, Qt::AltModifier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(dlg.Control(IDC_CAPTURE).visible);
        window.SetModelFocus(c.focus);
        Press(c.key, c.modifiers);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return dlg.Control(IDC_SAVE).visible; }, 2000));  // reviewed
        EXPECT_THAT(boxes, IsEmpty());
        dlg.Click(IDC_DONT_SAVE);
    }
}

// Shift+F10 and the menu key open the window's menu; Shift let go while it is open is heard, so
// the zoom keys do not go on at the slow speed.
TEST_F(QtStation, ShiftF10AndTheMenuKeyOpenTheWindowsMenu) {
    int chosen = 0;
    window.AddSystemMenuItem(QStringLiteral("About Vistaro"), [&] { ++chosen; });
    std::vector<QStringList> menus;
    bool answered = false;  // the open menu, until the next key opens one
    QTimer menuWatch;
    menuWatch.setInterval(5);
    QObject::connect(&menuWatch, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr || answered) return;
        answered = true;
        QStringList items;
        for (const QAction* action : menu->actions()) items << action->text();
        menus.push_back(items);
        QTest::simulateEvent(menu->windowHandle(), false, Qt::Key_F10, {}, {}, false);
        QTest::simulateEvent(menu->windowHandle(), false, Qt::Key_Shift, {}, {}, false);
        menu->setActiveAction(menu->actions().value(0));
        QTest::simulateEvent(menu->windowHandle(), true, Qt::Key_Return, {}, {}, false);
    });
    menuWatch.start();
    Key(true, Qt::Key_Shift, false, Qt::ShiftModifier);
    Key(true, Qt::Key_F10, false, Qt::ShiftModifier);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0], QStringList{QStringLiteral("About Vistaro")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return chosen == 1; }, 1000));
    EXPECT_EQ(dlg.m_ShiftDown, 0);

    window.SetModelFocus(kDialogWindow);  // a stray key here would show its box
    answered = false;
    Press(Qt::Key_Menu);
    EXPECT_EQ(menus.size(), 2u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return chosen == 2; }, 1000));
    EXPECT_THAT(boxes, IsEmpty());
    EXPECT_THAT(HeadCommands(), IsEmpty());
}

// A picture button's tip is its words for the operator, and its template's text is a name.
TEST_F(QtStation, ButtonsShowNoInternalNameAsTheirTip) {
    for (const int id : dlg.ControlIds()) {
        const auto* button = qobject_cast<const QPushButton*>(window.ControlWidget(id));
        if (button == nullptr) continue;
        SCOPED_TRACE(dlg.Text(id));
        EXPECT_TRUE(button->toolTip().isEmpty() || button->toolTip() == button->text());
        if (dlg.Control(id).source->style & kBitmapButton) {
            EXPECT_TRUE(button->text().isEmpty());
        }
    }
}

// A sheet's row of tabs is a stop before its page's controls; the arrows there choose the page,
// and Ctrl+Tab does from anywhere on the sheet.
TEST(SheetKeyboard, TheTabsTakeTheFocusAndChooseThePage) {
    EnsureApplication();
    static constexpr std::array kFirst{
        ControlTemplate{40, ControlKind::PushButton, "One", kStyleNone, {10, 10, 60, 22}},
        ControlTemplate{41, ControlKind::PushButton, "Two", kStyleNone, {10, 40, 60, 22}},
    };
    static constexpr std::array kSecond{
        ControlTemplate{50, ControlKind::PushButton, "Three", kStyleNone, {10, 10, 60, 22}},
    };
    static constexpr DialogTemplate kFirstPage{1, "First", {200, 100}, kFirst};
    static constexpr DialogTemplate kSecondPage{2, "Second", {200, 100}, kSecond};
    qt::QtToolkit toolkit;
    PropertyPage first(kFirstPage, toolkit);
    PropertyPage second(kSecondPage, toolkit);
    PropertySheet sheet("Adjust", toolkit);
    sheet.AddPage(first);
    sheet.AddPage(second);
    ASSERT_TRUE(sheet.Create());
    qt::DialogWidget* window = toolkit.WidgetOf(sheet);
    ASSERT_NE(window, nullptr);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::simulateEvent(window->windowHandle(), true, key, modifiers, {}, false);
        QTest::simulateEvent(window->windowHandle(), false, key, modifiers, {}, false);
    };
    const auto focused = [&](const Dialog& page, int id) {
        const qt::DialogWidget* shown = toolkit.WidgetOf(page);
        return shown != nullptr && QApplication::focusWidget() == shown->ControlWidget(id);
    };
    QWidget* tabs = window->ControlWidget(IDC_SHEET_TABS);
    ASSERT_NE(tabs, nullptr);
    tabs->setFocus();
    press(Qt::Key_Tab);
    EXPECT_TRUE(focused(first, 40));
    press(Qt::Key_Tab);
    EXPECT_TRUE(focused(first, 41));
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(tabs->isAncestorOf(QApplication::focusWidget()));
    press(Qt::Key_Right);
    EXPECT_EQ(sheet.ActiveIndex(), 1);
    press(Qt::Key_Tab);
    EXPECT_TRUE(focused(second, 50));
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(sheet.ActiveIndex(), 0);
    sheet.DestroyWindow();
    // The widgets go before the pages they show.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A desktop whose repeats cannot be told apart (an X server without detectable auto-repeat,
// where Qt marks a pair only when it wins a race): each release waits a moment for the press
// that would make it a repeat.
TEST(HeldBackReleases, APressOfTheSameKeyAtTheSameTimeMakesTheReleaseARepeat) {
    EnsureApplication();
    struct Event {
        bool down;
        int key;
        std::uint64_t time;
    };
    struct Case {
        const char* what;
        std::vector<Event> events;
        std::string heard;  // "+K" key-down, "*K" repeat, "-K" key-up
    };
    constexpr int A = Qt::Key_A;
    constexpr int B = Qt::Key_B;
    const Case cases[] = {
        {"held through two repeats",
         {{true, A, 100},
          {false, A, 400},
          {true, A, 400},
          {false, A, 433},
          {true, A, 433},
          {false, A, 500}},
         "+A *A *A -A"},
        {"let go and pressed again later", {{true, A, 1}, {false, A, 2}, {true, A, 3}}, "+A -A +A"},
        {"another key at the same time", {{true, A, 1}, {false, A, 2}, {true, B, 2}}, "+A -A +B"},
        {"the release alone comes out after a moment", {{true, A, 1}, {false, A, 2}}, "+A -A"},
        {"a press of a key still held is a repeat", {{true, A, 1}, {true, A, 2}}, "+A *A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string heard;
        qt::KeyRepeat keys(qt::RepeatSource::HeldBackReleases,
                           [&](bool down, const QKeyEvent& event, bool repeat) {
                               if (!heard.empty()) heard += ' ';
                               heard += down ? (repeat ? '*' : '+') : '-';
                               heard += static_cast<char>(event.key());
                               return true;
                           });
        for (const Event& e : c.events) {
            QKeyEvent event(e.down ? QEvent::KeyPress : QEvent::KeyRelease, e.key, {});
            event.setTimestamp(e.time);
            keys.Key(event, e.down);
        }
        QTest::qWait(60);  // longer than a release is held back
        EXPECT_EQ(heard, c.heard);
    }
}

// The release of a key the station takes (Space on a focused button, say) is the control's at
// once: a button held back from its release would stay down and never be pressed.
TEST(HeldBackReleases, TheFocusedControlHasTheReleaseAtOnce) {
    EnsureApplication();
    std::string heard;
    qt::KeyRepeat keys(qt::RepeatSource::HeldBackReleases, [&](bool down, const QKeyEvent&, bool) {
        heard += down ? '+' : '-';
        return true;
    });
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, {});
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, {});
    EXPECT_TRUE(keys.Key(press, true));
    EXPECT_FALSE(keys.Key(release, false));
    QTest::qWait(60);  // longer than a release is held back
    EXPECT_EQ(heard, "+-");
}

TEST(HeldBackReleases, AWindowThatLosesTheKeyboardForgetsWhatItHeld) {
    EnsureApplication();
    std::string heard;
    qt::KeyRepeat keys(qt::RepeatSource::PressesOnly,
                       [&](bool down, const QKeyEvent&, bool repeat) {
                           heard += down ? (repeat ? '*' : '+') : '-';
                           return true;
                       });
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, {});
    keys.Key(press, true);
    keys.Key(press, true);
    keys.Reset();  // let go while another window had the keyboard
    keys.Key(press, true);
    EXPECT_EQ(heard, "+*+");
}

// The value edits beside the up-downs take no typing, and look it.
TEST_F(QtStation, AReadOnlyEditIsDrawnOnTheWindowsFace) {
    static constexpr std::array kControls{
        ControlTemplate{30, ControlKind::Edit, "7", kReadOnly, {10, 10, 40, 20}},
        ControlTemplate{31, ControlKind::Edit, "8", kStyleNone, {10, 40, 40, 20}},
    };
    static constexpr DialogTemplate kValues{2, "Values", {100, 80}, kControls};
    Dialog values(kValues, toolkit);
    qt::DialogWidget shown(values, toolkit);
    const auto* readOnly = qobject_cast<QLineEdit*>(shown.ControlWidget(30));
    const auto* typed = qobject_cast<QLineEdit*>(shown.ControlWidget(31));
    ASSERT_NE(readOnly, nullptr);
    ASSERT_NE(typed, nullptr);
    const QColor face = readOnly->palette().color(QPalette::Window);
    EXPECT_EQ(readOnly->palette().color(QPalette::Base), face);
    EXPECT_NE(typed->palette().color(QPalette::Base), face);
    // Made typeable at run time, it looks so again.
    values.SetReadOnly(30, false);
    EXPECT_NE(readOnly->palette().color(QPalette::Base), face);
}

}  // namespace
}  // namespace vistaro
