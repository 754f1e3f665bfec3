/*
 * Lays out the page with the sharpness values, the focus and live capture choices, the fine zoom
 * buttons and the locks, as constant data without behaviour. An array built at compile time gives
 * each control its identifier, kind, text, style and rectangle (x, y, width, height); the exported
 * template joins that array to the page's identifier, title and size. Array order carries meaning
 * beyond tabbing: an edit has to stand right before its up-down to become its buddy, and a radio
 * group begins at the entry with kGroupStart. A new control therefore goes where it belongs in
 * that order, not simply at the end.
 */
#include "resources/advanced_page.h"

#include <array>

namespace vistaro {
namespace {

// The values are shown, not typed: the arrows change them.
constexpr std::uint32_t kValueStyle = kReadOnly;

// In tab order: the two sharpness values, focus, the fine zoom, the live capture choice, the
// locks, "Page Defaults".
constexpr std::array kAdvancedControls{
    ControlTemplate{IDC_ADV_IMAGE_SHARPNESS_LABEL,
                    ControlKind::StaticText,
                    "Image Sharpness",
                    kStyleNone,
                    {12, 10, 110, 14}},
    ControlTemplate{IDC_ADV_IMAGE_SHARPNESS, ControlKind::Edit, "", kValueStyle, {12, 26, 46, 20}},
    ControlTemplate{
        IDC_ADV_IMAGE_SHARPNESS_SPIN, ControlKind::UpDown, "", kVertical, {58, 26, 16, 20}},
    ControlTemplate{IDC_ADV_CAMERA_SHARPNESS_LABEL,
                    ControlKind::StaticText,
                    "Camera Sharpness",
                    kStyleNone,
                    {12, 54, 110, 14}},
    ControlTemplate{IDC_ADV_CAMERA_SHARPNESS, ControlKind::Edit, "", kValueStyle, {12, 70, 46, 20}},
    ControlTemplate{
        IDC_ADV_CAMERA_SHARPNESS_SPIN, ControlKind::UpDown, "", kVertical, {58, 70, 16, 20}},
    // In the free space right of the sharpness values: the page's other controls stay put.
    ControlTemplate{
        IDC_ADV_AUTO_FRAMING, ControlKind::CheckBox, "Auto Framing", kAutoCheck, {78, 70, 96, 20}},
    ControlTemplate{
        IDC_ADV_FOCUS_GROUP, ControlKind::GroupBox, "Focus", kStyleNone, {8, 98, 160, 70}},
    ControlTemplate{IDC_ADV_AUTO_FOCUS,
                    ControlKind::RadioButton,
                    "Auto Focus",
                    kAutoRadio | kGroupStart,
                    {18, 118, 140, 18}},
    ControlTemplate{IDC_ADV_MANUAL_FOCUS,
                    ControlKind::RadioButton,
                    "Manual Focus",
                    kAutoRadio,
                    {18, 142, 140, 18}},
    ControlTemplate{IDC_ADV_FINE_ZOOM_GROUP,
                    ControlKind::GroupBox,
                    "Fine Zoom Control",
                    kStyleNone,
                    {8, 174, 160, 56}},
    ControlTemplate{
        IDC_ADV_ZOOM_IN, ControlKind::PushButton, "Zoom In", kBitmapButton, {44, 192, 32, 32}},
    ControlTemplate{
        IDC_ADV_ZOOM_OUT, ControlKind::PushButton, "Zoom Out", kBitmapButton, {100, 192, 32, 32}},
    ControlTemplate{IDC_ADV_LIVE_GROUP,
                    ControlKind::GroupBox,
                    "Live Capture Speed/Quality",
                    kStyleNone,
                    {176, 6, 156, 90}},
    ControlTemplate{IDC_ADV_LIVE_FASTEST,
                    ControlKind::RadioButton,
                    "Fastest",
                    kAutoRadio | kGroupStart,
                    {186, 26, 120, 18}},
    ControlTemplate{
        IDC_ADV_LIVE_MED, ControlKind::RadioButton, "Med", kAutoRadio, {186, 48, 120, 18}},
    ControlTemplate{
        IDC_ADV_LIVE_BEST, ControlKind::RadioButton, "Best", kAutoRadio, {186, 70, 120, 18}},
    ControlTemplate{IDC_ADV_LOCK_GROUP,
                    ControlKind::GroupBox,
                    "Zoom, Iris, Color Lock",
                    kStyleNone,
                    {176, 102, 156, 92}},
    ControlTemplate{
        IDC_ADV_LOCK_ZOOM, ControlKind::CheckBox, "Lock Zoom", kAutoCheck, {186, 122, 120, 18}},
    ControlTemplate{
        IDC_ADV_LOCK_IRIS, ControlKind::CheckBox, "Lock Iris", kAutoCheck, {186, 146, 120, 18}},
    ControlTemplate{
        IDC_ADV_LOCK_COLOR, ControlKind::CheckBox, "Lock Color", kAutoCheck, {186, 170, 120, 18}},
    ControlTemplate{IDC_ADV_PAGE_DEFAULTS,
                    ControlKind::PushButton,
                    "Page Defaults",
                    kStyleNone,
                    {176, 204, 156, 26}},
};

}  // namespace

// The rectangles have to fit into 340 x 236: the right column ends at 176 + 156 = 332 and "Page
// Defaults" at 204 + 26 = 230. "Auto Framing" ends at 78 + 96 = 174, two units short of the live
// capture group at 176, so it has no room to grow. Radio indexes follow the array, not the
// numbers: "Fastest", "Med" and "Best" are 0, 1 and 2 though their identifiers are 1095, 1094 and
// 1126. The extern declaration in the header gives this const external linkage; without that
// include the name would stay local to this source file.
const DialogTemplate kAdvancedPageTemplate{
    IDD_PROPPAGE_ADVANCED, "Advanced", {340, 236}, kAdvancedControls};

}  // namespace vistaro
