// The pages of the Adjust sheet, in the sheet's order. Each opening of the sheet makes them
// anew, so that every page reads the settings as they are then.
#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "station/pages/capture_type_page.h"
#include "station/pages/prop_adjust.h"
#include "station/pages/prop_advanced.h"
#include "station/pages/prop_page_crop.h"
#include "ui/property_sheet.h"

namespace vistaro {

class CKeldaDlg;

// Makes one page for the main dialog, its SetMainDialog already called.
using AdjustPageMaker = std::unique_ptr<PropertyPage> (*)(CKeldaDlg& mainDlg);

struct AdjustPage {
    std::string_view tab;  // the caption of the page's dialog
    int dialogId;
    AdjustPageMaker make;  // none while the page is not built: the sheet leaves it out
};

inline constexpr std::array<AdjustPage, 4> kAdjustPages{{
    {"Flesh Tones", 106, &MakeFleshTonesPage},
    {"Advanced", 187, &MakeAdvancedPage},
    {"Capture Type", 202, &MakeCaptureTypePage},
    {"Crop", 189, &MakeCropPage},
}};

}  // namespace vistaro
