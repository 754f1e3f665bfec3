// Delivering a finished picture: to the clipboard (where a host application collects it), to a
// JPG or a BMP file under the fixed name, or under a name the operator types for each picture.
// Every failure is shown, and each picture delivered is a line of the log; the picture is
// released in every case.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "platform/files.h"
#include "station/enter_file_name_dlg.h"
#include "station/kelda_dlg.h"
#include "station/pages/capture_type_page.h"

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

// The desktop's pictures folder is made when the first picture goes into it, so that a station
// that never saves one leaves nothing in the user's home. Only that folder: any other is one
// the operator chose (a setting, a typed name), and a missing one is the failure it always was,
// shown and logged, never a folder made where a typing error put it.
void MakePicturesFolderFor(const std::string& file, const std::string& picturesFolder, Log& log) {
    const std::optional<std::string> fileFolder = FolderOf(file);
    if (picturesFolder.empty() || fileFolder != picturesFolder) return;
    // Without the final separator: create_directories answers false for "a/b/" it made.
    const std::filesystem::path folder =
        PathFromUtf8(std::string_view(*fileFolder).substr(0, fileFolder->size() - 1));
    std::error_code error;
    if (folder.empty() || std::filesystem::is_directory(folder, error)) return;
    std::filesystem::create_directories(folder, error);
    if (error) {
        // The save that follows fails and says why; this says what was tried first.
        LogIf(log, LogLevel::Warning, "picture save", [&] {
            return "cannot make the pictures folder " + picturesFolder + ": " + error.message();
        });
    } else {
        LogIf(log, LogLevel::Info, "picture save",
              [&] { return "made the pictures folder " + picturesFolder; });
    }
}

namespace fs = std::filesystem;

// The place a name stands for where no file may be there yet: its folder as the system
// resolves it (links, "." and ".." followed) with its own name as it stands.
fs::path PlaceOf(const fs::path& file, std::error_code& error) {
    const fs::path absolute = fs::absolute(file, error);
    if (error) return {};
    const fs::path folder = fs::weakly_canonical(absolute.parent_path(), error);
    if (error) return {};
    return folder / absolute.filename();
}

// Whether a save to `file` would write over `kept`, whatever the spelling: the same file where
// both exist (through a link, another path, a second hard link), else the same name in the
// same folder (a lock or a temporary that a save makes and removes).
bool WouldWriteOver(const fs::path& file, const fs::path& kept) {
    std::error_code error;
    if (fs::equivalent(file, kept, error)) return true;
    const fs::path place = PlaceOf(file, error);
    if (error) return false;
    const fs::path keptPlace = PlaceOf(kept, error);
    return !error && place == keptPlace;
}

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
            // A picture over the settings' own file would lose every setting at once (and one
            // over its lock, two saves at once): refused as a save that failed.
            const auto kept =
                std::find_if(settingsFiles_.begin(), settingsFiles_.end(), [&](const auto& file) {
                    return WouldWriteOver(PathFromUtf8(fileName), PathFromUtf8(file));
                });
            if (kept != settingsFiles_.end()) {
                failure = "refused: it is the settings' own file " + *kept;
                result = kImgFileError;
            } else {
                MakePicturesFolderFor(fileName, picturesFolder_, log_);
                result = ImgSave(fileName, m_Picture, kind.format, 24, quality, 0, &failure);
            }
            if (result >= 1) {
                LogIf(log_, LogLevel::Info, "picture delivered", [&] {
                    return std::string(kind.extension + 1) + " file " + fileName + ", " +
                           std::to_string(m_Picture.width) + "x" + std::to_string(m_Picture.height);
                });
            } else {
                // The operator's box stays as short as it always was; the log keeps the why.
                LogIf(log_, LogLevel::Error, "picture save", [&] {
                    return std::string(kind.extension + 1) + " file " + fileName + ": " + failure;
                });
                toolkit().MessageBox(this, kind.failure, "", MbButtons::Ok, MbIcon::None);
            }
        }
    } else {
        result = ImgCopyToClipboard(toolkit(), m_Picture, kImgClipboardEmpty);
        if (result >= 1) {
            LogIf(log_, LogLevel::Info, "picture delivered", [&] {
                return "clipboard, " + std::to_string(m_Picture.width) + "x" +
                       std::to_string(m_Picture.height);
            });
        } else {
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
