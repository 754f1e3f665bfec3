// Dialog 187: the "Advanced" page of the Adjust sheet.
#pragma once

#include "ui/dialog.h"

namespace vistaro {

inline constexpr int IDD_PROPPAGE_ADVANCED = 187;

enum AdvancedPageControl : int {
    // Each edit comes just before its up-down in the template: the up-down's buddy.
    IDC_ADV_IMAGE_SHARPNESS = 1202,
    IDC_ADV_IMAGE_SHARPNESS_SPIN = 1204,
    IDC_ADV_CAMERA_SHARPNESS = 1200,
    IDC_ADV_CAMERA_SHARPNESS_SPIN = 1203,
    IDC_ADV_AUTO_FOCUS = 1091,  // radio group: 0 "Auto Focus", 1 "Manual Focus"
    IDC_ADV_MANUAL_FOCUS = 1092,
    IDC_ADV_LIVE_FASTEST = 1095,  // radio group: 0 "Fastest", 1 "Med", 2 "Best"
    IDC_ADV_LIVE_MED = 1094,
    IDC_ADV_LIVE_BEST = 1126,
    IDC_ADV_LOCK_ZOOM = 1193,
    IDC_ADV_LOCK_IRIS = 1129,
    IDC_ADV_LOCK_COLOR = 1205,
    IDC_ADV_ZOOM_IN = 1004,  // picture buttons of the fine zoom (resources/button_bitmaps.h)
    IDC_ADV_ZOOM_OUT = 1006,
    IDC_ADV_PAGE_DEFAULTS = 1084,
    IDC_ADV_AUTO_FRAMING = 1236,  // shown where the station has a face finder
    // Group boxes and labels without numbers of their own.
    IDC_ADV_IMAGE_SHARPNESS_LABEL = 1230,
    IDC_ADV_CAMERA_SHARPNESS_LABEL = 1231,
    IDC_ADV_FOCUS_GROUP = 1232,
    IDC_ADV_LIVE_GROUP = 1233,
    IDC_ADV_LOCK_GROUP = 1234,
    IDC_ADV_FINE_ZOOM_GROUP = 1235,
};

extern const DialogTemplate kAdvancedPageTemplate;

}  // namespace vistaro
