// Dialog 198: the password that guards the settings pages.
#pragma once

#include "ui/dialog.h"

namespace vistaro {

inline constexpr int IDD_PASSWORD = 198;

enum PasswordControl : int {
    IDC_PASSWORD_OK = 1,
    IDC_PASSWORD = 1128,
    IDC_PASSWORD_LABEL = 1224,  // a label without a number of its own
};

extern const DialogTemplate kPasswordTemplate;

}  // namespace vistaro
