#include "support/station_harness.h"

namespace vistaro::test {

StationHarness::StationHarness(sim::SimOptions options)
    : device(clock, std::move(options)),
      link(device),
      toolkit(clock),
      dlg(StationPorts{link, registry, toolkit, clock}) {}

void StationHarness::Click(int id) {
    dlg.Click(id);
    toolkit.RunPending();
}

void StationHarness::KeyDown(int virtualKey, bool repeat) {
    if (!dlg.PreTranslateKey(true, virtualKey, repeat) &&
        toolkit.Window(dlg).focus == kDialogWindow)
        dlg.OnKeyDown(virtualKey);
    toolkit.RunPending();
}

void StationHarness::KeyUp(int virtualKey) {
    dlg.PreTranslateKey(false, virtualKey, false);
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

}  // namespace vistaro::test
