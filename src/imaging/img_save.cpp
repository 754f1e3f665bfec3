// The delivered files: JPEG through libjpeg, BMP by hand, and the all-or-nothing write that
// puts them in place.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

// jpeglib.h uses size_t and FILE without including their headers.
#include <jpeglib.h>

#include "imaging/imaging.h"
#include "imaging/img_internal.h"
#include "platform/files.h"

namespace vistaro {

using img_detail::BottomUpPaddedRows;
using img_detail::Guarded;
using img_detail::Usable;

namespace {

constexpr double kMetersPerInch = 0.0254;

// Pixels per metre as the dots per inch a JFIF header carries (3782 -> 96).
int DotsPerInch(int pixelsPerMeter) {
    const long dpi = std::lround(pixelsPerMeter * kMetersPerInch);
    return static_cast<int>(std::clamp(dpi, 1L, 65535L));
}

// libjpeg reports fatal errors through error_exit, which must not return. It jumps back to
// EncodeJpegInto; that function holds no C++ objects with destructors, so the jump skips none.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

[[noreturn]] void JumpBack(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->back, 1);
}

void Silent(j_common_ptr, int) {}
void SilentMessage(j_common_ptr) {}

// Encodes into a buffer libjpeg allocates (malloc); the caller frees `*out` in every case.
bool EncodeJpegInto(const ImgBitmap& bitmap, int qualityFactor, unsigned char** out,
                    unsigned long* size) {
    jpeg_compress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JumpBack;
    error.manager.emit_message = Silent;
    error.manager.output_message = SilentMessage;
    if (setjmp(error.back)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, out, size);
    info.image_width = static_cast<JDIMENSION>(bitmap.width);
    info.image_height = static_cast<JDIMENSION>(bitmap.height);
    info.input_components = 3;
    info.in_color_space = JCS_EXT_BGR;  // the bitmap's own byte order, no conversion pass
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, ImgJpegQuality(qualityFactor), TRUE);
    info.write_JFIF_header = TRUE;
    if (bitmap.xPixelsPerMeter > 0 && bitmap.yPixelsPerMeter > 0) {
        info.density_unit = 1;  // dots per inch
        info.X_density = static_cast<UINT16>(DotsPerInch(bitmap.xPixelsPerMeter));
        info.Y_density = static_cast<UINT16>(DotsPerInch(bitmap.yPixelsPerMeter));
    } else {
        // No resolution known: only the aspect ratio, square pixels.
        info.density_unit = 0;
        info.X_density = 1;
        info.Y_density = 1;
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // libjpeg's row type is not const, but the compressor only reads the rows.
        JSAMPROW row = const_cast<JSAMPROW>(bitmap.Row(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

void PutLe16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    PutLe16(out, v & 0xFFFFu);
    PutLe16(out, v >> 16);
}

}  // namespace

std::vector<std::uint8_t> ImgEncodeJpeg(const ImgBitmap& bitmap, int qualityFactor) {
    // libjpeg's own limit on a side.
    if (!Usable(bitmap) || bitmap.width > JPEG_MAX_DIMENSION || bitmap.height > JPEG_MAX_DIMENSION)
        return {};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool encoded = EncodeJpegInto(bitmap, qualityFactor, &buffer, &size);
    std::vector<std::uint8_t> file;
    if (encoded && buffer != nullptr) {
        try {
            file.assign(buffer, buffer + size);
        } catch (const std::exception&) {
            file.clear();
        }
    }
    std::free(buffer);
    return file;
}

// BITMAPFILEHEADER and BITMAPINFOHEADER written field by field in little-endian order, then
// the rows bottom-up, each padded to a multiple of four bytes.
std::vector<std::uint8_t> ImgEncodeBmp(const ImgBitmap& bitmap) {
    if (!Usable(bitmap)) return {};
    constexpr std::uint32_t kHeaders = 14 + 40;
    const std::uint64_t stride = (static_cast<std::uint64_t>(bitmap.width) * 3 + 3) & ~3ull;
    const std::uint64_t imageBytes = stride * static_cast<std::uint64_t>(bitmap.height);
    if (imageBytes + kHeaders > 0xFFFFFFFFull) return {};  // the sizes are 32-bit fields
    std::vector<std::uint8_t> out;
    try {
        out.reserve(kHeaders + imageBytes);
        out.push_back('B');
        out.push_back('M');
        PutLe32(out, static_cast<std::uint32_t>(kHeaders + imageBytes));
        PutLe32(out, 0);  // two reserved words
        PutLe32(out, kHeaders);
        PutLe32(out, 40);
        PutLe32(out, static_cast<std::uint32_t>(bitmap.width));
        PutLe32(out, static_cast<std::uint32_t>(bitmap.height));  // positive: bottom-up
        PutLe16(out, 1);                                          // planes
        PutLe16(out, 24);                                         // bits per pixel
        PutLe32(out, 0);                                          // BI_RGB, uncompressed
        PutLe32(out, static_cast<std::uint32_t>(imageBytes));
        PutLe32(out, static_cast<std::uint32_t>(bitmap.xPixelsPerMeter));
        PutLe32(out, static_cast<std::uint32_t>(bitmap.yPixelsPerMeter));
        PutLe32(out, 0);  // colours used
        PutLe32(out, 0);  // important colours
        const std::vector<std::uint8_t> rows = BottomUpPaddedRows(bitmap);
        out.insert(out.end(), rows.begin(), rows.end());
    } catch (const std::exception&) {
        return {};
    }
    return out;
}

namespace {

namespace fs = std::filesystem;

// A name for the temporary file beside the target: hidden, derived from the target's name, and
// unique through a process-wide counter mixed with random bits, so two saves at once (or a
// stale file from a crash) never share a name.
fs::path TemporaryBeside(const fs::path& target) {
    static std::atomic<std::uint64_t> counter{0};
    thread_local std::mt19937_64 random{
        std::random_device{}() ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
    static constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::uint64_t bits = random() ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
    std::u8string suffix = u8".";
    for (int i = 0; i < 6; ++i, bits /= 36)
        suffix.push_back(static_cast<char8_t>(kDigits[bits % 36]));
    // Appended piece by piece: GCC 12's Release build warns (falsely, -Wrestrict) on
    // u8"." + std::u8string.
    std::u8string name = u8".";
    name += target.filename().u8string();
    name += suffix;
    return target.parent_path() / fs::path(name);
}

// Whether `name` is one of TemporaryBeside's names for `target`: "." target "." six of
// [a-z0-9].
bool IsTemporaryOf(const std::u8string& name, const fs::path& target) {
    const std::u8string base = target.filename().u8string();
    constexpr std::size_t kSuffix = 7;  // the dot and six characters
    if (name.size() != 1 + base.size() + kSuffix || name[0] != u8'.' ||
        name.compare(1, base.size(), base) != 0 || name[1 + base.size()] != u8'.')
        return false;
    for (std::size_t i = 2 + base.size(); i < name.size(); ++i) {
        const char8_t c = name[i];
        if (!((c >= u8'a' && c <= u8'z') || (c >= u8'0' && c <= u8'9'))) return false;
    }
    return true;
}

// A save killed before its rename leaves its temporary behind, a whole hidden picture that
// nobody would ever remove: the next save of the same name takes them away first. Pictures
// are saved one at a time, so none of them is a save still in progress.
void RemoveStaleTemporaries(const fs::path& target) {
    std::error_code ec;
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (IsTemporaryOf(it->path().filename().u8string(), target)) {
            std::error_code removed;
            fs::remove(it->path(), removed);  // one that cannot go stays; the save goes on
        }
    }
}

int WriteAtomically(std::string_view fileName, const std::vector<std::uint8_t>& bytes,
                    std::string& failure) {
    if (fileName.empty()) {
        failure = "no file name";
        return kImgFileError;
    }
    const fs::path target(std::u8string(fileName.begin(), fileName.end()));
    if (!target.has_filename()) {
        failure = "the name ends in a folder, not a file";
        return kImgFileError;
    }
    RemoveStaleTemporaries(target);
    for (int attempt = 0; attempt < 8; ++attempt) {
        const fs::path temporary = TemporaryBeside(target);
        std::error_code ec;
        switch (WriteNewFile(temporary, bytes, failure)) {
            case NewFile::Exists: continue;  // a name collision: draw another
            case NewFile::Failed: fs::remove(temporary, ec); return kImgFileError;
            case NewFile::Written: break;
        }
        // Replaces an existing file in one step: readers see the old file or the new one.
        if (!MoveIntoPlace(temporary, target, failure)) {
            fs::remove(temporary, ec);
            return kImgFileError;
        }
        return kImgSuccess;
    }
    failure = "no free name for a temporary file beside it";
    return kImgFileError;
}

}  // namespace

// The bitmap is checked first (kImgNoBitmap), then the format and depth (kImgBadArgument).
// The file is encoded in memory, written to a temporary file beside the target and renamed
// over it, so an existing file is replaced whole or left as it was. The name is used as
// given (UTF-8), with no extension added. `flags` select nothing for these two formats.
int ImgSave(std::string_view fileName, const ImgBitmap& bitmap, int format, int bitsPerPixel,
            int qualityFactor, unsigned /*flags*/, std::string* failure) {
    std::string why;
    const int result = [&] {
        if (!Usable(bitmap)) return int{kImgNoBitmap};
        if ((format != kImgFormatJpeg && format != kImgFormatBmp) || bitsPerPixel != 24)
            return int{kImgBadArgument};
        return Guarded(kImgFileError, [&] {
            const std::vector<std::uint8_t> bytes = format == kImgFormatJpeg
                                                        ? ImgEncodeJpeg(bitmap, qualityFactor)
                                                        : ImgEncodeBmp(bitmap);
            if (bytes.empty()) return int{kImgEncodeError};
            return WriteAtomically(fileName, bytes, why);
        });
    }();
    if (failure != nullptr && result < 1)
        *failure = why.empty() ? std::string(ImgStatusText(result)) : why;
    return result;
}

}  // namespace vistaro
