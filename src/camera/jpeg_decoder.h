// The camera link's compact decoder for the baseline JPEG frames of the capture device:
// 8-bit, three components sampled 4:2:2 (H 2,1,1, V 1,1,1), the standard's typical Huffman
// tables built in, quantization tables taken from the stream and kept from frame to frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace vistaro {

// Output types: what JpegDecDecode writes per pixel pair.
enum JpegDecOutput : int {
    JPEGDEC_Y0CB_Y1CR = 1,    // Y0 Cb Y1 Cr, top-down, stride 2 * width (used by the camera link)
    JPEGDEC_CB_Y0_CR_Y1 = 2,  // Cb Y0 Cr Y1, top-down, stride 2 * width
    JPEGDEC_BGR = 3,          // B G R per pixel, bottom-up, stride 3 * width
    JPEGDEC_RGB = 4,          // R G B per pixel, bottom-up, stride 3 * width
};

struct JpegDecoder;  // the instance; defined by the decoder
struct JpegDecoderDeleter {
    void operator()(JpegDecoder* decoder) const;
};
// Empty, or owns one decoder instance.
using JpegDecHandle = std::unique_ptr<JpegDecoder, JpegDecoderDeleter>;

// 0 success; 1 out of memory (handle stays empty); 2 output type not 1-4 (handle emptied).
int JpegDecCreate(JpegDecHandle& handle, int outputType);
// 0 released; 1 the handle was empty.
int JpegDecDestroy(JpegDecHandle& handle);

// Walks the markers up to the scan header. 0 when the scan is reached and the work buffer is
// ready, with the frame's width and height stored; 1 otherwise (also with no instance).
// `data` must stay valid until the JpegDecDecode that follows.
int JpegDecReadHeaders(JpegDecoder* decoder, const std::uint8_t* data, std::uint32_t length,
                       std::uint32_t* width, std::uint32_t* height);

// Decodes the frame whose headers were read last into `output` of `outputSize` bytes.
// 0 success; 1 with no instance, no headers read, or a frame this decoder refuses (sampling
// other than 4:2:2, too wide for the work buffer, output larger than outputSize).
int JpegDecDecode(JpegDecoder* decoder, std::uint8_t* output, std::size_t outputSize);

// Whether the frame the last JpegDecDecode answered 0 for was whole. The decode itself never
// depends on it: data that runs out reads as zero bits and codes outside the tables read as
// the decoder defines them, so a damaged frame still gives a picture of the stated size. Only
// a whole frame is a true picture of what the device saw.
enum class JpegDecCompleteness : std::uint8_t {
    kWhole = 0,       // decoded to its last MCU, the entropy data ending at the end marker there
    kNotDecoded,      // no decode yet, or the last one was refused
    kDataEndsEarly,   // the data ran out before the last MCU (a read cut short)
    kNotAtEndMarker,  // after the last MCU the data goes on, or ends without the end marker
                      // (a decoder thrown out of step by a damaged or missing byte ends
                      // elsewhere); the 1-bit padding of the last byte and fill bytes (FF)
                      // before the marker are what a conforming encoder may add there
    kOutOfStep,       // it ends where it should, but holds what no encoder writes: codes
                      // outside the tables, zero runs past a block's end, DC or AC terms
                      // beyond the range of any 8-bit picture. A decoder thrown out of step
                      // by damage often falls back into step and ends at the marker; the DC
                      // terms, differences from block to block, keep the wrong level after
};
JpegDecCompleteness JpegDecLastCompleteness(const JpegDecoder* decoder);
// A short English description, e.g. "the data ends before the last MCU".
const char* JpegDecCompletenessText(JpegDecCompleteness completeness);

// Bytes JpegDecDecode writes for the headers last read (bits per pixel * width * height / 8).
std::size_t JpegDecOutputBytes(const JpegDecoder* decoder);

// ---- Diagnostics: why a frame was refused, and what the headers held. ----

// Why the last JpegDecReadHeaders or JpegDecDecode answered 1.
enum class JpegDecRefusal : std::uint8_t {
    kNone = 0,
    kNoInstance,
    kNoStartOfImage,       // the data does not begin with FF D8
    kNotAMarker,           // a byte other than FF where a marker belongs
    kHuffmanTables,        // FF C4: the frame carries its own Huffman tables
    kRestartInterval,      // FF DD: restart intervals are not part of the device's frames
    kEndOfImage,           // FF D9 before any scan header
    kOtherFrameType,       // a start-of-frame other than baseline (FF C1-C3, C5-C7, C9-CB, CD-CF)
    kUnsupportedMarker,    // any other marker (APP2-APP15, DAC, DNL, RSTn, SOI again, ...)
    kTruncated,            // the data ends before the scan header
    kQuantTableTruncated,  // a quantization table runs past the end of the data
    kNoMemory,             // the work buffer could not be allocated
    kNoHeaders,            // JpegDecDecode without a successful JpegDecReadHeaders
    kSampling,             // not three components sampled H 2,1,1 and V 1,1,1
    kQuantTableNumber,     // a component names a quantization table other than 0-3
    kTooWide,              // the MCUs of a row do not fit the work buffer
    kOutputTooSmall,       // JpegDecOutputBytes exceeds the output buffer
};

// A short English description of `refusal`, e.g. "carries its own Huffman tables (DHT)".
const char* JpegDecRefusalText(JpegDecRefusal refusal);

// The marker segments the last JpegDecReadHeaders walked (at most kJpegDecMaxSegments kept).
inline constexpr std::size_t kJpegDecMaxSegments = 32;
struct JpegDecSegment {
    std::uint8_t marker = 0;   // the second marker byte (0xDB for FF DB, ...)
    std::uint32_t offset = 0;  // of the FF byte
    std::uint16_t length = 0;  // the segment's length field (counts itself); 0 if not read
};

struct JpegDecComponentInfo {
    std::uint8_t id = 0;
    std::uint8_t h = 0;
    std::uint8_t v = 0;
    std::uint8_t quantTable = 0;
    std::uint8_t huffmanSet = 0;  // 0 luminance (T.81 K.3/K.5), 1 chrominance (K.4/K.6)
};

struct JpegDecInfo {
    int outputType = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t componentCount = 0;
    std::array<JpegDecComponentInfo, 3> components{};
    std::uint32_t mcusPerRow = 0;
    std::uint32_t mcuRows = 0;
    std::size_t entropyOffset = 0;
    std::size_t outputBytes = 0;
    std::size_t stride = 0;
    std::size_t workBytes = 0;
    bool scanReached = false;
    // The four quantization tables in effect, natural (row-major) order.
    std::array<std::array<std::uint16_t, 64>, 4> quant{};
    std::uint32_t segmentCount = 0;  // segments walked; the first kJpegDecMaxSegments are below
    std::array<JpegDecSegment, kJpegDecMaxSegments> segments{};
    JpegDecRefusal refusal = JpegDecRefusal::kNone;
    std::size_t refusalOffset = 0;  // where in the data the refusal was met (header reading)
    // The last decode: whether the frame was whole, and what it met that a conforming encoder
    // never writes. Both kinds are decoded as defined and only counted.
    JpegDecCompleteness completeness = JpegDecCompleteness::kNotDecoded;
    std::uint32_t outOfTableCodes = 0;   // Huffman codes outside the standard's tables
    std::uint32_t runsPastBlockEnd = 0;  // zero runs that passed coefficient 63
    std::uint32_t termsBeyondRange = 0;  // DC and long-coded AC terms no 8-bit picture has
    std::size_t entropyEnd = 0;          // offset of the byte the last MCU's bits ended in
};

// Fills `info` with the instance's state after the last header reading or decode. 0 on
// success; 1 with no instance or no `info`.
int JpegDecGetInfo(const JpegDecoder* decoder, JpegDecInfo* info);

}  // namespace vistaro
