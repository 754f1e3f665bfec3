#include "resources/capture_type_page.h"

#include <array>

namespace vistaro {
namespace {

// In tab order: the target with the compression factor, the file-name mode with "Select
// Path", then the fixed name across the page's width, since it is a full path.
constexpr std::array kCaptureTypeControls{
    ControlTemplate{IDC_CAPTURE_TYPE_GROUP,
                    ControlKind::GroupBox,
                    "Capture Type",
                    kStyleNone,
                    {10, 8, 135, 138}},
    ControlTemplate{IDC_CAPTURE_CLIPBOARD,
                    ControlKind::RadioButton,
                    "Clip Board (Twain)",
                    kAutoRadio | kGroupStart,
                    {20, 28, 120, 18}},
    ControlTemplate{
        IDC_CAPTURE_JPG, ControlKind::RadioButton, "JPG", kAutoRadio, {20, 50, 120, 18}},
    ControlTemplate{
        IDC_CAPTURE_BMP, ControlKind::RadioButton, "BMP", kAutoRadio, {20, 72, 120, 18}},
    ControlTemplate{IDC_COMPRESSION_LABEL,
                    ControlKind::StaticText,
                    "Compression Factor",
                    kStyleNone,
                    {20, 98, 115, 14}},
    // Letters can be typed: the number check answers them with its message.
    ControlTemplate{IDC_COMPRESSION_FACTOR, ControlKind::Edit, "", kAutoHScroll, {20, 114, 50, 20}},
    ControlTemplate{
        IDC_FILE_NAME_GROUP, ControlKind::GroupBox, "File Name", kStyleNone, {155, 8, 135, 138}},
    ControlTemplate{IDC_FIXED_FILE_NAME,
                    ControlKind::RadioButton,
                    "Fixed File Name",
                    kAutoRadio | kGroupStart,
                    {165, 28, 120, 18}},
    ControlTemplate{IDC_USER_FILE_NAME,
                    ControlKind::RadioButton,
                    "User File Name",
                    kAutoRadio,
                    {165, 50, 120, 18}},
    ControlTemplate{IDC_FIXED_NAME_LABEL,
                    ControlKind::StaticText,
                    "Fixed File Name and Path",
                    kStyleNone,
                    {10, 156, 280, 14}},
    ControlTemplate{
        IDC_FIXED_NAME_PATH, ControlKind::Edit, "", kReadOnly | kAutoHScroll, {10, 172, 280, 20}},
    ControlTemplate{
        IDC_SELECT_PATH, ControlKind::PushButton, "Select Path", kStyleNone, {165, 78, 115, 23}},
};

}  // namespace

const DialogTemplate kCaptureTypePageTemplate{
    IDD_CAPTURE_TYPE, "Capture Type", {300, 202}, kCaptureTypeControls};

}  // namespace vistaro
