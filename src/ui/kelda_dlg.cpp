/*
 * Binds both preview buttons to one handler and, on each UpdateData, moves three members to or
 * from their controls.
 */
#include "ui/kelda_dlg.h"

#include "resources/main_dialog.h"

namespace vistaro {

CKeldaDlg::CKeldaDlg(const StationPorts& ports)
    : Dialog(kMainDialogTemplate, ports.toolkit),
      link_(ports.link),
      registry_(ports.registry),
      clock_(ports.clock),
      host_(ports.host) {
    Bind(IDC_PREVIEW_NO, [this] { OnPreviewChoice(); });
    Bind(IDC_PREVIEW_YES, [this] { OnPreviewChoice(); });
    BindHeadControls();
}

void CKeldaDlg::DoDataExchange(DataExchange& exchange) {
    // The member holds an index within the group, not a control number: 0 for IDC_PREVIEW_NO, -1
    // when none is checked.
    exchange.Radio(IDC_PREVIEW_NO, m_PreviewCapture);
    exchange.Text(IDC_SUBJECT_DISTANCE, m_SubjectDistance);
    exchange.Radio(IDC_FLASH_OFF, m_FlashCapture);
}

}  // namespace vistaro
