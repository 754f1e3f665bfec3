/*
 * Sets up the About box entirely in its constructor: optional caption, icon, and an OK button that
 * ends the dialog with IDOK.
 */
#include "station/about_dlg.h"

#include <string>

#include "platform/toolkit.h"
#include "resources/main_dialog.h"

namespace vistaro {

CAboutDlg::CAboutDlg(Toolkit& toolkit, std::string_view caption)
    : ModalDialog(kAboutDialogTemplate, toolkit) {
    if (!caption.empty()) SetCaption(std::string(caption));
    SetImage(IDC_ABOUT_ICON, IDR_MAINFRAME);
    Bind(IDOK_BUTTON, [this] { this->toolkit().EndModal(*this, IDOK); });
}

}  // namespace vistaro
