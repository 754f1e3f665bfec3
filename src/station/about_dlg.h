// The About box: the icon, the name, the version, OK.
#pragma once

#include "ui/dialog.h"

namespace vistaro {

class CAboutDlg final : public ModalDialog {
public:
    explicit CAboutDlg(Toolkit& toolkit);
};

}  // namespace vistaro
