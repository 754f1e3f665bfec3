#include "station/kelda_dlg.h"

#include "resources/main_dialog.h"
#include "station/pages/my_prop_sheet.h"

namespace vistaro {
namespace {

// A command no control carries: a host asks for the whole window to be painted again.
constexpr int kRedrawWindow = 1021;

}  // namespace

CKeldaDlg::CKeldaDlg(const StationPorts& ports)
    : Dialog(kMainDialogTemplate, ports.toolkit),
      link_(ports.link),
      registry_(ports.registry),
      clock_(ports.clock),
      host_(ports.host),
      log_(ports.log != nullptr ? *ports.log : NullLog()),
      faces_(ports.faces),
      head_(ports.link, ports.clock) {
    m_pAdjustSheet = std::make_unique<CMyPropSheet>("Adjust", ports.toolkit);
    for (const AdjustPage& page : kAdjustPages)
        if (page.make != nullptr) m_AdjustPageMakers.push_back(page.make);
    Bind(IDC_PREVIEW_NO, [this] { OnPreviewChoice(); });
    Bind(IDC_PREVIEW_YES, [this] { OnPreviewChoice(); });
    Bind(IDC_CAPTURE, [this] { OnCapture(); });
    Bind(IDC_SAVE, [this] { OnSave(); });
    Bind(IDC_DONT_SAVE, [this] { OnDontSave(); });
    Bind(IDC_COLOR_DEFAULT, [this] { OnColorDefault(); });
    Bind(kRedrawWindow, [this] {
        toolkit().Invalidate(*this, true);
        toolkit().UpdateWindow(*this);
    });
    Bind(IDC_ADJUST, [this] { OnAdjust(); });
    Bind(ID_FRAME_SUBJECT, [this] { OnFrameSubject(); });
    // 1015, 1016, 1017 and 1054 are accepted from hosts and do nothing, like every other
    // identifier without a handler.
    BindHeadControls();
    if (host_ != nullptr)
        host_->SetHandler(
            [this](HostId host, std::uint32_t message, std::int64_t wParam, std::int64_t lParam) {
                return OnHostMessage(host, message, wParam, lParam);
            });
}

CKeldaDlg::~CKeldaDlg() {
    if (host_ != nullptr) host_->SetHandler({});
    // An open sheet goes first: its pages' last steps may still read the main dialog.
    m_pAdjustSheet.reset();
}

void CKeldaDlg::DoDataExchange(DataExchange& exchange) {
    exchange.Radio(IDC_PREVIEW_NO, m_PreviewCapture);
    exchange.Text(IDC_SUBJECT_DISTANCE, m_SubjectDistance);
    exchange.Radio(IDC_FLASH_OFF, m_FlashCapture);
}

}  // namespace vistaro
