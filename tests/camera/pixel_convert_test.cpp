// Packed 4:2:2 to pixels: the fixed-point formulas, clamping, layouts and row order.
#include "camera/pixel_convert.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "simd_forms.h"

namespace vistaro {
namespace {

using ::testing::ElementsAre;

struct Bgr {
    int b, g, r;
};

Bgr ConvertPair(std::uint8_t y, std::uint8_t u, std::uint8_t v) {
    const std::uint8_t src[4] = {y, u, y, v};
    std::uint8_t dst[6] = {};
    ConvertPacked422(src, dst, 2, 1, CAM_FORMAT_BGR24);
    EXPECT_EQ(dst[0], dst[3]);  // the two pixels of a pair share their chroma
    return {dst[0], dst[1], dst[2]};
}

TEST(PixelConvert, WorkedPixels) {
    struct Case {
        std::uint8_t y, u, v;
        Bgr expected;
    };
    for (const Case c : {Case{128, 128, 128, {128, 128, 128}},
                         Case{100, 140, 120, {120, 101, 89}},   // G = 104024 >> 10
                         Case{255, 128, 255, {255, 166, 255}},  // R clamped
                         Case{0, 0, 128, {0, 42, 0}},           // B clamped at 0
                         Case{0, 0, 0, {0, 132, 0}}, Case{255, 255, 0, {255, 255, 80}}}) {
        const Bgr got = ConvertPair(c.y, c.u, c.v);
        EXPECT_EQ(got.b, c.expected.b) << int(c.y) << "," << int(c.u) << "," << int(c.v);
        EXPECT_EQ(got.g, c.expected.g) << int(c.y) << "," << int(c.u) << "," << int(c.v);
        EXPECT_EQ(got.r, c.expected.r) << int(c.y) << "," << int(c.u) << "," << int(c.v);
    }
}

TEST(PixelConvert, MatchesTheFormulasOverEveryChroma) {
    // The shared-chroma rewrite must equal (1024 Y + k c) >> 10 for every input.
    for (int y = 0; y < 256; y += 5) {
        for (int u = 0; u < 256; ++u) {
            for (int v = 0; v < 256; v += 3) {
                const Bgr got = ConvertPair(y, u, v);
                const int cu = u - 128, cv = v - 128;
                auto clamp = [](int x) { return std::clamp(x, 0, 255); };
                ASSERT_EQ(got.b, clamp((1024 * y + 1774 * cu) >> 10));
                ASSERT_EQ(got.g, clamp((1024 * y - (716 * cv + 342 * cu)) >> 10));
                ASSERT_EQ(got.r, clamp((1024 * y + 1398 * cv) >> 10));
            }
        }
    }
}

TEST(PixelConvert, RowsAreWrittenBottomUpInEveryFormat) {
    // Two rows of one pixel pair each: row 0 light grey, row 1 dark with a red cast.
    const std::uint8_t src[8] = {200, 128, 201, 128, 50, 128, 51, 200};
    std::uint8_t bgr[12];
    ConvertPacked422(src, bgr, 2, 2, CAM_FORMAT_BGR24);
    EXPECT_THAT(bgr, ElementsAre(50, 0, 148, 51, 0, 149,  // last source row first
                                 200, 200, 200, 201, 201, 201));
    std::uint8_t luma[4];
    ConvertPacked422(src, luma, 2, 2, CAM_FORMAT_LUMA8);
    EXPECT_THAT(luma, ElementsAre(50, 51, 200, 201));
    std::uint8_t rgb565[8];
    ConvertPacked422(src, rgb565, 2, 2, CAM_FORMAT_RGB565);
    // (148 >> 3) << 11 | (0 >> 2) << 5 | 50 >> 3 = 0x9006; 200 grey = 0xCE59.
    EXPECT_THAT(rgb565, ElementsAre(0x06, 0x90, 0x06, 0x90, 0x59, 0xCE, 0x59, 0xCE));
}

TEST(PixelConvert, OutputSizes) {
    EXPECT_EQ(FrameOutputBytes(CAM_FORMAT_BGR24, 720, 480), 1'036'800u);
    EXPECT_EQ(FrameOutputBytes(CAM_FORMAT_RGB565, 720, 480), 691'200u);
    EXPECT_EQ(FrameOutputBytes(CAM_FORMAT_LUMA8, 720, 480), 345'600u);
    EXPECT_EQ(FrameOutputBytes(CAM_FORMAT_JPEG, 720, 480), 0u);
}

TEST(PixelConvert, OddWidthConvertsItsLastPixelWithinTheRow) {
    // Three pixels a row: the source row is 6 bytes, the destination row 9.
    const std::uint8_t src[12] = {10, 128, 20, 128, 30, 128, 40, 128, 50, 128, 60, 128};
    std::uint8_t dst[18 + 3];
    std::fill(std::begin(dst), std::end(dst), 0xAA);
    ConvertPacked422(src, dst, 3, 2, CAM_FORMAT_BGR24);
    EXPECT_EQ(dst[0], 40);
    EXPECT_EQ(dst[6], 60);
    EXPECT_EQ(dst[9], 10);
    EXPECT_EQ(dst[15], 30);
    EXPECT_EQ(dst[18], 0xAA);  // nothing past the picture
}

}  // namespace
}  // namespace vistaro

namespace vistaro {
namespace {

void WideRowsMatchTheFormulas(const char* form);

TEST(PixelConvert, WideRowsMatchTheFormulasPixelForPixel) { WideRowsMatchTheFormulas("best"); }

TEST(PixelConvert, EveryVectorFormMatchesTheFormulas) {
    // The same rows with each vector form forced (AVX2 takes 16 pixels a step, SSE2 8, the
    // portable loop the rest), whichever the CPU would choose.
    {
        const testing_forms::FormScope scope(SimdForm::kPortable);
        WideRowsMatchTheFormulas("Portable");
    }
    for (const SimdForm form : testing_forms::VectorForms()) {
        const testing_forms::FormScope scope(form);
        WideRowsMatchTheFormulas(testing_forms::FormName(form).c_str());
    }
}

void WideRowsMatchTheFormulas(const char* form) {
    SCOPED_TRACE(form);
    // Rows long enough for the vectorised path, of every length up to 40 pixels (odd ones
    // included), with random samples: each pixel must equal the formula's value.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<std::uint8_t>(seed >> 24);
    };
    auto clamp = [](int x) { return std::clamp(x, 0, 255); };
    for (std::uint32_t width = 1; width <= 40; ++width) {
        const std::uint32_t height = 3;
        std::vector<std::uint8_t> src(2 * width * height);
        for (auto& b : src) b = next();
        std::vector<std::uint8_t> dst(3 * width * height + 8, 0xA5);
        ConvertPacked422(src.data(), dst.data(), width, height, CAM_FORMAT_BGR24);
        for (std::uint32_t row = 0; row < height; ++row) {
            for (std::uint32_t x = 0; x < width; ++x) {
                const std::uint8_t* s = &src[2 * width * row + 2 * (x & ~1u)];
                const int y = (x & 1u) ? s[2] : s[0];
                const int u = s[1] - 128;
                const int v = (x + 1 < width || (x & 1u)) ? s[3] - 128 : 0;
                const std::uint8_t* d = &dst[3 * width * (height - 1 - row) + 3 * x];
                ASSERT_EQ(d[0], clamp((1024 * y + 1774 * u) >> 10)) << width << " " << x;
                ASSERT_EQ(d[1], clamp((1024 * y - (716 * v + 342 * u)) >> 10)) << width << " " << x;
                ASSERT_EQ(d[2], clamp((1024 * y + 1398 * v) >> 10)) << width << " " << x;
            }
        }
        for (std::size_t i = 3 * width * height; i < dst.size(); ++i)
            ASSERT_EQ(dst[i], 0xA5) << "written past the picture at width " << width;
    }
}

}  // namespace
}  // namespace vistaro
