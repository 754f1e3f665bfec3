// The "Flesh Tones" page of the Adjust sheet: the head's white balance (automatic, held, or
// balanced once on a white object), the live red, blue and colour level with immediate effect
// on the head, the flash values the next flash picture uses, the flash colour correction and
// the zoom speed. The page keeps nothing of its own: every change goes straight into the main
// window's settings.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/property_sheet.h"

namespace vistaro {

class CKeldaDlg;

class CPropAdjust : public PropertyPage {
public:
    explicit CPropAdjust(Toolkit& toolkit);

    void SetMainDialog(CKeldaDlg* mainDlg) { m_pMainDlg = mainDlg; }

    void OnInitDialog() override;

    // The up-downs. Each moves its value one step the click's way, held in its range, and
    // shows it; the setting (and for the live values the head) takes the value shown.
    int OnLiveRedSpin(const UpDownNotice& notice);     // 1111
    int OnLiveBlueSpin(const UpDownNotice& notice);    // 1113
    int OnLiveColorSpin(const UpDownNotice& notice);   // 1115
    int OnFlashRedSpin(const UpDownNotice& notice);    // 1117
    int OnFlashBlueSpin(const UpDownNotice& notice);   // 1119
    int OnFlashColorSpin(const UpDownNotice& notice);  // 1121
    // The buttons.
    void OnAutoWhite();                  // 1208
    void OnManual();                     // 1209
    void OnAccurate();                   // 1205
    void OnPageDefaults();               // 1084
    void OnSpeed(int speed);             // 1093..1095: 0 "Slow", 1 "Med", 2 "Fast"
    void OnFlashCorrection(int choice);  // 1196, 1197: 0 "Default", 1 "Fluorescent"

    CKeldaDlg* m_pMainDlg = nullptr;
    // Bound to the controls.
    int m_LiveRed = 0;                 // edit 1123
    int m_LiveBlue = 0;                // edit 1114
    int m_LiveColor = 0;               // edit 1116
    int m_FlashRed = 0;                // edit 1118
    int m_FlashBlue = 0;               // edit 1120
    int m_FlashColor = 0;              // edit 1122
    int m_WhiteBalanceChoice = -1;     // radio group from 1208
    int m_FlashCorrectionChoice = -1;  // radio group from 1196
    int m_SpeedChoice = -1;            // radio group from 1093
    // The main window's flash delay, as "Page Defaults" last set it; no control shows it.
    int m_FlashDelayCopy = 0;

protected:
    void DoDataExchange(DataExchange& exchange) override;

private:
    // One click on a flash value's up-down `spin`: the value stepped and shown, and the
    // main window's `setting` taking it.
    int StepFlashValue(const UpDownNotice& notice, int spin, int& value, std::int32_t& setting);
    // One click on live red's or live blue's up-down `spin`: the value stepped and shown, the
    // main window's `offset` taking it, and the head's gain `command` sent at once: the
    // held balance's `lockGain` plus the offset.
    int StepLiveGain(const UpDownNotice& notice, int spin, int& value, std::int32_t& offset,
                     std::uint8_t lockGain, std::uint16_t command);
    // Live red and blue back to 0 and their up-downs disabled: the head balances by itself.
    void ClearLiveOffsets();
    void PlaceBesideMainWindow();
};

// The page for the Adjust sheet, its main dialog set.
std::unique_ptr<PropertyPage> MakeFleshTonesPage(CKeldaDlg& mainDlg);

}  // namespace vistaro
