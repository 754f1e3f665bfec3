// Whether a decoded frame was whole: decoded to its last MCU from the frame's own data, the
// entropy-coded data ending at the end-of-image marker there. The decode itself stays exactly
// as it is for every frame, whole or not; only the verdict is new.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "camera/jpeg_decoder.h"
#include "jpeg_test_frames.h"
#include "sim/sim_device.h"

namespace vistaro {
namespace {

using jpegtest::Bytes;
using jpegtest::Content;

struct Verdict {
    JpegDecCompleteness completeness = JpegDecCompleteness::kNotDecoded;
    Bytes out;
};

Verdict DecodeFrame(const Bytes& frame) {
    JpegDecHandle h;
    EXPECT_EQ(JpegDecCreate(h, JPEGDEC_Y0CB_Y1CR), 0);
    std::uint32_t width = 0, height = 0;
    Verdict v;
    if (JpegDecReadHeaders(h.get(), frame.data(), static_cast<std::uint32_t>(frame.size()), &width,
                           &height) != 0)
        return v;
    v.out.assign(JpegDecOutputBytes(h.get()), 0xA5);
    // Damage in a header can make a frame one the decoder refuses: no verdict then.
    if (JpegDecDecode(h.get(), v.out.data(), v.out.size()) != 0) v.out.clear();
    v.completeness = JpegDecLastCompleteness(h.get());
    return v;
}

Bytes Cut(const Bytes& frame, std::size_t length) {
    return Bytes(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(length));
}

struct CompletenessCase {
    const char* name;
    std::function<Bytes(const Bytes& whole)> make;
    JpegDecCompleteness expected;  // kNotDecoded: any verdict but whole
};

class JpegDecCompletenessTest : public ::testing::TestWithParam<CompletenessCase> {};

// A device frame whose entropy data holds stuffed bytes, MCU rows and partial MCUs alike.
const Bytes& DeviceFrame() {
    static const Bytes frame = jpegtest::DeviceFrame(360, 244, Content::kNatural, 75);
    return frame;
}

TEST_P(JpegDecCompletenessTest, VerdictAndTheSamePictureAsEver) {
    const Bytes frame = GetParam().make(DeviceFrame());
    const Verdict v = DecodeFrame(frame);
    if (GetParam().expected == JpegDecCompleteness::kNotDecoded)
        EXPECT_NE(v.completeness, JpegDecCompleteness::kWhole);
    else
        EXPECT_EQ(v.completeness, GetParam().expected)
            << JpegDecCompletenessText(v.completeness) << " for " << frame.size() << " bytes";
    // The picture is what the decoder always made of these bytes: the frame's data with zero
    // bits past its end, whatever the verdict.
    Bytes padded = frame;
    padded.resize(frame.size() + 65536, 0x00);
    EXPECT_EQ(v.out, DecodeFrame(padded).out);
}

std::size_t EntropyAt(const Bytes& f, double share) {
    const std::size_t start = jpegtest::EntropyStart(f);
    return start + static_cast<std::size_t>(static_cast<double>(f.size() - 2 - start) * share);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, JpegDecCompletenessTest,
    ::testing::Values(
        CompletenessCase{"Whole", [](const Bytes& f) { return f; }, JpegDecCompleteness::kWhole},
        CompletenessCase{"CutAt25Percent", [](const Bytes& f) { return Cut(f, f.size() / 4); },
                         JpegDecCompleteness::kDataEndsEarly},
        CompletenessCase{"CutAt50Percent", [](const Bytes& f) { return Cut(f, f.size() / 2); },
                         JpegDecCompleteness::kDataEndsEarly},
        CompletenessCase{"CutAt99Percent",
                         [](const Bytes& f) { return Cut(f, f.size() * 99 / 100); },
                         JpegDecCompleteness::kDataEndsEarly},
        CompletenessCase{"EntropyDataCutAt99Percent",
                         [](const Bytes& f) { return Cut(f, EntropyAt(f, 0.99)); },
                         JpegDecCompleteness::kDataEndsEarly},
        CompletenessCase{"NoEndMarker", [](const Bytes& f) { return Cut(f, f.size() - 2); },
                         JpegDecCompleteness::kNotAtEndMarker},
        CompletenessCase{"EndMarkerCutInHalf", [](const Bytes& f) { return Cut(f, f.size() - 1); },
                         JpegDecCompleteness::kNotAtEndMarker},
        CompletenessCase{"FillBytesBeforeTheEndMarker",
                         [](const Bytes& f) {
                             Bytes g = Cut(f, f.size() - 2);
                             g.insert(g.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0xD9});
                             return g;
                         },
                         JpegDecCompleteness::kWhole},
        CompletenessCase{"BytesAfterTheEndMarker",
                         [](const Bytes& f) {
                             Bytes g = f;
                             g.insert(g.end(), 300, 0x5A);
                             return g;
                         },
                         JpegDecCompleteness::kWhole},
        CompletenessCase{"AnotherMarkerInPlaceOfTheEnd",
                         [](const Bytes& f) {
                             Bytes g = f;
                             g.back() = 0xD0;
                             return g;
                         },
                         JpegDecCompleteness::kNotAtEndMarker},
        CompletenessCase{"BytesAddedInTheMiddle",
                         [](const Bytes& f) {
                             Bytes g = f;
                             std::size_t at = EntropyAt(f, 0.3);
                             while (g[at - 1] == 0xFF) ++at;
                             g.insert(g.begin() + static_cast<std::ptrdiff_t>(at), {0x12, 0x34});
                             return g;
                         },
                         JpegDecCompleteness::kNotDecoded}),
    [](const auto& p) { return std::string(p.param.name); });

// Frames built bit by bit: what may stand between the last MCU and the end marker.
Bytes OneMcuFrame(bool onePadding, bool extraByte) {
    jpegtest::BitWriter bits;
    // Y0, Y1, Cb, Cr: DC size 0 and end of block each (luma EOB 1010, chroma EOB 00): 20 bits.
    bits.Put(0b00, 2), bits.Put(0b1010, 4);
    bits.Put(0b00, 2), bits.Put(0b1010, 4);
    bits.Put(0b00, 2), bits.Put(0b00, 2);
    bits.Put(0b00, 2), bits.Put(0b00, 2);
    Bytes entropy = bits.Finish();  // padded with ones to 24 bits
    if (!onePadding) entropy.back() &= 0xF0;
    if (extraByte) entropy.push_back(0x00);
    jpegtest::FrameRecipe recipe;
    std::array<std::uint16_t, 64> one{};
    one.fill(1);
    recipe.dqt = {{0x00, one}, {0x01, one}};
    recipe.entropy = entropy;
    return jpegtest::BuildFrame(recipe);
}

TEST(JpegDecCompleteness, TheLastByteIsPaddedWithOnesAndNothingFollowsIt) {
    EXPECT_EQ(DecodeFrame(OneMcuFrame(true, false)).completeness, JpegDecCompleteness::kWhole);
    // Zero padding is not what a conforming encoder writes, and a decoder out of step ends
    // on zeros as often as on ones.
    EXPECT_EQ(DecodeFrame(OneMcuFrame(false, false)).completeness,
              JpegDecCompleteness::kNotAtEndMarker);
    EXPECT_EQ(DecodeFrame(OneMcuFrame(true, true)).completeness,
              JpegDecCompleteness::kNotAtEndMarker);
}

TEST(JpegDecCompleteness, FramesWithoutAWholeMcuAreFollowedToTheirEnd) {
    // 8 x 4: one partial MCU, nothing written, but its data must still end at the marker.
    const Bytes small = jpegtest::DeviceFrame(8, 4, Content::kNatural, 75);
    EXPECT_EQ(DecodeFrame(small).completeness, JpegDecCompleteness::kWhole);
    EXPECT_EQ(DecodeFrame(Cut(small, small.size() - 2)).completeness,
              JpegDecCompleteness::kNotAtEndMarker);
}

TEST(JpegDecCompleteness, ARefusedDecodeHasNoVerdict) {
    JpegDecHandle h;
    ASSERT_EQ(JpegDecCreate(h, JPEGDEC_Y0CB_Y1CR), 0);
    const Bytes frame = DeviceFrame();
    std::uint32_t width = 0, height = 0;
    ASSERT_EQ(JpegDecReadHeaders(h.get(), frame.data(), static_cast<std::uint32_t>(frame.size()),
                                 &width, &height),
              0);
    Bytes out(JpegDecOutputBytes(h.get()));
    ASSERT_EQ(JpegDecDecode(h.get(), out.data(), out.size()), 0);
    ASSERT_EQ(JpegDecLastCompleteness(h.get()), JpegDecCompleteness::kWhole);
    EXPECT_EQ(JpegDecDecode(h.get(), out.data(), out.size() - 1), 1);  // output too small
    EXPECT_EQ(JpegDecLastCompleteness(h.get()), JpegDecCompleteness::kNotDecoded);
    EXPECT_EQ(JpegDecLastCompleteness(nullptr), JpegDecCompleteness::kNotDecoded);
}

// The simulated camera's `corrupt` fault on device frames of the live view's size, over many
// seeds: a damaged frame must not pass for whole. What cannot be seen is damage that leaves the
// decoder in step (a changed coefficient's magnitude bits, a code swapped for one of the same
// length), or throws it out of step only briefly, with nothing beyond the range of a picture
// and a DC level that falls back within a step or two; those few are counted and reported.
struct DamageCase {
    int quality;
    int mostTakenForWhole;  // of 400
};
class JpegDecRandomDamageTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(JpegDecRandomDamageTest, FramesAreAlmostNeverTakenForWhole) {
    const Bytes clean = jpegtest::DeviceFrame(720, 480, Content::kNatural, GetParam().quality);
    const Bytes cleanPicture = DecodeFrame(clean).out;
    constexpr int kSeeds = 400;
    int notWhole = 0, passedDamaged = 0, passedUnchanged = 0;
    for (int seed = 1; seed <= kSeeds; ++seed) {
        std::uint64_t random = static_cast<std::uint64_t>(seed) * 0x9E3779B97F4A7C15ull + 1;
        Bytes damaged = clean;
        sim::DamageFrame(damaged, random);
        const Verdict v = DecodeFrame(damaged);
        if (v.completeness != JpegDecCompleteness::kWhole)
            ++notWhole;
        else if (v.out == cleanPicture)
            ++passedUnchanged;  // the damage fell where it changes nothing (an APP segment, ...)
        else
            ++passedDamaged;
    }
    RecordProperty("damaged_frames_taken_for_whole", passedDamaged);
    std::printf(
        "[ report   ] quality %d: %d damaged frames of %d not whole; %d taken for whole "
        "with a changed picture, %d with the picture unchanged\n",
        GetParam().quality, notWhole, kSeeds, passedDamaged, passedUnchanged);
    EXPECT_LE(passedDamaged, GetParam().mostTakenForWhole);
}

// The bounds are today's counts (at quality 75 the most: its frames fall back into step
// often), so that a weaker check shows.
INSTANTIATE_TEST_SUITE_P(Qualities, JpegDecRandomDamageTest,
                         ::testing::Values(DamageCase{50, 2}, DamageCase{75, 24},
                                           DamageCase{95, 0}),
                         [](const auto& p) { return "q" + std::to_string(p.param.quality); });

}  // namespace
}  // namespace vistaro
