#include "sim/scene_file.h"

// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace vistaro::sim {
namespace {

// Pictures past these bounds are refused from their headers, before anything is allocated:
// the file's few bytes could otherwise claim gigabytes. A scene is looked at by a camera of at
// most 720 x 480, reduced while decoding to a short side of kJpegMinShortSide, so a photograph
// of any current camera is ample. 64 megapixels keep the decode within a few hundred MB (a
// progressive JPEG keeps the whole picture's coefficients, up to 6 bytes a pixel, and a PPM is
// held whole at 3 bytes a pixel).
constexpr std::uint64_t kMaxPixels = 64'000'000;
constexpr std::uint32_t kMaxSide = 32768;  // a panorama's strip, its pixels still within bound
static_assert(kMaxPixels >= std::uint64_t{8688} * 5792, "a 50-megapixel photograph is taken");
static_assert(kMaxPixels * 6 <= std::uint64_t{400} << 20, "the largest decode stays small");
static_assert(std::uint64_t{kMaxSide} * kMaxSide > kMaxPixels, "either bound can refuse");

// Empty when `width` x `height` is within the bounds, otherwise the refusal naming both.
std::string SizeRefusal(std::uint32_t width, std::uint32_t height) {
    const std::uint64_t pixels = std::uint64_t{width} * height;
    if (width <= kMaxSide && height <= kMaxSide && pixels <= kMaxPixels) return {};
    return "picture of " + std::to_string(width) + "x" + std::to_string(height) + " (" +
           std::to_string(pixels / 1'000'000) + " megapixels) is past the bound of " +
           std::to_string(kMaxPixels / 1'000'000) + " megapixels and " + std::to_string(kMaxSide) +
           " pixels a side";
}

// --- PPM ---------------------------------------------------------------------------------------

constexpr bool IsPpmSpace(std::uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Reads the header's next number, skipping whitespace and '#' comments before it.
bool ReadPpmNumber(std::span<const std::uint8_t> data, std::size_t& pos, std::uint32_t& value) {
    while (pos < data.size()) {
        if (data[pos] == '#') {
            while (pos < data.size() && data[pos] != '\n' && data[pos] != '\r') ++pos;
        } else if (IsPpmSpace(data[pos])) {
            ++pos;
        } else {
            break;
        }
    }
    std::uint64_t number = 0;
    const std::size_t start = pos;
    while (pos < data.size() && data[pos] >= '0' && data[pos] <= '9') {
        number = number * 10 + (data[pos] - '0');
        if (number > 0xFFFFFFFFu) return false;
        ++pos;
    }
    value = static_cast<std::uint32_t>(number);
    return pos > start;
}

// --- JPEG --------------------------------------------------------------------------------------

// libjpeg reports errors through error_exit, which must not return. It jumps back into
// RunJpegDecode, whose frame holds nothing with a destructor; the reader below owns the
// decompressor and releases it whichever way the decode ends.
struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void OnJpegError(j_common_ptr cinfo) {
    auto* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, manager->message);
    std::longjmp(manager->jump, 1);
}

// Warnings are counted, never printed. Running out of data is an error here: libjpeg would
// otherwise fill the missing part with grey and the operator would see half a picture.
void OnJpegMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;  // trace messages
    if (cinfo->err->msg_code == JWRN_JPEG_EOF) (*cinfo->err->error_exit)(cinfo);
    ++cinfo->err->num_warnings;
}

struct JpegReader {
    jpeg_decompress_struct cinfo{};  // zeroed, so destroying it is safe even if never created
    JpegErrorManager error{};
    JpegReader() = default;
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;
    ~JpegReader() { jpeg_destroy_decompress(&cinfo); }
};

// True, with the refusal as the reader's message, when the header's size is past the bounds.
// Its own frame holds the text, so RunJpegDecode's stays free of objects with destructors.
bool SizeRefused(JpegReader& reader, std::uint32_t width, std::uint32_t height) {
    const std::string refusal = SizeRefusal(width, height);
    if (refusal.empty()) return false;
    std::snprintf(reader.error.message, sizeof reader.error.message, "%s", refusal.c_str());
    return true;
}

// Plain C-style on purpose (see JpegErrorManager): no automatic objects with destructors.
bool RunJpegDecode(JpegReader& reader, std::span<const std::uint8_t> data, RgbImage& image) {
    jpeg_decompress_struct& cinfo = reader.cinfo;
    cinfo.err = jpeg_std_error(&reader.error.pub);
    reader.error.pub.error_exit = OnJpegError;
    reader.error.pub.emit_message = OnJpegMessage;
    if (setjmp(reader.error.jump) != 0) return false;

    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);
    // Before jpeg_start_decompress, which allocates the buffers the header asks for.
    if (SizeRefused(reader, cinfo.image_width, cinfo.image_height)) return false;
    cinfo.out_color_space = JCS_RGB;
    const std::uint32_t shortSide = std::min(cinfo.image_width, cinfo.image_height);
    unsigned int denom = 1;
    while (denom < 8 && shortSide / (denom * 2) >= kJpegMinShortSide) denom *= 2;
    cinfo.scale_num = 1;
    cinfo.scale_denom = denom;
    jpeg_start_decompress(&cinfo);

    image.width = cinfo.output_width;
    image.height = cinfo.output_height;
    image.pixels.resize(std::size_t{3} * image.width * image.height);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = image.pixels.data() + std::size_t{3} * image.width * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

}  // namespace

bool DecodePpm(std::span<const std::uint8_t> data, RgbImage& image, std::string& reason) {
    if (data.size() < 2 || data[0] != 'P' || data[1] < '1' || data[1] > '7') {
        reason = "not a PPM picture";
        return false;
    }
    if (data[1] != '6') {
        reason = std::string("PPM format P") + static_cast<char>(data[1]) +
                 " is not supported, only binary P6";
        return false;
    }
    std::size_t pos = 2;
    std::uint32_t width = 0, height = 0, maxval = 0;
    if (!ReadPpmNumber(data, pos, width) || !ReadPpmNumber(data, pos, height) ||
        !ReadPpmNumber(data, pos, maxval) || pos >= data.size() || !IsPpmSpace(data[pos])) {
        reason = "malformed PPM header";
        return false;
    }
    ++pos;  // the single whitespace character that ends the header
    if (maxval != 255) {
        reason = "PPM maxval " + std::to_string(maxval) + " is not supported, only 255";
        return false;
    }
    if (width == 0 || height == 0) {
        reason =
            "PPM size " + std::to_string(width) + "x" + std::to_string(height) + " is out of range";
        return false;
    }
    if (const std::string refusal = SizeRefusal(width, height); !refusal.empty()) {
        reason = "PPM " + refusal;
        return false;
    }
    const std::size_t bytes = std::size_t{3} * width * height;
    if (data.size() - pos < bytes) {
        reason = "PPM pixel data is truncated (" + std::to_string(data.size() - pos) + " of " +
                 std::to_string(bytes) + " bytes)";
        return false;
    }
    image.width = width;
    image.height = height;
    image.pixels.assign(data.begin() + static_cast<std::ptrdiff_t>(pos),
                        data.begin() + static_cast<std::ptrdiff_t>(pos + bytes));
    return true;
}

bool DecodeJpeg(std::span<const std::uint8_t> data, RgbImage& image, std::string& reason) {
    JpegReader reader;
    if (RunJpegDecode(reader, data, image)) return true;
    reason = std::string("JPEG: ") + reader.error.message;
    image = {};
    return false;
}

bool DecodePicture(std::span<const std::uint8_t> data, RgbImage& image, std::string& reason) {
    if (data.size() >= 2 && data[0] == 0xFF && data[1] == 0xD8)
        return DecodeJpeg(data, image, reason);
    if (!data.empty() && data[0] == 'P') return DecodePpm(data, image, reason);
    reason = "not a JPEG or PPM picture";
    return false;
}

namespace {

const char* KindText(std::filesystem::file_type kind) {
    switch (kind) {
        case std::filesystem::file_type::directory: return "a folder";
        case std::filesystem::file_type::fifo: return "a FIFO";
        case std::filesystem::file_type::character:
        case std::filesystem::file_type::block: return "a device";
        case std::filesystem::file_type::socket: return "a socket";
        default: return "not a file";
    }
}

}  // namespace

bool LoadPictureFile(const std::string& path, RgbImage& image, std::string& error) {
    const auto fail = [&](std::string_view reason) {
        error = path + ": " + std::string(reason);
        return false;
    };
    try {
        // Opening a FIFO would wait for a writer for ever, and a device or a folder is no
        // picture: only a regular file is read, which a look at its kind tells without opening.
        std::error_code ec;
        const std::filesystem::path file_path = PathFromUtf8(path);
        const std::filesystem::file_type kind = std::filesystem::status(file_path, ec).type();
        if (!ec && kind != std::filesystem::file_type::regular)
            return fail(std::string("not a regular file (") + KindText(kind) + ")");
        std::ifstream file(file_path, std::ios::binary);
        if (!file) return fail(std::string("cannot open (") + std::strerror(errno) + ")");
        const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(file)),
                                             std::istreambuf_iterator<char>());
        if (file.bad()) return fail("read error");
        if (data.empty()) return fail("file is empty");

        std::string reason;
        return DecodePicture(data, image, reason) || fail(reason);
    } catch (const std::bad_alloc&) {
        image = {};
        return fail("out of memory");
    }
}

}  // namespace vistaro::sim
