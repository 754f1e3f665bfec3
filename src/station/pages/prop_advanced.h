// The "Advanced" page of the Adjust sheet: the sharpness of the delivered picture and the
// camera's own sharpness, focus, the live capture speed/quality, the administrator's zoom, iris
// and colour locks, and the zoom nudged in fine steps. Every control acts at once on the main
// window's settings and, where the camera is concerned, on the head.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

#include "ui/property_sheet.h"

namespace vistaro {

class CKeldaDlg;

// A fine zoom step from the position the head reports, held in the head's position range: a
// step below wide angle must not wrap round to full tele, nor one past full tele to wide.
inline constexpr std::int32_t kFineZoomStep = 200;
inline constexpr std::int32_t kZoomPositionMax = 65535;
constexpr std::int32_t FineZoomTarget(std::int32_t position, std::int32_t step) {
    return std::clamp(position + step, 0, kZoomPositionMax);
}

class CPropAdvanced : public PropertyPage {
public:
    explicit CPropAdvanced(Toolkit& toolkit);

    void SetMainDialog(CKeldaDlg* mainDlg) { m_pMainDlg = mainDlg; }

    void OnInitDialog() override;

    // The handlers, by control.
    int OnImageSharpnessSpin(const UpDownNotice& notice);   // 1204
    int OnCameraSharpnessSpin(const UpDownNotice& notice);  // 1203
    void OnFineZoom(std::int32_t step);                     // 1004 (+200) and 1006 (-200)
    void OnFocus(bool automatic);                           // 1091, 1092
    void OnLiveCapture(int choice);  // 1095, 1094, 1126: 0 "Fastest", 1 "Med", 2 "Best"
    void OnLockZoom();               // 1193
    void OnLockIris();               // 1129
    void OnLockColor();              // 1205
    void OnAutoFraming();            // 1236
    void OnPageDefaults();           // 1084

    CKeldaDlg* m_pMainDlg = nullptr;
    std::int32_t m_nZoomPosition = 0;  // the head's zoom position as this page last read it
    // Bound to the controls.
    int m_nFocus = -1;           // radio group from 1091
    int m_nLiveCapture = -1;     // radio group from 1095
    int m_nImageSharpness = 0;   // edit 1202
    int m_nCameraSharpness = 0;  // edit 1200
    int m_bLockIris = 0;         // check 1129
    int m_bLockZoom = 0;         // check 1193
    int m_bLockColor = 0;        // check 1205
    int m_bAutoFraming = 0;      // check 1236

protected:
    void DoDataExchange(DataExchange& exchange) override;

private:
    void ReadZoomPosition();
};

// The page for the Adjust sheet, its main dialog set.
std::unique_ptr<PropertyPage> MakeAdvancedPage(CKeldaDlg& mainDlg);

}  // namespace vistaro
