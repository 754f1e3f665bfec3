// vistaro-frame: diagnostics of the compressed frame path. Decodes a frame as the camera link
// does (the frame decoder, output type 1), shows what its headers hold, and times the decode
// and the conversion that the live preview runs on every frame.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "camera/jpeg_decoder.h"
#include "camera/pixel_convert.h"
#include "frame_args.h"
#include "frame_files.h"
#include "platform/command_line.h"
#include "version.h"

namespace {

using vistaro::JpegDecRefusal;
using Bytes = std::vector<std::uint8_t>;

// sysexits(3)
constexpr int kExitUsage = 64;
constexpr int kExitDataError = 65;
constexpr int kExitNoInput = 66;
constexpr int kExitCantCreate = 73;

// What a frame's header may claim before anything is allocated for it. A header alone, a few
// bytes, can state 65535 x 65535: the output, its conversion and the file written take 8 bytes
// a pixel. The device's frames are at most 720 x 480; 4096 x 4096 leaves room for any test
// frame and keeps the tool within 128 MiB.
constexpr std::uint32_t kMaxFrameSide = 4096;
// 4096 x 4096 is 16,777,216 pixels. The 64-bit type keeps the byte counts derived from it from
// wrapping.
constexpr std::uint64_t kMaxFramePixels = std::uint64_t{kMaxFrameSide} * kMaxFrameSide;
// 720 x 480 x 40 is 13,824,000, which is below the 16,777,216 allowed.
static_assert(kMaxFramePixels >= std::uint64_t{720} * 480 * 40, "far past the device's frames");
// The 8 bytes are 2 for the packed frame, 3 for BGR24 and 3 for the image file. 16,777,216 x 8 is
// exactly 128 MiB, so any larger side stops the build here until the limit is reconsidered.
static_assert(kMaxFramePixels * 8 <= std::uint64_t{128} << 20, "the tool's buffers stay small");

// The fewest bits an MCU (two luminance blocks, one of each chrominance) takes in a whole
// frame with the built-in tables: each block a DC difference of category 0 and at once the
// end of block. Luminance: DC "00" (T.81 K.3) and EOB "1010" (K.5); chrominance: DC "00"
// (K.4) and EOB "00" (K.6). Any other content takes more bits, and stuffed bytes only add.
constexpr std::uint32_t kLumaBlockMinBits = 2 + 4;
constexpr std::uint32_t kChromaBlockMinBits = 2 + 2;
// 2 x 6 + 2 x 4 = 20 bits. This has to remain a lower bound: a larger figure would make
// DataCanHoldTheFrame refuse frames that are whole.
constexpr std::uint32_t kMcuMinBits = 2 * kLumaBlockMinBits + 2 * kChromaBlockMinBits;
static_assert(kMcuMinBits == 20);

constexpr const char* kUsage =
    "usage: vistaro-frame decode IN.jpg OUT.yuyv|OUT.ppm|OUT.bmp\n"
    "       vistaro-frame info IN.jpg\n"
    "       vistaro-frame bench IN.jpg [RUNS]\n"
    "       vistaro-frame --version\n"
    "\n"
    "Decodes a compressed frame of the capture device with the camera link's own decoder\n"
    "(baseline JPEG, 4:2:2, built-in Huffman tables, no DHT).\n"
    "  decode  OUT.yuyv: the decoder's packed output, Y0 Cb Y1 Cr, width x height x 2 bytes,\n"
    "          rows top-down (bytes of partial MCUs, never decoded, are 0);\n"
    "          OUT.ppm: binary PPM (P6) and OUT.bmp: 24-bit BMP, both through the link's\n"
    "          BGR24 conversion. The output file appears only when the frame decoded and\n"
    "          was whole: decoded to its last MCU, its entropy-coded data ending at the\n"
    "          end-of-image marker there (a frame cut short or damaged is refused).\n"
    "  info    the marker segments with offsets and lengths, sizes, sampling, the\n"
    "          quantization tables in effect, the Huffman tables used, and whether the\n"
    "          frame is whole, with the codes outside the tables and the zero runs past a\n"
    "          block's end that it holds.\n"
    "  bench   decode and BGR24 conversion time per frame: median and fastest of RUNS\n"
    "          (default 200).\n"
    "Frames past 4096 x 4096 pixels are refused from their headers, and decode refuses a\n"
    "frame whose data is too short to hold its MCUs, before allocating its output.\n"
    "Exit status: 0 success, 64 usage, 65 frame refused or not whole, 66 input unreadable,\n"
    "73 output not written.\n";

// Goes to standard error and hands back the exit status, so that main can return it directly. Help
// that was asked for goes to standard output with status 0 instead.
int Usage(const char* problem) {
    std::fprintf(stderr, "vistaro-frame: %s\n%s", problem, kUsage);
    return kExitUsage;
}

std::string RefusalMessage(const vistaro::JpegDecInfo& info) {
    std::string text = vistaro::JpegDecRefusalText(info.refusal);
    if (info.refusal == JpegDecRefusal::kHuffmanTables)
        text += ", which frames from the capture device never do";
    // Only the refusals listed here get an offset in their message; a new one tied to a place in
    // the stream has to be added to the list, or it is reported without its position.
    switch (info.refusal) {
        case JpegDecRefusal::kNotAMarker:
        case JpegDecRefusal::kHuffmanTables:
        case JpegDecRefusal::kRestartInterval:
        case JpegDecRefusal::kEndOfImage:
        case JpegDecRefusal::kOtherFrameType:
        case JpegDecRefusal::kUnsupportedMarker:
        case JpegDecRefusal::kTruncated:
        case JpegDecRefusal::kQuantTableTruncated:
            text += " (at offset " + std::to_string(info.refusalOffset) + ")";
            break;
        default: break;
    }
    return text;
}

// A decoder holding one frame's headers; reports why a frame is refused.
struct Frame {
    vistaro::JpegDecHandle decoder;
    // JpegDecDecode is given no input of its own and works from what JpegDecReadHeaders was
    // handed, so these bytes stay unchanged for as long as the decoder is used.
    Bytes data;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Reads the headers; on refusal prints the reason and answers false.
bool ReadFrame(const std::string& path, Frame& frame, int& status) {
    // `status` is written only on failure. A refusal from the headers or the size bound leaves
    // frame.decoder filled, which Info relies on to list the segments of a refused frame; a
    // failure before that leaves it empty.
    std::string error;
    if (!vistaro::frametool::ReadWholeFile(path, frame.data, error)) {
        std::fprintf(stderr, "vistaro-frame: %s: %s\n", path.c_str(), error.c_str());
        status = kExitNoInput;
        return false;
    }
    // The decoder takes a 32-bit length. Without this check the cast further down would cut the
    // size short and the decoder would see only part of the file.
    if (frame.data.size() > UINT32_MAX) {
        std::fprintf(stderr, "vistaro-frame: %s: larger than 4 GiB\n", path.c_str());
        status = kExitDataError;
        return false;
    }
    if (vistaro::JpegDecCreate(frame.decoder, vistaro::JPEGDEC_Y0CB_Y1CR) != 0) {
        std::fprintf(stderr, "vistaro-frame: no memory for a decoder\n");
        status = kExitDataError;
        return false;
    }
    if (vistaro::JpegDecReadHeaders(frame.decoder.get(), frame.data.data(),
                                    static_cast<std::uint32_t>(frame.data.size()), &frame.width,
                                    &frame.height) != 0) {
        // The return value says only that the headers were refused; the reason and its offset are
        // kept in the decoder and fetched from there.
        vistaro::JpegDecInfo info;
        (void)vistaro::JpegDecGetInfo(frame.decoder.get(), &info);
        std::fprintf(stderr, "vistaro-frame: %s: %s\n", path.c_str(), RefusalMessage(info).c_str());
        status = kExitDataError;
        return false;
    }
    // Limiting each side also limits the product to kMaxFramePixels. It happens here, before the
    // callers size any buffer from the width and height.
    if (frame.width > kMaxFrameSide || frame.height > kMaxFrameSide) {
        std::fprintf(stderr, "vistaro-frame: %s: frame of %u x %u is past the bound of %u x %u\n",
                     path.c_str(), frame.width, frame.height, kMaxFrameSide, kMaxFrameSide);
        status = kExitDataError;
        return false;
    }
    return true;
}

// Whether the entropy-coded data could hold every MCU of the stream at the fewest bits an MCU
// takes; when it cannot, the frame cannot be whole, which a decode tells only after allocating
// and running through every MCU of the stated size.
bool DataCanHoldTheFrame(const std::string& path, const Frame& frame) {
    vistaro::JpegDecInfo info;
    (void)vistaro::JpegDecGetInfo(frame.decoder.get(), &info);  // the headers were read
    // An MCU covers 16 x 8 pixels and partial ones at the right and bottom edges count in full,
    // hence the rounding up. For 720 x 480 that is 45 x 60 = 2700 MCUs.
    const std::uint64_t mcus =
        std::uint64_t{(frame.width + 15u) / 16u} * ((frame.height + 7u) / 8u);
    // The comparison comes first because the subtraction is unsigned and would wrap to a huge
    // count if the offset lay past the end of the data.
    const std::uint64_t bytes =
        frame.data.size() > info.entropyOffset ? frame.data.size() - info.entropyOffset : 0;
    // 2700 MCUs need at least 54,000 bits, so a 720 x 480 frame with fewer than 6750 bytes is
    // refused here. Passing proves nothing about wholeness, which DecodeFrame settles after the
    // decode.
    if (bytes * 8 >= mcus * kMcuMinBits) return true;
    std::fprintf(stderr,
                 "vistaro-frame: %s: the frame is not whole: %llu bytes of entropy-coded data "
                 "cannot hold the %llu MCUs of %u x %u (at least %u bits each)\n",
                 path.c_str(), static_cast<unsigned long long>(bytes),
                 static_cast<unsigned long long>(mcus), frame.width, frame.height, kMcuMinBits);
    return false;
}

// Decode requires a whole frame because it writes a picture. Info and Bench take kReported, so
// that a damaged frame can still be described or timed.
enum class Wholeness : std::uint8_t { kRequired, kReported };

// Decodes the frame whose headers were read into a zeroed packed 4:2:2 buffer. A frame that
// decodes but is not whole fails too when its wholeness is required: its picture is not what
// the camera saw.
bool DecodeFrame(const std::string& path, Frame& frame, Bytes& packed,
                 Wholeness wholeness = Wholeness::kRequired) {
    // Zeroed every time, since the decoder does not write the bytes of partial MCUs and they would
    // otherwise hold leftovers from an earlier use of the buffer.
    packed.assign(vistaro::JpegDecOutputBytes(frame.decoder.get()), 0);
    vistaro::JpegDecInfo info;
    if (vistaro::JpegDecDecode(frame.decoder.get(), packed.data(), packed.size()) != 0) {
        (void)vistaro::JpegDecGetInfo(frame.decoder.get(), &info);  // a refusal has a reason
        std::fprintf(stderr, "vistaro-frame: %s: %s\n", path.c_str(), RefusalMessage(info).c_str());
        return false;
    }
    (void)vistaro::JpegDecGetInfo(frame.decoder.get(), &info);  // the instance is there
    // Completeness is known only once the decode has run, which is why the info is fetched again
    // just above. A return of 0 from JpegDecDecode does not by itself mean that the frame is
    // whole.
    if (wholeness == Wholeness::kRequired &&
        info.completeness != vistaro::JpegDecCompleteness::kWhole) {
        std::fprintf(stderr, "vistaro-frame: %s: the frame is not whole: %s\n", path.c_str(),
                     vistaro::JpegDecCompletenessText(info.completeness));
        return false;
    }
    return true;
}

// Returns the exit status. The checks run from cheap to costly: headers, then the data's length
// against the stated size, then the decode itself.
int Decode(const std::string& in, const std::string& out, vistaro::frametool::FrameOutput kind) {
    using Kind = vistaro::frametool::FrameOutput;
    Frame frame;
    int status = 0;
    if (!ReadFrame(in, frame, status)) return status;
    // Must come before DecodeFrame, which allocates 2 bytes a pixel from the size the headers
    // state, however little data follows them.
    if (!DataCanHoldTheFrame(in, frame)) return kExitDataError;
    Bytes packed;
    if (!DecodeFrame(in, frame, packed)) return kExitDataError;

    Bytes file;
    if (kind == Kind::Yuyv) {
        // The packed buffer is the .yuyv file as it stands, and nothing reads it afterwards, so it
        // is moved rather than copied.
        file = std::move(packed);
    } else {
        // The link's conversion writes BGR24 bottom-up, as the preview shows it.
        Bytes bgr(vistaro::FrameOutputBytes(vistaro::CAM_FORMAT_BGR24, frame.width, frame.height));
        vistaro::ConvertPacked422(packed.data(), bgr.data(), frame.width, frame.height,
                                  vistaro::CAM_FORMAT_BGR24);
        file = kind == Kind::Ppm
                   ? vistaro::frametool::PpmFromBottomUpBgr(bgr, frame.width, frame.height)
                   : vistaro::frametool::BmpFromBottomUpBgr(bgr, frame.width, frame.height);
    }
    std::string error;
    // The output path is first touched here, after every check has passed, so a refused frame
    // leaves an existing file at that path as it was.
    if (!vistaro::frametool::WriteFileAtomically(out, file, error)) {
        std::fprintf(stderr, "vistaro-frame: %s: %s\n", out.c_str(), error.c_str());
        return kExitCantCreate;
    }
    return 0;
}

const char* MarkerName(std::uint8_t m) {
    // The single markers must be matched ahead of the ranges under default: 0xC4 lies within 0xC1
    // to 0xCF and would otherwise be named as a frame type.
    switch (m) {
        case 0xC0: return "SOF0 baseline frame header";
        case 0xC4: return "DHT Huffman tables (refused)";
        case 0xD8: return "SOI";
        case 0xD9: return "EOI";
        case 0xDA: return "SOS scan header";
        case 0xDB: return "DQT quantization tables";
        case 0xDD: return "DRI restart interval (refused)";
        case 0xE0: return "APP0";
        case 0xE1: return "APP1";
        case 0xFE: return "COM comment";
        default:
            if (m >= 0xC1 && m <= 0xCF) return "SOFn other frame type (refused)";
            if (m >= 0xE2 && m <= 0xEF) return "APPn (refused)";
            return "(refused)";
    }
}

int Info(const std::string& in) {
    Frame frame;
    int status = 0;
    // The answer is kept instead of returned at once. When the headers are refused, the segments
    // read up to that point are still listed, as they help to show where the frame went wrong.
    const bool headers = ReadFrame(in, frame, status);
    // With no decoder there is nothing to list: the file could not be read, was too large, or the
    // decoder could not be created.
    if (!frame.decoder) return status;
    vistaro::JpegDecInfo info;
    (void)vistaro::JpegDecGetInfo(frame.decoder.get(), &info);

    std::printf("%s: %zu bytes\n", in.c_str(), frame.data.size());
    // The SOI row is fixed text at offset 0; the rows below it come from the decoder's own list.
    std::printf("segments:\n  %-10s %-6s %-7s\n  %-10s %-6s %-7s %s\n", "offset", "marker",
                "length", "0", "FFD8", "", "SOI start of image");
    // segmentCount can be greater than the number of entries the array holds, so the loop stops at
    // the array's size and the remainder is given as a count.
    const std::uint32_t shown =
        std::min<std::uint32_t>(info.segmentCount, vistaro::kJpegDecMaxSegments);
    for (std::uint32_t i = 0; i < shown; ++i) {
        const vistaro::JpegDecSegment& s = info.segments[i];
        const std::string length = s.length ? std::to_string(s.length) : "";
        std::printf("  %-10u FF%02X   %-7s %s\n", s.offset, s.marker, length.c_str(),
                    MarkerName(s.marker));
    }
    if (info.segmentCount > shown) std::printf("  ... %u more\n", info.segmentCount - shown);
    // For a refused frame the listing ends here with ReadFrame's status; the fields printed below
    // describe headers that were accepted.
    if (!headers) return status;

    std::printf("frame: %u x %u, %u components\n", info.width, info.height, info.componentCount);
    static constexpr const char* kSetName[] = {"luminance (T.81 K.3, K.5)",
                                               "chrominance (T.81 K.4, K.6)"};
    for (std::uint32_t c = 0; c < info.componentCount && c < 3; ++c) {
        const vistaro::JpegDecComponentInfo& ci = info.components[c];
        // The mask keeps the index within the two entries of kSetName.
        std::printf(
            "  component %u: id %u, sampling H %u V %u, quantization table %u, Huffman %s\n", c,
            ci.id, ci.h, ci.v, ci.quantTable, kSetName[ci.huffmanSet & 1u]);
    }
    std::printf("MCUs: %u per row x %u rows (16 x 8 pixels each)\n", info.mcusPerRow, info.mcuRows);
    std::printf(
        "entropy-coded data: from offset %zu (%zu bytes to the end)\n", info.entropyOffset,
        frame.data.size() > info.entropyOffset ? frame.data.size() - info.entropyOffset : 0);
    std::printf("Huffman tables: built-in (the typical tables of T.81 Annex K.3)\n");
    std::printf("quantization tables in effect (natural order, row by row):\n");
    for (std::size_t t = 0; t < info.quant.size(); ++t) {
        // A table counts as used when a component refers to it by number, whatever its contents.
        const bool used = std::any_of(info.components.begin(), info.components.end(),
                                      [&](const auto& ci) { return ci.quantTable == t; });
        // An all-zero table is reported on one line instead of as 64 zeros.
        const bool zero =
            std::all_of(info.quant[t].begin(), info.quant[t].end(), [](auto v) { return v == 0; });
        std::printf("  table %zu%s%s\n", t, used ? " (used)" : "", zero ? ": all zero" : ":");
        if (zero) continue;
        for (int row = 0; row < 8; ++row) {
            std::printf("   ");
            for (int col = 0; col < 8; ++col)
                std::printf(" %5u", info.quant[t][static_cast<std::size_t>(row * 8 + col)]);
            std::printf("\n");
        }
    }
    Bytes packed;
    // A frame that is not whole still gets its findings printed and ends with status 0; only a
    // refused decode gives 65.
    if (!DecodeFrame(in, frame, packed, Wholeness::kReported)) return kExitDataError;
    std::printf("output: type 1 (Y0 Cb Y1 Cr), %zu bytes, stride %zu\n", info.outputBytes,
                info.stride);
    (void)vistaro::JpegDecGetInfo(frame.decoder.get(), &info);  // the decode's findings
    // entropyEnd is printed only for a whole frame; otherwise the reason takes its place.
    if (info.completeness == vistaro::JpegDecCompleteness::kWhole)
        std::printf("whole: yes, the entropy-coded data ends at offset %zu\n", info.entropyEnd);
    else
        std::printf("whole: no, %s\n", vistaro::JpegDecCompletenessText(info.completeness));
    std::printf(
        "codes outside the standard tables: %u\nzero runs past a block's end: %u\n"
        "terms beyond the range of any picture: %u\n",
        info.outOfTableCodes, info.runsPastBlockEnd, info.termsBeyondRange);
    return 0;
}

// Takes its own copy because sorting would disturb the caller's order. For an even count it gives
// the upper of the two middle values, not their mean: with 200 runs, index 100, the 101st
// smallest. An empty list gives 0.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// `runs` must be at least 1, because the fastest times are read by dereferencing min_element,
// which has no element to point at in an empty list.
int Bench(const std::string& in, int runs) {
    Frame frame;
    int status = 0;
    if (!ReadFrame(in, frame, status)) return status;
    // Both buffers are allocated once, outside the loop, so that the times hold no allocation of
    // them.
    Bytes packed(vistaro::JpegDecOutputBytes(frame.decoder.get()));
    Bytes bgr(vistaro::FrameOutputBytes(vistaro::CAM_FORMAT_BGR24, frame.width, frame.height));
    std::vector<double> decode, convert, total;
    using Clock = std::chrono::steady_clock;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        std::uint32_t w = 0, h = 0;
        // The headers are read again in every run, so the decode time covers the full work on a
        // frame, and the decoder starts each decode from freshly read headers.
        if (vistaro::JpegDecReadHeaders(frame.decoder.get(), frame.data.data(),
                                        static_cast<std::uint32_t>(frame.data.size()), &w,
                                        &h) != 0 ||
            vistaro::JpegDecDecode(frame.decoder.get(), packed.data(), packed.size()) != 0) {
            // The loop itself prints no reason, so the decode is repeated through DecodeFrame,
            // which does. No timings are printed in this case.
            return DecodeFrame(in, frame, packed, Wholeness::kReported) ? 0 : kExitDataError;
        }
        const auto t1 = Clock::now();
        vistaro::ConvertPacked422(packed.data(), bgr.data(), w, h, vistaro::CAM_FORMAT_BGR24);
        const auto t2 = Clock::now();
        decode.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        convert.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        // Measured per run, not added up from the two medians, which may come from different runs
        // and need not sum to the median of the whole.
        total.push_back(std::chrono::duration<double, std::milli>(t2 - t0).count());
    }
    std::printf("%s: %u x %u, %zu bytes, %d runs\n", in.c_str(), frame.width, frame.height,
                frame.data.size(), runs);
    std::printf("  %-22s median %8.3f ms   fastest %8.3f ms\n", "decode (headers+data)",
                Median(decode), *std::min_element(decode.begin(), decode.end()));
    std::printf("  %-22s median %8.3f ms   fastest %8.3f ms\n", "convert to BGR24", Median(convert),
                *std::min_element(convert.begin(), convert.end()));
    std::printf("  %-22s median %8.3f ms   fastest %8.3f ms\n", "per frame", Median(total),
                *std::min_element(total.begin(), total.end()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before the parsing, so --version is answered without ParseFrameArguments having to
    // accept it.
    if (vistaro::PrintVersionIfAsked(argc, argv, "vistaro-frame")) return 0;
    using vistaro::frametool::FrameCommand;
    // UTF-8 on both systems: read from the wide command line on Windows.
    const std::vector<std::string> args = vistaro::CommandLineArguments(argc, argv);
    const vistaro::frametool::FrameArgs parsed = vistaro::frametool::ParseFrameArguments(args);
    // An empty invocation is the parser's sign of a usage problem, so it has to be tested before
    // the dereference below.
    if (!parsed.invocation) return Usage(parsed.problem.c_str());
    const vistaro::frametool::FrameInvocation& run = *parsed.invocation;
    switch (run.command) {
        case FrameCommand::Help: std::fputs(kUsage, stdout); return 0;
        case FrameCommand::Decode: return Decode(run.in, run.out, run.output);
        case FrameCommand::Info: return Info(run.in);
        case FrameCommand::Bench: return Bench(run.in, run.runs);
    }
    // Every case above returns, so this is reached only by a command value outside the
    // enumeration.
    return kExitUsage;
}
