/*
 * Drives the station's main dialog against a simulated device, toolkit and virtual clock, and
 * tells what happened as one line of text. Operator actions go to the dialog or the toolkit and
 * then run the pending events, so their effects are in place when the call returns. Meanwhile an
 * observer records device requests with their time and their place in the toolkit's journal.
 * MarkTimeline sets the starting point, and Timeline merges requests and journal entries from
 * there on.
 */
#include "support/station_harness.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>

#include "station/pages/my_prop_sheet.h"

namespace vistaro::test {
namespace {

// The head's command names by code, written down independently of the station's own table.
struct CommandName {
    std::uint16_t code;
    std::string_view name;
};
constexpr std::array<CommandName, 36> kCommandNames{{
    {1, "ZoomInMedium"},
    {2, "ZoomOutMedium"},
    {3, "ZoomStop"},
    {5, "IrisClose"},
    {6, "IrisOpen"},
    {7, "WhiteBalanceAuto"},
    {8, "Aux8"},
    {9, "FocusAuto"},
    {10, "FocusManual"},
    {12, "WhiteBalanceManual"},
    {21, "ZoomInSlow"},
    {22, "ZoomOutSlow"},
    {23, "ZoomInFast"},
    {24, "ZoomOutFast"},
    {27, "IrisOpenBasic"},
    {29, "IrisManualBasic"},
    {32, "AutoFlashAdjust"},
    {34, "OnePushWhiteMode"},
    {35, "OnePushWhiteTrigger"},
    {137, "ReadyCheck"},
    {140, "FlashArm"},
    {141, "FlashDisarm"},
    {142, "SetRedGain"},
    {143, "SetBlueGain"},
    {144, "ReadRedGain"},
    {145, "ReadBlueGain"},
    {146, "SetColorLevel"},
    {147, "SetBrightness"},
    {148, "SetContrast"},
    {151, "SetApertureCode"},
    {152, "ReadModel"},
    {155, "ReadZoomPosition"},
    {157, "SetZoomPosition"},
    {161, "UpStep"},
    {170, "ReadFocusMode"},
    {178, "SetApertureLevel"},
}};

// Codes from 99 to 132 share one name and keep their number: 110 gives "send FlashIris 110". A
// code that is neither listed nor in that range stays readable as a number, so 200 gives "send
// 200".
std::string CommandText(std::uint32_t code) {
    for (const CommandName& c : kCommandNames)
        if (c.code == code) return "send " + std::string(c.name);
    if (code >= 99 && code <= 132) return "send FlashIris " + std::to_string(code);
    return "send " + std::to_string(code);
}

// Known registers get a word of their own: a write of 9 to register 7 reads "send FocusAuto".
// Others fall through to the plain form at the end, such as "wr 30 5". Tests compare these texts,
// so a changed word changes their expected timelines.
std::string RequestText(const sim::SimRequest& r) {
    const std::string value = std::to_string(r.value);
    if (r.op == "wr") {
        switch (r.reg) {
            case 7: return CommandText(r.value);
            case 26: return "param " + value;
            case 4: return "param2 " + value;
            case 23: return "power " + value;
            case 6: return "stream " + value;
            default: break;
        }
    } else if (r.op == "rd") {
        if (r.reg == 26) return "read " + value;
        if (r.reg == 4) return "read2 " + value;
    } else if (r.op == "blk") {
        return "blk " + std::to_string(r.reg) + ' ' + std::to_string(r.length);
    } else if (r.op == "frame") {
        return "frame";
    }
    return r.op + ' ' + std::to_string(r.reg) + ' ' + value;
}

}  // namespace

StationHarness::StationHarness(sim::SimOptions options, std::optional<LogLevel> logLevel,
                               FaceSearch* faces)
    : log(logLevel),
      device(clock, std::move(options)),
      link(device, log),
      toolkit(clock),
      dlg(StationPorts{link, registry, toolkit, clock, &host, &log, faces}) {
    // Host messages arrive through the event loop, as on the desktop.
    host.SetPoster([this](std::function<void()> deliver) { toolkit.Post(std::move(deliver)); });
    // The journal's size at this moment is the number of entries that came before the request.
    // Timeline needs it to order events that share one virtual time. This callback and the poster
    // capture this, so the harness must stay at its address.
    device.SetRequestObserver([this](const sim::SimRequest& request) {
        traffic_.push_back({clock.Now(), request, toolkit.Journal().size()});
    });
}

bool StationHarness::StartUp() {
    if (!dlg.OnInitDialog()) return false;
    RunFor(Millis(100));
    return true;
}

// The members are set first because UpdateData(false) carries them out to the controls, as in MFC.
void StationHarness::ChooseCapture(int flash, int review) {
    dlg.m_FlashCapture = flash;
    dlg.m_PreviewCapture = review;
    dlg.UpdateData(false);
}

// Host messages are posted to the toolkit rather than delivered at once, so without RunPending a
// test would look before they had arrived. The other operator actions end in the same way.
void StationHarness::Click(int id) {
    dlg.Click(id);
    toolkit.RunPending();
}

// The key goes along with the control that has the focus at the time of the press.
void StationHarness::KeyDown(int virtualKey, bool repeat) {
    dlg.Key(true, virtualKey, repeat, toolkit.Window(dlg).focus);
    toolkit.RunPending();
}

void StationHarness::KeyUp(int virtualKey, bool repeat) {
    dlg.Key(false, virtualKey, repeat, toolkit.Window(dlg).focus);
    toolkit.RunPending();
}

// Needs an existing property sheet: the pointer is dereferenced without a check, and SelectTab
// relies on it too.
CMyPropSheet& StationHarness::Sheet() const { return *dlg.m_pAdjustSheet; }

void StationHarness::CloseBox(Dialog& window) {
    toolkit.CloseBox(window);
    toolkit.RunPending();
}

void StationHarness::SelectTab(int index) {
    toolkit.SelectTab(Sheet(), index);
    toolkit.RunPending();
}

void StationHarness::ClickUpDown(Dialog& dialog, int id, bool up) {
    toolkit.ClickUpDown(dialog, id, up);
    toolkit.RunPending();
}

void StationHarness::Type(Dialog& dialog, int id, std::string text) {
    toolkit.Type(dialog, id, std::move(text));
    toolkit.RunPending();
}

void StationHarness::ClickOn(Dialog& dialog, int id) {
    toolkit.ClickControl(dialog, id);
    toolkit.RunPending();
}

void StationHarness::PressKey(Dialog& dialog, int virtualKey) {
    toolkit.PressKey(dialog, virtualKey);
    toolkit.RunPending();
}

std::vector<std::string> StationHarness::MessageTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : toolkit.MessageBoxes()) texts.push_back(box.text);
    return texts;
}

std::vector<std::string> StationHarness::DeviceLog() const {
    std::vector<std::string> lines;
    for (const sim::SimRequest& r : device.Log()) lines.push_back(r.ToString());
    return lines;
}

// A plan that does not parse marks the test as failed but does not stop it; the options then come
// back with their default faults.
sim::SimOptions StationHarness::WithPlan(std::string_view plan) {
    std::string error;
    sim::SimOptions options;
    const auto parsed = sim::FaultPlan::Parse(plan, error);
    EXPECT_TRUE(parsed) << error;
    if (parsed) options.faults = *parsed;
    return options;
}

// The result of the power request is ignored, so a refusal does not end the setup. The mark comes
// after the 500 ms wait, which keeps opening and power-up out of the timeline.
void StationHarness::OpenAndPowerHead() {
    ASSERT_EQ(link.CamOpen(), CAM_OK);
    (void)link.CamSetProperty(CamPropHeadPower, 1, 4);
    clock.Wait(Millis(500));
    MarkTimeline();
}

void StationHarness::StartHead() {
    OpenAndPowerHead();
    dlg.DetectHead();
    // Detection gets a second attempt when the first leaves the class at 0. The steps after it run
    // whatever the outcome.
    if (dlg.m_HeadClass == 0) dlg.DetectHead();
    dlg.ConfigureStream();
    dlg.LoadSettings();
    dlg.HeadStartup();
    dlg.ResumeLive(true);
    dlg.SetStartupFlashClass();
    toolkit.RunPending();
    MarkTimeline();
}

bool StationHarness::SetCursor(int windowId, int mouseMessage) {
    // The answer is kept before the pending events run, so it is the dialog's own reply to this
    // message.
    const bool handled = dlg.OnSetCursor(windowId, mouseMessage);
    toolkit.RunPending();
    return handled;
}

void StationHarness::Command(int id) {
    dlg.OnCommand(id);
    toolkit.RunPending();
}

// The three marks belong together: moving one alone would make Timeline repeat or drop events, or
// count a wrong first gap.
void StationHarness::MarkTimeline() {
    markTime_ = clock.Now();
    markTraffic_ = traffic_.size();
    markJournal_ = toolkit.Journal().size();
}

std::string StationHarness::Timeline() const {
    const auto& journal = toolkit.Journal();
    std::size_t entry = markJournal_;
    std::vector<std::string> items;
    Millis at = markTime_;
    // Writes a gap only when time has moved on, and never steps back. With the mark at 1000 ms, a
    // request at 1000 and a journal entry at 1250 give "request · +250 ms · entry".
    const auto emit = [&](Millis time, std::string text) {
        if (time > at) items.push_back("+" + std::to_string((time - at).count()) + " ms");
        at = std::max(at, time);
        items.push_back(std::move(text));
    };
    // What the desktop showed and the operator did before `end`, in the order it happened.
    const auto emitJournal = [&](std::size_t end) {
        // The position carries over between calls, so an entry is written once, and a request with
        // no new entries before it adds nothing.
        for (; entry < end; ++entry) emit(journal[entry].time, journal[entry].text);
    };
    for (std::size_t i = markTraffic_; i < traffic_.size(); ++i) {
        emitJournal(traffic_[i].journalBefore);
        emit(traffic_[i].time, RequestText(traffic_[i].request));
    }
    // Entries after the last request have no request to bring them in, so they are added here.
    emitJournal(journal.size());
    // Quiet time at the end counts too: 40 ms without events closes the line with "+40 ms". If
    // nothing happened and no time passed, the result is empty.
    if (clock.Now() > at) items.push_back("+" + std::to_string((clock.Now() - at).count()) + " ms");

    std::string line;
    for (const std::string& item : items) line += (line.empty() ? "" : " · ") + item;
    return line;
}

}  // namespace vistaro::test
