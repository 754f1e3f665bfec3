// The main window's start-up and close routines through the station harness.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "resources/main_dialog.h"
#include "support/station_harness.h"

namespace vistaro {
namespace {

using test::StationHarness;
using ::testing::ElementsAre;

sim::SimOptions WithFaults(const char* plan) {
    std::string error;
    sim::SimOptions options;
    auto faults = sim::FaultPlan::Parse(plan, error);
    EXPECT_TRUE(faults) << error;
    options.faults = *faults;
    return options;
}

// Indexes of the first log line that starts with each of `ops` ("wr 23 1", ...), in order.
std::vector<std::size_t> Where(const std::vector<std::string>& log, std::vector<std::string> ops) {
    std::vector<std::size_t> at;
    for (const std::string& op : ops) {
        std::size_t i = 0;
        while (i < log.size() && log[i].find(" " + op) == std::string::npos) ++i;
        at.push_back(i);
    }
    return at;
}

TEST(StationStartup, RunsItsStepsInOrderAndArmsThePreview) {
    StationHarness h;
    h.registry.PutDword("Software\\Vistaro", "Left", 120);
    h.registry.PutDword("Software\\Vistaro", "Top", 80);
    ASSERT_TRUE(h.dlg.OnInitDialog());

    const std::vector<std::string> log = h.DeviceLog();
    // Open, power on, then 500 ms later the head is asked for its model; the stream is
    // configured before the head's start-up and the live colour restore.
    const auto at = Where(log, {"info 0 0", "wr 23 1 0", "wr 29 720", "wr 6 1 0"});
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << ::testing::PrintToString(log);
    ASSERT_LT(at[1] + 1, log.size());
    EXPECT_EQ(std::stoi(log[at[1] + 1]), std::stoi(log[at[1]]) + 500) << log[at[1] + 1];
    EXPECT_LT(at.back(), log.size());

    EXPECT_EQ(h.dlg.m_HeadClass, 3);
    EXPECT_EQ(h.dlg.m_CameraType, 0);
    EXPECT_EQ(h.toolkit.Window(h.dlg).rect.TopLeft(), (Point{120, 80}));
    EXPECT_EQ(h.toolkit.Window(h.dlg).rect.Extent(), (Size{606, 695}));
    EXPECT_EQ(h.dlg.Control(IDC_ZOOMIN).image, 181);
    EXPECT_EQ(h.dlg.Control(IDC_RED_SLIDER).rangeMin, -50);
    EXPECT_TRUE(h.toolkit.TimerArmed(h.dlg, 1));
    EXPECT_TRUE(h.dlg.m_BuildPreview);
    EXPECT_TRUE(h.registry.FindKey("Software\\Vistaro"));
}

TEST(StationStartup, TypeOneHeadGetsItsOwnFrameSizeAndKey) {
    StationHarness h(WithFaults("model=62"));
    ASSERT_TRUE(h.dlg.OnInitDialog());
    EXPECT_EQ(h.dlg.m_CameraType, 1);
    EXPECT_EQ(h.device.Register(29), 640);
    EXPECT_TRUE(h.registry.FindKey("Software\\VistaroC"));
    EXPECT_EQ(h.toolkit.Window(h.dlg).rect.Extent(), (Size{598, 684}));  // crop 468 x 624
}

TEST(StationStartup, NoDeviceEndsWithCodeOneBeforeAnythingElse) {
    StationHarness h(WithFaults("nodevice"));
    try {
        h.dlg.OnInitDialog();
        FAIL() << "start-up went on without a device";
    } catch (const ProcessExit& exit) {
        EXPECT_EQ(exit.code, 1);
    }
    ASSERT_EQ(h.toolkit.MessageBoxes().size(), 1u);
    EXPECT_EQ(h.toolkit.MessageBoxes()[0].text, "Failure to start device");
    EXPECT_EQ(h.toolkit.MessageBoxes()[0].caption, "Error 0");
    EXPECT_TRUE(h.device.Log().empty());
    EXPECT_TRUE(h.registry.Calls().empty());
}

TEST(StationStartup, NoHeadAfterTwoDetectionsEndsWithCodeTwo) {
    StationHarness h(WithFaults("model=0"));
    try {
        h.dlg.OnInitDialog();
        FAIL() << "start-up went on without a head";
    } catch (const ProcessExit& exit) {
        EXPECT_EQ(exit.code, 2);
    }
    EXPECT_THAT(h.MessageTexts(),
                ::testing::Contains("Camera not found, Close and restart application "));
    EXPECT_TRUE(h.registry.Calls().empty());  // no settings loaded or saved
    EXPECT_TRUE(h.device.IsOpen());           // the system releases it when the process ends
}

// The busy pointer covers the start-up's seconds of waits and is gone on every way out of it:
// the station taking input, and the two fatal ends, whose boxes wait for the operator.
TEST(StationStartup, TheBusyPointerCoversTheStartUpAndGoesOnEveryWayOut) {
    struct Case {
        const char* faults;
        std::optional<int> exit;
    };
    for (const Case& c : {Case{"", std::nullopt}, Case{"nodevice", 1}, Case{"model=0", 2}}) {
        SCOPED_TRACE(c.faults);
        StationHarness h(WithFaults(c.faults));
        std::optional<int> exit;
        try {
            EXPECT_TRUE(h.dlg.OnInitDialog());
        } catch (const ProcessExit& e) {
            exit = e.code;
        }
        EXPECT_EQ(exit, c.exit);
        const auto& changes = h.toolkit.BusyChanges();
        ASSERT_EQ(changes.size(), 2u);
        EXPECT_TRUE(changes[0].busy);
        EXPECT_EQ(changes[0].time, Millis(0));  // before the first device request
        EXPECT_FALSE(changes[1].busy);
        EXPECT_FALSE(h.toolkit.Busy());
        if (c.exit) {
            // A box that ends the station shows the ordinary pointer.
            ASSERT_FALSE(h.toolkit.MessageBoxes().empty());
            EXPECT_FALSE(h.toolkit.MessageBoxes().back().busy);
        } else {
            // The head's waits, seconds of them, were behind the busy pointer: it goes as the
            // start-up ends, after the window has been shown.
            EXPECT_EQ(changes[1].time, h.clock.Now());
            EXPECT_GT(changes[1].time, Millis(1000));
            EXPECT_TRUE(h.toolkit.Window(h.dlg).visible);
        }
    }
}

TEST(StationClose, ReadsTheZoomClosesTheLinkThenSaves) {
    StationHarness h;
    ASSERT_TRUE(h.StartUp());
    h.ClearDeviceLog();
    h.registry.ClearCalls();

    h.dlg.OnClose();
    const std::vector<std::string> log = h.DeviceLog();
    const auto at = Where(log, {"wr 6 0 0", "wr 23 0 0"});
    ASSERT_LT(at.back(), log.size()) << ::testing::PrintToString(log);
    EXPECT_GT(at.front(), 0u) << "the zoom position is read before the link closes";
    EXPECT_FALSE(h.device.IsOpen());
    ASSERT_FALSE(h.registry.Calls().empty());
    EXPECT_EQ(h.registry.Calls().front().op, MemoryRegistry::Op::CreateKey);
    EXPECT_TRUE(h.registry.Dword("Software\\Vistaro", "Zoom Position").has_value());
}

}  // namespace
}  // namespace vistaro

namespace vistaro {
namespace {

TEST(StationSystemMenu, AboutShowsTheAboutBox) {
    test::StationHarness h;
    std::string caption, name;
    int shown = 0;
    h.toolkit.HandleModal([&](Dialog& about) {
        ++shown;
        caption = about.Caption();
        name = about.Text(1102);
        about.Click(IDOK_BUTTON);
    });
    h.dlg.OnSysCommand(IDM_ABOUTBOX | 0x3);  // the low four bits do not count
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(caption, "Vistaro") << "until the program names one, the template's caption";
    EXPECT_EQ(name, "Vistaro");
    h.dlg.OnSysCommand(0xF020);  // minimise: the platform's own business
    EXPECT_EQ(shown, 1);

    // The program gives the system's caption (on Windows no window but the main one may be
    // captioned "Vistaro").
    h.dlg.SetAboutCaption("About Vistaro");
    h.toolkit.HandleModal([&](Dialog& about) {
        caption = about.Caption();
        about.Click(IDOK_BUTTON);
    });
    h.dlg.OnSysCommand(IDM_ABOUTBOX);
    EXPECT_EQ(caption, "About Vistaro");
}

}  // namespace
}  // namespace vistaro

namespace vistaro {
namespace {

TEST(StationClose, TellsTheRegisteredHostLastAndNeverWaitsForEver) {
    for (const bool hangs : {false, true}) {
        test::StationHarness h;
        ASSERT_TRUE(h.dlg.OnInitDialog());
        const HostId host = h.host.Connect();
        h.dlg.m_HostWnd = host;
        if (hangs) {
            FakeHostChannel::Answer hang;
            hang.kind = FakeHostChannel::Answer::Kind::Hang;
            h.host.ScriptAnswer(host, hang);
        }
        h.registry.ClearCalls();
        const Millis before = h.clock.Now();

        h.dlg.OnClose();
        const auto sent = h.host.SentTo(host);
        ASSERT_EQ(sent.size(), 1u) << hangs;
        EXPECT_EQ(sent[0].message, WM_STATIONCLOSED);
        EXPECT_EQ(sent[0].wParam, 0);
        EXPECT_FALSE(h.registry.Calls().empty()) << "saved before the host is told";
        EXPECT_FALSE(h.device.IsOpen());
        // A hung host holds the close for the reply timeout, no longer.
        if (hangs) {
            EXPECT_GE((h.clock.Now() - before).count(), kHostReplyTimeout.count());
        }
    }
    // Without a registered host nothing is sent.
    test::StationHarness quiet;
    ASSERT_TRUE(quiet.dlg.OnInitDialog());
    quiet.dlg.OnClose();
    EXPECT_TRUE(quiet.host.SentMessages().empty());
}

}  // namespace
}  // namespace vistaro
