// The "Crop" page of the Adjust sheet: the size of the picture the station frames and
// delivers, and whether the live picture is turned. Every change reaches the main window's
// settings at once and the window lays itself out for the new size.
#pragma once

#include <memory>
#include <string>

#include "ui/property_sheet.h"

namespace vistaro {

class CKeldaDlg;

class CPropPageCrop : public PropertyPage {
public:
    explicit CPropPageCrop(Toolkit& toolkit);

    void SetMainDialog(CKeldaDlg* mainDlg) { m_pMainDlg = mainDlg; }

    void OnInitDialog() override;

    // The handlers, by control.
    void OnResize();                // 1110
    void OnCropChoice(int choice);  // 1103..1106: "No Cropping", "4/5", "3/4", "2/3"
    void OnCustom();                // 1107
    void OnRotation0();             // 1193
    void OnRotation90();            // 1194

    CKeldaDlg* m_pMainDlg = nullptr;
    // Bound to the controls.
    std::string m_strWidth;       // edit 1109
    std::string m_strHeight;      // edit 1108
    int m_nCropSelect = -1;       // radio group from 1103
    std::string m_strCameraType;  // edit 1131
    int m_nRotation = -1;         // radio group from 1193

protected:
    void DoDataExchange(DataExchange& exchange) override;
};

// The page for the Adjust sheet, its main dialog set.
std::unique_ptr<PropertyPage> MakeCropPage(CKeldaDlg& mainDlg);

}  // namespace vistaro
