// Property sheets and their pages: a top-level window with a row of tabs, one page per tab.
//
// A page is a dialog of its own template whose tab text is its caption. Its initialisation runs
// the first time its tab is shown after the sheet opens, so that a page reads the settings as
// they are then; its destroy step runs when the sheet's window goes. The sheet does not own its
// pages: whoever adds them deletes them, after the window has gone (PostNcDestroy).
//
// The sheet is itself a dialog, with one control, the tab control, so that everything the
// toolkit does to a window (placement, topmost, visibility) applies to it unchanged. It is a
// modeless top-level window: the toolkit creates it, its close box destroys it, and Escape and
// Enter do nothing in it.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "ui/dialog.h"

namespace vistaro {

class PropertySheet;

class PropertyPage : public Dialog {
public:
    PropertyPage(const DialogTemplate& source, Toolkit& toolkit) : Dialog(source, toolkit) {}

    // The page's initialisation: the first time its tab is shown after the sheet opens.
    virtual void OnInitDialog() {}
    // The page's window is about to go with the sheet's; its controls still exist.
    virtual void OnDestroy() {}

    // Whether the page's window exists: from its initialisation until the sheet closes.
    bool Created() const { return created_; }
    // The sheet the page is on, while it is on one.
    PropertySheet* Sheet() const { return sheet_; }

    // Moves an up-down to `value` and writes it into the buddy edit, also when the position
    // did not move: the edit says what is in force.
    void ShowSpin(int upDownId, int value) {
        SetPosition(upDownId, value);
        SetText(Buddy(upDownId), std::to_string(value));
    }

    // Pages ignore Enter and Escape: the sheet has no OK and Cancel buttons.
    void OnEnterKey() override {}
    void OnCancel() override {}

private:
    friend class PropertySheet;
    bool created_ = false;
    PropertySheet* sheet_ = nullptr;
};

// The tab control's number on every sheet, as on the original platform.
inline constexpr int IDC_SHEET_TABS = 0x3020;

// The frame a sheet puts around its pages, in pixels: a margin around the tab control, the row
// of tabs, and the tab control's border around the page area.
struct SheetFrame {
    int margin;
    int tabRow;
    int border;
};
inline constexpr SheetFrame kSheetFrame{7, 21, 4};

class PropertySheet : public Dialog {
public:
    // `startPage` is the page shown first each time the window is created.
    PropertySheet(std::string caption, Toolkit& toolkit, int startPage = 0);
    ~PropertySheet() override;

    // Appends a page (not owned). Pages are added while the sheet has no window.
    void AddPage(PropertyPage& page);
    // Takes the page at `index` off the sheet; nothing for an index out of range.
    void RemovePage(int index);
    int PageCount() const { return static_cast<int>(pages_.size()); }
    PropertyPage& Page(int index) const { return *pages_.at(static_cast<std::size_t>(index)); }
    std::span<PropertyPage* const> Pages() const { return pages_; }

    // The window: created modeless and shown on the start page, whose initialisation runs.
    // A sheet without pages shows its empty tab frame. False when the window exists already.
    bool Create();
    bool HasWindow() const { return hasWindow_; }
    // Runs the created pages' destroy steps, destroys the window, then PostNcDestroy.
    void DestroyWindow();

    int ActiveIndex() const { return active_; }
    PropertyPage* ActivePage() const;

    // The largest page plus the tab frame.
    Size ClientSize() const override;
    // The outer size under the station's frame rule (see kWindowFrame).
    Size OuterSize() const;
    // Where the pages sit, in the sheet's client pixels.
    Rect PageRect() const;

    // --- events ---
    // The operator chose the tab at `index`: that page is shown, initialised the first time.
    void SelectTab(int index);
    // The close box destroys a modeless sheet's window.
    void OnClose() override { DestroyWindow(); }
    // Enter and Escape do nothing.
    void OnEnterKey() override {}
    void OnCancel() override {}

protected:
    // After the window has gone; the pages are no longer shown and may be deleted.
    virtual void PostNcDestroy() {}

private:
    void Activate(int index);
    void Initialise(PropertyPage& page);
    Size LargestPage() const;

    int startPage_;
    int active_ = -1;
    bool hasWindow_ = false;
    std::vector<PropertyPage*> pages_;
};

}  // namespace vistaro
