#include "clipboard_picture.h"

// First: the system's headers as the station's Windows files include them, without the macros
// that would rewrite the host channel's and the toolkit's names.
#include "platform/win32/windows_api.h"
// (a block of its own, kept after it)
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "frontend/win32/clipboard_dib.h"
#include "imaging/imaging.h"
#include "platform/win32/system_error_text.h"

namespace vistaro::host {
namespace {

// JPEG quality of a captured picture: an identity photo, so little loss. The imaging library
// takes the station's "Compression Factor", which counts down from quality 100.
constexpr int kJpegQuality = 95;
constexpr int kCompressionFactor = 100 - kJpegQuality;
static_assert(ImgJpegQuality(kCompressionFactor) == kJpegQuality);

// Another program (a clipboard viewer, the station putting its picture there) holds the
// clipboard for moments only; this long it is waited for.
constexpr std::chrono::milliseconds kClipboardPatience{2000};
constexpr std::chrono::milliseconds kClipboardRetry{20};

void Complain(const std::string& message) {
    std::fprintf(stderr, "vistaro-host: %s\n", message.c_str());
}

// The clipboard, opened for reading for the object's life.
class HeldClipboard {
public:
    HeldClipboard() {
        const auto end = std::chrono::steady_clock::now() + kClipboardPatience;
        while (!(open_ = ::OpenClipboard(nullptr) != FALSE)) {
            error_ = ::GetLastError();
            if (std::chrono::steady_clock::now() >= end) break;
            std::this_thread::sleep_for(kClipboardRetry);
        }
    }
    ~HeldClipboard() {
        if (open_) ::CloseClipboard();
    }
    HeldClipboard(const HeldClipboard&) = delete;
    HeldClipboard& operator=(const HeldClipboard&) = delete;

    bool ok() const { return open_; }
    DWORD error() const { return error_; }

private:
    bool open_ = false;
    DWORD error_ = ERROR_SUCCESS;
};

// A global memory block's bytes, locked for the object's life.
class LockedBlock {
public:
    explicit LockedBlock(HANDLE block) : block_(block), bytes_(::GlobalLock(block)) {}
    ~LockedBlock() {
        if (bytes_ != nullptr) ::GlobalUnlock(block_);
    }
    LockedBlock(const LockedBlock&) = delete;
    LockedBlock& operator=(const LockedBlock&) = delete;

    // The block as the system hands it out: its size may be rounded up.
    std::span<const std::uint8_t> bytes() const {
        if (bytes_ == nullptr) return {};
        return {static_cast<const std::uint8_t*>(bytes_), ::GlobalSize(block_)};
    }

private:
    HANDLE block_;
    void* bytes_;
};

// The clipboard's CF_DIB, copied out; nothing (said) when there is none or it cannot be read.
std::optional<std::vector<std::uint8_t>> ClipboardDib() {
    const HeldClipboard clipboard;
    if (!clipboard.ok()) {
        Complain("cannot read the picture: the clipboard stays held by another program (" +
                 SystemErrorText(clipboard.error()) + ")");
        return std::nullopt;
    }
    HANDLE data = ::IsClipboardFormatAvailable(CF_DIB) ? ::GetClipboardData(CF_DIB) : nullptr;
    if (data == nullptr) {
        Complain("the station sent no picture to the clipboard (is its capture type a file?)");
        return std::nullopt;
    }
    const LockedBlock block(data);
    if (block.bytes().empty()) {
        Complain("cannot read the picture: the clipboard's block cannot be read (" +
                 SystemErrorText(::GetLastError()) + ")");
        return std::nullopt;
    }
    return std::vector<std::uint8_t>(block.bytes().begin(), block.bytes().end());
}

int WritePicture(const std::string& file, PictureFormat format) {
    const std::optional<std::vector<std::uint8_t>> packed = ClipboardDib();
    if (!packed) return kExitPicture;
    std::optional<ClipboardImage> image = win32::ImageOfPackedDib(*packed);
    if (!image) {
        Complain("the picture on the clipboard is not an uncompressed 24-bit bitmap");
        return kExitPicture;
    }
    Dib dib;
    dib.width = image->width;
    dib.height = image->height;
    dib.xPixelsPerMeter = image->xPixelsPerMeter;
    dib.yPixelsPerMeter = image->yPixelsPerMeter;
    dib.bits = std::move(image->bgrBottomUp);  // both bottom-up, rows padded to four bytes
    ImgBitmap bitmap;
    if (const int status = ImgConvertFromDib(bitmap, dib); status < 1) {
        Complain("cannot read the picture: " + std::string(ImgStatusText(status)));
        return kExitPicture;
    }
    // BMP keeps the pixels per metre as they are, JPEG as dots per inch in its JFIF header.
    int fileFormat = kImgFormatJpeg;
    switch (format) {
        case PictureFormat::Bmp: fileFormat = kImgFormatBmp; break;
        case PictureFormat::Jpeg: fileFormat = kImgFormatJpeg; break;
        case PictureFormat::Png:  // refused by the command line already
            Complain("cannot write " + file + ": PNG files are not written here");
            return kExitPicture;
    }
    std::string failure;
    if (ImgSave(file, bitmap, fileFormat, 24, kCompressionFactor, 0, &failure) < 1) {
        Complain("cannot write " + file + ": " + failure);
        return kExitPicture;
    }
    return kExitOk;
}

}  // namespace

PictureDesk ClipboardPictureDesk() {
    return {[] { return kExitOk; }, &WritePicture};
}

}  // namespace vistaro::host
