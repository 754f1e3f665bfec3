// Dialog 189: the "Crop" page of the Adjust sheet.
#pragma once

#include "ui/dialog.h"

namespace vistaro {

inline constexpr int IDD_PROPPAGE_CROP = 189;

enum CropPageControl : int {
    IDC_CROP_NONE = 1103,  // radio group "Croping Select": index 0..4
    IDC_CROP_4_5 = 1104,
    IDC_CROP_3_4 = 1105,
    IDC_CROP_2_3 = 1106,
    IDC_CROP_CUSTOM = 1107,
    IDC_CROP_HEIGHT = 1108,
    IDC_CROP_WIDTH = 1109,
    IDC_CROP_RESIZE = 1110,
    IDC_CROP_CAMERA_TYPE = 1131,
    IDC_ROTATION_0 = 1193,  // radio group "Video Rotation": index 0..2
    IDC_ROTATION_90 = 1194,
    IDC_ROTATION_270 = 1195,
    // Group boxes and labels without numbers of their own.
    IDC_CROP_ROTATION_GROUP = 1196,
    IDC_CROP_SELECT_GROUP = 1197,
    IDC_CROP_WIDTH_LABEL = 1198,
    IDC_CROP_HEIGHT_LABEL = 1199,
    IDC_CROP_CAMERA_TYPE_LABEL = 1200,
};

extern const DialogTemplate kCropPageTemplate;

}  // namespace vistaro
