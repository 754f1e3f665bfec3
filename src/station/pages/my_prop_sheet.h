// CMyPropSheet: the "Adjust" sheet. It owns its pages while its window is open and deletes
// them, last to first, once the window has gone; the sheet object itself stays for the next
// opening.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/property_sheet.h"

namespace vistaro {

class CMyPropSheet final : public PropertySheet {
public:
    CMyPropSheet(std::string caption, Toolkit& toolkit, int startPage = 0)
        : PropertySheet(std::move(caption), toolkit, startPage) {}
    // A window still open when the sheet goes (the station ends with it open) takes its pages
    // with it.
    ~CMyPropSheet() override;

    // Adds `page` as the last page; the sheet deletes it after its window has gone.
    void AddOwnedPage(std::unique_ptr<PropertyPage> page);

protected:
    void PostNcDestroy() override;

private:
    std::vector<std::unique_ptr<PropertyPage>> owned_;
};

}  // namespace vistaro
