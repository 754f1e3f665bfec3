// Dialog 106: the "Flesh Tones" page of the Adjust sheet.
#pragma once

#include "ui/dialog.h"

namespace vistaro {

inline constexpr int IDD_PROPPAGE_ADJUST = 106;

enum FleshTonesControl : int {
    // Each edit comes just before its up-down in the template: the up-down's buddy.
    IDC_FT_LIVE_RED = 1123,
    IDC_FT_LIVE_RED_SPIN = 1111,
    IDC_FT_LIVE_BLUE = 1114,
    IDC_FT_LIVE_BLUE_SPIN = 1113,
    IDC_FT_LIVE_COLOR = 1116,
    IDC_FT_LIVE_COLOR_SPIN = 1115,
    IDC_FT_FLASH_RED = 1118,
    IDC_FT_FLASH_RED_SPIN = 1117,
    IDC_FT_FLASH_BLUE = 1120,
    IDC_FT_FLASH_BLUE_SPIN = 1119,
    IDC_FT_FLASH_COLOR = 1122,
    IDC_FT_FLASH_COLOR_SPIN = 1121,
    IDC_FT_AUTO_WHITE = 1208,  // radio group: 0 "Auto White", 1 "Manual"
    IDC_FT_MANUAL_WHITE = 1209,
    IDC_FT_ACCURATE = 1205,
    IDC_FT_CORRECTION_DEFAULT = 1196,  // radio group: 0 "Default", 1 "Fluorescent"
    IDC_FT_CORRECTION_FLUORESCENT = 1197,
    IDC_FT_SPEED_SLOW = 1093,  // radio group: 0 "Slow", 1 "Med", 2 "Fast"
    IDC_FT_SPEED_MED = 1094,
    IDC_FT_SPEED_FAST = 1095,
    IDC_FT_PAGE_DEFAULTS = 1084,
    // Group boxes and labels without numbers of their own.
    IDC_FT_LIVE_GROUP = 1230,
    IDC_FT_FLASH_GROUP = 1231,
    IDC_FT_WHITE_GROUP = 1232,
    IDC_FT_CORRECTION_GROUP = 1233,
    IDC_FT_SPEED_GROUP = 1234,
    IDC_FT_LIVE_RED_LABEL = 1235,
    IDC_FT_LIVE_BLUE_LABEL = 1236,
    IDC_FT_LIVE_COLOR_LABEL = 1237,
    IDC_FT_FLASH_RED_LABEL = 1238,
    IDC_FT_FLASH_BLUE_LABEL = 1239,
    IDC_FT_FLASH_COLOR_LABEL = 1240,
    IDC_FT_FLASH_DELAY_LABEL = 1241,
};

extern const DialogTemplate kFleshTonesPageTemplate;

}  // namespace vistaro
