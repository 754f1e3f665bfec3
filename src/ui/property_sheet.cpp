/*
 * Runs a tabbed window over a list of borrowed page pointers. Create lays out the tab control from
 * the largest page and initialises the start page; SelectTab passes a changed, valid index to
 * Activate, which initialises a page only on its first showing. A page's created_ flag ties these
 * together: DestroyWindow runs OnDestroy for flagged pages alone and clears the flag, so the next
 * Create starts afresh. Pages are added before Create because the tab range and the frame are
 * worked out only there.
 */
#include "ui/property_sheet.h"

#include <algorithm>
#include <array>

#include "platform/toolkit.h"

namespace vistaro {
namespace {

// The sheet's one control; the sheet places it around its largest page when it is created.
constexpr std::array kSheetControls{
    ControlTemplate{IDC_SHEET_TABS, ControlKind::TabControl, "", kStyleNone, {}},
};
constexpr DialogTemplate kSheetTemplate{0, "", {}, kSheetControls};

}  // namespace

PropertySheet::PropertySheet(std::string caption, Toolkit& toolkit, int startPage)
    : Dialog(kSheetTemplate, toolkit), startPage_(startPage) {
    SetCaption(std::move(caption));
}

PropertySheet::~PropertySheet() {
    // A derived sheet destroys its window in its own destructor, where its PostNcDestroy still
    // runs; this one only makes sure no window outlives the object.
    if (hasWindow_) DestroyWindow();
    // Writes to each page still listed, so those pages must be alive here; RemovePage takes one
    // off earlier.
    for (PropertyPage* page : pages_) page->sheet_ = nullptr;
}

void PropertySheet::AddPage(PropertyPage& page) {
    page.sheet_ = this;
    pages_.push_back(&page);
}

void PropertySheet::RemovePage(int index) {
    if (index < 0 || index >= PageCount()) return;
    pages_[static_cast<std::size_t>(index)]->sheet_ = nullptr;
    pages_.erase(pages_.begin() + index);
    // With three pages and active_ at 2, a removal leaves two and active_ becomes 1; with none
    // left it becomes -1.
    if (active_ >= PageCount()) active_ = PageCount() - 1;
}

PropertyPage* PropertySheet::ActivePage() const {
    return active_ >= 0 && active_ < PageCount() ? pages_[static_cast<std::size_t>(active_)]
                                                 : nullptr;
}

Size PropertySheet::LargestPage() const {
    Size largest;
    for (const PropertyPage* page : pages_) {
        largest.width = std::max(largest.width, page->ClientSize().width);
        largest.height = std::max(largest.height, page->ClientSize().height);
    }
    return largest;
}

// A largest page of 200 by 150 gives 200 + 2 * 11 = 222 wide and 150 + 21 + 22 = 193 high.
// PageRect then starts at (11, 32), which leaves 11 pixels right and below.
Size PropertySheet::ClientSize() const {
    const Size page = LargestPage();
    const SheetFrame& f = kSheetFrame;
    return {page.width + 2 * (f.border + f.margin),
            page.height + f.tabRow + 2 * (f.border + f.margin)};
}

Size PropertySheet::OuterSize() const {
    const Size client = ClientSize();
    return {client.width + kWindowFrame.width, client.height + kWindowFrame.height};
}

Rect PropertySheet::PageRect() const {
    const Size page = LargestPage();
    const SheetFrame& f = kSheetFrame;
    return {f.margin + f.border, f.margin + f.tabRow + f.border, page.width, page.height};
}

// The start page is clamped to the pages present: 5 on a sheet of three becomes 2. An empty sheet
// takes -1 without the clamp, whose upper bound would lie below its lower one.
bool PropertySheet::Create() {
    if (hasWindow_) return false;
    const SheetFrame& f = kSheetFrame;
    const Size client = ClientSize();
    Place(IDC_SHEET_TABS,
          {f.margin, f.margin, client.width - 2 * f.margin, client.height - 2 * f.margin});
    // Every time the window is created it opens on the start page, whichever was shown last.
    active_ = pages_.empty() ? -1 : std::clamp(startPage_, 0, PageCount() - 1);
    if (active_ >= 0) {
        SetRange(IDC_SHEET_TABS, 0, PageCount() - 1);
        SetPosition(IDC_SHEET_TABS, active_);
    }
    hasWindow_ = true;
    toolkit().CreateModeless(*this);
    if (active_ >= 0) Initialise(Page(active_));
    return true;
}

void PropertySheet::DestroyWindow() {
    if (!hasWindow_) return;
    for (PropertyPage* page : pages_) {
        if (!page->created_) continue;
        page->OnDestroy();
        page->created_ = false;
    }
    toolkit().DestroyWindow(*this);
    hasWindow_ = false;
    active_ = -1;
    // Last, because an override may delete the pages: nothing after it touches them.
    PostNcDestroy();
}

void PropertySheet::SelectTab(int index) {
    if (!hasWindow_ || index < 0 || index >= PageCount() || index == active_) return;
    Activate(index);
}

void PropertySheet::Activate(int index) {
    active_ = index;
    SetPosition(IDC_SHEET_TABS, index);
    Initialise(Page(index));
}

void PropertySheet::Initialise(PropertyPage& page) {
    if (page.created_) return;
    // Set before the call, so showing the page again from inside OnInitDialog cannot initialise it
    // twice.
    page.created_ = true;
    page.OnInitDialog();
}

}  // namespace vistaro
