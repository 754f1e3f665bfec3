// The station assembled headlessly: the main dialog on the camera link and the simulated
// device, an in-memory registry, the fake toolkit and a virtual clock. Tests act as the
// operator (clicks, keys, time passing) and read what the operator would see.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "camera/camera_link.h"
#include "sim/sim_device.h"
#include "station/kelda_dlg.h"
#include "testing/fake_host_channel.h"
#include "testing/fake_toolkit.h"
#include "testing/memory_log.h"
#include "testing/memory_registry.h"
#include "testing/virtual_clock.h"

namespace vistaro::test {

class StationHarness {
public:
    // `logLevel`: the lowest level the harness's log asks for (MemoryLog::kOff: none).
    // `faces`: where the station looks for the live picture's face; none offers no guides.
    explicit StationHarness(sim::SimOptions options = {},
                            std::optional<LogLevel> logLevel = LogLevel::Debug,
                            FaceSearch* faces = nullptr);
    // The link closes the device as it goes; the traffic record is gone by then.
    ~StationHarness() { device.SetRequestObserver(nullptr); }

    // --- the operator ---
    // The station started as the program starts it, then 100 ms of live view, so that frames
    // are shown; false when the start-up routine failed (nothing run after it then).
    [[nodiscard]] bool StartUp();
    // The capture mode as the radio buttons show it: "Flash On" (1) or not, "Preview Capture"
    // "Yes" (1) or "No".
    void ChooseCapture(int flash, int review);
    void Click(int id);
    // A key as the front end delivers it, with the keyboard focus where the toolkit has it.
    void KeyDown(int virtualKey, bool repeat = false);
    // `repeat`: a release marked as auto-repeat, as X11 reports a held key.
    void KeyUp(int virtualKey, bool repeat = false);
    void RunFor(Millis duration) { toolkit.RunFor(duration); }

    // --- what the operator sees ---
    const std::string& Text(int id) const { return dlg.Text(id); }
    bool Visible(int id) const { return dlg.Control(id).visible; }
    bool Enabled(int id) const { return dlg.Control(id).enabled; }
    std::vector<std::string> MessageTexts() const;

    // The device log as "TIME op reg value length" lines since the last ClearDeviceLog.
    std::vector<std::string> DeviceLog() const;
    void ClearDeviceLog() { device.ClearLog(); }

    // --- the Adjust sheet and other windows ---
    // The sheet object (its window and pages exist while it is open).
    CMyPropSheet& Sheet() const;
    // The operator at a window other than the main one: a modal dialog, the sheet, a page. Each
    // goes through the fake desktop (and so into the timeline), then the posted messages run.
    void CloseBox(Dialog& window);
    void SelectTab(int index);  // a tab of the Adjust sheet
    void ClickUpDown(Dialog& dialog, int id, bool up);
    void Type(Dialog& dialog, int id, std::string text);
    void ClickOn(Dialog& dialog, int id);
    void PressKey(Dialog& dialog, int virtualKey);

    // --- the camera head ---
    // Options whose fault plan is `plan` ("notready", "model=62,readyafter=10", ...); the plan
    // must parse.
    static sim::SimOptions WithPlan(std::string_view plan);
    // Start-up steps as the main window runs them. OpenAndPowerHead: the link opened (asserted),
    // the head switched on and the 500 ms waited. StartHead: that, detection (twice when the
    // first finds no head), the stream configured, the settings loaded, the head's start-up, the
    // live resume with its colour restore and the start-up flash class. Both mark the timeline
    // when they are done.
    void OpenAndPowerHead();
    void StartHead();
    // A cursor update over `windowId` caused by `mouseMessage`; true when the dialog handled it.
    bool SetCursor(int windowId, int mouseMessage);
    // A command identifier posted to the main window (one that no control carries).
    void Command(int id);

    // The timeline: what reached the device, and what the desktop showed and the operator did
    // at a window (the fake toolkit's journal: boxes, beeps, dialogs, windows, clicks on them)
    // since the mark, in the order they happened, with the virtual time that passed between
    // them and up to now. Items are joined by " · ": "send ReadModel", "param 260" and
    // "param2 171" (the two head parameters written), "read 64" and "read2 175" (read back),
    // "power 1", "stream 1", other requests as "wr 29 720" or "blk 25 256", the journal's
    // "box <caption>", "beep 200 Hz 500 ms", "window Adjust", "up 1111" and so on, "+200 ms".
    // Command names come from the harness's own list, not from the station's table, so that a
    // wrong code in the station cannot name itself right.
    void MarkTimeline();
    std::string Timeline() const;

    VirtualClock clock;
    MemoryLog log;  // everything the station and its link record, down to debug lines
    sim::SimDevice device;
    CameraLink link;
    MemoryRegistry registry;
    FakeToolkit toolkit;
    FakeHostChannel host{clock};
    CKeldaDlg dlg;

private:
    // One request with the length of the toolkit's journal when it arrived: that places it
    // among the journal's entries even when they share a moment of virtual time.
    struct Traffic {
        Millis time;
        sim::SimRequest request;
        std::size_t journalBefore;
    };
    std::vector<Traffic> traffic_;
    Millis markTime_{0};
    std::size_t markTraffic_ = 0, markJournal_ = 0;
};

}  // namespace vistaro::test
