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
#include "ui/display_window.h"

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

    // --- main window: src/ui ---
    // Start-up: opens the camera, brings the head up, loads the settings, lays the window out
    // and arms the preview. A missing device or head ends the process (codes 1 and 2).
    bool OnInitDialog();
    // The close request: zoom read back, camera closed, settings saved, host told.
    void OnClose() override;
    // Frame size, format and transfer for the camera type, then the stream is started.
    void ConfigureStream();

    // The preview: timer 1, first at 20 ms, then one-shot 25 ms re-armed after every tick.
    void OnTimer(int timerId) override;
    void StartPreview();
    void StopPreview();
    void BuildPreviewWindow();
    void BuildStillBitmap();

    // Layout for the crop size, and the three control sets.
    void SetButtonImages();
    void LayoutWindow();
    void SetRotation(int mode);
    void ShowCaptureControls(bool normal);
    void ShowConfirmButtons();
    void OnPreviewChoice();

    CDisplayWindow m_Display;
    bool m_BuildPreview = false;
    Dib m_StillDib;  // the still frame, with the resolution the delivered picture carries

protected:
    void DoDataExchange(DataExchange& exchange) override;

    CameraLink& link_;
    Registry& registry_;
    Clock& clock_;
};

}  // namespace vistaro
