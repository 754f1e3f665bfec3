// CPass: the password dialog in front of the settings pages. Modal to the main window; OK (or
// Enter) checks the typed text, Escape and the close box cancel. Only the main dialog's
// m_PasswordOK tells what came of it.
#pragma once

#include <string>

#include "ui/dialog.h"

namespace vistaro {

class CKeldaDlg;

class CPass final : public ModalDialog {
public:
    // Copies the main dialog's stored password; nothing is entered yet.
    explicit CPass(CKeldaDlg& mainDlg);
    ~CPass() override;

    // Once the dialog shows, the keyboard goes to the password edit.
    void OnShowWindow(bool show) override;
    // Takes the typed text, sets the main dialog's m_PasswordOK to 1 when it is the password
    // and to 0 otherwise, wipes the text from memory and from the edit, and ends with OK.
    void OnOK();

    CKeldaDlg* m_pMainDlg;
    std::string m_strPassWord;  // as stored: "None", empty or a hash
    std::string m_strEntered;   // bound to the edit; empty again after the check

protected:
    void DoDataExchange(DataExchange& exchange) override;
};

}  // namespace vistaro
