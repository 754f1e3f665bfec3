// LoadSettings and SaveSettings of the main dialog: the settings record's load and save (see
// settings_store.h) tied to the main window.
#include "resources/main_dialog.h"
#include "settings/settings_store.h"
#include "ui/kelda_dlg.h"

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
        LoadSettingsRecord(registry_, m_CameraType, picturesFolder_, *this, hooks);
    passwordInRegistry_ = report.passwordInRegistry;
}

void CKeldaDlg::SaveSettings() {
    if (SettingsKeyPath(m_CameraType).empty()) return;
    // The window's position is saved as it is now; what was loaded into m_Top/m_Left is gone.
    const Rect frame = toolkit().WindowRect(*this);
    m_Top = frame.y;
    m_Left = frame.x;
    // A save that fails is not the operator's problem: the station runs on, as it always has.
    // The password goes out only when the station changed it (a clear one hashed at load), so
    // that one set with vistaro-settings meanwhile stays; the running station keeps the one it
    // loaded until its next start.
    if (SaveSettingsRecord(registry_, m_CameraType, *this, passwordInRegistry_) == RegStatus::Ok)
        passwordInRegistry_ = m_PassWord;
}

}  // namespace vistaro
