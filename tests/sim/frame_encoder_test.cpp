// The simulated device's compressed frames: the stream shape the camera link's decoder accepts,
// the uploaded tables, the tone curve, and fidelity checked with an independent decoder.
#include "sim/frame_encoder.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "camera/jpeg_decoder.h"
#include "sim/scene.h"

namespace vistaro::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Quant = std::array<std::uint16_t, 128>;
using Tone = std::array<std::uint8_t, 256>;

// T.81 Figure A.6: zigzag position -> natural position.
constexpr std::array<int, 64> kZigzag{
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// T.81 Annex K, Tables K.1 and K.2, natural order.
constexpr std::array<int, 64> kLuminance{
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr std::array<int, 64> kChrominance{
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// The block the camera link uploads for a JPEG quality: both tables doubled, in zigzag order,
// scaled by (100 - quality) / 100 and never below 1.
Quant QualityTable(int quality) {
    Quant q{};
    for (int k = 0; k < 64; ++k) {
        q[k] = static_cast<std::uint16_t>(
            std::max(1, 2 * kLuminance[kZigzag[k]] * (100 - quality) / 100));
        q[64 + k] = static_cast<std::uint16_t>(
            std::max(1, 2 * kChrominance[kZigzag[k]] * (100 - quality) / 100));
    }
    return q;
}

Tone IdentityTone() {
    Tone t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<std::uint8_t>(i);
    return t;
}

Bytes SyntheticFrame(std::uint32_t width, std::uint32_t height) {
    Bytes frame(std::size_t{2} * width * height);
    Scene::Synthetic()->Render(width, height, {}, frame);
    return frame;
}

// --- Reading the stream back -------------------------------------------------------------------

struct Segment {
    std::uint8_t marker = 0;
    Bytes payload;  // without the length bytes
};

struct Stream {
    std::vector<Segment> headers;  // SOI excluded, up to and including SOS
    std::size_t entropyStart = 0;
};

// Walks the marker segments from SOI to SOS the way the camera link's decoder does.
Stream ParseHeaders(const Bytes& jpeg) {
    Stream s;
    EXPECT_GE(jpeg.size(), 4u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    std::size_t pos = 2;
    while (pos + 4 <= jpeg.size()) {
        EXPECT_EQ(jpeg[pos], 0xFF) << "at " << pos;
        const std::uint8_t marker = jpeg[pos + 1];
        const std::size_t length = (jpeg[pos + 2] << 8) | jpeg[pos + 3];
        if (length < 2 || pos + 2 + length > jpeg.size()) {
            ADD_FAILURE() << "segment FF " << std::hex << int{marker} << " runs past the end";
            break;
        }
        s.headers.push_back(
            {marker, Bytes(jpeg.begin() + pos + 4, jpeg.begin() + pos + 2 + length)});
        pos += 2 + length;
        if (marker == 0xDA) {
            s.entropyStart = pos;
            break;
        }
    }
    return s;
}

std::vector<const Segment*> Find(const Stream& s, std::uint8_t marker) {
    std::vector<const Segment*> found;
    for (const Segment& segment : s.headers)
        if (segment.marker == marker) found.push_back(&segment);
    return found;
}

// The quantization tables of the DQT segments, each as its 64 values in stream (zigzag) order.
std::array<std::vector<int>, 4> DqtTables(const Stream& s) {
    std::array<std::vector<int>, 4> tables;
    for (const Segment* dqt : Find(s, 0xDB)) {
        std::size_t pos = 0;
        while (pos < dqt->payload.size()) {
            const int precision = dqt->payload[pos] >> 4, id = dqt->payload[pos] & 0x0F;
            EXPECT_EQ(precision, 0) << "baseline tables are 8-bit";
            EXPECT_LT(id, 4);
            tables[id & 3].assign(dqt->payload.begin() + pos + 1, dqt->payload.begin() + pos + 65);
            pos += 65;
        }
    }
    return tables;
}

struct Planes {
    int width = 0, height = 0, subsampling = -1;
    Bytes y, cb, cr;
};

// Decodes with libjpeg-turbo, which supplies the typical Huffman tables when a stream has none,
// straight to the luma and chroma planes, so no colour conversion muddies the comparison.
Planes Decode(const Bytes& jpeg) {
    Planes p;
    std::unique_ptr<void, int (*)(tjhandle)> tj(tjInitDecompress(), tjDestroy);
    int colourspace = 0;
    if (tjDecompressHeader3(tj.get(), jpeg.data(), static_cast<unsigned long>(jpeg.size()),
                            &p.width, &p.height, &p.subsampling, &colourspace) != 0) {
        ADD_FAILURE() << "header: " << tjGetErrorStr2(tj.get());
        return p;
    }
    std::array<int, 3> strides{};
    std::array<Bytes*, 3> planes{&p.y, &p.cb, &p.cr};
    std::array<unsigned char*, 3> pointers{};
    for (int i = 0; i < 3; ++i) {
        strides[i] = tjPlaneWidth(i, p.width, p.subsampling);
        planes[i]->resize(std::size_t(strides[i]) * tjPlaneHeight(i, p.height, p.subsampling));
        pointers[i] = planes[i]->data();
    }
    if (tjDecompressToYUVPlanes(tj.get(), jpeg.data(), static_cast<unsigned long>(jpeg.size()),
                                pointers.data(), p.width, strides.data(), p.height, 0) != 0)
        ADD_FAILURE() << "decode: " << tjGetErrorStr2(tj.get());
    return p;
}

// The packed frame's planes as the encoder should have seen them (tone curve on luma).
Planes Split(const Bytes& packed, int width, int height, const Tone& tone) {
    Planes p{width, height, TJSAMP_422, {}, {}, {}};
    for (std::size_t i = 0; i + 3 < packed.size(); i += 4) {
        p.y.push_back(tone[packed[i]]);
        p.cb.push_back(packed[i + 1]);
        p.y.push_back(tone[packed[i + 2]]);
        p.cr.push_back(packed[i + 3]);
    }
    return p;
}

double Psnr(const Bytes& a, const Bytes& b) {
    EXPECT_EQ(a.size(), b.size());
    double sum = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    if (sum == 0) return std::numeric_limits<double>::infinity();
    return 10.0 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(a.size())));
}

// --- The stream's shape ------------------------------------------------------------------------

TEST(FrameEncoder, StreamHasOnlyTheSegmentsTheLinkDecoderAccepts) {
    const Bytes frame = SyntheticFrame(720, 480);
    const Bytes jpeg = EncodeFrame(frame, 720, 480, QualityTable(75), IdentityTone());
    const Stream s = ParseHeaders(jpeg);

    for (const Segment& segment : s.headers)
        EXPECT_TRUE(segment.marker == 0xE0 || segment.marker == 0xE1 || segment.marker == 0xFE ||
                    segment.marker == 0xDB || segment.marker == 0xC0 || segment.marker == 0xDA)
            << "segment FF " << std::hex << int{segment.marker};

    const auto sof = Find(s, 0xC0);
    ASSERT_EQ(sof.size(), 1u);
    // Length 17: precision 8, height, width, three components 1/2x1/table 0, 2/1x1/1, 3/1x1/1.
    EXPECT_EQ(sof[0]->payload, (Bytes{8, 480 >> 8, 480 & 0xFF, 720 >> 8, 720 & 0xFF, 3, 1, 0x21, 0,
                                      2, 0x11, 1, 3, 0x11, 1}));

    const auto sos = Find(s, 0xDA);
    ASSERT_EQ(sos.size(), 1u);
    // Length 12: three components, Huffman tables 0/0, 1/1, 1/1, full spectrum, no approximation.
    EXPECT_EQ(sos[0]->payload, (Bytes{3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0}));

    // After the scan header only stuffed FF 00 pairs, up to the end-of-image marker that closes
    // the frame: no DHT, no restart markers, nothing else.
    ASSERT_GT(s.entropyStart, 0u);
    ASSERT_GE(jpeg.size(), s.entropyStart + 2);
    for (std::size_t i = s.entropyStart; i + 2 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF) {
            ASSERT_EQ(jpeg[i + 1], 0x00) << "marker inside the scan at " << i;
        }
    EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
    EXPECT_EQ(jpeg[jpeg.size() - 1], 0xD9);
    constexpr std::array<std::uint8_t, 2> kDht{0xFF, 0xC4};
    EXPECT_EQ(std::search(jpeg.begin(), jpeg.end(), kDht.begin(), kDht.end()), jpeg.end());
}

TEST(FrameEncoder, QuantizationTablesAreTheUploadedOnesClampedToBaseline) {
    Quant quant{};
    for (int k = 0; k < 64; ++k) {
        quant[k] = static_cast<std::uint16_t>(k * 7);  // 0 .. 441: both ends out of range
        quant[64 + k] = static_cast<std::uint16_t>(k == 5 ? 65535 : 200 + k);
    }
    const Bytes jpeg = EncodeFrame(SyntheticFrame(64, 32), 64, 32, quant, IdentityTone());
    const auto tables = DqtTables(ParseHeaders(jpeg));

    std::vector<int> luma, chroma;
    for (int k = 0; k < 64; ++k) {
        luma.push_back(std::clamp<int>(quant[k], 1, 255));
        chroma.push_back(std::clamp<int>(quant[64 + k], 1, 255));
    }
    EXPECT_EQ(tables[0], luma);
    EXPECT_EQ(tables[1], chroma);
    EXPECT_TRUE(tables[2].empty());
    EXPECT_TRUE(tables[3].empty());
}

// --- Fidelity ----------------------------------------------------------------------------------

struct Size {
    std::uint32_t width, height;
};

void PrintTo(const Size& s, std::ostream* os) { *os << s.width << "x" << s.height; }

class FrameEncoderSizes : public ::testing::TestWithParam<Size> {};

// With every quantizer 1 the frame must come back nearly as it went in, whatever its size:
// widths that end inside an MCU and heights that end inside an MCU row are padded, not lost.
TEST_P(FrameEncoderSizes, FinestTablesDecodeCloseToTheInput) {
    const auto [width, height] = GetParam();
    const Bytes frame = SyntheticFrame(width, height);
    const Bytes jpeg = EncodeFrame(frame, width, height, QualityTable(100), IdentityTone());
    ASSERT_FALSE(jpeg.empty());

    const Planes decoded = Decode(jpeg);
    EXPECT_EQ(decoded.width, int(width));
    EXPECT_EQ(decoded.height, int(height));
    EXPECT_EQ(decoded.subsampling, TJSAMP_422);
    const Planes expected = Split(frame, int(width), int(height), IdentityTone());
    EXPECT_GE(Psnr(decoded.y, expected.y), 45.0);
    EXPECT_GE(Psnr(decoded.cb, expected.cb), 45.0);
    EXPECT_GE(Psnr(decoded.cr, expected.cr), 45.0);
}

std::string SizeName(const ::testing::TestParamInfo<Size>& param) {
    return std::to_string(param.param.width) + "x" + std::to_string(param.param.height);
}

INSTANTIATE_TEST_SUITE_P(Frames, FrameEncoderSizes,
                         ::testing::Values(Size{720, 480}, Size{640, 480}, Size{720, 484},
                                           Size{202, 61}, Size{16, 8}, Size{2, 1}),
                         SizeName);

struct ToneCase {
    const char* name;
    Tone (*curve)();
};

void PrintTo(const ToneCase& c, std::ostream* os) { *os << c.name; }

class FrameEncoderTone : public ::testing::TestWithParam<ToneCase> {};

// The tone curve reshapes luma only; chroma passes through untouched.
TEST_P(FrameEncoderTone, CurveIsAppliedToLumaOnly) {
    const Tone tone = GetParam().curve();
    const Bytes frame = SyntheticFrame(320, 240);
    const Planes decoded = Decode(EncodeFrame(frame, 320, 240, QualityTable(100), tone));
    const Planes expected = Split(frame, 320, 240, tone);
    EXPECT_GE(Psnr(decoded.y, expected.y), 45.0);
    EXPECT_GE(Psnr(decoded.cb, expected.cb), 45.0);
    EXPECT_GE(Psnr(decoded.cr, expected.cr), 45.0);
}

Tone Flat200() {
    Tone t{};
    t.fill(200);
    return t;
}

Tone Inverted() {
    Tone t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<std::uint8_t>(255 - i);
    return t;
}

Tone SquareRoot() {
    Tone t{};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<std::uint8_t>(std::lround(255.0 * std::sqrt(i / 255.0)));
    return t;
}

template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& param) {
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Curves, FrameEncoderTone,
                         ::testing::Values(ToneCase{"Flat200", Flat200},
                                           ToneCase{"Inverted", Inverted},
                                           ToneCase{"SquareRoot", SquareRoot}),
                         CaseName<ToneCase>);

// The receiving end: the camera link's own decoder, with its built-in Huffman tables, must read
// the frames and agree with libjpeg-turbo about every sample.
TEST(FrameEncoder, TheLinkDecoderReadsTheFrames) {
    const Bytes frame = SyntheticFrame(720, 480);
    JpegDecHandle decoder;
    ASSERT_EQ(JpegDecCreate(decoder, JPEGDEC_Y0CB_Y1CR), 0);
    for (const int quality : {100, 75, 0}) {
        SCOPED_TRACE(quality);
        const Bytes jpeg = EncodeFrame(frame, 720, 480, QualityTable(quality), IdentityTone());
        std::uint32_t width = 0, height = 0;
        ASSERT_EQ(JpegDecReadHeaders(decoder.get(), jpeg.data(),
                                     static_cast<std::uint32_t>(jpeg.size()), &width, &height),
                  0);
        EXPECT_EQ(width, 720u);
        EXPECT_EQ(height, 480u);
        Bytes packed(std::size_t{2} * 720 * 480);
        ASSERT_EQ(JpegDecDecode(decoder.get(), packed.data(), packed.size()), 0);

        const Planes link = Split(packed, 720, 480, IdentityTone());
        const Planes turbo = Decode(jpeg);
        EXPECT_GE(Psnr(link.y, turbo.y), 50.0);
        EXPECT_GE(Psnr(link.cb, turbo.cb), 50.0);
        EXPECT_GE(Psnr(link.cr, turbo.cr), 50.0);
    }
}

TEST(FrameEncoder, CoarserTablesGiveSmallerFrames) {
    const Bytes frame = SyntheticFrame(720, 480);
    const std::size_t finest =
        EncodeFrame(frame, 720, 480, QualityTable(100), IdentityTone()).size();
    const std::size_t preview =
        EncodeFrame(frame, 720, 480, QualityTable(75), IdentityTone()).size();
    const std::size_t coarsest =
        EncodeFrame(frame, 720, 480, QualityTable(0), IdentityTone()).size();
    EXPECT_GT(finest, preview);
    EXPECT_GT(preview, coarsest);
    EXPECT_GT(finest, 3 * coarsest);
}

// --- Reuse and refusal -------------------------------------------------------------------------

// One encoder serves a whole stream whose size and tables change between frames: every frame
// must come out as a fresh encoder would make it, each with its own tables.
TEST(FrameEncoder, ReusedEncoderMatchesAFreshOne) {
    const Bytes big = SyntheticFrame(720, 480);
    const Bytes small = SyntheticFrame(202, 61);
    const auto fresh = [](const Bytes& frame, std::uint32_t w, std::uint32_t h, const Quant& q) {
        FrameEncoder encoder;
        const auto bytes = encoder.Encode(frame, w, h, q, IdentityTone());
        return Bytes(bytes.begin(), bytes.end());
    };
    const Bytes bigAt75 = fresh(big, 720, 480, QualityTable(75));
    const Bytes smallAt20 = fresh(small, 202, 61, QualityTable(20));

    FrameEncoder encoder;
    for (int round = 0; round < 2; ++round) {
        auto bytes = encoder.Encode(big, 720, 480, QualityTable(75), IdentityTone());
        EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), bigAt75) << "round " << round;
        bytes = encoder.Encode(small, 202, 61, QualityTable(20), IdentityTone());
        EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), smallAt20) << "round " << round;
    }
    EXPECT_EQ(EncodeFrame(big, 720, 480, QualityTable(75), IdentityTone()), bigAt75);
}

struct Refused {
    const char* name;
    std::uint32_t width, height;
    std::size_t bytes;
};

void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }

class FrameEncoderRefuses : public ::testing::TestWithParam<Refused> {};

TEST_P(FrameEncoderRefuses, GivesNoFrame) {
    const Refused& c = GetParam();
    const Bytes frame(c.bytes, 128);
    EXPECT_TRUE(EncodeFrame(frame, c.width, c.height, QualityTable(75), IdentityTone()).empty());
    // The encoder is still good for the next frame.
    EXPECT_FALSE(
        EncodeFrame(SyntheticFrame(16, 8), 16, 8, QualityTable(75), IdentityTone()).empty());
}

INSTANTIATE_TEST_SUITE_P(Frames, FrameEncoderRefuses,
                         ::testing::Values(Refused{"OddWidth", 15, 8, 2 * 15 * 8},
                                           Refused{"ZeroWidth", 0, 8, 64},
                                           Refused{"ZeroHeight", 16, 0, 64},
                                           Refused{"ShortBuffer", 16, 8, 2 * 16 * 8 - 1},
                                           Refused{"TooWide", 65502, 1, 2 * 65502}),
                         CaseName<Refused>);

}  // namespace
}  // namespace vistaro::sim
