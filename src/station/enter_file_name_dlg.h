// CDialogEnterFileName: the operator names the file of one picture. The folder and the type
// are shown read-only; the name is taken without its extension, which the station adds.
#pragma once

#include <string>

#include "ui/dialog.h"

namespace vistaro {

class CDialogEnterFileName final : public ModalDialog {
public:
    explicit CDialogEnterFileName(Toolkit& toolkit);

    // Shows the folder, the type for m_nType and an empty name.
    void OnInitDialog();
    // Takes the name: empty keeps the dialog open; one that would leave the folder is refused
    // with a message; otherwise the extension is stripped and the dialog ends with OK.
    void OnOK();

    std::string m_strPath;
    std::string m_strFileName;
    std::string m_strFileType;
    int m_nType = 0;  // the capture type the name is asked for

protected:
    void DoDataExchange(DataExchange& exchange) override;
};

// `name` without its extension: everything from its last "." on; a name without "." whole.
std::string WithoutExtension(const std::string& name);

}  // namespace vistaro
