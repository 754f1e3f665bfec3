#include "station/pages/capture_type_page.h"

#include <algorithm>
#include <array>

#include "platform/toolkit.h"
#include "resources/capture_type_page.h"
#include "station/kelda_dlg.h"

namespace vistaro {
namespace {

// The factors a picture may be written with. Typing passes through other numbers ("3" on the
// way to "30"); the edit's own check allows 0..255, the setting takes only these.
constexpr int kMinFactor = 4;
constexpr int kMaxFactor = 255;
constexpr int kEditMin = 0;
constexpr int kEditMax = 255;

enum FileNameMode : int { kFixedName = 0, kOperatorName = 1 };

// What "Select Path" proposes, by the target the page shows.
struct SaveProposal {
    const char* extension;
    const char* name;
};
// clang-format off
constexpr std::array<SaveProposal, 3> kProposals{{
    {"", ""},                    // clipboard (and any other target): no name
    {"JPG", "TRW Default.JPG"},
    {"BMP", "TRW Default.BMP"},
}};
// clang-format on
static_assert(std::string_view(kProposals[1].name).ends_with(kProposals[1].extension));
static_assert(std::string_view(kProposals[2].name).ends_with(kProposals[2].extension));

const SaveProposal& ProposalFor(int captureType) {
    return captureType == 1 || captureType == 2 ? kProposals[static_cast<std::size_t>(captureType)]
                                                : kProposals[0];
}

}  // namespace

std::optional<std::string> FolderOf(std::string_view path, std::string_view separators) {
    const std::size_t last = path.find_last_of(separators);
    if (last == std::string_view::npos) return std::nullopt;
    return std::string(path.substr(0, last + 1));
}

CCaptureType::CCaptureType(Toolkit& toolkit) : PropertyPage(kCaptureTypePageTemplate, toolkit) {
    for (const int id : {IDC_CAPTURE_CLIPBOARD, IDC_CAPTURE_JPG, IDC_CAPTURE_BMP})
        Bind(id, [this] { OnCaptureTypeClicked(); });
    BindChange(IDC_COMPRESSION_FACTOR, [this] { OnCompressionChange(); });
    Bind(IDC_FIXED_FILE_NAME, [this] { OnFixedName(); });
    Bind(IDC_USER_FILE_NAME, [this] { OnUserName(); });
    Bind(IDC_SELECT_PATH, [this] { OnSelectPath(); });
}

void CCaptureType::DoDataExchange(DataExchange& exchange) {
    exchange.Radio(IDC_CAPTURE_CLIPBOARD, m_nCaptureType);
    exchange.IntMinMax(IDC_COMPRESSION_FACTOR, m_nCompressionFactor, kEditMin, kEditMax);
    exchange.Radio(IDC_FIXED_FILE_NAME, m_nFileNameMode);
    exchange.Text(IDC_FIXED_NAME_PATH, m_strFixedName);
}

void CCaptureType::OnInitDialog() {
    CKeldaDlg& main = *m_pMainDlg;
    m_nCaptureType = main.m_CaptureType;
    m_strPath = main.m_Path;
    main.m_CompressionFactor = std::clamp(main.m_CompressionFactor, kMinFactor, kMaxFactor);
    m_nCompressionFactor = main.m_CompressionFactor;
    Enable(IDC_SELECT_PATH, main.m_SaveFileType != kFixedName);
    m_nFileNameMode = main.m_SaveFileType;
    m_strFixedName = main.m_JPGFileName;
    UpdateData(false);
}

void CCaptureType::StoreCompressionFactor() {
    if (m_nCompressionFactor >= kMinFactor && m_nCompressionFactor <= kMaxFactor)
        m_pMainDlg->m_CompressionFactor = m_nCompressionFactor;
}

void CCaptureType::OnCaptureTypeClicked() {
    // The target comes first in the exchange: a factor that fails its check further on does
    // not keep the choice from counting.
    UpdateData(true);
    m_pMainDlg->m_CaptureType = m_nCaptureType;
}

void CCaptureType::OnCompressionChange() {
    // Every keystroke: text that is no number, or a number beyond 0..255, is answered with the
    // framework's message at once.
    UpdateData(true);
    StoreCompressionFactor();
}

// The mode member follows the click as well as the setting: a refresh after a read that
// stopped at the factor (before the mode) shows the mode in force.
void CCaptureType::OnFixedName() {
    m_pMainDlg->m_SaveFileType = kFixedName;
    m_nFileNameMode = kFixedName;
    Enable(IDC_SELECT_PATH, false);
}

void CCaptureType::OnUserName() {
    m_pMainDlg->m_SaveFileType = kOperatorName;
    m_nFileNameMode = kOperatorName;
    Enable(IDC_SELECT_PATH, true);
}

void CCaptureType::OnSelectPath() {
    CKeldaDlg& main = *m_pMainDlg;
    UpdateData(true);
    const SaveProposal& proposal = ProposalFor(m_nCaptureType);
    FileSaveRequest request;
    request.folder = main.m_Path;
    request.suggestedName = proposal.name;
    request.defaultExtension = proposal.extension;
    request.confirmOverwrite = true;
    // The page owns the dialog: it stays in front of the topmost sheet, and the sheet waits
    // for it.
    if (const std::optional<std::string> chosen = toolkit().FileSaveDialog(this, request)) {
        // Only the folder counts: operator-named pictures go there. A choice without one
        // leaves the folder as it was.
        if (std::optional<std::string> folder = FolderOf(*chosen)) main.m_Path = std::move(*folder);
    }
    m_strPath = main.m_Path;
    UpdateData(false);
    StoreCompressionFactor();
}

void CCaptureType::OnDestroy() {
    // Read without a message: the sheet is going, and a box now would stand without it.
    DataExchange exchange(*this, true);
    DoDataExchange(exchange);
    StoreCompressionFactor();
    m_pMainDlg->m_JPGFileName = m_strFixedName;
}

std::unique_ptr<PropertyPage> MakeCaptureTypePage(CKeldaDlg& mainDlg) {
    auto page = std::make_unique<CCaptureType>(mainDlg.toolkit());
    page->SetMainDialog(&mainDlg);
    return page;
}

}  // namespace vistaro
