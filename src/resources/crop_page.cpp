/*
 * Describes the page for turning and cropping the picture: two radio groups, two size fields with
 * their button, and a read-only field for the camera type. It is pure data, a compile-time control
 * array that the template at the end ties to a dialog number, title and size. Each radio group
 * starts at its kGroupStart entry and takes its indexes from the array order, so reordering
 * entries changes what an index means. The width field precedes the height field in tab order,
 * although its identifier is the higher one.
 */
#include "resources/crop_page.h"

#include <array>

namespace vistaro {
namespace {

// In tab order: the rotation, the crop choice, the two sizes, "Resize", the head's kind. The
// texts are the page's own, spelling included.
constexpr std::array kCropControls{
    ControlTemplate{IDC_CROP_ROTATION_GROUP,
                    ControlKind::GroupBox,
                    "Video Rotation",
                    kStyleNone,
                    {10, 8, 130, 96}},
    ControlTemplate{
        IDC_ROTATION_0, ControlKind::RadioButton, "0", kAutoRadio | kGroupStart, {22, 28, 100, 18}},
    ControlTemplate{IDC_ROTATION_90, ControlKind::RadioButton, "90", kAutoRadio, {22, 52, 100, 18}},
    ControlTemplate{
        IDC_ROTATION_270, ControlKind::RadioButton, "270", kAutoRadio, {22, 76, 100, 18}},
    ControlTemplate{IDC_CROP_SELECT_GROUP,
                    ControlKind::GroupBox,
                    "Croping Select",
                    kStyleNone,
                    {150, 8, 140, 144}},
    ControlTemplate{IDC_CROP_NONE,
                    ControlKind::RadioButton,
                    "No Cropping",
                    kAutoRadio | kGroupStart,
                    {162, 28, 120, 18}},
    ControlTemplate{IDC_CROP_4_5, ControlKind::RadioButton, "4/5", kAutoRadio, {162, 52, 120, 18}},
    ControlTemplate{IDC_CROP_3_4, ControlKind::RadioButton, "3/4", kAutoRadio, {162, 76, 120, 18}},
    ControlTemplate{IDC_CROP_2_3, ControlKind::RadioButton, "2/3", kAutoRadio, {162, 100, 120, 18}},
    ControlTemplate{
        IDC_CROP_CUSTOM, ControlKind::RadioButton, "Custom", kAutoRadio, {162, 124, 120, 18}},
    ControlTemplate{
        IDC_CROP_WIDTH_LABEL, ControlKind::StaticText, "Horizonal", kStyleNone, {10, 112, 60, 14}},
    ControlTemplate{IDC_CROP_WIDTH, ControlKind::Edit, "", kAutoHScroll, {10, 128, 60, 20}},
    ControlTemplate{
        IDC_CROP_HEIGHT_LABEL, ControlKind::StaticText, "Vertical", kStyleNone, {80, 112, 60, 14}},
    ControlTemplate{IDC_CROP_HEIGHT, ControlKind::Edit, "", kAutoHScroll, {80, 128, 60, 20}},
    ControlTemplate{
        IDC_CROP_RESIZE, ControlKind::PushButton, "Resize", kStyleNone, {10, 158, 130, 23}},
    ControlTemplate{IDC_CROP_CAMERA_TYPE_LABEL,
                    ControlKind::StaticText,
                    "Camera Type",
                    kStyleNone,
                    {150, 162, 70, 14}},
    ControlTemplate{IDC_CROP_CAMERA_TYPE, ControlKind::Edit, "", kReadOnly, {222, 159, 68, 20}},
};

}  // namespace

// Rotation index 2 means 270 degrees, not 180, since the group offers just 0, 90 and 270; crop
// index 0 is "No Cropping" and 4 is "Custom". The lowest control ends at 158 + 23 = 181 and the
// rightmost ones at 290, which leaves margins of about 10 inside 300 x 192.
const DialogTemplate kCropPageTemplate{IDD_PROPPAGE_CROP, "Crop", {300, 192}, kCropControls};

}  // namespace vistaro
