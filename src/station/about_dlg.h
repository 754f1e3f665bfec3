// The About box: the icon, the name, the version, OK.
#pragma once

#include <string_view>

#include "ui/dialog.h"

namespace vistaro {

class CAboutDlg final : public ModalDialog {
public:
    // `caption` is the system's (the application layer's choice); empty keeps the template's.
    CAboutDlg(Toolkit& toolkit, std::string_view caption);
};

}  // namespace vistaro
