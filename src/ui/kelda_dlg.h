// CKeldaDlg: the main window of the station. It owns the settings record as its m_ members and
// reaches the camera, the registry, the toolkit and time only through the ports it is given.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "camera/camera_link.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "platform/toolkit.h"
#include "settings/settings_record.h"
#include "ui/dialog.h"

namespace vistaro {

// What the station core is given from outside.
struct StationPorts {
    CameraLink& link;
    Registry& registry;
    Toolkit& toolkit;
    Clock& clock;
};

class CKeldaDlg : public Dialog, public SettingsRecord {
public:
    explicit CKeldaDlg(const StationPorts& ports);

    // Settings for m_CameraType: loaded once at start-up, saved at close and on the host's hide.
    void LoadSettings();
    void SaveSettings();

    // Sets the subject-distance text and the flash class from the flash iris level, then
    // refreshes the controls.
    void UpdateSubjectDistance();

    // Set by the head identification.
    std::uint8_t m_CameraType = 0;
    int m_HeadClass = 0;
    int m_FlashClass = 0;
    std::string m_SubjectDistance;  // data-bound to the "Subject Distance" edit

protected:
    void DoDataExchange(DataExchange& exchange) override;

    CameraLink& link_;
    Registry& registry_;
    Clock& clock_;
};

}  // namespace vistaro
