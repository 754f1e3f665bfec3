// Results that go through floating point, pinned to the same values on Linux and on Windows
// (the Windows build runs this suite under Wine). The resampling weights and the JFIF density
// use only + - * /, fabs, floor, ceil and lround on doubles: IEEE 754 rounds each of them
// exactly, so both C libraries must agree to the bit. A change here is a change of the
// delivered pictures, not of the platform.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "imaging/imaging.h"
#include "support/fnv_hash.h"

namespace vistaro {
namespace {

ImgBitmap Pattern(int width, int height) {
    ImgBitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.pixels.resize(static_cast<std::size_t>(width) * height * 3);
    std::uint32_t state = 2463534242u;
    for (auto& b : bitmap.pixels) {  // xorshift: every level and edge the taps can meet
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        b = static_cast<std::uint8_t>(state);
    }
    return bitmap;
}

TEST(PinnedResults, ResizeWeightsAreTheSameOnEveryPlatform) {
    struct Case {
        int width, height;  // from a 97 x 61 pattern
        std::uint64_t hash;
    };
    const Case cases[] = {
        {31, 23, 13979033238782694365ull},    // shrinking: the kernel widens
        {240, 180, 11766996637907341178ull},  // enlarging by an odd factor
        {97, 122, 10753264984139989189ull},   // one axis only
    };
    for (const Case& c : cases) {
        ImgBitmap bitmap = Pattern(97, 61);
        ASSERT_EQ(ImgResize(bitmap, c.width, c.height, 0), kImgSuccess);
        EXPECT_EQ(test::Fnv1a(bitmap.pixels), c.hash) << c.width << "x" << c.height;
    }
}

TEST(PinnedResults, DotsPerInchRoundTheSameOnEveryPlatform) {
    struct Case {
        int pixelsPerMeter;
        int dotsPerInch;
    };
    const Case cases[] = {
        {3782, 96}, {11811, 300}, {1949, 50} /* 49.5046 */, {2146, 55} /* 54.5084 */, {59, 1},
    };
    for (const Case& c : cases) {
        ImgBitmap bitmap = Pattern(8, 8);
        bitmap.xPixelsPerMeter = c.pixelsPerMeter;
        bitmap.yPixelsPerMeter = c.pixelsPerMeter;
        const std::vector<std::uint8_t> jpeg = ImgEncodeJpeg(bitmap, 10);
        ASSERT_GT(jpeg.size(), 18u);
        // JFIF APP0 after SOI: density unit at 13, then X and Y density big-endian.
        EXPECT_EQ(jpeg[13], 1) << "dots per inch";
        EXPECT_EQ(jpeg[14] << 8 | jpeg[15], c.dotsPerInch) << c.pixelsPerMeter;
        EXPECT_EQ(jpeg[16] << 8 | jpeg[17], c.dotsPerInch) << c.pixelsPerMeter;
    }
}

}  // namespace
}  // namespace vistaro
