/*
 * Asks for one picture's file name. Opening the dialog copies the members into the controls, so
 * the path and m_nType must be set before that; OK reads the controls back, checks the name and
 * leaves it without extension in m_strFileName.
 */
#include "station/enter_file_name_dlg.h"

#include "platform/toolkit.h"
#include "resources/file_name_dialog.h"

namespace vistaro {
namespace {

constexpr const char* kNameLeavesFolder =
    "A file name may not contain \"/\" or \"\\\" and may not be \".\" or \"..\": "
    "the picture is saved in the folder shown.";

const char* TypeText(int type) {
    switch (type) {
        case 0: return "Clipboard";
        case 1: return "JPG";
        case 2: return "BMP";
        default: return "Undefined";
    }
}

// The name is joined to the folder as typed: a separator or a dot-dot would put the picture
// somewhere else than the folder the operator sees.
bool StaysInFolder(const std::string& name) {
    return name.find_first_of("/\\") == std::string::npos && name != "." && name != "..";
}

}  // namespace

std::string WithoutExtension(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

CDialogEnterFileName::CDialogEnterFileName(Toolkit& toolkit)
    : ModalDialog(kEnterFileNameTemplate, toolkit) {
    Bind(IDC_FILE_OK, [this] { OnOK(); });
    Bind(IDC_FILE_CANCEL, [this] { this->toolkit().EndModal(*this, IDCANCEL); });
}

// One routine serves both directions: UpdateData(false) fills the controls from the members,
// UpdateData(true) does the reverse.
void CDialogEnterFileName::DoDataExchange(DataExchange& exchange) {
    exchange.Text(IDC_FILE_PATH, m_strPath);
    exchange.Text(IDC_FILE_NAME, m_strFileName);
    exchange.Text(IDC_FILE_TYPE, m_strFileType);
}

void CDialogEnterFileName::OnInitDialog() {
    m_strFileType = TypeText(m_nType);
    UpdateData(false);
}

void CDialogEnterFileName::OnOK() {
    UpdateData(true);
    if (m_strFileName.empty()) return;
    // Checked before the extension is cut, since cutting turns ".." into ".", and the operator is
    // told about the name as typed.
    if (!StaysInFolder(m_strFileName)) {
        toolkit().MessageBox(this, kNameLeavesFolder, "Enter file Name", MbButtons::Ok,
                             MbIcon::Warning);
        return;
    }
    // Only the last extension goes: "a.b.jpg" becomes "a.b".
    m_strFileName = WithoutExtension(m_strFileName);
    toolkit().EndModal(*this, IDOK);
}

}  // namespace vistaro
