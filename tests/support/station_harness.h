// The station assembled headlessly: the main dialog on the camera link and the simulated
// device, an in-memory registry, the fake toolkit and a virtual clock. Tests act as the
// operator (clicks, keys, time passing) and read what the operator would see.
#pragma once

#include <string>
#include <vector>

#include "camera/camera_link.h"
#include "platform/fake_toolkit.h"
#include "platform/memory_registry.h"
#include "sim/sim_device.h"
#include "ui/kelda_dlg.h"

namespace vistaro::test {

class StationHarness {
public:
    explicit StationHarness(sim::SimOptions options = {});

    // --- the operator ---
    void Click(int id);
    // A key as the front end delivers it: the dialog's keyboard handling first, then, when
    // not consumed and the main window itself holds the focus, the dialog's key-down.
    void KeyDown(int virtualKey, bool repeat = false);
    void KeyUp(int virtualKey);
    void RunFor(Millis duration) { toolkit.RunFor(duration); }

    // --- what the operator sees ---
    const std::string& Text(int id) const { return dlg.Text(id); }
    bool Visible(int id) const { return dlg.Control(id).visible; }
    bool Enabled(int id) const { return dlg.Control(id).enabled; }
    std::vector<std::string> MessageTexts() const;

    // The device log as "TIME op reg value length" lines since the last ClearDeviceLog.
    std::vector<std::string> DeviceLog() const;
    void ClearDeviceLog() { device.ClearLog(); }

    VirtualClock clock;
    sim::SimDevice device;
    CameraLink link;
    MemoryRegistry registry;
    FakeToolkit toolkit;
    CKeldaDlg dlg;
};

}  // namespace vistaro::test
