// Dialog 202: the "Capture Type" page of the Adjust sheet.
#pragma once

#include "ui/dialog.h"

namespace vistaro {

inline constexpr int IDD_CAPTURE_TYPE = 202;

enum CaptureTypePageControl : int {
    IDC_COMPRESSION_FACTOR = 1011,
    IDC_CAPTURE_CLIPBOARD = 1210,  // radio group: index 0 clipboard, 1 JPG, 2 BMP
    IDC_CAPTURE_JPG = 1211,
    IDC_CAPTURE_BMP = 1212,
    IDC_SELECT_PATH = 1213,
    IDC_FIXED_FILE_NAME = 1218,  // radio group: index 0 fixed name, 1 the operator's name
    IDC_USER_FILE_NAME = 1219,
    IDC_FIXED_NAME_PATH = 1220,
    // Group boxes and labels without numbers of their own.
    IDC_CAPTURE_TYPE_GROUP = 1224,
    IDC_COMPRESSION_LABEL = 1225,
    IDC_FILE_NAME_GROUP = 1226,
    IDC_FIXED_NAME_LABEL = 1227,
};

extern const DialogTemplate kCaptureTypePageTemplate;

}  // namespace vistaro
