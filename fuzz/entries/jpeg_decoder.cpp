// The frame decoder: any byte string through JpegDecReadHeaders and
// JpegDecDecode must stay inside the data, the work buffer and the output.
//
// Input layout: byte 0 chooses the output type (bits 0-1), how the output buffer is sized
// against JpegDecOutputBytes (bits 2-3: exact, one byte short, 64 bytes spare, empty) and
// whether the rest holds two frames for one instance (bit 4; bytes 1-2 give the split), so that
// the state kept from frame to frame (tables, selections, entropy start, work buffer) is
// exercised as well.
//
// The verdict on a frame's wholeness is checked too: every decode that answers 0 has one and
// every refused decode has none, and the verdict never touches the picture: the frame with
// zero bytes appended (data that runs out reads as zero bits) decodes to the same bytes.
#include "camera/jpeg_decoder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_entries.h"

namespace vistaro::fuzz {
namespace {

using vistaro::JpegDecCompleteness;

constexpr std::size_t kMaxInput = 1 << 20;   // a 720 x 480 frame at quality 100 is far less
constexpr std::size_t kMaxOutput = 4 << 20;  // 1440 x 1440 in 4:2:2, 2.3 x the largest frame

void DecodeOne(vistaro::JpegDecoder* decoder, const std::uint8_t* data, std::size_t size,
               unsigned sizing) {
    // A copy of exactly the frame's size, so that a read past its end is caught.
    const std::vector<std::uint8_t> frame(data, data + size);
    std::uint32_t width = 0, height = 0;
    if (vistaro::JpegDecReadHeaders(decoder, frame.data(), static_cast<std::uint32_t>(frame.size()),
                                    &width, &height) != 0)
        return;
    const std::size_t exact = vistaro::JpegDecOutputBytes(decoder);
    std::size_t outSize = exact;
    if (exact > kMaxOutput) {
        // Keeps each run fast: a huge frame gets a small buffer, which must be refused.
        std::vector<std::uint8_t> small(4096);
        if (vistaro::JpegDecDecode(decoder, small.data(), small.size()) == 0)
            Violated("decoded a huge frame into a small buffer");
        return;
    }
    switch (sizing) {
        case 1: outSize = exact == 0 ? 0 : exact - 1; break;
        case 2: outSize = exact + 64; break;
        case 3: outSize = 0; break;
        default: break;
    }
    std::vector<std::uint8_t> out(outSize);
    const int rc = vistaro::JpegDecDecode(decoder, out.data(), out.size());
    if (rc == 0 && out.size() < exact) Violated("decoded into a buffer too small");
    const JpegDecCompleteness verdict = vistaro::JpegDecLastCompleteness(decoder);
    if ((rc == 0) != (verdict != JpegDecCompleteness::kNotDecoded))
        Violated("a decode's verdict on wholeness does not match its answer");
    if (rc != 0 || out.empty()) return;

    // The same frame followed by zeros. A frame that ends in a lone FF is left out: FF 00 is a
    // stuffed byte, not a cut marker.
    if (!frame.empty() && frame.back() == 0xFF) return;
    std::vector<std::uint8_t> padded(frame);
    padded.resize(frame.size() + 256, 0x00);
    if (vistaro::JpegDecReadHeaders(decoder, padded.data(),
                                    static_cast<std::uint32_t>(padded.size()), &width,
                                    &height) != 0) {
        Violated("zeros after the frame changed its headers");
        return;
    }
    std::vector<std::uint8_t> again(outSize);
    if (vistaro::JpegDecDecode(decoder, again.data(), again.size()) != 0 || again != out)
        Violated("the picture depends on more than the frame's data and zero bits past its end");
    if (verdict == JpegDecCompleteness::kWhole &&
        vistaro::JpegDecLastCompleteness(decoder) != JpegDecCompleteness::kWhole)
        Violated("a whole frame is no longer whole with bytes after its end marker");
}

}  // namespace

int FrameDecoder(const std::uint8_t* data, std::size_t size) {
    if (size < 3 || size > kMaxInput) return 0;
    const unsigned control = data[0];
    vistaro::JpegDecHandle decoder;
    if (vistaro::JpegDecCreate(decoder, 1 + static_cast<int>(control & 3u)) != 0) return 0;
    const unsigned sizing = (control >> 2) & 3u;
    const std::uint8_t* body = data + 3;
    const std::size_t bodySize = size - 3;
    if (control & 0x10u) {
        const std::size_t split = ((std::size_t{data[1]} << 8) | data[2]) % (bodySize + 1);
        DecodeOne(decoder.get(), body, split, sizing);
        DecodeOne(decoder.get(), body + split, bodySize - split, sizing);
    } else {
        DecodeOne(decoder.get(), body, bodySize, sizing);
    }
    return 0;
}

}  // namespace vistaro::fuzz
