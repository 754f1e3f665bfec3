/*
 * Holds the main window, the About box and the live picture's window as constant data. Each
 * control is a row with its number, kind, text, style and rectangle, and a dialog template binds a
 * list of rows to a dialog number, a caption and a size. The rows of a radio pair stand next to
 * each other and only the first carries kGroupStart, which keeps the flash choice apart from the
 * preview choice.
 */
#include "resources/main_dialog.h"

#include <array>

namespace vistaro {
namespace {

// Declared here and not in the header, unlike the icon's 1100 and the version's 1101, whose
// numbers it must not repeat.
constexpr int IDC_STATIC_NAME = 1102;

// Visible as it stands, which the subject distance relies on; the red and blue edits add kHidden
// themselves.
constexpr std::uint32_t kEditStyle = kReadOnly | kAutoHScroll;
// Already holds kHidden, so both sliders start out of sight like the labels and edits of their
// group.
constexpr std::uint32_t kSliderStyle = kVertical | kNoTicks | kHidden;

// Every control is placed by the layout before it is shown; the template's places are unused,
// but the sizes of the controls the layout only moves are theirs.
constexpr std::array kMainControls{
    ControlTemplate{IDC_ZOOMIN, ControlKind::PushButton, "ZOOMIN", kBitmapButton, {}},
    ControlTemplate{IDC_ZOOMOUT, ControlKind::PushButton, "ZOOM OUT", kBitmapButton, {}},
    ControlTemplate{IDC_ZOOM_GROUP, ControlKind::GroupBox, "Zoom", kStyleNone, {}},
    ControlTemplate{IDC_BRIGHTNESS_GROUP, ControlKind::GroupBox, "Brightness", kStyleNone, {}},
    ControlTemplate{IDC_IRIS, ControlKind::PushButton, "IRIS", kBitmapButton, {0, 0, 25, 25}},
    ControlTemplate{IDC_DARKER, ControlKind::PushButton, "DARKER", kBitmapButton, {0, 0, 25, 25}},
    ControlTemplate{IDC_SUBJECT_DISTANCE_LABEL,
                    ControlKind::StaticText,
                    "Subject Distance",
                    kStyleNone,
                    {0, 0, 90, 14}},
    ControlTemplate{IDC_SUBJECT_DISTANCE, ControlKind::Edit, "", kEditStyle, {}},
    ControlTemplate{IDC_FLASH_GROUP, ControlKind::GroupBox, "Use Flash", kStyleNone, {}},
    ControlTemplate{
        IDC_FLASH_OFF, ControlKind::RadioButton, "Flash Off", kAutoRadio | kGroupStart, {}},
    ControlTemplate{IDC_FLASH_ON, ControlKind::RadioButton, "Flash On", kAutoRadio, {}},
    ControlTemplate{IDC_PREVIEW_GROUP, ControlKind::GroupBox, "Preview Capture", kStyleNone, {}},
    ControlTemplate{IDC_PREVIEW_NO, ControlKind::RadioButton, "No", kAutoRadio | kGroupStart, {}},
    ControlTemplate{IDC_PREVIEW_YES, ControlKind::RadioButton, "Yes", kAutoRadio, {}},
    ControlTemplate{IDC_CAPTURE, ControlKind::PushButton, "&CAPTURE", kDefaultButton, {}},
    ControlTemplate{IDC_DONT_SAVE, ControlKind::PushButton, "Don't Save", kHidden, {}},
    ControlTemplate{IDC_SAVE, ControlKind::PushButton, "Save", kHidden, {}},
    ControlTemplate{IDC_ADJUST, ControlKind::PushButton, "&Adjust", kStyleNone, {}},
    ControlTemplate{IDC_AUTO_WHITE, ControlKind::PushButton, "Auto White Adjust", kStyleNone, {}},
    ControlTemplate{IDC_COLOR_GROUP, ControlKind::GroupBox, "Color Adjust", kHidden, {}},
    ControlTemplate{IDC_RED_LABEL, ControlKind::StaticText, "Red", kHidden, {}},
    ControlTemplate{IDC_BLUE_LABEL, ControlKind::StaticText, "Blue", kHidden, {}},
    ControlTemplate{IDC_RED_SLIDER, ControlKind::TrackBar, "Slider1", kSliderStyle, {}},
    ControlTemplate{IDC_BLUE_SLIDER, ControlKind::TrackBar, "Slider1", kSliderStyle, {}},
    ControlTemplate{IDC_RED_EDIT, ControlKind::Edit, "", kEditStyle | kHidden, {0, 0, 50, 20}},
    ControlTemplate{IDC_BLUE_EDIT, ControlKind::Edit, "", kEditStyle | kHidden, {0, 0, 50, 20}},
    ControlTemplate{IDC_COLOR_DEFAULT, ControlKind::PushButton, "Default", kHidden, {}},
};

}  // namespace

// A const at namespace scope is local to its file unless it was declared extern first, so the
// header must stay included for other files to link to this.
const DialogTemplate kMainDialogTemplate{IDD_MAIN, kMainWindowCaption, {606, 695}, kMainControls};
namespace {
// These rectangles carry real places, as x, y, width and height: the OK button ends at 170 + 60 =
// 230 across and 56 + 22 = 78 down, inside the template's 240 by 90.
constexpr std::array kAboutControls{
    ControlTemplate{IDC_ABOUT_ICON, ControlKind::Picture, "", kStyleNone, {14, 14, 32, 32}},
    ControlTemplate{
        IDC_STATIC_NAME, ControlKind::StaticText, "Vistaro", kStyleNone, {60, 14, 160, 14}},
    ControlTemplate{
        IDC_ABOUT_VERSION, ControlKind::StaticText, "Version 1.0", kStyleNone, {60, 32, 160, 14}},
    ControlTemplate{IDOK_BUTTON, ControlKind::PushButton, "OK", kDefaultButton, {170, 56, 60, 22}},
};
}  // namespace

const DialogTemplate kAboutDialogTemplate{IDD_ABOUT, "Vistaro", {240, 90}, kAboutControls};

const ControlTemplate kPreviewWindowControl{
    IDC_PREVIEW_WINDOW, ControlKind::LivePicture, "ChildPreviewWindow", kStyleNone, {}};

}  // namespace vistaro
