/*
 * Lays out a small dialog as constant data: a path and a file type that are read-only, a file name
 * that can be edited, and the two closing buttons.
 */
#include "resources/file_name_dialog.h"

#include <array>

namespace vistaro {
namespace {

// OK and Cancel carry 1 and 2, the standard Windows IDOK and IDCANCEL, which Enter and Esc send in
// a dialog.
constexpr std::array kFileNameControls{
    ControlTemplate{
        IDC_FILE_PATH_LABEL, ControlKind::StaticText, "Path", kStyleNone, {10, 13, 55, 14}},
    ControlTemplate{
        IDC_FILE_PATH, ControlKind::Edit, "", kReadOnly | kAutoHScroll, {70, 10, 230, 20}},
    ControlTemplate{
        IDC_FILE_NAME_LABEL, ControlKind::StaticText, "File Name", kStyleNone, {10, 41, 55, 14}},
    ControlTemplate{IDC_FILE_NAME, ControlKind::Edit, "", kAutoHScroll, {70, 38, 230, 20}},
    ControlTemplate{
        IDC_FILE_TYPE_LABEL, ControlKind::StaticText, "File Type", kStyleNone, {10, 69, 55, 14}},
    ControlTemplate{IDC_FILE_TYPE, ControlKind::Edit, "", kReadOnly, {70, 66, 70, 20}},
    ControlTemplate{IDC_FILE_OK, ControlKind::PushButton, "OK", kDefaultButton, {140, 98, 75, 23}},
    ControlTemplate{
        IDC_FILE_CANCEL, ControlKind::PushButton, "Cancel", kStyleNone, {225, 98, 75, 23}},
};

}  // namespace

// Edits and buttons share a right edge: 70 + 230 = 225 + 75 = 300, ten short of the width.
const DialogTemplate kEnterFileNameTemplate{
    IDD_ENTER_FILE_NAME, "Enter file Name", {310, 130}, kFileNameControls};

}  // namespace vistaro
