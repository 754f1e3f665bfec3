/*
 * Lays out the page for live and flash colour values, white balance, flash colour correction and
 * movement speed, as data fixed at compile time. Six value rows come from three small helpers that
 * take a row's y and supply the shared columns and sizes, while the other controls are written out
 * in full. The helpers create no link between a row's parts: the calls have to run label, value,
 * spin, because an up-down takes the edit just before it as its buddy. The template at the end
 * joins the finished array to the dialog number, title and size.
 */
#include "resources/flesh_tones_page.h"

#include <array>

namespace vistaro {
namespace {

// The values are shown, not typed: the arrows change them.
constexpr std::uint32_t kValueStyle = kReadOnly;

// One row of a value group: its label, the edit that shows the value, and the up-down.
constexpr ControlTemplate RowLabel(int id, std::string_view text, int y) {
    // The label is 14 high and the edit 20, so y + 3 centres the text beside the value: (20 - 14)
    // / 2 = 3. For the row at 26 the label sits at 29.
    return {id, ControlKind::StaticText, text, kStyleNone, {18, y + 3, 70, 14}};
}
// Takes the row's own y without an offset; the same y has to go to RowLabel and RowSpin, or the
// row falls apart.
constexpr ControlTemplate RowValue(int id, int y) {
    // The label ends at 18 + 70 = 88, which leaves a gap of 4 before this edit at 92.
    return {id, ControlKind::Edit, "", kValueStyle, {92, y, 46, 20}};
}
// Has to follow the RowValue call of the same row directly; an entry put between them would break
// the buddy pairing.
constexpr ControlTemplate RowSpin(int id, int y) {
    // 138 is the edit's right edge, 92 + 46, so the arrows touch the value they change; a wider
    // edit means moving this x too.
    return {id, ControlKind::UpDown, "", kVertical, {138, y, 16, 20}};
}

// In tab order: the live values, the flash values, the white balance, the flash colour
// correction, the zoom speed, "Page Defaults". The texts are the page's own, the white balance
// group's trailing space included.
constexpr std::array kFleshTonesControls{
    ControlTemplate{
        IDC_FT_LIVE_GROUP, ControlKind::GroupBox, "Live Adjustments", kStyleNone, {8, 6, 160, 100}},
    RowLabel(IDC_FT_LIVE_RED_LABEL, "Live Red", 26),
    RowValue(IDC_FT_LIVE_RED, 26),
    RowSpin(IDC_FT_LIVE_RED_SPIN, 26),
    RowLabel(IDC_FT_LIVE_BLUE_LABEL, "Live Blue", 52),
    RowValue(IDC_FT_LIVE_BLUE, 52),
    RowSpin(IDC_FT_LIVE_BLUE_SPIN, 52),
    RowLabel(IDC_FT_LIVE_COLOR_LABEL, "Live Color", 78),
    RowValue(IDC_FT_LIVE_COLOR, 78),
    RowSpin(IDC_FT_LIVE_COLOR_SPIN, 78),
    ControlTemplate{IDC_FT_FLASH_GROUP,
                    ControlKind::GroupBox,
                    "Flash Adjustments",
                    kStyleNone,
                    {8, 112, 160, 100}},
    RowLabel(IDC_FT_FLASH_RED_LABEL, "Flash Red", 132),
    RowValue(IDC_FT_FLASH_RED, 132),
    RowSpin(IDC_FT_FLASH_RED_SPIN, 132),
    RowLabel(IDC_FT_FLASH_BLUE_LABEL, "Flash Blue", 158),
    RowValue(IDC_FT_FLASH_BLUE, 158),
    RowSpin(IDC_FT_FLASH_BLUE_SPIN, 158),
    RowLabel(IDC_FT_FLASH_COLOR_LABEL, "Flash Color", 184),
    RowValue(IDC_FT_FLASH_COLOR, 184),
    RowSpin(IDC_FT_FLASH_COLOR_SPIN, 184),
    ControlTemplate{IDC_FT_FLASH_DELAY_LABEL,
                    ControlKind::StaticText,
                    "Flash Delay",
                    kHidden,
                    {18, 216, 70, 14}},
    ControlTemplate{IDC_FT_WHITE_GROUP,
                    ControlKind::GroupBox,
                    "Auto White Balance ",
                    kStyleNone,
                    {176, 6, 156, 76}},
    ControlTemplate{IDC_FT_AUTO_WHITE,
                    ControlKind::RadioButton,
                    "Auto White",
                    kAutoRadio | kGroupStart,
                    {186, 26, 82, 18}},
    ControlTemplate{
        IDC_FT_MANUAL_WHITE, ControlKind::RadioButton, "Manual", kAutoRadio, {186, 52, 82, 18}},
    ControlTemplate{
        IDC_FT_ACCURATE, ControlKind::PushButton, "Accurate", kStyleNone, {270, 36, 54, 24}},
    ControlTemplate{IDC_FT_CORRECTION_GROUP,
                    ControlKind::GroupBox,
                    "Flash Color Correction",
                    kStyleNone,
                    {176, 88, 156, 50}},
    ControlTemplate{IDC_FT_CORRECTION_DEFAULT,
                    ControlKind::RadioButton,
                    "Default",
                    kAutoRadio | kGroupStart,
                    {186, 110, 62, 18}},
    ControlTemplate{IDC_FT_CORRECTION_FLUORESCENT,
                    ControlKind::RadioButton,
                    "Fluorescent",
                    kAutoRadio,
                    {250, 110, 78, 18}},
    ControlTemplate{IDC_FT_SPEED_GROUP,
                    ControlKind::GroupBox,
                    "Pan/Tilt/Zoom Speed",
                    kStyleNone,
                    {176, 144, 156, 50}},
    ControlTemplate{IDC_FT_SPEED_SLOW,
                    ControlKind::RadioButton,
                    "Slow",
                    kAutoRadio | kGroupStart,
                    {186, 166, 46, 18}},
    ControlTemplate{
        IDC_FT_SPEED_MED, ControlKind::RadioButton, "Med", kAutoRadio, {234, 166, 44, 18}},
    ControlTemplate{
        IDC_FT_SPEED_FAST, ControlKind::RadioButton, "Fast", kAutoRadio, {280, 166, 46, 18}},
    ControlTemplate{IDC_FT_PAGE_DEFAULTS,
                    ControlKind::PushButton,
                    "Page Defaults",
                    kStyleNone,
                    {176, 204, 156, 26}},
};

}  // namespace

// The title is "Flesh Tones" although the dialog's constant says ADJUST. Rows are 26 apart and the
// flash rows repeat the live ones 106 lower (26 becomes 132), as do their group boxes (6 becomes
// 112), so a fourth row would not fit without moving what lies below.
const DialogTemplate kFleshTonesPageTemplate{
    IDD_PROPPAGE_ADJUST, "Flesh Tones", {340, 236}, kFleshTonesControls};

}  // namespace vistaro
