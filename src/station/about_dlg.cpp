#include "station/about_dlg.h"

#include "platform/toolkit.h"
#include "resources/main_dialog.h"

namespace vistaro {

CAboutDlg::CAboutDlg(Toolkit& toolkit) : ModalDialog(kAboutDialogTemplate, toolkit) {
    SetImage(IDC_ABOUT_ICON, IDR_MAINFRAME);
    Bind(IDOK_BUTTON, [this] { this->toolkit().EndModal(*this, IDOK); });
}

}  // namespace vistaro
