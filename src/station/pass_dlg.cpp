/*
 * Settles one password check: the stored password is copied at construction, OK pulls the typed
 * text through DoDataExchange and compares it, and the verdict is left on the main dialog.
 */
#include "station/pass_dlg.h"

#include "platform/toolkit.h"
#include "resources/password_dialog.h"
#include "settings/password_hash.h"
#include "station/kelda_dlg.h"

namespace vistaro {

CPass::CPass(CKeldaDlg& mainDlg)
    : ModalDialog(kPasswordTemplate, mainDlg.toolkit()),
      m_pMainDlg(&mainDlg),
      m_strPassWord(mainDlg.m_PassWord) {
    Bind(IDC_PASSWORD_OK, [this] { OnOK(); });
}

CPass::~CPass() {
    // A dialog cancelled after typing still holds the text.
    WipeSecret(m_strEntered);
    WipeText(IDC_PASSWORD);
}

void CPass::DoDataExchange(DataExchange& exchange) { exchange.Text(IDC_PASSWORD, m_strEntered); }

void CPass::OnShowWindow(bool show) {
    if (show) toolkit().SetFocus(*this, IDC_PASSWORD);
}

// Only this handler writes m_PasswordOK here, so a cancelled dialog leaves the flag as it was.
void CPass::OnOK() {
    UpdateData(true);
    m_pMainDlg->m_PasswordOK = PasswordMatches(m_strPassWord, m_strEntered) ? 1 : 0;
    WipeSecret(m_strEntered);
    WipeText(IDC_PASSWORD);
    toolkit().EndModal(*this, IDOK);
}

}  // namespace vistaro
