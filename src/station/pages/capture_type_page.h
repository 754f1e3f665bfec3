// The "Capture Type" page of the Adjust sheet: where pictures go (clipboard, JPG or BMP file),
// the JPEG compression factor, whether files take the fixed name or one the operator types,
// and the folder of operator-named files. The page works on the main window's settings
// members directly; the registry follows at the next save of the settings.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ui/property_sheet.h"

namespace vistaro {

class CKeldaDlg;

// What ends a folder in a full file name on this platform: Windows takes either slash, POSIX
// only "/" (there a backslash is an ordinary character of a name).
#if defined(_WIN32)
inline constexpr std::string_view kFolderSeparators = "\\/";
#else
inline constexpr std::string_view kFolderSeparators = "/";
#endif

// The folder of `path`: everything up to and including its last separator. Nothing for a
// path without a folder.
std::optional<std::string> FolderOf(std::string_view path,
                                    std::string_view separators = kFolderSeparators);

class CCaptureType : public PropertyPage {
public:
    explicit CCaptureType(Toolkit& toolkit);

    void SetMainDialog(CKeldaDlg* mainDlg) { m_pMainDlg = mainDlg; }

    // Reads the settings into the controls; a stored factor outside 4..255 is brought into
    // that range, in the setting too.
    void OnInitDialog() override;
    // The sheet goes: the factor and the fixed name are written back, without a message.
    void OnDestroy() override;

    // The handlers, by control.
    void OnCaptureTypeClicked();  // 1210, 1211, 1212
    void OnCompressionChange();   // every change of 1011
    void OnFixedName();           // 1218
    void OnUserName();            // 1219
    void OnSelectPath();          // 1213

    CKeldaDlg* m_pMainDlg = nullptr;
    int m_nCaptureType = -1;       // radio group from 1210
    std::string m_strPath;         // a copy of the main window's m_Path
    int m_nCompressionFactor = 0;  // edit 1011, a whole number within 0..255
    int m_nFileNameMode = -1;      // radio group from 1218
    std::string m_strFixedName;    // edit 1220

protected:
    void DoDataExchange(DataExchange& exchange) override;

private:
    // The typed factor reaches the setting only within the range the page opens with.
    void StoreCompressionFactor();
};

// The page for the Adjust sheet, its main dialog set.
std::unique_ptr<PropertyPage> MakeCaptureTypePage(CKeldaDlg& mainDlg);

}  // namespace vistaro
