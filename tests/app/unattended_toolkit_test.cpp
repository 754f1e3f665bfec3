// The one-picture mode's desktop: message boxes as lines on standard error, answered with their
// default button; everything else the front end's toolkit does.
#include "app/unattended_toolkit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "app/box_caption.h"
#include "testing/fake_toolkit.h"
#include "testing/virtual_clock.h"
#include "ui/dialog.h"

namespace vistaro::app {
namespace {

using ::testing::IsEmpty;

// Exercises a toolkit that wraps another one: message boxes become lines on standard error, and
// the other calls tested reach the fake desktop underneath. Calls go in through the wrapper, and
// their effect is read back from captured standard error or from what the fake desktop recorded.
// The clock is virtual, so a blocking call is checked by how far it moved the time. The dialogs
// share one template with a single default button.
constexpr std::array kControls{
    ControlTemplate{1, ControlKind::PushButton, "OK", kDefaultButton, {}},
};
constexpr DialogTemplate kTemplate{7, "Window", {200, 100}, kControls};

class Unattended : public ::testing::Test {
protected:
    // The declaration order matters: the desktop is built from the clock, the toolkit from the
    // desktop and the window from the toolkit, so moving one up would hand out an object not yet
    // constructed.
    VirtualClock clock;
    FakeToolkit desktop{clock};
    UnattendedToolkit toolkit{desktop};
    Dialog window{kTemplate, toolkit};
};

TEST_F(Unattended, ABoxIsOneLineOnStandardErrorAnsweredWithItsDefaultButton) {
    // An empty caption is replaced by this system's own box caption, so the expected lines take it
    // from the same constant.
    const std::string byDefault(kThisSystemCaptions.box);
    struct Case {
        MbButtons buttons;
        const char* caption;
        const char* text;
        int answer;
        std::string line;
    };
    const Case cases[] = {
        {MbButtons::Ok, "Error 0", "Failure to start device", IDOK,
         "Error 0: Failure to start device\n"},
        {MbButtons::OkCancel, "Notice", "Go on?", IDOK, "Notice: Go on?\n"},
        {MbButtons::YesNo, "", "Save the picture?", IDYES, byDefault + ": Save the picture?\n"},
        {MbButtons::YesNoCancel, "Q", "Keep it?", IDYES, "Q: Keep it?\n"},
        {MbButtons::RetryCancel, "Camera", "Try again?", IDRETRY, "Camera: Try again?\n"},
        // A line break is written as \n, so that a box is always one line; carriage returns go.
        {MbButtons::Ok, "", "Place a white card\r\nin front of the camera.\nThen OK.\n", IDOK,
         byDefault + ": Place a white card\\nin front of the camera.\\nThen OK.\\n\n"},
        {MbButtons::Ok, "", "", IDOK, byDefault + ": \n"},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        const int answer =
            toolkit.MessageBox(&window, c.text, c.caption, c.buttons, MbIcon::Warning);
        // This also ends the capture, so each case compares its own output alone and a second line
        // would fail the exact match.
        const std::string written = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, c.answer) << c.text;
        EXPECT_EQ(written, c.line);
    }
    EXPECT_THAT(desktop.MessageBoxes(), IsEmpty()) << "nobody is there to see a box";
}

TEST_F(Unattended, EveryOtherCallIsTheDesktops) {
    toolkit.SetTimer(window, 3, Millis(25));
    EXPECT_TRUE(desktop.TimerArmed(window, 3));
    toolkit.KillTimer(window, 3);
    EXPECT_FALSE(desktop.TimerArmed(window, 3));

    toolkit.Beep(1000, Millis(50));
    ASSERT_EQ(desktop.Beeps().size(), 1u);
    EXPECT_EQ(desktop.Beeps()[0].frequencyHz, 1000);
    EXPECT_EQ(clock.Now().count(), 50) << "the beep blocks for its length";

    toolkit.ResizeWindow(window, {300, 200});
    toolkit.MoveWindow(window, {40, 30});
    toolkit.SetTopmost(window, true);
    toolkit.ShowWindow(window, true);
    toolkit.SetFocus(window, 1);
    toolkit.Invalidate(window, true);
    const FakeToolkit::WindowState& state = desktop.Window(window);
    // The position comes from MoveWindow and the size from ResizeWindow, so neither call may
    // disturb what the other set.
    EXPECT_EQ(toolkit.WindowRect(window), (Rect{40, 30, 300, 200}));
    EXPECT_TRUE(state.topmost);
    EXPECT_TRUE(toolkit.IsWindowVisible(window));
    EXPECT_EQ(state.focus, 1);
    EXPECT_EQ(state.invalidations, 1);
    desktop.SetScreenSize({1024, 768});
    EXPECT_EQ(toolkit.ScreenSize(window), (Size{1024, 768}));

    // A modal dialog runs on the desktop, and ends through this toolkit as its dialog calls it.
    Dialog modal(kTemplate, toolkit);
    // The handler is set first because it runs while RunModal is in progress; the IDOK it gives to
    // EndModal comes back as RunModal's result.
    desktop.HandleModal([&](Dialog& shown) { toolkit.EndModal(shown, IDOK); });
    EXPECT_EQ(toolkit.RunModal(modal, &window), IDOK);
    EXPECT_EQ(desktop.ModalDialogs().size(), 1u);
    toolkit.CreateModeless(modal);
    toolkit.RaiseWindow(modal);
    EXPECT_TRUE(desktop.Window(modal).open);
    EXPECT_EQ(desktop.Window(modal).raised, 1);
    toolkit.DestroyWindow(modal);
    EXPECT_FALSE(desktop.Window(modal).open);

    desktop.AnswerFileSave("/tmp/x.jpg");
    EXPECT_EQ(toolkit.FileSaveDialog(&window, {}), std::optional<std::string>("/tmp/x.jpg"));
    // The busy flag shows only in ClipboardAvailable: the image set afterwards is still accepted
    // and stored.
    desktop.SetClipboardBusy(true);
    EXPECT_FALSE(toolkit.ClipboardAvailable());
    EXPECT_TRUE(toolkit.SetClipboardImage({}));
    EXPECT_EQ(desktop.Clipboard().size(), 1u);

    try {
        toolkit.ExitProcess(2);
    } catch (const ProcessExit& exit) {
        EXPECT_EQ(exit.code, 2);
    }
}

}  // namespace
}  // namespace vistaro::app
