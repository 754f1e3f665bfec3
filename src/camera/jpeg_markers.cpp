// Header reading of the frame decoder: the marker walk from the start-of-image marker to the
// scan header, with the frame header, quantization tables and scan header it meets on the way.
// Every read is checked against the end of the data; a header of unexpected shape is ignored
// and the previous frame's values stay, because the device's frames always have one shape.
#include <new>

#include "camera/jpeg_decoder.h"
#include "camera/jpeg_huffman.h"
#include "camera/jpeg_instance.h"

namespace vistaro {
namespace {

using jpeg::kComponents;

// Marker codes (the byte after FF), T.81 Table B.1.
enum Marker : std::uint8_t {
    kSof0 = 0xC0,  // baseline DCT frame header
    kDht = 0xC4,
    kSoi = 0xD8,
    kEoi = 0xD9,
    kSos = 0xDA,
    kDqt = 0xDB,
    kDri = 0xDD,
    kApp0 = 0xE0,
    kApp1 = 0xE1,
    kCom = 0xFE,
};

// The shapes taken: a frame header of 8-bit precision with three components is 17 bytes
// (length 2, P 1, Y 2, X 2, Nf 1, 3 x 3); a three-component scan header is 12 bytes
// (length 2, Ns 1, 3 x 2, Ss, Se, Ah/Al).
constexpr std::uint16_t kFrameHeaderLength = 17;
constexpr std::uint16_t kScanHeaderLength = 12;

// The scan header's expected component selections: identifier, table byte (Td << 4 | Ta) and
// the built-in set it selects.
struct Selection {
    std::uint8_t id;
    std::uint8_t tables;
    std::uint8_t set;
};
constexpr std::array<Selection, kComponents> kSelections = {
    Selection{1, 0x00, 0}, Selection{2, 0x11, 1}, Selection{3, 0x11, 1}};

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t length) : data_(data), length_(length) {}
    bool Has(std::size_t pos, std::size_t n) const { return pos <= length_ && n <= length_ - pos; }
    std::uint8_t U8(std::size_t pos) const { return data_[pos]; }
    std::uint16_t U16(std::size_t pos) const {
        return static_cast<std::uint16_t>((data_[pos] << 8) | data_[pos + 1]);
    }
    std::size_t length() const { return length_; }

private:
    const std::uint8_t* data_;
    std::size_t length_;
};

JpegDecRefusal RefusalOf(std::uint8_t marker) {
    switch (marker) {
        case kDht: return JpegDecRefusal::kHuffmanTables;
        case kDri: return JpegDecRefusal::kRestartInterval;
        case kEoi: return JpegDecRefusal::kEndOfImage;
        case 0xC1:
        case 0xC2:
        case 0xC3:
        case 0xC5:
        case 0xC6:
        case 0xC7:
        case 0xC9:
        case 0xCA:
        case 0xCB:
        case 0xCD:
        case 0xCE:
        case 0xCF: return JpegDecRefusal::kOtherFrameType;
        default: return JpegDecRefusal::kUnsupportedMarker;
    }
}

// `pos` is the offset of the segment's length field. Taken only when the whole header lies in
// the data and has the accepted shape.
void ReadFrameHeader(JpegDecoder& d, const Reader& in, std::size_t pos) {
    if (!in.Has(pos, kFrameHeaderLength)) return;
    if (in.U16(pos) != kFrameHeaderLength || in.U8(pos + 2) != 8 || in.U8(pos + 7) != kComponents)
        return;
    d.height = in.U16(pos + 3);
    d.width = in.U16(pos + 5);
    d.componentCount = kComponents;
    d.hSum = 0;
    for (int c = 0; c < kComponents; ++c) {
        const std::size_t at = pos + 8 + 3 * static_cast<std::size_t>(c);
        jpeg::FrameComponent& comp = d.components[static_cast<std::size_t>(c)];
        comp.id = in.U8(at);
        comp.h = static_cast<std::uint8_t>(in.U8(at + 1) >> 4);
        comp.v = static_cast<std::uint8_t>(in.U8(at + 1) & 0x0F);
        comp.quantTable = in.U8(at + 2);
        d.hSum += comp.h;
    }
    // Blocks per line are (2 * width) / 8 over all components; an MCU takes H1 + H2 + H3.
    d.mcusPerRow = d.hSum == 0 ? 0 : ((2u * d.width) / 8u) / d.hSum;
}

// Reaching the scan header ends the walk whatever it holds; only bytes inside the data are
// looked at, a missing byte counting as a mismatch.
void ReadScanHeader(JpegDecoder& d, const Reader& in, std::size_t pos) {
    if (!in.Has(pos, 2)) return;
    if (in.U16(pos) == kScanHeaderLength) d.entropyStart = pos + kScanHeaderLength;
    if (!in.Has(pos + 2, 1) || in.U8(pos + 2) != d.componentCount) return;
    for (std::size_t c = 0; c < kComponents; ++c) {
        const std::size_t at = pos + 3 + 2 * c;
        if (!in.Has(at, 2) || in.U8(at) != kSelections[c].id ||
            in.U8(at + 1) != kSelections[c].tables)
            return;
        d.huffmanSet[c] = kSelections[c].set;
    }
}

// Reads the tables of a DQT segment whose length field is at `pos`. A table is stored only
// when all of its bytes lie in the data; answers false when one does not.
bool ReadQuantTables(JpegDecoder& d, const Reader& in, std::size_t pos) {
    const std::size_t segmentLength = in.U16(pos);
    std::size_t at = 2;  // relative to the length field
    while (at < segmentLength) {
        if (!in.Has(pos + at, 1)) return false;
        const std::uint8_t pqTq = in.U8(pos + at);
        const bool sixteenBit = (pqTq >> 4) != 0;
        const std::size_t bytes = sixteenBit ? 128 : 64;
        if (!in.Has(pos + at + 1, bytes)) return false;
        jpeg::QuantTable& table = d.quant[pqTq & 3u];
        for (std::size_t i = 0; i < jpeg::kBlockSize; ++i) {
            const std::size_t v = pos + at + 1 + (sixteenBit ? 2 * i : i);
            table[jpeg::kZigzagToNatural[i]] = sixteenBit ? in.U16(v) : in.U8(v);
        }
        at += 1 + bytes;
    }
    return true;
}

int Refuse(JpegDecoder& d, JpegDecRefusal why, std::size_t offset) {
    d.refusal = why;
    d.refusalOffset = offset;
    return 1;
}

void Record(JpegDecoder& d, std::uint8_t marker, std::size_t offset, std::uint16_t length) {
    if (d.segmentCount < d.segments.size())
        d.segments[d.segmentCount] = {marker, static_cast<std::uint32_t>(offset), length};
    ++d.segmentCount;
}

}  // namespace

int JpegDecReadHeaders(JpegDecoder* decoder, const std::uint8_t* data, std::uint32_t length,
                       std::uint32_t* width, std::uint32_t* height) {
    if (decoder == nullptr) return 1;
    JpegDecoder& d = *decoder;
    d.data = data;
    d.length = data == nullptr ? 0 : length;
    d.scanReached = false;
    d.refusal = JpegDecRefusal::kNone;
    d.refusalOffset = 0;
    d.segmentCount = 0;
    const Reader in(data, d.length);

    if (!in.Has(0, 2) || in.U8(0) != 0xFF || in.U8(1) != kSoi)
        return Refuse(d, JpegDecRefusal::kNoStartOfImage, 0);

    std::size_t pos = 2;
    for (;;) {
        if (!in.Has(pos, 2)) return Refuse(d, JpegDecRefusal::kTruncated, pos);
        if (in.U8(pos) != 0xFF) return Refuse(d, JpegDecRefusal::kNotAMarker, pos);
        const std::uint8_t marker = in.U8(pos + 1);
        const bool known = marker == kSof0 || marker == kSos || marker == kDqt || marker == kApp0 ||
                           marker == kApp1 || marker == kCom;
        if (!known) {
            Record(d, marker, pos, 0);
            return Refuse(d, RefusalOf(marker), pos);
        }
        const std::uint16_t segmentLength = in.Has(pos + 2, 2) ? in.U16(pos + 2) : 0;
        Record(d, marker, pos, segmentLength);
        if (marker == kSos) {
            ReadScanHeader(d, in, pos + 2);
            d.scanReached = true;
            break;
        }
        if (!in.Has(pos + 2, 2)) return Refuse(d, JpegDecRefusal::kTruncated, pos);
        if (marker == kSof0) {
            ReadFrameHeader(d, in, pos + 2);
        } else if (marker == kDqt) {
            if (!ReadQuantTables(d, in, pos + 2))
                return Refuse(d, JpegDecRefusal::kQuantTableTruncated, pos);
        }
        pos += 2 + std::size_t{segmentLength};
        if (pos >= in.length()) return Refuse(d, JpegDecRefusal::kTruncated, pos);
    }

    if (width != nullptr) *width = d.width;
    if (height != nullptr) *height = d.height;
    d.outputBytes = std::size_t{d.bitsPerPixel} * d.width * d.height / 8;
    d.stride = std::size_t{d.bitsPerPixel} * d.width / 8;
    const std::size_t needed = std::size_t{d.width} * jpeg::kWorkBytesPerColumn;
    if (d.workBytes >= needed) return 0;
    d.work.reset();
    d.workBytes = 0;
    d.work.reset(new (std::nothrow) std::uint8_t[needed]());
    if (!d.work) return Refuse(d, JpegDecRefusal::kNoMemory, pos);
    d.workBytes = needed;
    return 0;
}

}  // namespace vistaro
