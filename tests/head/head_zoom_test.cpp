// Zoom from the keypad and the zoom buttons, the arrow keys and the stray key-down message,
// through the harness on the simulated head: each flow is a script of key and cursor events with
// what each event returns and the head traffic it all causes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/main_dialog.h"
#include "support/station_harness.h"

namespace vistaro::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct Step {
    enum Kind { Down, Up, Cursor, Wait } kind;
    int a;            // the key, the window under the cursor, or milliseconds
    int b = 0;        // the mouse message
    int result = -1;  // consumed (keys) or handled (cursor): 1 or 0; -1 when it does not matter
};

Step KeyDn(int vk, int consumed) { return {Step::Down, vk, 0, consumed}; }
Step KeyUp(int vk, int consumed) { return {Step::Up, vk, 0, consumed}; }
Step Mouse(int window, int message, int handled) {
    return {Step::Cursor, window, message, handled};
}
Step Pause(int ms) { return {Step::Wait, ms}; }

constexpr int kPass = 0, kConsume = 1;

struct Flow {
    const char* what;
    const char* plan;
    std::int32_t speed;  // m_PTZSpeed
    std::vector<Step> steps;
    std::string traffic;
};

void RunFlow(const Flow& flow, StationHarness& h) {
    h.dlg.m_PTZSpeed = flow.speed;
    h.MarkTimeline();
    for (std::size_t i = 0; i < flow.steps.size(); ++i) {
        const Step& s = flow.steps[i];
        int result = -1;
        switch (s.kind) {
            case Step::Down: result = h.dlg.PreTranslateKey(true, s.a, false) ? 1 : 0; break;
            case Step::Up: result = h.dlg.PreTranslateKey(false, s.a, false) ? 1 : 0; break;
            case Step::Cursor: result = h.SetCursor(s.a, s.b) ? 1 : 0; break;
            case Step::Wait: h.RunFor(Millis(s.a)); break;
        }
        if (s.result >= 0) {
            EXPECT_EQ(result, s.result) << flow.what << ", step " << i;
        }
    }
    EXPECT_EQ(h.Timeline(), flow.traffic) << flow.what;
}

TEST(ZoomKeys, StartChangeAndStopTheZoom) {
    const Flow flows[] = {
        {"plus at Med, Shift pressed and released while it runs",
         "",
         1,
         {KeyDn(VK_ADD, kConsume), KeyDn(VK_ADD, kConsume), KeyDn(VK_SHIFT, kPass),
          KeyDn(VK_SHIFT, kPass), KeyUp(VK_SHIFT, kPass), KeyUp(VK_ADD, kConsume)},
         "send ZoomInMedium · send ZoomInSlow · send ZoomInMedium · +85 ms · send ZoomStop"},
        {"Ctrl during a minus zoom, released before minus",
         "",
         1,
         {KeyDn(VK_SUBTRACT, kConsume), KeyDn(VK_CONTROL, kPass), KeyUp(VK_CONTROL, kPass),
          KeyUp(VK_SUBTRACT, kConsume)},
         "send ZoomOutMedium · send ZoomOutFast · send ZoomOutMedium · +85 ms · send ZoomStop"},
        // Releasing the modifier goes to medium even when the setting is slow.
        {"Ctrl during a plus zoom at Slow",
         "",
         0,
         {KeyDn(VK_ADD, kConsume), KeyDn(VK_CONTROL, kPass), KeyUp(VK_CONTROL, kPass),
          KeyUp(VK_ADD, kConsume)},
         "send ZoomInSlow · send ZoomInFast · send ZoomInMedium · +85 ms · send ZoomStop"},
        // With a modifier held first, the zoom key is passed on.
        {"minus with Ctrl held",
         "",
         1,
         {KeyDn(VK_CONTROL, kPass), KeyDn(VK_SUBTRACT, kPass), KeyUp(VK_SUBTRACT, kConsume),
          KeyUp(VK_CONTROL, kPass)},
         "send ZoomOutFast · +85 ms · send ZoomStop"},
        {"plus with Shift and Ctrl held: Shift wins",
         "",
         2,
         {KeyDn(VK_SHIFT, kPass), KeyDn(VK_CONTROL, kPass), KeyDn(VK_ADD, kPass),
          KeyUp(VK_ADD, kConsume)},
         "send ZoomInSlow · +85 ms · send ZoomStop"},
        {"speed 7 counts as medium",
         "",
         7,
         {KeyDn(VK_ADD, kConsume), KeyUp(VK_ADD, kConsume)},
         "send ZoomInMedium · +85 ms · send ZoomStop"},
        {"Fast",
         "",
         2,
         {KeyDn(VK_SUBTRACT, kConsume), KeyUp(VK_SUBTRACT, kConsume)},
         "send ZoomOutFast · +85 ms · send ZoomStop"},
        // Four counted Down key-downs, then the fifth sets the Down flag: Shift no longer
        // changes the running zoom.
        {"Shift with an arrow flag set",
         "",
         1,
         {KeyDn(VK_ADD, kConsume), KeyDn(VK_DOWN, kPass), KeyDn(VK_DOWN, kPass),
          KeyDn(VK_DOWN, kPass), KeyDn(VK_DOWN, kPass), KeyDn(VK_DOWN, kConsume),
          KeyDn(VK_SHIFT, kPass), KeyUp(VK_SHIFT, kPass), KeyUp(VK_DOWN, kConsume),
          KeyUp(VK_ADD, kConsume)},
         "send ZoomInMedium · +170 ms · send ZoomStop"},
    };
    for (const Flow& flow : flows) {
        StationHarness h(StationHarness::WithPlan(flow.plan));
        h.StartHead();
        RunFlow(flow, h);
        EXPECT_FALSE(h.device.Head().ZoomMoving()) << flow.what;
        EXPECT_THAT(h.MessageTexts(), IsEmpty()) << flow.what;
    }
}

// A desktop that reports a held key as releases and presses marked as repeats: the releases
// let go of nothing, the presses are repeated key-downs.
TEST(HeldKeys, AReleaseMarkedAsARepeatIsNoRelease) {
    StationHarness h;
    h.StartHead();
    h.dlg.m_PTZSpeed = 1;
    for (int key : {VK_ADD, VK_UP}) {
        h.KeyDown(key);
        for (int i = 0; i < 6; ++i) {
            h.KeyUp(key, true);
            h.KeyDown(key, true);
        }
        h.KeyUp(key);
    }
    EXPECT_EQ(h.Timeline(),
              "send ZoomInMedium · +85 ms · send ZoomStop · send UpStep · send UpStep · "
              "send UpStep · send UpStep · +85 ms");
}

TEST(ArrowKeys, CountFourKeyDownsOnAFullHead) {
    const Flow flows[] = {
        {"Up held on a full head, released, pressed again",
         "",
         1,
         {KeyDn(VK_UP, kPass), KeyDn(VK_UP, kPass), KeyDn(VK_UP, kPass), KeyDn(VK_UP, kPass),
          KeyDn(VK_UP, kPass), KeyDn(VK_UP, kPass), KeyUp(VK_UP, kConsume), KeyDn(VK_UP, kPass)},
         "send UpStep · send UpStep · send UpStep · send UpStep · +85 ms · send UpStep"},
        {"Up on a basic head",
         "model=63",
         1,
         {KeyDn(VK_UP, kPass), KeyDn(VK_UP, kPass), KeyUp(VK_UP, kConsume)},
         "+85 ms"},
        // No counting on a basic head: the flag acts at once. A held arrow is consumed, unless
        // Shift or Ctrl is held on its first key-down.
        {"Left and Right on a basic head",
         "model=63",
         1,
         {KeyDn(VK_LEFT, kConsume), KeyDn(VK_LEFT, kConsume), KeyUp(VK_LEFT, kConsume),
          KeyDn(VK_SHIFT, kPass), KeyDn(VK_RIGHT, kPass), KeyDn(VK_RIGHT, kConsume),
          KeyDn(VK_LEFT, kPass), KeyDn(VK_LEFT, kConsume),
          // Releasing Right clears the Left flag too: the next Left acts as a first one.
          KeyUp(VK_RIGHT, kConsume), KeyDn(VK_LEFT, kPass), KeyUp(VK_SHIFT, kPass)},
         "+170 ms"},
        {"Down after the count on a full head",
         "",
         1,
         {KeyDn(VK_DOWN, kPass), KeyDn(VK_DOWN, kPass), KeyDn(VK_DOWN, kPass),
          KeyDn(VK_DOWN, kPass), KeyDn(VK_DOWN, kConsume), KeyDn(VK_DOWN, kConsume),
          KeyUp(VK_DOWN, kConsume), KeyDn(VK_DOWN, kPass)},
         "+85 ms"},
    };
    for (const Flow& flow : flows) {
        StationHarness h(StationHarness::WithPlan(flow.plan));
        h.StartHead();
        RunFlow(flow, h);
    }
}

TEST(ArrowKeys, UpReleaseTakesTheFocusFromEveryControl) {
    StationHarness h;
    h.StartHead();
    h.toolkit.SetFocus(h.dlg, IDC_CAPTURE);
    h.KeyDown(VK_UP);
    h.KeyUp(VK_UP);
    EXPECT_EQ(h.toolkit.Window(h.dlg).focus, kNoControl);
}

TEST(ZoomButtons, ZoomFromThePressToTheFirstCursorUpdateAfterTheRelease) {
    const Flow flows[] = {
        // A second press without a move in between starts nothing new.
        {"released over the button",
         "",
         1,
         {Mouse(IDC_ZOOMIN, WM_LBUTTONDOWN, 1), Mouse(IDC_ZOOMIN, WM_LBUTTONDOWN, 1),
          Mouse(IDC_ZOOMIN, WM_MOUSEMOVE, 1), Mouse(IDC_ZOOMIN, WM_MOUSEMOVE, 1)},
         "send ZoomInMedium · +75 ms · send ZoomStop"},
        {"released over the other zoom button",
         "",
         0,
         {Mouse(IDC_ZOOMOUT, WM_LBUTTONDOWN, 1), Mouse(IDC_ZOOMIN, WM_MOUSEMOVE, 1)},
         "send ZoomOutSlow · +75 ms · send ZoomStop"},
        // Elsewhere over the window: the stop first, then the pause.
        {"released over the dialog",
         "",
         2,
         {Mouse(IDC_ZOOMOUT, WM_LBUTTONDOWN, 1), Mouse(kDialogWindow, WM_MOUSEMOVE, 0),
          Mouse(kDialogWindow, WM_MOUSEMOVE, 0)},
         "send ZoomOutFast · send ZoomStop · +100 ms"},
        {"released over the preview",
         "",
         1,
         {Mouse(IDC_ZOOMIN, WM_LBUTTONDOWN, 1), Mouse(IDC_PREVIEW_WINDOW, WM_MOUSEMOVE, 0)},
         "send ZoomInMedium · send ZoomStop · +100 ms"},
        // Any other mouse message over a zoom button counts as elsewhere.
        {"button-up over the button",
         "",
         1,
         {Mouse(IDC_ZOOMIN, WM_LBUTTONDOWN, 1), Mouse(IDC_ZOOMIN, WM_LBUTTONUP, 0)},
         "send ZoomInMedium · send ZoomStop · +100 ms"},
        // Dragged off the window: no cursor update arrives until the cursor comes back.
        {"dragged off the window",
         "",
         1,
         {Mouse(IDC_ZOOMIN, WM_LBUTTONDOWN, 1), Pause(2000), Mouse(IDC_ZOOMOUT, WM_MOUSEMOVE, 1)},
         "send ZoomInMedium · +2075 ms · send ZoomStop"},
        // Ctrl wins over Shift on the buttons.
        {"Shift and Ctrl held",
         "",
         1,
         {KeyDn(VK_SHIFT, kPass), KeyDn(VK_CONTROL, kPass), Mouse(IDC_ZOOMIN, WM_LBUTTONDOWN, 1),
          Mouse(IDC_ZOOMIN, WM_MOUSEMOVE, 1)},
         "send ZoomInFast · +75 ms · send ZoomStop"},
        {"Shift held",
         "",
         2,
         {KeyDn(VK_SHIFT, kPass), Mouse(IDC_ZOOMOUT, WM_LBUTTONDOWN, 1),
          Mouse(IDC_ZOOMOUT, WM_MOUSEMOVE, 1)},
         "send ZoomOutSlow · +75 ms · send ZoomStop"},
        {"no zoom running",
         "",
         1,
         {Mouse(IDC_ZOOMIN, WM_MOUSEMOVE, 1), Mouse(kDialogWindow, WM_MOUSEMOVE, 0),
          Mouse(IDC_CAPTURE, WM_LBUTTONDOWN, 0)},
         ""},
    };
    for (const Flow& flow : flows) {
        StationHarness h;
        h.StartHead();
        RunFlow(flow, h);
        EXPECT_FALSE(h.device.Head().ZoomMoving()) << flow.what;
        EXPECT_EQ(h.dlg.m_ZoomButtonActive, 0) << flow.what;
    }
}

TEST(ZoomButtons, TheZoomRunsOnTheHeadUntilTheStop) {
    StationHarness h;
    h.StartHead();
    h.SetCursor(IDC_ZOOMIN, WM_LBUTTONDOWN);
    h.RunFor(Millis(2000));
    EXPECT_TRUE(h.device.Head().ZoomMoving());
    h.SetCursor(IDC_ZOOMOUT, WM_MOUSEMOVE);
    EXPECT_EQ(h.device.Head().ZoomPosition(), 4096 * 2075 / 1000);  // medium, until the stop
}

TEST(ZoomButtons, AStopAwayFromTheButtonsResetsTheArrowCount) {
    StationHarness h;
    h.StartHead();
    h.KeyDown(VK_UP);
    h.KeyDown(VK_UP);
    h.SetCursor(IDC_ZOOMIN, WM_LBUTTONDOWN);
    h.SetCursor(IDC_ZOOMIN, WM_MOUSEMOVE);
    EXPECT_EQ(h.dlg.m_KeyRepeatCount, 2);  // stopped over the button: the count stays
    h.SetCursor(IDC_ZOOMIN, WM_LBUTTONDOWN);
    h.SetCursor(kDialogWindow, WM_MOUSEMOVE);
    EXPECT_EQ(h.dlg.m_KeyRepeatCount, 0);
}

TEST(ZoomLock, ShowsItsMessageAndSendsNoZoom) {
    StationHarness h;
    h.StartHead();
    h.dlg.m_LockZoom = 1;
    const Flow flow{
        "locked",
        "",
        1,
        {KeyDn(VK_ADD, kPass), KeyDn(VK_ADD, kPass), KeyUp(VK_ADD, kConsume),
         KeyDn(VK_SUBTRACT, kPass), KeyUp(VK_SUBTRACT, kConsume),
         Mouse(IDC_ZOOMIN, WM_LBUTTONDOWN, 1), Mouse(IDC_ZOOMIN, WM_MOUSEMOVE, 1),
         Mouse(IDC_ZOOMOUT, WM_LBUTTONDOWN, 1), Mouse(kDialogWindow, WM_MOUSEMOVE, 0)},
        // The key-ups still send their stop; auto-repeat shows the box again.
        "box Zoom Locked · box Zoom Locked · +85 ms · send ZoomStop · box Zoom Locked · "
        "+85 ms · send ZoomStop · box Zoom Locked · box Zoom Locked"};
    RunFlow(flow, h);
    EXPECT_THAT(
        h.MessageTexts(),
        ElementsAre("Zoom is locked, See administrator", "Zoom is locked, See administrator",
                    "Zoom is locked, See administrator", "Zoom is locked, See administrator",
                    "Zoom is locked. See administrator."));
    for (const auto& box : h.toolkit.MessageBoxes()) EXPECT_EQ(box.buttons, MbButtons::Ok);
    EXPECT_EQ(h.device.Head().ZoomPosition(), 0);
}

TEST(StrayKeyDown, ShowsItsMessageOnlyForAKeyThatReachedTheWindowItself) {
    constexpr int kLetterA = 0x41;
    struct Case {
        int focus;
        int key;
        bool shown;
    };
    const Case cases[] = {
        {kDialogWindow, kLetterA, true},     {IDC_CAPTURE, kLetterA, false},
        {kNoControl, kLetterA, false},       {kDialogWindow, VK_ADD, false},  // consumed
        {kDialogWindow, VK_SHIFT, false},  // passed, but the keyboard handling's own
        {kDialogWindow, VK_UP, false},     // passed
        {kDialogWindow, VK_SUBTRACT, false},
    };
    for (const Case& c : cases) {
        StationHarness h;
        h.StartHead();
        h.toolkit.SetFocus(h.dlg, c.focus);
        h.KeyDown(c.key);
        if (c.shown) {
            ASSERT_EQ(h.toolkit.MessageBoxes().size(), 1u);
            EXPECT_EQ(h.toolkit.MessageBoxes()[0].text, "Key Down");
            // No caption of its own: the desktop gives its default one.
            EXPECT_EQ(h.toolkit.MessageBoxes()[0].caption, "");
        } else {
            EXPECT_THAT(h.MessageTexts(), IsEmpty()) << c.focus << "/" << c.key;
        }
    }
}

}  // namespace
}  // namespace vistaro::test
