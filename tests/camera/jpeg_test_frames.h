// Frames for the decoder tests: pictures to encode, libjpeg-turbo as encoder and as the
// reference decoder, and a builder for hand-made frames down to the entropy-coded bits.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vistaro::jpegtest {

using Bytes = std::vector<std::uint8_t>;

enum class Content {
    kNatural,         // smooth shading, a face-like disc, fine texture, some hard edges
    kFlat,            // one colour
    kSaturatedEdges,  // 0/255 stripes and blocks in luma and both chroma components
};

// A picture as interleaved Y Cb Cr bytes, 3 per pixel, rows top-down.
Bytes MakePicture(std::uint32_t width, std::uint32_t height, Content content, std::uint32_t seed);

struct EncodeOptions {
    int quality = 75;                  // jpeg_set_quality, baseline tables
    std::array<int, 3> h = {2, 1, 1};  // sampling factors
    std::array<int, 3> v = {1, 1, 1};
    bool chromaUsesLumaTables = false;                  // all components on Huffman tables 0
    std::optional<std::array<unsigned, 64>> lumaQuant;  // natural order, replaces the quality
    std::optional<std::array<unsigned, 64>> chromaQuant;
    bool forceBaseline = true;  // false allows 16-bit tables (libjpeg then writes SOF1)
};

// Encodes with libjpeg (standard Huffman tables, no optimisation), DHT segments kept.
Bytes EncodeWithLibjpeg(const Bytes& picture, std::uint32_t width, std::uint32_t height,
                        const EncodeOptions& options);

// Removes every segment with the given marker code (second byte) that comes before the scan.
Bytes StripSegments(const Bytes& frame, std::uint8_t marker);

// Encodes as the capture device does: 4:2:2, baseline, standard tables, DHT removed.
Bytes DeviceFrame(std::uint32_t width, std::uint32_t height, Content content, int quality,
                  std::uint32_t seed = 1);

// libjpeg-turbo's decode of `frame` as component planes (raw_data_out, JDCT_ISLOW, no
// upsampling), packed Y0 Cb Y1 Cr into the whole 16 x 8 MCUs of a width x height picture, each
// at its place; every other byte is `fill`. Empty if libjpeg refuses the frame.
Bytes ReferencePacked(const Bytes& frame, std::uint32_t width, std::uint32_t height,
                      std::uint8_t fill);

// Offset of the first entropy-coded byte (after the scan header); 0 if none.
std::size_t EntropyStart(const Bytes& frame);

// Bits of entropy-coded data, most significant first, with FF 00 stuffing; Finish pads the
// last byte with ones.
class BitWriter {
public:
    void Put(std::uint32_t bits, int count);
    // A T.81 F.1.2.1 magnitude category value: `value` in `size` bits (negative ones as
    // value - 1 in the low bits).
    void PutValue(int value, int size);
    Bytes Finish();

private:
    Bytes bytes_;
    std::uint32_t acc_ = 0;
    int count_ = 0;
};

// Hand-made frame: SOI, one DQT per table given, SOF0, SOS and the entropy-coded bytes.
struct FrameRecipe {
    std::uint16_t width = 16;
    std::uint16_t height = 8;
    std::array<std::uint8_t, 3> sampling = {0x21, 0x11, 0x11};  // H << 4 | V
    std::array<std::uint8_t, 3> quantTable = {0, 1, 1};
    std::vector<std::pair<std::uint8_t, std::array<std::uint16_t, 64>>> dqt;  // Pq/Tq, zigzag
    Bytes entropy;
};
Bytes BuildFrame(const FrameRecipe& recipe);

// Segment pieces for frames built by hand.
Bytes Segment(std::uint8_t marker, const Bytes& payload);
Bytes Concat(std::initializer_list<Bytes> parts);

}  // namespace vistaro::jpegtest
