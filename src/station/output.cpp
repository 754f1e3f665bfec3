// Delivering a finished picture: to the clipboard (where a host application collects it), to a
// JPG or a BMP file under the fixed name, or under a name the operator types for each picture.
// Every failure is shown; the picture is released in every case.
#include <string>

#include "station/enter_file_name_dlg.h"
#include "station/kelda_dlg.h"

namespace vistaro {
namespace {

enum CaptureTarget : std::int32_t { kClipboard = 0, kJpgFile = 1, kBmpFile = 2 };
constexpr std::int32_t kOperatorNamesFile = 1;

struct FileKind {
    CaptureTarget target;
    const char* extension;
    int format;
    const char* failure;
};
constexpr FileKind kJpg{kJpgFile, ".JPG", kImgFormatJpeg, "Error in JPG file save"};
constexpr FileKind kBmp{kBmpFile, ".BMP", kImgFormatBmp, "Error in BMP file save"};

constexpr const char* kClipboardFailure = "The picture could not be put on the clipboard.";

}  // namespace

int CKeldaDlg::DeliverPicture() {
    int result = 0;
    if (m_CaptureType == kJpgFile || m_CaptureType == kBmpFile) {
        const FileKind& kind = m_CaptureType == kJpgFile ? kJpg : kBmp;
        std::string fileName;
        if (!m_DeliveryFileOverride.empty()) {
            fileName = m_DeliveryFileOverride;
        } else if (m_SaveFileType == kOperatorNamesFile) {
            CDialogEnterFileName ask(toolkit());
            ask.m_nType = kind.target;
            ask.m_strPath = m_Path;
            ask.OnInitDialog();
            if (toolkit().RunModal(ask, this) == IDOK)
                fileName = m_Path + ask.m_strFileName + kind.extension;
        } else if (kind.target == kJpgFile) {
            fileName = m_JPGFileName;  // used as it stands, whatever its extension
        } else {
            fileName = WithoutExtension(m_JPGFileName) + kind.extension;
        }
        if (!fileName.empty()) {
            // BMP files carry no quality: the factor is 0.
            const int quality = kind.target == kJpgFile ? m_CompressionFactor : 0;
            std::string failure;
            result = ImgSave(fileName, m_Picture, kind.format, 24, quality, 0, &failure);
            if (result < 1) {
                // The operator's box stays as short as it always was; the log keeps the why.
                LogIf(log_, LogLevel::Error, "picture save", [&] {
                    return std::string(kind.extension + 1) + " file " + fileName + ": " + failure;
                });
                toolkit().MessageBox(this, kind.failure, "", MbButtons::Ok, MbIcon::None);
            }
        }
    } else {
        result = ImgCopyToClipboard(toolkit(), m_Picture, kImgClipboardEmpty);
        if (result < 1) {
            LogIf(log_, LogLevel::Error, "clipboard copy", [&] {
                return std::to_string(m_Picture.width) + "x" + std::to_string(m_Picture.height) +
                       " picture: " + std::string(ImgStatusText(result));
            });
            toolkit().MessageBox(this, kClipboardFailure, "", MbButtons::Ok, MbIcon::Warning);
        }
    }
    ImgFree(m_Picture);
    return result;
}

}  // namespace vistaro
