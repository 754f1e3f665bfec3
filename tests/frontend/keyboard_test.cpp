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
#include <QMessageBox>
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
#include "resources/main_dialog.h"
#include "sim/sim_device.h"
#include "station/kelda_dlg.h"
#include "testing/memory_log.h"
#include "testing/memory_registry.h"
#include "testing/virtual_clock.h"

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
