/*
 * Keeps pages alive in owned_ while the base sheet refers to them.
 */
#include "station/pages/my_prop_sheet.h"

#include <algorithm>

namespace vistaro {

CMyPropSheet::~CMyPropSheet() {
    // From the base destructor, virtual calls would miss this class's PostNcDestroy.
    if (HasWindow()) DestroyWindow();
}

void CMyPropSheet::AddOwnedPage(std::unique_ptr<PropertyPage> page) {
    AddPage(*page);
    owned_.push_back(std::move(page));
}

void CMyPropSheet::PostNcDestroy() {
    for (int i = PageCount() - 1; i >= 0; --i) {
        const PropertyPage* page = &Page(i);
        // Unlisted first, because the erase deletes the page.
        RemovePage(i);
        std::erase_if(owned_, [page](const auto& owned) { return owned.get() == page; });
    }
}

}  // namespace vistaro
