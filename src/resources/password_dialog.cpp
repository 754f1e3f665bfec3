#include "resources/password_dialog.h"

#include <array>

namespace vistaro {
namespace {

// The typed characters are masked; there is no Cancel button: Escape and the close box cancel.
constexpr std::array kPasswordControls{
    ControlTemplate{IDC_PASSWORD_LABEL,
                    ControlKind::StaticText,
                    "Enter Password",
                    kStyleNone,
                    {12, 12, 176, 14}},
    ControlTemplate{
        IDC_PASSWORD, ControlKind::Edit, "", kPassword | kAutoHScroll, {12, 30, 176, 20}},
    ControlTemplate{
        IDC_PASSWORD_OK, ControlKind::PushButton, "OK", kDefaultButton, {62, 62, 75, 23}},
};

}  // namespace

const DialogTemplate kPasswordTemplate{IDD_PASSWORD, "Dialog", {200, 95}, kPasswordControls};

}  // namespace vistaro
