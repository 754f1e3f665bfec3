// LoadSettings and SaveSettings of the main dialog: the settings record's load and save (see
// settings_store.h) tied to the main window.
#include <string>

#include "resources/main_dialog.h"
#include "settings/framing_switches.h"
#include "settings/settings_store.h"
#include "station/kelda_dlg.h"

namespace vistaro {

void CKeldaDlg::LoadSettings() {
    if (SettingsKeyPath(m_CameraType).empty()) return;

    SettingsLoadHooks hooks;
    // "Top" and "Left" are kept on the screen the window is on.
    hooks.screen = toolkit().ScreenSize(*this);
    // The brightness buttons step the flash level or the live iris, whichever the stored flash
    // choice selects; the group's caption and the distance text say which.
    hooks.afterFlashCapture = [this] {
        if (m_FlashCapture == 1) {
            UpdateSubjectDistance();
            SetText(IDC_BRIGHTNESS_GROUP, "Flash Brightness");
        } else {
            m_SubjectDistance = "NA";
            SetText(IDC_BRIGHTNESS_GROUP, "Live Brightness");
        }
    };
    hooks.afterRotationAngle = [this] { UpdateData(false); };
    const SettingsLoadReport report =
        LoadSettingsRecord(registry_, m_CameraType, picturesFolder_, *this, hooks, log_);
    passwordInRegistry_ = report.passwordInRegistry;
    LoadFramingSwitches(registry_, m_CameraType, *this, log_);
    settingsLoaded_ = true;
}

void CKeldaDlg::SaveSettings() {
    if (SettingsKeyPath(m_CameraType).empty()) return;
    // The window's position is saved as it is now; what was loaded into m_Top/m_Left is gone.
    const Rect frame = toolkit().WindowRect(*this);
    m_Top = frame.y;
    m_Left = frame.x;
    // A save that fails is not the operator's problem: the station runs on, as it always has,
    // and the log keeps the failure for whoever services the station. The password goes out
    // only when the station changed it (a clear one hashed at load), so that one set with
    // vistaro-settings meanwhile stays; the running station keeps the one it loaded until its
    // next start.
    const RegStatus saved = SaveSettingsRecord(registry_, m_CameraType, *this, passwordInRegistry_);
    if (saved == RegStatus::Ok) {
        passwordInRegistry_ = m_PassWord;
        LogIf(log_, LogLevel::Info, "settings save", [&] {
            return "saved under " + std::string(SettingsKeyPath(m_CameraType)) +
                   (settingsPlace_.empty() ? std::string() : " in " + settingsPlace_);
        });
    } else {
        LogIf(log_, LogLevel::Warning, "settings save", [&] {
            return "the settings under " + std::string(SettingsKeyPath(m_CameraType)) +
                   " were not all saved: " + ToString(saved);
        });
    }
}

}  // namespace vistaro
