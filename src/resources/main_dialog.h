// Dialog 102: the main window's controls, by number.
#pragma once

#include <string_view>

#include "ui/dialog.h"

namespace vistaro {

inline constexpr int IDD_MAIN = 102;
// The main window's caption: on Windows, hosts and a second copy find the station by it.
inline constexpr std::string_view kMainWindowCaption = "Vistaro";

enum MainControl : int {
    IDC_ZOOMIN = 1004,
    IDC_ZOOMOUT = 1006,
    IDC_ZOOM_GROUP = 1093,
    IDC_BRIGHTNESS_GROUP = 1095,
    IDC_IRIS = 1008,
    IDC_DARKER = 1007,
    IDC_SUBJECT_DISTANCE_LABEL = 1096,
    IDC_SUBJECT_DISTANCE = 1033,
    IDC_FLASH_GROUP = 1097,
    IDC_FLASH_OFF = 1026,
    IDC_FLASH_ON = 1027,
    IDC_PREVIEW_GROUP = 1098,
    IDC_PREVIEW_NO = 1030,
    IDC_PREVIEW_YES = 1031,
    IDC_CAPTURE = 1023,
    IDC_DONT_SAVE = 1028,
    IDC_SAVE = 1029,
    IDC_ADJUST = 1044,
    IDC_AUTO_WHITE = 1206,
    IDC_COLOR_GROUP = 1200,
    IDC_RED_LABEL = 1203,
    IDC_BLUE_LABEL = 1204,
    IDC_RED_SLIDER = 1198,
    IDC_BLUE_SLIDER = 1199,
    IDC_RED_EDIT = 1201,
    IDC_BLUE_EDIT = 1202,
    IDC_COLOR_DEFAULT = 1171,
    IDC_PREVIEW_WINDOW = 76,  // the live picture, added at run time
};

extern const DialogTemplate kMainDialogTemplate;

// Dialog 100: the About box of the system menu.
inline constexpr int IDD_ABOUT = 100;
inline constexpr int IDC_ABOUT_ICON = 1100;
inline constexpr int IDC_ABOUT_VERSION = 1101;
inline constexpr int IDOK_BUTTON = 1;
extern const DialogTemplate kAboutDialogTemplate;
// The system menu's "About Vistaro" command and its text.
inline constexpr int IDM_ABOUTBOX = 16;
inline constexpr const char* kAboutMenuText = "&About Vistaro";
// The system menu's switch of the framing guides, where the station has a face finder; the
// item is checked while they are on.
inline constexpr int IDM_FRAMINGGUIDES = 32;
inline constexpr const char* kFramingGuidesMenuText = "Framing Guides";
// Frames the subject once, by the zoom (and the cut, while "AutoFraming" is on); offered
// with the guides.
inline constexpr int IDM_FRAMESUBJECT = 48;
inline constexpr const char* kFrameSubjectMenuText = "Frame the Subject";
// System commands keep their low four bits for the system's own use.
static_assert((IDM_ABOUTBOX & 0xF) == 0 && (IDM_FRAMINGGUIDES & 0xF) == 0 &&
              (IDM_FRAMESUBJECT & 0xF) == 0);
// A host's command (WM_COMMAND) that frames the subject once; no control of the main window
// carries its number.
inline constexpr int ID_FRAME_SUBJECT = 1100;
// The application icon.
inline constexpr int IDR_MAINFRAME = 128;
// The live picture's child window, created by the first preview tick.
extern const ControlTemplate kPreviewWindowControl;

}  // namespace vistaro
