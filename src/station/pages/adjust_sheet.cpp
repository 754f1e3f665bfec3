// "&Adjust": the password gate, then the settings sheet beside the main window.
#include <memory>
#include <vector>

#include "settings/password_hash.h"
#include "station/kelda_dlg.h"
#include "station/pages/adjust_pages.h"
#include "station/pages/my_prop_sheet.h"
#include "station/pass_dlg.h"

namespace vistaro {
namespace {

// Where the sheet goes when there is no room left of the main window: this far from the
// screen's left edge, with the main window moved to the same gap right of it.
constexpr int kScreenEdgeGap = 2;

}  // namespace

void CKeldaDlg::OnAdjust() {
    // Asked on every click while a password is set, also with the sheet open; a wrong
    // password or a cancelled dialog ends the click without a word.
    if (!IsNoPassword(m_PassWord)) {
        m_PasswordOK = 0;
        CPass pass(*this);
        // The end code says nothing: only a matching password counts.
        toolkit().RunModal(pass, this);
        if (m_PasswordOK == 0) return;
    }

    CMyPropSheet& sheet = *m_pAdjustSheet;
    if (sheet.HasWindow()) {
        toolkit().RaiseWindow(sheet);
        return;
    }
    // All pages are made (each told its main dialog) before any joins the sheet.
    std::vector<std::unique_ptr<PropertyPage>> pages;
    for (const auto& make : m_AdjustPageMakers) pages.push_back(make(*this));
    for (std::unique_ptr<PropertyPage>& page : pages) sheet.AddOwnedPage(std::move(page));
    sheet.Create();
    PlaceAdjustSheet();
    toolkit().RaiseWindow(sheet);
}

void CKeldaDlg::PlaceAdjustSheet() {
    const Rect main = toolkit().WindowRect(*this);
    const int width = m_pAdjustSheet->OuterSize().width;
    int x = main.x - width;
    if (x < 0) {
        toolkit().MoveWindow(*this, {width + kScreenEdgeGap, main.y});
        x = kScreenEdgeGap;
    }
    toolkit().MoveWindow(*m_pAdjustSheet, {x, main.y});
    toolkit().SetTopmost(*m_pAdjustSheet, true);
}

}  // namespace vistaro
