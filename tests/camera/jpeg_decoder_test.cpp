// The frame decoder against libjpeg-turbo and against the rules of the device's frames.
#include "camera/jpeg_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <tuple>

#include "camera/jpeg_row_store.h"
#include "camera/simd_form.h"
#include "jpeg_test_frames.h"
#include "simd_forms.h"

namespace vistaro {
namespace {

using jpegtest::Bytes;
using jpegtest::Content;

// The check is EXPECT, not ASSERT, because the ASSERT macros return without a value and can't be
// used in a function that returns one. A failed creation is reported and the test goes on with the
// handle as it is.
JpegDecHandle NewDecoder(int type = JPEGDEC_Y0CB_Y1CR) {
    JpegDecHandle h;
    EXPECT_EQ(JpegDecCreate(h, type), 0);
    return h;
}

// Both answers start at -1, a code no test here expects, so a call that was never made can't be
// taken for success.
struct Decoded {
    int headers = -1;
    int decode = -1;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Bytes out;
};

// Reads the headers and decodes into a buffer of exactly the announced size (or `outSize`),
// pre-filled with `fill` so that unwritten bytes show.
Decoded Decode(JpegDecoder* d, const Bytes& frame, std::uint8_t fill = 0xA5,
               std::optional<std::size_t> outSize = std::nullopt) {
    Decoded r;
    // A refusal here doesn't end the function: the decode below is still tried, and the caller
    // gets both answers. Tests that need good headers have to check `headers` or `decode`
    // themselves.
    r.headers = JpegDecReadHeaders(d, frame.data(), static_cast<std::uint32_t>(frame.size()),
                                   &r.width, &r.height);
    // The size is asked after the headers are read because it follows the picture size the decoder
    // holds at that moment. Asked earlier, it would belong to the frame before.
    r.out.assign(outSize.value_or(JpegDecOutputBytes(d)), fill);
    r.decode = JpegDecDecode(d, r.out.data(), r.out.size());
    return r;
}

JpegDecInfo Info(const JpegDecoder* d) {
    JpegDecInfo info;
    EXPECT_EQ(JpegDecGetInfo(d, &info), 0);
    return info;
}

// Offset of the first segment with `marker` before the scan.
std::size_t FindSegment(const Bytes& frame, std::uint8_t marker) {
    // Starts behind the two SOI bytes and steps by segment lengths, so an FF inside a payload is
    // never taken for a marker. `pos + 4` keeps the length bytes read below inside the frame.
    std::size_t pos = 2;
    while (pos + 4 <= frame.size() && frame[pos] == 0xFF) {
        if (frame[pos + 1] == marker) return pos;
        // The length field counts its own two bytes but not the marker's, hence the extra 2. A
        // length of 00 43 is 67, so the next segment starts 69 bytes further on.
        pos += 2 + ((std::size_t{frame[pos + 2]} << 8) | frame[pos + 3]);
    }
    // 0 means not found. It can't be a real hit, since the search starts at offset 2.
    return 0;
}

// `frame` is taken by value, so the caller's bytes stay as they were and one plain frame can serve
// for many variants.
Bytes Insert(Bytes frame, std::size_t at, const Bytes& what) {
    frame.insert(frame.begin() + static_cast<std::ptrdiff_t>(at), what.begin(), what.end());
    return frame;
}

// Test names of the case tables.
struct {
    // A template, so that one object names the cases of any suite whose parameter has a `name`.
    // GoogleTest needs these names to be unique within a suite and made of letters, digits and
    // underscores.
    template <typename Info>
    std::string operator()(const Info& p) const {
        return p.param.name;
    }
} NameOf;

// ---------------------------------------------------------------------------------------------
// Creating and releasing.

struct CreateCase {
    // `type` is what creation is asked for, `code` the answer expected, and `held` whether the
    // handle owns a decoder afterwards.
    int type;
    int code;
    bool held;
};
// Test names and failures show the fields; printed as raw bytes, the padding after `held` would
// be read uninitialised (valgrind says so).
void PrintTo(const CreateCase& c, std::ostream* os) {
    *os << "type " << c.type << " code " << c.code << (c.held ? " held" : "");
}
class JpegDecCreateTest : public ::testing::TestWithParam<CreateCase> {};

TEST_P(JpegDecCreateTest, AnswersByOutputType) {
    JpegDecHandle h;
    ASSERT_EQ(JpegDecCreate(h, 1), 0);  // a held handle is emptied by a refused type
    EXPECT_EQ(JpegDecCreate(h, GetParam().type), GetParam().code);
    EXPECT_EQ(h != nullptr, GetParam().held);
    if (h) {
        EXPECT_EQ(Info(h.get()).outputType, GetParam().type);
    }
}
INSTANTIATE_TEST_SUITE_P(Types, JpegDecCreateTest,
                         ::testing::Values(CreateCase{0, 2, false}, CreateCase{1, 0, true},
                                           CreateCase{2, 0, true}, CreateCase{3, 0, true},
                                           CreateCase{4, 0, true}, CreateCase{5, 2, false},
                                           CreateCase{-1, 2, false}));

TEST(JpegDecLifecycle, DestroyAnswersAndEmptiesTheHandle) {
    JpegDecHandle h;
    EXPECT_EQ(JpegDecDestroy(h), 1);  // empty

    h = NewDecoder();
    // Creation alone reserves no work buffer. This covers releasing a decoder without one; the
    // second half of the test covers releasing one that has decoded a frame and holds 64 * 32 =
    // 2048 bytes.
    EXPECT_EQ(Info(h.get()).workBytes, 0u);
    EXPECT_EQ(JpegDecDestroy(h), 0);  // never allocated a work buffer
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(JpegDecDestroy(h), 1);

    h = NewDecoder();
    const Decoded r = Decode(h.get(), jpegtest::DeviceFrame(64, 16, Content::kNatural, 75));
    ASSERT_EQ(r.decode, 0);
    EXPECT_EQ(Info(h.get()).workBytes, 64u * 32);
    EXPECT_EQ(JpegDecDestroy(h), 0);
    EXPECT_EQ(h, nullptr);
}

TEST(JpegDecLifecycle, CallsWithoutInstanceAnswerOne) {
    const Bytes frame = jpegtest::DeviceFrame(16, 8, Content::kFlat, 75);
    // 7 is a marker value: if the call wrote a size despite the missing instance, the check on `w`
    // would show it.
    std::uint32_t w = 7, h = 7;
    std::uint8_t out[256];
    EXPECT_EQ(
        JpegDecReadHeaders(nullptr, frame.data(), static_cast<std::uint32_t>(frame.size()), &w, &h),
        1);
    EXPECT_EQ(w, 7u);
    EXPECT_EQ(JpegDecDecode(nullptr, out, sizeof out), 1);
    EXPECT_EQ(JpegDecOutputBytes(nullptr), 0u);
    EXPECT_EQ(JpegDecGetInfo(nullptr, nullptr), 1);
}

TEST(JpegDecLifecycle, NewInstanceHasZeroQuantizationTables) {
    const JpegDecHandle h = NewDecoder();
    // Binding the loop to a member of the returned temporary keeps the whole JpegDecInfo alive
    // until the loop ends. Going through a function that returns a reference into it would not.
    for (const auto& table : Info(h.get()).quant)
        EXPECT_TRUE(
            std::all_of(table.begin(), table.end(), [](std::uint16_t v) { return v == 0; }));
}

// ---------------------------------------------------------------------------------------------
// Bit-exact against libjpeg-turbo's accurate integer decode (component planes, no upsampling).

using BitExactCase = std::tuple<std::pair<std::uint32_t, std::uint32_t>, int, Content>;
// The parameter is ((width, height), quality, content). Combine below forms the full product: 7
// sizes, 5 qualities and 3 contents give 105 frames.
class JpegDecBitExactTest : public ::testing::TestWithParam<BitExactCase> {};

TEST_P(JpegDecBitExactTest, MatchesLibjpegOnWholeMcusAndLeavesTheRestUntouched) {
    const auto [size, quality, content] = GetParam();
    const auto [width, height] = size;
    const Bytes frame = jpegtest::DeviceFrame(width, height, content, quality, width + height);
    const JpegDecHandle h = NewDecoder();
    const Decoded r = Decode(h.get(), frame, 0xA5);
    ASSERT_EQ(r.headers, 0);
    ASSERT_EQ(r.decode, 0);
    // Every frame of a conforming encoder is whole, with nothing outside the tables.
    const JpegDecInfo info = Info(h.get());
    EXPECT_EQ(info.completeness, JpegDecCompleteness::kWhole);
    EXPECT_EQ(info.outOfTableCodes, 0u);
    EXPECT_EQ(info.runsPastBlockEnd, 0u);
    EXPECT_EQ(r.width, width);
    EXPECT_EQ(r.height, height);
    ASSERT_EQ(r.out.size(), std::size_t{width} * height * 2);
    const Bytes expected = jpegtest::ReferencePacked(frame, width, height, 0xA5);
    // Must hold before the rows are compared: std::equal is given no end for `expected` and would
    // read past a shorter buffer.
    ASSERT_EQ(expected.size(), r.out.size());
    // Compare row by row so that a failure names the first line that differs.
    for (std::uint32_t y = 0; y < height; ++y) {
        const auto row = static_cast<std::ptrdiff_t>(std::size_t{y} * width * 2);
        ASSERT_TRUE(std::equal(r.out.begin() + row, r.out.begin() + row + width * 2,
                               expected.begin() + row))
            << "line " << y;
    }
}

std::string ContentName(Content c) {
    // There is no default label, so a compiler that checks switches over enums can point out an
    // enumerator added later. The return after the switch is for values outside the enum.
    switch (c) {
        case Content::kNatural: return "Natural";
        case Content::kFlat: return "Flat";
        case Content::kSaturatedEdges: return "SaturatedEdges";
    }
    return "";
}

// Size, quality and content all go into the name because dropping one would give several cases the
// same name, which GoogleTest rejects. An example is 250x30_q75_Natural.
std::string BitExactName(const ::testing::TestParamInfo<BitExactCase>& p) {
    const auto& [size, quality, content] = p.param;
    return std::to_string(size.first) + "x" + std::to_string(size.second) + "_q" +
           std::to_string(quality) + "_" + ContentName(content);
}

// 16 x 8 is a single MCU; 64 x 48 and 720 x 480 divide evenly. 96 x 20 leaves a part at the bottom
// only, while 33 x 17, 250 x 30 and 728 x 484 leave one at the right as well: 250 = 15 * 16 + 10
// and 30 = 3 * 8 + 6.
INSTANTIATE_TEST_SUITE_P(
    Frames, JpegDecBitExactTest,
    ::testing::Combine(::testing::Values(std::pair<std::uint32_t, std::uint32_t>{16, 8},
                                         std::pair<std::uint32_t, std::uint32_t>{64, 48},
                                         std::pair<std::uint32_t, std::uint32_t>{96, 20},
                                         std::pair<std::uint32_t, std::uint32_t>{33, 17},
                                         std::pair<std::uint32_t, std::uint32_t>{250, 30},
                                         std::pair<std::uint32_t, std::uint32_t>{720, 480},
                                         std::pair<std::uint32_t, std::uint32_t>{728, 484}),
                       ::testing::Values(10, 50, 75, 90, 100),
                       ::testing::Values(Content::kNatural, Content::kFlat,
                                         Content::kSaturatedEdges)),
    BitExactName);

TEST(JpegDecGeometry, PartialMcusAreNotDecoded) {
    // 728 x 484 in 4:2:2: 45 whole MCUs of 16 columns, 60 whole MCU rows of 8 lines.
    const JpegDecHandle h = NewDecoder();
    ASSERT_EQ(Decode(h.get(), jpegtest::DeviceFrame(728, 484, Content::kNatural, 75)).decode, 0);
    const JpegDecInfo info = Info(h.get());
    EXPECT_EQ(info.mcusPerRow, 45u);
    EXPECT_EQ(info.mcuRows, 60u);
}

TEST(JpegDecGeometry, Type1WritesExactlyTheFrameTopDown) {
    // 720 x 480: 691,200 bytes, every one written, nothing after them.
    const Bytes frame = jpegtest::DeviceFrame(720, 480, Content::kNatural, 75);
    const JpegDecHandle h = NewDecoder();
    // The 64 spare bytes catch writes past the frame. Two fills are needed because a stray byte
    // that happened to equal one fill would go unseen in that run but not in the other.
    const Decoded zeros = Decode(h.get(), frame, 0x00, 691200 + 64);
    const Decoded ones = Decode(h.get(), frame, 0xFF, 691200 + 64);
    ASSERT_EQ(zeros.decode, 0);
    ASSERT_EQ(ones.decode, 0);
    EXPECT_EQ(JpegDecOutputBytes(h.get()), 691200u);
    EXPECT_EQ(Info(h.get()).stride, 1440u);
    // A byte left alone keeps its fill, so it differs between the two runs.
    EXPECT_TRUE(std::equal(zeros.out.begin(), zeros.out.begin() + 691200, ones.out.begin()));
    EXPECT_TRUE(
        std::all_of(zeros.out.begin() + 691200, zeros.out.end(), [](auto b) { return b == 0x00; }));
    EXPECT_TRUE(
        std::all_of(ones.out.begin() + 691200, ones.out.end(), [](auto b) { return b == 0xFF; }));
}

// ---------------------------------------------------------------------------------------------
// Every vector form (SSE2, AVX2: inverse DCT and row stores) writes the portable form's bytes,
// on the bit-exact frame set and in every output type.

class JpegDecFormTest : public ::testing::TestWithParam<SimdForm> {};

// `frame` decoded by the portable form and by `form`, both of which must succeed.
std::pair<Decoded, Decoded> DecodeInBothForms(JpegDecoder* d, const Bytes& frame, SimdForm form) {
    // One decoder serves both runs, so tables and headers it keeps carry over from the first to
    // the second. Both runs read the same complete frame, which leaves the form as the intended
    // difference.
    Decoded portable;
    {
        // The inner braces end this scope before the next one is created. Without them the two
        // scopes would overlap, and the portable setting would still be in place when the second
        // form is chosen.
        const testing_forms::FormScope scope(SimdForm::kPortable);
        portable = Decode(d, frame);
    }
    const testing_forms::FormScope scope(form);
    Decoded vector = Decode(d, frame);
    // EXPECT again, since the function returns a value. If both decodes were refused, the two
    // fills would compare equal, so these checks are what stops such a pair from passing as a
    // match.
    EXPECT_EQ(portable.decode, 0);
    EXPECT_EQ(vector.decode, 0);
    return {std::move(portable), std::move(vector)};
}

TEST_P(JpegDecFormTest, WritesThePortableFormsBytes) {
    const SimdForm form = GetParam();
    // Compares the enumerators as numbers, so it relies on SimdForm being declared in rising order
    // of capability. The skip returns from the test and is reported as skipped, not as passed.
    if (static_cast<int>(form) > static_cast<int>(BestSimdForm()))
        GTEST_SKIP() << "this CPU or build has no " << testing_forms::FormName(form) << " form";
    // The first element spells out its type and the others take it from there. Six sizes, five
    // qualities, three contents and four output types give 360 comparisons for each form.
    for (const auto& [width, height] : {std::pair<std::uint32_t, std::uint32_t>{16, 8},
                                        {64, 48},
                                        {96, 20},
                                        {33, 17},
                                        {250, 30},
                                        {728, 484}}) {
        for (const int quality : {10, 50, 75, 90, 100}) {
            for (const Content content :
                 {Content::kNatural, Content::kFlat, Content::kSaturatedEdges}) {
                const Bytes frame =
                    jpegtest::DeviceFrame(width, height, content, quality, width + height);
                // Counting through the types relies on the constants being consecutive integers. A
                // type added outside this range would not be covered here.
                for (int type = JPEGDEC_Y0CB_Y1CR; type <= JPEGDEC_RGB; ++type) {
                    const JpegDecHandle h = NewDecoder(type);
                    const auto [portable, vector] = DecodeInBothForms(h.get(), frame, form);
                    ASSERT_TRUE(vector.out == portable.out)
                        << width << "x" << height << " q" << quality << " type " << type;
                }
            }
        }
    }
}

TEST_P(JpegDecFormTest, ExtremeCoefficientsGiveThePortableFormsBytes) {
    // Hand-made blocks whose DC runs far up and down and whose tables are 16-bit: the vector
    // forms' bounds and shortcuts are crossed in both directions.
    const SimdForm form = GetParam();
    if (static_cast<int>(form) > static_cast<int>(BestSimdForm()))
        GTEST_SKIP() << "this CPU or build has no " << testing_forms::FormName(form) << " form";
    // The seed is fixed and the standard defines the mt19937 sequence, so a round number in a
    // failure message leads back to the same frame on each run and platform.
    std::mt19937 rng(1234);
    for (int round = 0; round < 40; ++round) {
        jpegtest::FrameRecipe recipe;
        recipe.width = 64;
        recipe.height = 16;
        std::array<std::uint16_t, 64> q{};
        // Even rounds draw table values from 1 to 40, odd rounds from 1 to 65535, so small and
        // very large products both occur. The added 1 keeps 0 out, which would wipe out a
        // coefficient.
        for (auto& v : q)
            v = static_cast<std::uint16_t>(round % 2 ? 1 + rng() % 65535 : 1 + rng() % 40);
        // The high half of the first byte selects 16-bit entries and the low half is the table
        // number, so 0x10 and 0x11 are tables 0 and 1. Both hold the same values.
        recipe.dqt = {{0x10, q}, {0x11, q}};
        jpegtest::BitWriter bits;
        // 64 x 16 pixels are 4 x 2 MCUs of four blocks each, 32 blocks in all. They must come in
        // the order Y0, Y1, Cb, Cr, which is what `block % 4` below stands on.
        for (int block = 0; block < 4 * 4 * 2; ++block) {
            // DC: luma size 11 is code 111111110 (9 bits), chroma 11111111110 (11 bits).
            const bool luma = block % 4 < 2;
            // The range is -2047 to 2047, and it is a difference from the previous block of the
            // same component, so levels add up along the frame. Sixteen luma blocks can reach at
            // most 16 * 2047 = 32752, still within a signed 16-bit value.
            const int dc = static_cast<int>(rng() % 4095) - 2047;
            if (luma)
                bits.Put(0x1FE, 9);
            else
                bits.Put(0x7FE, 11);
            bits.PutValue(dc == 0 ? 1 : dc, 11);
            // A few AC terms of size 1 (luma 00 / chroma 01 for 0x01) or end of block.
            for (int k = 0; k < 5 && rng() % 3 != 0; ++k) {
                if (luma)
                    bits.Put(0b00, 2);
                else
                    bits.Put(0b01, 2);
                bits.PutValue(rng() % 2 ? 1 : -1, 1);
            }
            if (luma)
                bits.Put(0b1010, 4);
            else
                bits.Put(0b00, 2);
        }
        recipe.entropy = bits.Finish();
        // The recipe carries no Huffman tables, and the decoder refuses frames that do. The codes
        // above must therefore be those of the standard tables.
        const Bytes frame = jpegtest::BuildFrame(recipe);
        const JpegDecHandle h = NewDecoder();
        const auto [portable, vector] = DecodeInBothForms(h.get(), frame, form);
        ASSERT_TRUE(vector.out == portable.out) << "round " << round;
    }
}

// The portable form is not listed, being the one the others are measured against.
INSTANTIATE_TEST_SUITE_P(Forms, JpegDecFormTest,
                         ::testing::Values(SimdForm::kSse2, SimdForm::kAvx2),
                         [](const auto& p) { return testing_forms::FormName(p.param); });

// ---------------------------------------------------------------------------------------------
// Output types 2, 3 and 4 hold the same samples as type 1 in their own layouts.

TEST(JpegDecOutputTypes, LayoutsFollowType1) {
    const std::uint32_t w = 48, hgt = 24;
    const Bytes frame = jpegtest::DeviceFrame(w, hgt, Content::kNatural, 80);
    // Five slots so that the type number is the index; slot 0 stays empty.
    std::array<Bytes, 5> out;
    for (int type = 1; type <= 4; ++type) {
        const JpegDecHandle h = NewDecoder(type);
        const Decoded r = Decode(h.get(), frame);
        ASSERT_EQ(r.decode, 0) << "type " << type;
        // Types 1 and 2 take two bytes per pixel and types 3 and 4 take three: 48 * 24 * 2 = 2304
        // bytes against 3456.
        EXPECT_EQ(r.out.size(), std::size_t{w} * hgt * (type >= 3 ? 3 : 2));
        EXPECT_EQ(Info(h.get()).stride, std::size_t{w} * (type >= 3 ? 3 : 2));
        out[static_cast<std::size_t>(type)] = r.out;
    }
    for (std::uint32_t y = 0; y < hgt; ++y) {
        for (std::uint32_t pair = 0; pair < w / 2; ++pair) {
            const std::uint8_t* t1 = &out[1][(std::size_t{y} * w + 2 * pair) * 2];
            const std::uint8_t* t2 = &out[2][(std::size_t{y} * w + 2 * pair) * 2];
            // Type 2 holds the same four samples with the bytes of each couple swapped: Cb Y0 Cr
            // Y1.
            EXPECT_EQ((std::array{t2[0], t2[1], t2[2], t2[3]}),
                      (std::array{t1[1], t1[0], t1[3], t1[2]}));
            // Types 3 and 4 are bottom-up: picture line y is output row height - 1 - y.
            const std::size_t px = (std::size_t{hgt - 1 - y} * w + 2 * pair) * 3;
            // Each pixel has its own luma, t1[0] or t1[2], but both are converted with the pair's
            // one Cb and Cr. A decoder that interpolated chroma between pairs would fail here.
            for (int i = 0; i < 2; ++i) {
                const jpeg::Rgb rgb = jpeg::StudioYCbCrToRgb(t1[2 * i], t1[1], t1[3]);
                const std::uint8_t* bgr = &out[3][px + 3 * static_cast<std::size_t>(i)];
                const std::uint8_t* rgbOut = &out[4][px + 3 * static_cast<std::size_t>(i)];
                ASSERT_EQ((std::array{bgr[0], bgr[1], bgr[2]}), (std::array{rgb.b, rgb.g, rgb.r}))
                    << "line " << y << " pixel " << 2 * pair + i;
                ASSERT_EQ((std::array{rgbOut[0], rgbOut[1], rgbOut[2]}),
                          (std::array{rgb.r, rgb.g, rgb.b}));
            }
        }
    }
}

// Input samples first, then the expected colour. All six members are single bytes, so there is no
// padding and the struct needs no PrintTo of its own.
struct ColourCase {
    std::uint8_t y, cb, cr;
    std::uint8_t r, g, b;
};
class JpegDecColourTest : public ::testing::TestWithParam<ColourCase> {};
TEST_P(JpegDecColourTest, StudioRangeConversion) {
    const ColourCase c = GetParam();
    const jpeg::Rgb rgb = jpeg::StudioYCbCrToRgb(c.y, c.cb, c.cr);
    EXPECT_EQ((std::array{rgb.r, rgb.g, rgb.b}), (std::array{c.r, c.g, c.b}));
}
// The sums in the table follow y = 1192 * (Y - 16) with cb and cr taken less 128: R = y + 1634 cr,
// G = y - 400 cb - 832 cr, B = y + 2066 cb. Each is shifted right by 10, which rounds down, and
// then clamped to 0..255. Rounding down is why luma 235 gives 254 and not 255.
INSTANTIATE_TEST_SUITE_P(
    Worked, JpegDecColourTest,
    ::testing::Values(
        ColourCase{16, 128, 128, 0, 0, 0},         // black level
        ColourCase{235, 128, 128, 254, 254, 254},  // 1192 * 219 = 261048, >> 10 = 254
        ColourCase{128, 128, 128, 130, 130, 130},  // 1192 * 112 = 133504, >> 10 = 130
        // y = 100128, cb = -38, cr = 72: R 217776 >> 10, G 55424 >> 10, B 21620 >> 10
        ColourCase{100, 90, 200, 212, 54, 21},
        // y = -19072, cb = cr = 127: G = -175536 >> 10 = -172 clamps to 0
        ColourCase{0, 255, 255, 184, 0, 237},
        // y = 284888, cb = cr = -128: R 75736 >> 10 = 73, G 442584 >> 10 clamps, B 20440 >> 10
        ColourCase{255, 0, 0, 73, 255, 19}));

// ---------------------------------------------------------------------------------------------
// The marker walk.

struct WalkCase {
    const char* name;
    // Receives the plain 32 x 16 frame and returns the bytes to be walked. It may ignore its
    // argument, as the cases Empty and OnlySoi do.
    std::function<Bytes(const Bytes&)> make;
    int code;
    JpegDecRefusal refusal;
};
// Printed as raw bytes, the padding at the end would be read uninitialised.
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }
class JpegDecWalkTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(JpegDecWalkTest, RefusesOrAccepts) {
    const WalkCase& c = GetParam();
    const Bytes plain = jpegtest::DeviceFrame(32, 16, Content::kNatural, 75);
    const Bytes frame = c.make(plain);
    const JpegDecHandle h = NewDecoder();
    std::uint32_t w = 0, hgt = 0;
    EXPECT_EQ(JpegDecReadHeaders(h.get(), frame.data(), static_cast<std::uint32_t>(frame.size()),
                                 &w, &hgt),
              c.code);
    // Also checked when the headers are accepted: the recorded reason must then be kNone.
    EXPECT_EQ(Info(h.get()).refusal, c.refusal) << JpegDecRefusalText(Info(h.get()).refusal);
    if (c.code == 0) {
        Bytes out(JpegDecOutputBytes(h.get()), 0xA5);
        ASSERT_EQ(JpegDecDecode(h.get(), out.data(), out.size()), 0);
        // The reference is made from the plain frame, not the altered one, so accepted extra
        // segments must leave the picture unchanged.
        EXPECT_EQ(out, jpegtest::ReferencePacked(plain, 32, 16, 0xA5));
    } else {
        // 1024 bytes are exactly what a 32 x 16 frame of type 1 needs (32 * 16 * 2), so a short
        // buffer can't be the cause of the refusal.
        std::uint8_t out[1024];
        EXPECT_EQ(JpegDecDecode(h.get(), out, sizeof out), 1) << "no decode after a refusal";
    }
}

// Offset 2 is directly behind SOI, so the inserted bytes are met before any table or frame header.
Bytes AfterSoi(const Bytes& f, const Bytes& what) { return Insert(f, 2, what); }

INSTANTIATE_TEST_SUITE_P(
    Markers, JpegDecWalkTest,
    ::testing::Values(
        WalkCase{"Plain", [](const Bytes& f) { return f; }, 0, JpegDecRefusal::kNone},
        WalkCase{"App0App1CommentBeforeTables",
                 [](const Bytes& f) {
                     // The 300 FF bytes in the APP1 payload would look like markers to a search.
                     // They pass because the segment is skipped by its length. The comment segment
                     // has an empty payload, the shortest a segment can be.
                     return AfterSoi(f, jpegtest::Concat({jpegtest::Segment(0xE0, {1, 2, 3}),
                                                          jpegtest::Segment(0xE1, Bytes(300, 0xFF)),
                                                          jpegtest::Segment(0xFE, {})}));
                 },
                 0, JpegDecRefusal::kNone},
        WalkCase{"Empty", [](const Bytes&) { return Bytes{}; }, 1, JpegDecRefusal::kNoStartOfImage},
        WalkCase{"NoStartOfImage", [](const Bytes& f) { return Bytes(f.begin() + 2, f.end()); }, 1,
                 JpegDecRefusal::kNoStartOfImage},
        WalkCase{"SoiReversed",
                 [](const Bytes& f) {
                     Bytes g = f;
                     // The frame now opens with FF D9. The answer is kNoStartOfImage and not
                     // kEndOfImage, because the first two bytes are checked before the marker walk
                     // begins.
                     g[1] = 0xD9;
                     return g;
                 },
                 1, JpegDecRefusal::kNoStartOfImage},
        WalkCase{"OnlySoi",
                 [](const Bytes&) {
                     // Passes the start check and then runs out of bytes, so the reason differs
                     // from that of the empty input.
                     return Bytes{0xFF, 0xD8};
                 },
                 1, JpegDecRefusal::kTruncated},
        WalkCase{"HuffmanTables",
                 [](const Bytes& f) { return AfterSoi(f, jpegtest::Segment(0xC4, Bytes(29, 0))); },
                 1, JpegDecRefusal::kHuffmanTables},
        WalkCase{"RestartInterval",
                 [](const Bytes& f) {
                     return AfterSoi(f, jpegtest::Segment(0xDD, {0, 4}));
                 },
                 1, JpegDecRefusal::kRestartInterval},
        WalkCase{"EndOfImageFirst",
                 [](const Bytes& f) {
                     return AfterSoi(f, {0xFF, 0xD9});
                 },
                 1, JpegDecRefusal::kEndOfImage},
        WalkCase{"ProgressiveFrame",
                 [](const Bytes& f) {
                     Bytes g = f;
                     // The byte behind the FF is the marker code. Nothing else in the header
                     // changes, so the refusal rests on the marker alone.
                     g[FindSegment(g, 0xC0) + 1] = 0xC2;
                     return g;
                 },
                 1, JpegDecRefusal::kOtherFrameType},
        WalkCase{"ExtendedFrame",
                 [](const Bytes& f) {
                     Bytes g = f;
                     // C1 is refused even though the rest of the frame is baseline. The test of
                     // 16-bit tables below has to turn C1 into C0 for this reason.
                     g[FindSegment(g, 0xC0) + 1] = 0xC1;
                     return g;
                 },
                 1, JpegDecRefusal::kOtherFrameType},
        WalkCase{"App2", [](const Bytes& f) { return AfterSoi(f, jpegtest::Segment(0xE2, {0})); },
                 1, JpegDecRefusal::kUnsupportedMarker},
        WalkCase{"App15", [](const Bytes& f) { return AfterSoi(f, jpegtest::Segment(0xEF, {0})); },
                 1, JpegDecRefusal::kUnsupportedMarker},
        WalkCase{"SecondSoi",
                 [](const Bytes& f) {
                     return AfterSoi(f, {0xFF, 0xD8});
                 },
                 1, JpegDecRefusal::kUnsupportedMarker},
        WalkCase{"FillByte", [](const Bytes& f) { return AfterSoi(f, {0xFF}); }, 1,
                 JpegDecRefusal::kUnsupportedMarker},
        WalkCase{"NotAMarker", [](const Bytes& f) { return AfterSoi(f, {0x00}); }, 1,
                 JpegDecRefusal::kNotAMarker},
        WalkCase{"EndsInsideQuantSegment",
                 [](const Bytes& f) {
                     // 30 bytes of the segment remain: marker 2, length 2, table byte 1 and 25 of
                     // the 64 values. A cut inside a table has its own reason, distinct from the
                     // general kTruncated.
                     return Bytes(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(
                                                             FindSegment(f, 0xDB) + 30));
                 },
                 1, JpegDecRefusal::kQuantTableTruncated},
        WalkCase{"EndsAfterFrameHeader",
                 [](const Bytes& f) {
                     // The header of a three-component frame takes 2 + 17 = 19 bytes. It is
                     // therefore complete here, and what is missing is the marker that should
                     // follow.
                     return Bytes(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(
                                                             FindSegment(f, 0xC0) + 19));
                 },
                 1, JpegDecRefusal::kTruncated},
        WalkCase{"EndsInsideMarker",
                 [](const Bytes& f) {
                     // Leaves the FF of the marker without its code byte.
                     return Bytes(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(
                                                             FindSegment(f, 0xC0) + 1));
                 },
                 1, JpegDecRefusal::kTruncated},
        WalkCase{"SegmentLengthPastTheEnd",
                 [](const Bytes& f) {
                     Bytes g = f;
                     // Changes the high byte of the APP0 length, so the segment claims at least
                     // 0xF000 = 61440 bytes, far more than this small frame holds.
                     g[FindSegment(g, 0xE0) + 2] = 0xF0;
                     return g;
                 },
                 1, JpegDecRefusal::kTruncated}),
    NameOf);

TEST(JpegDecWalk, RecordsTheSegmentsWalked) {
    const Bytes frame = jpegtest::DeviceFrame(32, 16, Content::kFlat, 75);
    const JpegDecHandle h = NewDecoder();
    ASSERT_EQ(Decode(h.get(), frame).decode, 0);
    const JpegDecInfo info = Info(h.get());
    // libjpeg writes APP0 (JFIF), two DQT, SOF0; the DHT segments were stripped; then SOS.
    ASSERT_EQ(info.segmentCount, 5u);
    const std::array<std::uint8_t, 5> markers = {0xE0, 0xDB, 0xDB, 0xC0, 0xDA};
    // Recorded offsets point at the FF of each marker, counted from the start of the frame.
    // Recorded lengths leave out the two marker bytes, as in the file, so a segment of length 16
    // at offset 2 puts the next one at 20.
    std::uint32_t offset = 2;
    for (std::size_t i = 0; i < markers.size(); ++i) {
        EXPECT_EQ(info.segments[i].marker, markers[i]);
        EXPECT_EQ(info.segments[i].offset, offset);
        offset += 2u + info.segments[i].length;
    }
    EXPECT_EQ(info.entropyOffset, jpegtest::EntropyStart(frame));
}

// ---------------------------------------------------------------------------------------------
// Headers of another shape are ignored and the previous frame's values kept.

struct FrameHeaderCase {
    const char* name;
    std::function<Bytes(const Bytes&)> make;
};
class JpegDecFrameHeaderTest : public ::testing::TestWithParam<FrameHeaderCase> {};

TEST_P(JpegDecFrameHeaderTest, IgnoredKeepingThePreviousFrame) {
    const Bytes first = jpegtest::DeviceFrame(64, 32, Content::kNatural, 75);
    // The second frame differs in size so that a kept 64 x 32 can be told from a newly read 32 x
    // 16. Its data is too short for the larger picture, yet the decode still answers 0, because
    // missing data reads as zero bits.
    const Bytes second = GetParam().make(jpegtest::DeviceFrame(32, 16, Content::kFlat, 75));
    const JpegDecHandle h = NewDecoder();
    ASSERT_EQ(Decode(h.get(), first).decode, 0);
    const Decoded r = Decode(h.get(), second);
    EXPECT_EQ(r.headers, 0);
    EXPECT_EQ(r.width, 64u);
    EXPECT_EQ(r.height, 32u);
    EXPECT_EQ(JpegDecOutputBytes(h.get()), 64u * 32 * 2);
    EXPECT_EQ(r.decode, 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, JpegDecFrameHeaderTest,
                         ::testing::Values(FrameHeaderCase{"Precision12",
                                                           [](const Bytes& f) {
                                                               Bytes g = f;
                                                               // Behind the marker (2) and length (2) comes the
                                                               // sample precision, at offset 4.
                                                               g[FindSegment(g, 0xC0) + 4] = 12;
                                                               return g;
                                                           }},
                                           FrameHeaderCase{"OneComponent",
                                                           [](const Bytes& f) {
                                                               Bytes g = f;
                                                               // Offset 9 holds the component count, after
                                                               // precision, height and width. The length still says
                                                               // 17, the size for three components, so the walk
                                                               // goes on to the right place.
                                                               g[FindSegment(g, 0xC0) + 9] = 1;
                                                               return g;
                                                           }},
                                           FrameHeaderCase{"Length18",
                                                           [](const Bytes& f) {
                                                               const std::size_t at =
                                                                   FindSegment(f, 0xC0);
                                                               // The added byte goes behind the 19-byte segment and
                                                               // the length is raised from 17 to 18 to cover it.
                                                               // With just one of the two changes, the walk would
                                                               // miss the next marker.
                                                               Bytes g = Insert(f, at + 19, {0});
                                                               g[at + 3] = 18;
                                                               return g;
                                                           }}),
                         NameOf);

TEST(JpegDecScanHeader, OtherLengthKeepsThePreviousEntropyStart) {
    const Bytes frame = jpegtest::DeviceFrame(48, 16, Content::kNatural, 75);
    Bytes odd = frame;  // same layout, scan header length field 13: the walk still ends there
    odd[FindSegment(odd, 0xDA) + 3] = 13;
    const Bytes expected = jpegtest::ReferencePacked(frame, 48, 16, 0xA5);

    const JpegDecHandle fresh = NewDecoder();
    const Decoded first = Decode(fresh.get(), odd);
    EXPECT_EQ(first.headers, 0);
    EXPECT_EQ(Info(fresh.get()).entropyOffset, 0u);  // nothing to keep: decodes from byte 0
    // Starting at byte 0 feeds the headers themselves to the entropy decoder, so the picture comes
    // out wrong although the headers were accepted.
    EXPECT_NE(first.out, expected);

    // This decoder keeps the entropy offset of the first frame. It fits the second because the two
    // frames differ in one byte of equal position and are laid out alike.
    const JpegDecHandle used = NewDecoder();
    ASSERT_EQ(Decode(used.get(), frame).out, expected);
    EXPECT_EQ(Decode(used.get(), odd).out, expected);
}

TEST(JpegDecScanHeader, MismatchedSelectionsKeepThePreviousOnes) {
    // A frame whose chroma is coded with the luminance tables says so in its scan header
    // (table byte 0x00): the second component mismatches and chroma keeps the sets it had.
    jpegtest::EncodeOptions options;
    options.chromaUsesLumaTables = true;
    // The encoder's Huffman segments must go, since the decoder refuses a frame that has any.
    const Bytes lumaOnly = jpegtest::StripSegments(
        jpegtest::EncodeWithLibjpeg(jpegtest::MakePicture(48, 16, Content::kNatural, 3), 48, 16,
                                    options),
        0xC4);
    const Bytes expected = jpegtest::ReferencePacked(lumaOnly, 48, 16, 0xA5);

    const JpegDecHandle fresh = NewDecoder();  // selections start at set 0 for everyone
    EXPECT_EQ(Decode(fresh.get(), lumaOnly).out, expected);
    EXPECT_EQ(Info(fresh.get()).components[1].huffmanSet, 0);

    const JpegDecHandle used = NewDecoder();
    // An ordinary frame first moves chroma to set 1. The next frame's mismatching selection leaves
    // it there, so its chroma codes are read with the wrong set: the decode answers 0, but the
    // picture differs.
    ASSERT_EQ(Decode(used.get(), jpegtest::DeviceFrame(48, 16, Content::kFlat, 75)).decode, 0);
    const Decoded r = Decode(used.get(), lumaOnly);
    EXPECT_EQ(r.decode, 0);
    EXPECT_EQ(Info(used.get()).components[1].huffmanSet, 1);
    EXPECT_EQ(Info(used.get()).components[2].huffmanSet, 1);
    EXPECT_NE(r.out, expected);
}

// ---------------------------------------------------------------------------------------------
// Quantization tables.

TEST(JpegDecQuantTables, FirstFrameWithoutTablesIsFlatGrey) {
    const Bytes frame =
        jpegtest::StripSegments(jpegtest::DeviceFrame(32, 16, Content::kNatural, 75), 0xDB);
    const JpegDecHandle h = NewDecoder();
    const Decoded r = Decode(h.get(), frame);
    ASSERT_EQ(r.decode, 0);
    // A new decoder's tables are all zero, so each coefficient is multiplied to 0 and every sample
    // lands on the mid level 128. 32 x 16 is whole MCUs, so no fill byte is left to break the
    // check.
    EXPECT_TRUE(std::all_of(r.out.begin(), r.out.end(), [](auto b) { return b == 128; }));
}

TEST(JpegDecQuantTables, KeptFromFrameToFrame) {
    const Bytes withTables = jpegtest::DeviceFrame(64, 32, Content::kNatural, 50);
    const Bytes without = jpegtest::StripSegments(withTables, 0xDB);
    const Bytes expected = jpegtest::ReferencePacked(withTables, 64, 32, 0xA5);
    const JpegDecHandle h = NewDecoder();
    ASSERT_EQ(Decode(h.get(), withTables).out, expected);
    // With no tables in the frame, a match is possible only if those of the frame before are still
    // in use.
    EXPECT_EQ(Decode(h.get(), without).out, expected);
    EXPECT_EQ(Decode(h.get(), without).out, expected) << "the bit reader and predictors restart";
}

// Rewrites every 8-bit DQT table as a 16-bit one with the same values.
Bytes WidenQuantTables(const Bytes& frame) {
    Bytes out(frame.begin(), frame.begin() + 2);
    std::size_t pos = 2;
    // Walks to the scan header and relies on there being one: there is no check against the end of
    // the frame.
    for (;;) {
        const std::size_t len = (std::size_t{frame[pos + 2]} << 8) | frame[pos + 3];
        // Stops with `pos` on the scan header. Entropy data has no segment lengths to walk by, so
        // the rest is copied in one piece after the loop.
        if (frame[pos + 1] == 0xDA) break;
        if (frame[pos + 1] != 0xDB) {
            out.insert(out.end(), frame.begin() + static_cast<std::ptrdiff_t>(pos),
                       frame.begin() + static_cast<std::ptrdiff_t>(pos + 2 + len));
        } else {
            Bytes payload;
            // One segment can hold several tables of 65 bytes each, a table byte and 64 values. A
            // length of 67 means one table, 132 means two.
            for (std::size_t at = pos + 4; at < pos + 2 + len; at += 65) {
                // Sets the 16-bit flag in the high half and keeps the table number in the low
                // half.
                payload.push_back(static_cast<std::uint8_t>(0x10 | frame[at]));
                for (int i = 1; i <= 64; ++i) {
                    // 16-bit entries are stored high byte first, so the zero goes ahead of the old
                    // value. A table grows from 65 to 129 bytes, and the segment length is made
                    // anew from the payload.
                    payload.push_back(0);
                    payload.push_back(frame[at + static_cast<std::size_t>(i)]);
                }
            }
            const Bytes seg = jpegtest::Segment(0xDB, payload);
            out.insert(out.end(), seg.begin(), seg.end());
        }
        pos += 2 + len;
    }
    out.insert(out.end(), frame.begin() + static_cast<std::ptrdiff_t>(pos), frame.end());
    return out;
}

TEST(JpegDecQuantTables, SixteenBitTables) {
    // Same values as 16-bit entries decode the same.
    const Bytes frame = jpegtest::DeviceFrame(64, 32, Content::kNatural, 60);
    const JpegDecHandle h = NewDecoder();
    EXPECT_EQ(Decode(h.get(), WidenQuantTables(frame)).out,
              jpegtest::ReferencePacked(frame, 64, 32, 0xA5));

    // Values above 255: libjpeg writes them as an extended-sequential frame (SOF1), which is
    // the baseline process with 16-bit tables; as SOF0 our decoder takes it.
    jpegtest::EncodeOptions options;
    // With baseline forced, libjpeg would cap table values at 255 and the large entries would
    // never reach the frame.
    options.forceBaseline = false;
    std::array<unsigned, 64> coarse{};
    // Values run from 200 to 641 and pass 255 from index 8 on, where 200 + 56 = 256.
    for (std::size_t i = 0; i < 64; ++i) coarse[i] = 200 + 7 * static_cast<unsigned>(i);
    options.lumaQuant = coarse;
    options.chromaQuant = coarse;
    const Bytes sof1 = jpegtest::StripSegments(
        jpegtest::EncodeWithLibjpeg(jpegtest::MakePicture(64, 32, Content::kSaturatedEdges, 9), 64,
                                    32, options),
        0xC4);
    Bytes sof0 = sof1;
    const std::size_t at = FindSegment(sof0, 0xC1);
    // A result of 0 would make the next assignment overwrite the second SOI byte instead of a
    // frame marker.
    ASSERT_NE(at, 0u);
    sof0[at + 1] = 0xC0;
    const Decoded r = Decode(h.get(), sof0);
    ASSERT_EQ(r.decode, 0);
    // Index 63 is the last place in both zigzag and natural order, so this check holds whichever
    // order the tables are kept in.
    EXPECT_EQ(Info(h.get()).quant[0][63], 200 + 7 * 63);
    EXPECT_EQ(r.out, jpegtest::ReferencePacked(sof1, 64, 32, 0xA5));
}

// ---------------------------------------------------------------------------------------------
// Hand-made entropy data.

// Zigzag order of all-equal tables does not matter.
std::array<std::uint16_t, 64> Uniform(std::uint16_t v) {
    std::array<std::uint16_t, 64> t;
    t.fill(v);
    return t;
}

// Line k of a 16 x 8 frame decoded to type 1: expected bytes from the four blocks' values.
Bytes UniformMcu(std::uint8_t y0, std::uint8_t y1, std::uint8_t cb, std::uint8_t cr) {
    Bytes out;
    for (int line = 0; line < 8; ++line)
        for (int i = 0; i < 8; ++i) {
            // A line has eight pixel pairs: the first four come from the left luma block, the
            // other four from the right one. Each chroma block covers all sixteen columns, so cb
            // and cr are the same throughout.
            const std::uint8_t y = i < 4 ? y0 : y1;
            out.insert(out.end(), {y, cb, y, cr});
        }
    return out;
}

TEST(JpegDecBlocks, DcOnlyBlocks) {
    // Codes of T.81 Tables K.3-K.6: luma DC size 0 "00", size 4 "101"; luma EOB "1010";
    // chroma DC size 4 "1110"; chroma EOB "00".
    jpegtest::BitWriter bits;
    bits.Put(0b101, 3), bits.PutValue(8, 4), bits.Put(0b1010, 4);   // Y0: DC 8
    // Both luma blocks share one predictor, so -8 is relative to Y0 and brings the level back to
    // 0. In size 4, -8 is coded as -8 + 15 = 7, bits 0111.
    bits.Put(0b101, 3), bits.PutValue(-8, 4), bits.Put(0b1010, 4);  // Y1: DC 8 - 8 = 0
    bits.Put(0b1110, 4), bits.PutValue(8, 4), bits.Put(0b00, 2);    // Cb: DC 8
    // Cr has a predictor of its own that starts at 0, so this -8 is the level itself and not a
    // step from Cb's 8.
    bits.Put(0b1110, 4), bits.PutValue(-8, 4), bits.Put(0b00, 2);   // Cr: DC -8
    jpegtest::FrameRecipe recipe;
    recipe.dqt = {{0x00, Uniform(2)}, {0x01, Uniform(2)}};
    recipe.entropy = bits.Finish();
    const JpegDecHandle h = NewDecoder();
    const Decoded r = Decode(h.get(), jpegtest::BuildFrame(recipe));
    ASSERT_EQ(r.decode, 0);
    // DC 8, table 2: (8 * 2 * 4 + 16) >> 5 = 2, +128. DC -8: (-64 + 16) >> 5 = -2, +128.
    EXPECT_EQ(r.out, UniformMcu(130, 128, 130, 126));
}

TEST(JpegDecBlocks, CodesOutsideTheTables) {
    jpegtest::BitWriter bits;
    // Y0: nine ones (no luma DC code) read as size 11; 01111111111 extends to -1024. Then
    // sixteen ones (no AC code) end the block without being consumed ...
    bits.Put(0x1FF, 9), bits.Put(0b01111111111, 11), bits.Put(0xFFFF, 16);
    // ... so Y1 starts on them: nine ones, size 11, value 1111111 + 0000 = 2032, DC 1008.
    bits.Put(0b0000, 4), bits.Put(0b1010, 4);
    // Cb: eleven ones (no chroma DC code) read as size 11, value 1024; EOB.
    bits.Put(0x7FF, 11), bits.Put(0b10000000000, 11), bits.Put(0b00, 2);
    // Cr: DC size 0, EOB.
    bits.Put(0b00, 2), bits.Put(0b00, 2);
    jpegtest::FrameRecipe recipe;
    recipe.dqt = {{0x00, Uniform(1)}, {0x01, Uniform(1)}};
    recipe.entropy = bits.Finish();
    const JpegDecHandle h = NewDecoder();
    const Decoded r = Decode(h.get(), jpegtest::BuildFrame(recipe));
    // Codes outside the tables are counted and decoding goes on; they do not turn the answer into
    // a refusal.
    ASSERT_EQ(r.decode, 0);
    // -1024: (-4096 + 16) >> 5 = -128 -> 0. 1008: (4032 + 16) >> 5 = 126 -> 254.
    // 1024: (4096 + 16) >> 5 = 128 -> 255 (clamped).
    EXPECT_EQ(r.out, UniformMcu(0, 254, 255, 128));
    // Counted: two DC codes of nine ones, the sixteen ones, the chroma DC of eleven ones.
    EXPECT_EQ(Info(h.get()).outOfTableCodes, 4u);
    EXPECT_EQ(Info(h.get()).runsPastBlockEnd, 0u);
}

TEST(JpegDecBlocks, RunPastTheEndLandsOnTheLastCoefficient) {
    // Y0: DC 0, then at k = 1 a ZRL (F0, "11111111001") and at k = 17 ... 3 ZRLs reach k = 49;
    // then run 15 size 1 (F1, "1111111111110101") lands at 49 + 15 = 64, i.e. coefficient 63.
    // The libjpeg reference handles the same overrun the same way, so compare with it.
    jpegtest::BitWriter bits;
    bits.Put(0b00, 2);
    for (int i = 0; i < 3; ++i) bits.Put(0b11111111001, 11);
    bits.Put(0b1111111111110101, 16), bits.PutValue(1, 1);
    // Y0 has no end-of-block code: the overrunning term filled the last place and ended the block,
    // so the next bits already belong to Y1.
    bits.Put(0b00, 2), bits.Put(0b1010, 4);  // Y1: DC 0, EOB
    bits.Put(0b00, 2), bits.Put(0b00, 2);    // Cb
    bits.Put(0b00, 2), bits.Put(0b00, 2);    // Cr
    jpegtest::FrameRecipe recipe;
    recipe.dqt = {{0x00, Uniform(16)}, {0x01, Uniform(16)}};
    recipe.entropy = bits.Finish();
    const Bytes frame = jpegtest::BuildFrame(recipe);
    const JpegDecHandle h = NewDecoder();
    const Decoded r = Decode(h.get(), frame);
    ASSERT_EQ(r.decode, 0);
    EXPECT_EQ(r.out, jpegtest::ReferencePacked(frame, 16, 8, 0xA5));
    // Guards the comparison above: had the stray coefficient been dropped, the picture would be
    // plain 128. The table value 16 makes a coefficient of 1 large enough to show.
    EXPECT_NE(r.out, UniformMcu(128, 128, 128, 128));
    EXPECT_EQ(Info(h.get()).runsPastBlockEnd, 1u);
    EXPECT_EQ(Info(h.get()).outOfTableCodes, 0u);
}

// ---------------------------------------------------------------------------------------------
// The bit reader inside whole frames.

TEST(JpegDecEntropyData, MarkersInsideAreSkippedAndPredictorsCarryOn) {
    const Bytes frame = jpegtest::DeviceFrame(128, 64, Content::kNatural, 75);
    const Bytes expected = jpegtest::ReferencePacked(frame, 128, 64, 0xA5);
    const std::size_t start = jpegtest::EntropyStart(frame);
    for (const std::uint8_t marker : {0xD0, 0xD7, 0xD9, 0xFF}) {
        // The expected picture is that of the untouched frame. FF D9 must not end the data, and FF
        // D0 must not reset the DC predictors as a restart normally would, or the blocks after it
        // would shift in level.
        Bytes g = frame;
        // Between bytes, never between an FF and its stuffed 00.
        for (std::size_t at : {start + 1, start + (frame.size() - start) / 2, frame.size() - 40}) {
            while (g[at - 1] == 0xFF) ++at;
            // Splitting an FF from its stuffed 00 would change the data itself instead of adding a
            // marker, which is why `at` has been moved on past any FF.
            g = Insert(g, at, {0xFF, marker});
        }
        const JpegDecHandle h = NewDecoder();
        EXPECT_EQ(Decode(h.get(), g).out, expected) << "FF " << std::hex << int{marker};
    }
}

TEST(JpegDecEntropyData, DataEndingEarlyReadsAsZeroBits) {
    const Bytes frame = jpegtest::DeviceFrame(128, 64, Content::kNatural, 90);
    const std::size_t start = jpegtest::EntropyStart(frame);
    for (const std::size_t keep : {std::size_t{0}, std::size_t{1}, (frame.size() - start) / 3}) {
        Bytes cut(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(start + keep));
        while (!cut.empty() && cut.back() == 0xFF) cut.pop_back();
        // The cut has lost any trailing FF by now. Otherwise the first padding zero would complete
        // an FF 00 pair, a data byte of eight ones, and the two inputs would no longer mean the
        // same.
        Bytes padded = cut;
        padded.resize(cut.size() + 4096, 0x00);
        const JpegDecHandle h = NewDecoder();
        const Decoded a = Decode(h.get(), cut);
        const Decoded b = Decode(h.get(), padded);
        ASSERT_EQ(a.decode, 0);
        ASSERT_EQ(b.decode, 0);
        EXPECT_EQ(a.out, b.out) << "kept " << keep << " bytes of entropy data";
    }
}

TEST(JpegDecEntropyData, StuffedBytesAppearInTheReferenceFrames) {
    // Guards the bit-exact suite: its frames must exercise FF 00 stuffing.
    const Bytes frame = jpegtest::DeviceFrame(720, 480, Content::kNatural, 75);
    const std::size_t start = jpegtest::EntropyStart(frame);
    std::size_t stuffed = 0;
    // Counts FF 00 pairs from the start of the entropy data, so that FF bytes in the headers don't
    // add to the number.
    for (std::size_t i = start; i + 1 < frame.size(); ++i)
        stuffed += frame[i] == 0xFF && frame[i + 1] == 0;
    EXPECT_GT(stuffed, 10u);
}

// ---------------------------------------------------------------------------------------------
// Frames the decoder refuses at JpegDecDecode.

struct DecodeRefusalCase {
    const char* name;
    std::function<Bytes()> make;
    JpegDecRefusal refusal;
};
// Printed as raw bytes, the padding at the end would be read uninitialised.
void PrintTo(const DecodeRefusalCase& c, std::ostream* os) { *os << c.name; }
class JpegDecDecodeRefusalTest : public ::testing::TestWithParam<DecodeRefusalCase> {};

TEST_P(JpegDecDecodeRefusalTest, AnswersOneAndWritesNothing) {
    const JpegDecHandle h = NewDecoder();
    const Bytes frame = GetParam().make();
    std::uint32_t w = 0, hgt = 0;
    // The headers have to be accepted, since these faults are found at the decode. That is the
    // difference from the marker walk cases.
    ASSERT_EQ(JpegDecReadHeaders(h.get(), frame.data(), static_cast<std::uint32_t>(frame.size()),
                                 &w, &hgt),
              0);
    // Three bytes per pixel plus 64 is more than type 1 needs, so the refusal can't come from the
    // buffer size. The 64 also leave something to check when the reported size is 0.
    Bytes out(std::size_t{w} * hgt * 3 + 64, 0xA5);
    EXPECT_EQ(JpegDecDecode(h.get(), out.data(), out.size()), 1);
    EXPECT_EQ(Info(h.get()).refusal, GetParam().refusal);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](auto b) { return b == 0xA5; }));
}

// Factors are given in the order Y, Cb, Cr. The frame is otherwise like the device's, with its
// Huffman segments removed, so it gets through the header walk and fails on sampling.
Bytes Sampled(std::array<int, 3> hs, std::array<int, 3> vs) {
    jpegtest::EncodeOptions options;
    options.h = hs;
    options.v = vs;
    return jpegtest::StripSegments(
        jpegtest::EncodeWithLibjpeg(jpegtest::MakePicture(64, 32, Content::kNatural, 5), 64, 32,
                                    options),
        0xC4);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, JpegDecDecodeRefusalTest,
    ::testing::Values(DecodeRefusalCase{"Sampling420",
                                        [] {
                                            return Sampled({2, 1, 1}, {2, 1, 1});
                                        },
                                        JpegDecRefusal::kSampling},
                      DecodeRefusalCase{"Sampling444",
                                        [] {
                                            return Sampled({1, 1, 1}, {1, 1, 1});
                                        },
                                        JpegDecRefusal::kSampling},
                      DecodeRefusalCase{"Sampling411",
                                        [] {
                                            return Sampled({4, 1, 1}, {1, 1, 1});
                                        },
                                        JpegDecRefusal::kSampling},
                      DecodeRefusalCase{"SamplingChromaWide",
                                        [] {
                                            // Has four blocks per MCU just like 4:2:2, but the
                                            // doubled component is Cb. Counting blocks would not
                                            // be enough to refuse it.
                                            return Sampled({1, 2, 1}, {1, 1, 1});
                                        },
                                        JpegDecRefusal::kSampling},
                      DecodeRefusalCase{"QuantTable4",
                                        [] {
                                            Bytes g =
                                                jpegtest::DeviceFrame(32, 16, Content::kFlat, 75);
                                            // Offset 12 is reached after the component count at 9,
                                            // the first component's id at 10 and its sampling at
                                            // 11. Tables are numbered 0 to 3, so 4 is the first
                                            // number out of range.
                                            g[FindSegment(g, 0xC0) + 12] =
                                                4;  // first component's Tq
                                            return g;
                                        },
                                        JpegDecRefusal::kQuantTableNumber},
                      DecodeRefusalCase{"ScanBeforeFrameHeader",
                                        [] {
                                            // A new decoder has no earlier frame to fall back on,
                                            // so it has no sampling factors when the scan arrives,
                                            // and that is the reason it gives.
                                            return jpegtest::StripSegments(
                                                jpegtest::DeviceFrame(32, 16, Content::kFlat, 75),
                                                0xC0);
                                        },
                                        JpegDecRefusal::kSampling}),
    NameOf);

TEST(JpegDecDecodeRefusal, OutputOneByteShort) {
    const Bytes frame = jpegtest::DeviceFrame(32, 16, Content::kNatural, 75);
    const JpegDecHandle h = NewDecoder();
    const Decoded shortBy1 = Decode(h.get(), frame, 0xA5, 32 * 16 * 2 - 1);
    EXPECT_EQ(shortBy1.headers, 0);
    EXPECT_EQ(shortBy1.decode, 1);
    EXPECT_EQ(Info(h.get()).refusal, JpegDecRefusal::kOutputTooSmall);
    EXPECT_TRUE(
        std::all_of(shortBy1.out.begin(), shortBy1.out.end(), [](auto b) { return b == 0xA5; }));
    EXPECT_EQ(JpegDecDecode(h.get(), nullptr, 0), 1);
    // The refusals above leave the decoder usable: with exactly 1024 bytes the same frame decodes.
    EXPECT_EQ(Decode(h.get(), frame, 0xA5, 32 * 16 * 2).decode, 0);
}

TEST(JpegDecDecodeRefusal, NoHeadersOrRefusedHeaders) {
    const JpegDecHandle h = NewDecoder();
    std::uint8_t out[4096];
    EXPECT_EQ(JpegDecDecode(h.get(), out, sizeof out), 1);
    EXPECT_EQ(Info(h.get()).refusal, JpegDecRefusal::kNoHeaders);

    ASSERT_EQ(Decode(h.get(), jpegtest::DeviceFrame(32, 16, Content::kFlat, 75)).decode, 0);
    // SOI followed by an empty Huffman segment, whose length of 2 covers just the length field.
    // That is enough for a refusal.
    const Bytes bad = {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x02};
    std::uint32_t w = 0, hgt = 0;
    EXPECT_EQ(
        JpegDecReadHeaders(h.get(), bad.data(), static_cast<std::uint32_t>(bad.size()), &w, &hgt),
        1);
    // Refused headers also take away the right to decode with the previous frame's values. An
    // ignored frame header, by contrast, keeps them in use.
    EXPECT_EQ(JpegDecDecode(h.get(), out, sizeof out), 1)
        << "the last frame's headers were refused";
}

TEST(JpegDecGeometry, EmptyPictures) {
    // Width or height 0 (or below one MCU) is decodable and writes nothing.
    for (const auto& [w, hgt] : {std::pair{0, 16}, std::pair{32, 0}, std::pair{15, 7}}) {
        jpegtest::FrameRecipe recipe;
        recipe.width = static_cast<std::uint16_t>(w);
        recipe.height = static_cast<std::uint16_t>(hgt);
        recipe.dqt = {{0x00, Uniform(1)}, {0x01, Uniform(1)}};
        const JpegDecHandle h = NewDecoder();
        // The buffer has a size of its own because the announced one is 0 for two of the pictures,
        // which would leave no bytes to check.
        const Decoded r = Decode(h.get(), jpegtest::BuildFrame(recipe), 0xA5, 1024);
        EXPECT_EQ(r.headers, 0);
        EXPECT_EQ(r.decode, 0);
        // The announced size follows width and height, not the whole MCUs: 15 x 7 asks for 210
        // bytes although none are written.
        EXPECT_EQ(JpegDecOutputBytes(h.get()), std::size_t(w) * hgt * 2);
        EXPECT_TRUE(std::all_of(r.out.begin(), r.out.end(), [](auto b) { return b == 0xA5; }));
    }
}

// ---------------------------------------------------------------------------------------------
// Any byte string: nothing read or written out of bounds (the sanitizer build checks), and the
// decoder stays usable for the next good frame.

TEST(JpegDecRobustness, MutatedFramesThenAGoodOne) {
    const Bytes good = jpegtest::DeviceFrame(48, 32, Content::kNatural, 75);
    const Bytes expected = jpegtest::ReferencePacked(good, 48, 32, 0xA5);
    std::mt19937 rng(1234);
    // One decoder takes all 3000 frames, so whatever a damaged frame leaves behind meets the next
    // one.
    const JpegDecHandle h = NewDecoder();
    for (int i = 0; i < 3000; ++i) {
        Bytes g = good;
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = rng() % g.size();
            // The three edits overwrite a byte, cut the frame off, or insert an FF, the byte that
            // opens a marker.
            switch (rng() % 3) {
                case 0: g[at] = static_cast<std::uint8_t>(rng()); break;
                case 1: g.resize(at); break;
                default: g.insert(g.begin() + static_cast<std::ptrdiff_t>(at), 0xFF); break;
            }
            // A cut at 0 empties the frame, and another edit would then compute rng() % 0. This
            // break stands outside the switch, so it ends the loop over the edits.
            if (g.empty()) break;
        }
        std::uint32_t w = 0, hgt = 0;
        // Refused frames are passed over. For accepted ones the decode may answer either way,
        // since damaged input has no expected picture; what counts is that it stays within its
        // buffers.
        if (JpegDecReadHeaders(h.get(), g.data(), static_cast<std::uint32_t>(g.size()), &w, &hgt) !=
            0)
            continue;
        // Exactly the size asked for, heap-allocated so that an overrun is caught.
        Bytes out(JpegDecOutputBytes(h.get()));
        (void)JpegDecDecode(h.get(), out.data(), out.size());
    }
    // Tables may have changed; a complete frame brings its own.
    EXPECT_EQ(Decode(h.get(), good).out, expected);
}

}  // namespace
}  // namespace vistaro
