// A host application driving the station: registration, hide and show, commands by number,
// and the notifications when hosts come, go, hang or register again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "resources/main_dialog.h"
#include "support/station_harness.h"

namespace vistaro {
namespace {

using test::StationHarness;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Plays a host application against a whole station on virtual time and checks what the station
// answers, sends back, shows, saves and logs. Messages from the host are queued and take effect
// when the event loop runs, so a test acts in pairs: inject, then run what is pending. The
// station's own messages to the host go the other way and are counted per host. Connecting does
// not make a host known to the station; WM_HOSTREGISTER does, and the tests that expect a
// notification send it first. The harness is shared state within a test, so timeline marks and log
// clears bound what a check sees.
class HostMessages : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed start is fatal here, so gtest skips the test body and no test runs with host
        // still at its empty value.
        ASSERT_TRUE(h.StartUp());
        host = h.host.Connect();
    }
    // Sends as the host does and lets the event loop deliver it; the station's answer.
    std::int64_t Send(HostId from, std::uint32_t message, std::int64_t wParam = 0) {
        h.host.Inject(from, message, wParam);
        h.toolkit.RunPending();
        // The answer is taken from the last message received, which is the one just sent unless
        // more were injected while it was handled. A message left without an answer fails the test
        // and returns -1, which no check for 0 can mistake for success.
        const auto& received = h.host.ReceivedMessages();
        EXPECT_TRUE(received.back().result.has_value());
        return received.back().result.value_or(-1);
    }
    void CaptureDirect() {
        // With the review off, one command takes and delivers the picture; with it on, delivery
        // would wait for IDC_SAVE. UpdateData(false) carries the member to the controls before the
        // command runs.
        h.dlg.m_PreviewCapture = 0;
        h.dlg.UpdateData(false);
        Send(host, WM_COMMAND, IDC_CAPTURE);
    }

    StationHarness h;
    HostId host{};
};

TEST_F(HostMessages, RegisterKeepsTheHostAndForcesTheClipboard) {
    // Starts from another target, so that the 0 checked after registration is a change and not the
    // value it had before.
    h.dlg.m_CaptureType = 1;
    EXPECT_EQ(Send(host, WM_HOSTREGISTER, 0x1234), 0);
    EXPECT_EQ(h.dlg.m_HostWnd, host);
    EXPECT_EQ(h.dlg.m_HostHandle, 0x1234);
    EXPECT_EQ(h.dlg.m_CaptureType, 0);

    CaptureDirect();
    ASSERT_EQ(h.host.SentTo(host).size(), 1u);
    const auto ready = h.host.SentTo(host)[0];
    EXPECT_EQ(ready.message, WM_PICTUREREADY);
    EXPECT_EQ(ready.wParam, 0);
    EXPECT_EQ(ready.lParam, 0);
    EXPECT_EQ(h.toolkit.Clipboard().size(), 1u);

    // The clipboard stays the target for later pictures, and is saved as the operator's choice.
    CaptureDirect();
    EXPECT_EQ(h.toolkit.Clipboard().size(), 2u);
    h.dlg.OnClose();
    EXPECT_EQ(h.registry.Dword("Software\\Vistaro", "Capture Type"), 0u);
}

TEST_F(HostMessages, HideStopsTheStreamReadsTheZoomAndSavesTheClipboardTarget) {
    h.dlg.m_CaptureType = 1;
    h.MarkTimeline();
    EXPECT_EQ(Send(host, WM_HOSTHIDE), 0);
    // The prefix pins the order, stream stopped before the zoom is asked for, and the 100 ms wait.
    // It ends ahead of the position read, which is left open.
    EXPECT_THAT(h.Timeline(), ::testing::StartsWith(
                                  "stream 0 · param 0 · send ReadZoomPosition · +100 ms · read "));
    EXPECT_FALSE(h.toolkit.Window(h.dlg).visible);
    // No close has run yet, so the hide itself must have written this value.
    EXPECT_EQ(h.registry.Dword("Software\\Vistaro", "Capture Type"), 0u);
    // The preview keeps ticking while hidden.
    EXPECT_TRUE(h.toolkit.TimerArmed(h.dlg, 1));

    h.MarkTimeline();
    EXPECT_EQ(Send(host, WM_HOSTSHOW), 0);
    EXPECT_EQ(h.Timeline(), "wr 10 16 · stream 1");
    EXPECT_TRUE(h.toolkit.Window(h.dlg).visible);
}

// A host's hide and show stop and restart the stream on purpose: the live view neither grabs
// from the stopped stream nor takes it for a camera that failed, however long it is hidden.
TEST_F(HostMessages, HideAndShowAreNoCameraFailure) {
    h.log.Clear();
    Send(host, WM_HOSTREGISTER, 0x1234);
    Send(host, WM_HOSTHIDE);
    h.MarkTimeline();
    h.RunFor(Millis(3000));
    EXPECT_EQ(h.Timeline(), "+3000 ms") << "no request while hidden";
    const int shown = h.dlg.m_Display.m_FramesShown;
    Send(host, WM_HOSTSHOW);
    h.RunFor(Millis(3000));
    // More than 100 frames in 3000 ms is an average above 33 a second, so the stream must really
    // be running again and not just have shown a frame or two.
    EXPECT_GT(h.dlg.m_Display.m_FramesShown, shown + 100);
    EXPECT_FALSE(h.dlg.m_Display.m_NoPicture);
    EXPECT_THAT(h.log.At(LogLevel::Warning), IsEmpty()) << h.log.Dump();
    EXPECT_THAT(h.log.At(LogLevel::Error), IsEmpty());
    // What the host did is the log's, as the record of a service.
    const std::string id = std::to_string(static_cast<std::uint64_t>(host));
    // The handle 4660 is the registered 0x1234 in decimal. Other lines may stand among these
    // three, and their order is not checked.
    EXPECT_THAT(h.log.At(LogLevel::Info),
                ::testing::IsSupersetOf({"host: host " + id + " registered (handle 4660)",
                                         "host: host " + id + " hid the station",
                                         "host: host " + id + " showed the station"}));
}

TEST_F(HostMessages, ShowWithoutHideRestartsTheStreamHarmlessly) {
    h.dlg.m_CaptureType = 2;
    EXPECT_EQ(Send(host, WM_HOSTSHOW), 0);
    EXPECT_EQ(h.dlg.m_CaptureType, 0);
    EXPECT_TRUE(h.toolkit.Window(h.dlg).visible);
}

TEST_F(HostMessages, CommandsRunTheClickHandlers) {
    struct Case {
        int id;
        const char* traffic;
    };
    // Head-traffic identifiers that no control carries, and the accepted no-ops.
    const Case cases[] = {
        {1010, "send Aux8"},
        {1013, "send FocusAuto"},
        {1019, "send FlashDisarm"},
        {1009, "send WhiteBalanceAuto · +250 ms · send WhiteBalanceManual · +20 ms"},
        {1015, ""},
        {1016, ""},
        {1017, ""},
        {1054, ""},
        {4242, ""},
    };
    for (const Case& c : cases) {
        // A fresh mark for each case keeps the traffic of one command out of the next comparison.
        // An identifier that sends nothing is still answered with 0.
        h.MarkTimeline();
        EXPECT_EQ(Send(host, WM_COMMAND, c.id), 0);
        EXPECT_EQ(h.Timeline(), c.traffic) << c.id;
    }
    // A notification other than a click runs nothing.
    h.MarkTimeline();
    // WM_COMMAND carries the notification code in the high word and the identifier in the low
    // word, and a click has code 0. This value is 65536 + 1010 = 66546: a handler that looked at
    // the low word alone would send Aux8.
    Send(host, WM_COMMAND, (1 << 16) | 1010);
    EXPECT_EQ(h.Timeline(), "");
}

TEST_F(HostMessages, RadioCommandsRepeatTheSelectionWithoutChangingIt) {
    h.ChooseCapture(0, 0);
    // Both commands name the button that is not selected, so a handler that moved the selection
    // would show in the checks below.
    Send(host, WM_COMMAND, IDC_FLASH_ON);
    Send(host, WM_COMMAND, IDC_PREVIEW_YES);
    EXPECT_EQ(h.dlg.Checked(IDC_FLASH_OFF), 1);
    EXPECT_EQ(h.dlg.Checked(IDC_FLASH_ON), 0);
    EXPECT_EQ(h.dlg.m_PreviewCapture, 0);
}

TEST_F(HostMessages, RedrawCommandPaintsTheWholeWindow) {
    const int before = h.toolkit.Window(h.dlg).invalidations;
    Send(host, WM_COMMAND, 1021);
    EXPECT_GT(h.toolkit.Window(h.dlg).invalidations, before);
}

TEST_F(HostMessages, ReviewTellsTheHostOnlyAfterSave) {
    Send(host, WM_HOSTREGISTER, 1);
    h.dlg.m_PreviewCapture = 1;
    h.dlg.UpdateData(false);
    Send(host, WM_COMMAND, IDC_CAPTURE);
    ASSERT_TRUE(h.dlg.UnderReview());
    Send(host, WM_COMMAND, IDC_DONT_SAVE);
    EXPECT_THAT(h.host.SentTo(host), IsEmpty());
    Send(host, WM_COMMAND, IDC_CAPTURE);
    Send(host, WM_COMMAND, IDC_SAVE);
    // The count covers both captures: the discarded one added nothing, and the saved one added a
    // single message.
    ASSERT_EQ(h.host.SentTo(host).size(), 1u);
    EXPECT_EQ(h.host.SentTo(host)[0].message, WM_PICTUREREADY);
}

TEST_F(HostMessages, ALaterRegistrationReplacesTheEarlierOne) {
    const HostId second = h.host.Connect();
    Send(host, WM_HOSTREGISTER, 1);
    Send(second, WM_HOSTREGISTER, 2);
    CaptureDirect();
    EXPECT_THAT(h.host.SentTo(host), IsEmpty());
    EXPECT_EQ(h.host.SentTo(second).size(), 1u);
}

TEST_F(HostMessages, AHostThatDoesNotAnswerCostsOneWaitAndIsForgotten) {
    for (const auto kind :
         {FakeHostChannel::Answer::Kind::Hang, FakeHostChannel::Answer::Kind::HangUp}) {
        SCOPED_TRACE(kind == FakeHostChannel::Answer::Kind::Hang ? "hangs" : "hangs up");
        // Each pass needs a new host, since the one before has been forgotten by the station.
        const HostId gone = h.host.Connect();
        Send(gone, WM_HOSTREGISTER, 1);
        FakeHostChannel::Answer answer;
        answer.kind = kind;
        h.host.ScriptAnswer(gone, answer);
        h.log.Clear();
        const Millis before = h.clock.Now();
        CaptureDirect();
        // The extra 1000 ms leaves room for the capture itself; a second wait of full length would
        // have to fit into it.
        EXPECT_LE((h.clock.Now() - before).count(), kHostReplyTimeout.count() + 1000);
        EXPECT_TRUE(h.toolkit.TimerArmed(h.dlg, 1)) << "live again";
        EXPECT_THAT(h.log.At(LogLevel::Warning),
                    ElementsAre(HasSubstr("on message 1324; its registration is forgotten")));

        // No second wait, no notification to anyone: the station has no host until one
        // registers again.
        const std::size_t sent = h.host.SentMessages().size();
        const Millis again = h.clock.Now();
        CaptureDirect();
        EXPECT_EQ(h.host.SentMessages().size(), sent);
        EXPECT_LT((h.clock.Now() - again).count(), kHostReplyTimeout.count());
    }
    // Two passes with two captures each. The pictures still go to the clipboard after the host
    // that chose it is forgotten.
    EXPECT_EQ(h.toolkit.Clipboard().size(), 4u) << "every picture delivered";
    const std::size_t sent = h.host.SentMessages().size();
    h.dlg.OnClose();
    EXPECT_EQ(h.host.SentMessages().size(), sent) << "no WM_STATIONCLOSED to a forgotten host";
}

TEST_F(HostMessages, WhileTheNameDialogIsOpenTheyAreHandledButACaptureWaits) {
    Send(host, WM_HOSTREGISTER, 1);
    // Set after the registration, which puts the target to 0. In the other order the name dialog
    // would not be asked for, and the check for 0 at the end would prove nothing.
    h.dlg.m_CaptureType = 1;
    h.dlg.m_SaveFileType = 1;
    h.dlg.m_PreviewCapture = 0;
    h.dlg.UpdateData(false);
    int dialogs = 0;
    h.toolkit.HandleModal([&](Dialog& dialog) {
        ++dialogs;
        // The dialog's own loop delivers what the host sends meanwhile.
        h.host.Inject(host, WM_COMMAND, IDC_CAPTURE);
        h.host.Inject(host, WM_HOSTSHOW);
        h.toolkit.RunPending();
        dialog.Click(2);  // Cancel
    });
    Send(host, WM_COMMAND, IDC_CAPTURE);

    EXPECT_EQ(dialogs, 1) << "the nested capture is ignored";
    const auto& received = h.host.ReceivedMessages();
    ASSERT_GE(received.size(), 3u);
    // The nested capture and show are the last two received, so this is the capture: it is
    // ignored, yet answered.
    EXPECT_TRUE(received[received.size() - 2].result.has_value());
    EXPECT_EQ(h.dlg.m_CaptureType, 0) << "the show was handled inside the dialog";
    EXPECT_EQ(h.host.SentTo(host).size(), 1u);
}

TEST_F(HostMessages, WhatAHostSendsDuringTheStationsOwnSendWaitsForTheLoop) {
    Send(host, WM_HOSTREGISTER, 1);
    FakeHostChannel::Answer answer;
    answer.meanwhile = {{host, WM_HOSTHIDE, 0, 0}};
    h.host.ScriptAnswer(host, answer);
    h.dlg.m_PreviewCapture = 0;
    h.dlg.UpdateData(false);

    // Called directly, because Send would run the event loop afterwards and the hide would be
    // handled before the checks could see it waiting.
    h.dlg.OnCapture();  // sends picture-ready; the host hides the station meanwhile
    ASSERT_EQ(h.host.SentTo(host).size(), 1u);
    EXPECT_FALSE(h.host.ReceivedMessages().back().result.has_value()) << "not handled inside";
    EXPECT_TRUE(h.toolkit.Window(h.dlg).visible);
    h.toolkit.RunPending();
    EXPECT_TRUE(h.host.ReceivedMessages().back().result.has_value());
    EXPECT_FALSE(h.toolkit.Window(h.dlg).visible);
}

TEST_F(HostMessages, NothingIsSentWithoutARegisteredHost) {
    CaptureDirect();
    h.dlg.OnClose();
    EXPECT_THAT(h.host.SentMessages(), IsEmpty());
}

TEST_F(HostMessages, CloseFromTheHostRunsTheCloseRoutineAndTellsIt) {
    Send(host, WM_HOSTREGISTER, 1);
    EXPECT_EQ(Send(host, WM_CLOSE), 0);
    EXPECT_FALSE(h.device.IsOpen());
    ASSERT_EQ(h.host.SentTo(host).size(), 1u);
    EXPECT_EQ(h.host.SentTo(host)[0].message, WM_STATIONCLOSED);
    // The close and the settings' save it ran are the log's, in that order.
    const std::vector<std::string> info = h.log.At(LogLevel::Info);
    const auto closed = std::find(
        info.begin(), info.end(),
        "host: host " + std::to_string(static_cast<std::uint64_t>(host)) + " closed the station");
    ASSERT_NE(closed, info.end()) << h.log.Dump();
    // The search starts at the close line, so a save logged earlier would not be found.
    EXPECT_NE(std::find(closed, info.end(), "settings save: saved under Software\\Vistaro"),
              info.end());
}

}  // namespace
}  // namespace vistaro
