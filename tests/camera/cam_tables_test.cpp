// The fixed tables of the camera link: the tone curves and the resolution walk.
#include "camera/cam_tables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vistaro {
namespace {

// Checks the byte tables made for the camera: tone curves that ToneCurveBlock derives from a lift
// and a curve setting, and quantization tables scaled by quality. One full block is pinned value
// by value, the four reference curves are checked for sample values and shape, and the remaining
// tests follow the integer arithmetic of blending, lifting and scaling. The tests share no state
// and can run in any order.
TEST(ToneCurve, LiftZeroCurveSeventyIsTheDeviceDefault) {
    // The block the device receives at open, input by input.
    // clang-format off
    constexpr std::array<std::uint8_t, 256> kExpected{
        0, 3, 6, 9, 13, 14, 17, 18, 20, 23, 25, 27, 29, 31, 34, 36,
        37, 39, 41, 43, 45, 47, 49, 50, 52, 54, 55, 57, 59, 60, 62, 63,
        65, 66, 68, 69, 70, 72, 73, 74, 76, 77, 78, 80, 81, 82, 83, 84,
        86, 87, 88, 89, 90, 91, 92, 94, 95, 96, 97, 98, 99, 100, 102, 103,
        104, 105, 106, 107, 108, 109, 110, 111, 112, 114, 115, 116, 117, 118, 119, 120,
        121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 135,
        136, 137, 138, 139, 140, 141, 142, 143, 144, 145, 146, 147, 148, 148, 149, 150,
        151, 152, 153, 154, 155, 156, 156, 157, 158, 158, 159, 160, 161, 161, 162, 163,
        164, 165, 166, 167, 167, 168, 169, 170, 171, 172, 172, 173, 174, 175, 176, 176,
        177, 178, 179, 180, 180, 181, 182, 183, 184, 184, 185, 186, 187, 188, 188, 189,
        190, 191, 191, 192, 193, 194, 194, 195, 196, 197, 198, 198, 199, 200, 201, 201,
        202, 203, 204, 204, 205, 206, 206, 207, 207, 208, 208, 209, 210, 211, 211, 212,
        213, 214, 214, 215, 216, 216, 217, 218, 219, 219, 220, 221, 221, 222, 223, 223,
        224, 225, 226, 226, 227, 228, 228, 229, 230, 230, 231, 232, 232, 233, 234, 235,
        235, 236, 237, 237, 238, 239, 239, 240, 241, 241, 242, 243, 243, 244, 245, 245,
        246, 247, 247, 248, 249, 249, 250, 251, 251, 252, 252, 253, 253, 254, 254, 255,
    };
    // clang-format on
    EXPECT_EQ(ToneCurveBlock(0, 70), kExpected);
}

TEST(ToneCurve, ReferenceCurvesKeepTheirShapeAndSampleRows) {
    // The samples are densest at the bottom, where the curves are least regular: the second one
    // jumps from 22 at input 5 to 38 at input 6.
    constexpr std::array<int, 18> kInputs{0,  1,  2,  3,  4,   5,   6,   7,   8,
                                          16, 32, 64, 96, 128, 160, 192, 224, 255};
    constexpr std::array<std::array<int, 18>, 4> kRows{{
        {0, 3, 6, 9, 13, 14, 15, 16, 18, 35, 62, 102, 134, 163, 189, 213, 235, 255},
        {0, 4, 9, 13, 18, 22, 38, 42, 45, 66, 94, 132, 160, 183, 203, 222, 238, 255},
        {0, 8, 17, 26, 35, 43, 64, 67, 71, 93, 120, 155, 179, 199, 215, 230, 243, 255},
        {0, 10, 21, 31, 42, 53, 82, 86, 89, 111, 137, 168, 189, 206, 220, 232, 243, 255},
    }};
    for (std::size_t c = 0; c < 4; ++c) {
        const auto& curve = kToneCurves[c];
        for (std::size_t k = 0; k < kInputs.size(); ++k)
            EXPECT_EQ(curve[kInputs[k]], kRows[c][k]) << "curve " << c + 1 << " at " << kInputs[k];
        // A curve may only brighten, and a brighter input may not come out darker than a dimmer
        // one.
        for (int i = 0; i < 256; ++i) {
            EXPECT_GE(curve[i], i) << "curve " << c + 1 << " below its input at " << i;
            if (i > 0) {
                EXPECT_GE(curve[i], curve[i - 1]) << "curve " << c + 1 << " falls at " << i;
            }
        }
        // Concave from input 8 on: the steps never grow by more than rounding.
        for (int i = 9; i < 255; ++i)
            EXPECT_LE((curve[i + 1] - curve[i]) - (curve[i] - curve[i - 1]), 1)
                << "curve " << c + 1 << " at " << i;
        // Each curve lies on or above the one before, so a blend of two neighbours does not darken
        // as the setting rises. At input 64 the four give 102, 132, 155 and 168.
        if (c > 0) {
            for (int i = 0; i < 256; ++i)
                EXPECT_GE(curve[i], kToneCurves[c - 1][i]) << c << " " << i;
        }
    }
}

TEST(ToneCurve, BlendsBetweenNeighbouringCurves) {
    std::array<std::uint8_t, 256> identity{};
    for (int i = 0; i < 256; ++i) identity[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(ToneCurveBlock(0, 0), identity);
    EXPECT_EQ(ToneCurveBlock(1, 0), identity);  // a lift of 1 halves to 0
    // Multiples of 64 land exactly on a reference curve, and settings between them mix two
    // neighbours in sixty-fourths, rounded down. Setting 70 at input 16 gives 35 + (66 - 35) * 6 /
    // 64 = 37.
    EXPECT_EQ(ToneCurveBlock(0, 64), kToneCurves[0]);
    EXPECT_EQ(ToneCurveBlock(0, 128), kToneCurves[1]);
    EXPECT_EQ(ToneCurveBlock(0, 192), kToneCurves[2]);
    // Both arguments are capped at 255.
    EXPECT_EQ(ToneCurveBlock(300, 300), ToneCurveBlock(255, 255));
    // 255 is 192 + 63, so the top setting stops one sixty-fourth short of the fourth curve: input
    // 64 gives 155 + 13 * 63 / 64 = 167, not 168.
    const auto top = ToneCurveBlock(0, 255);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(top[i], kToneCurves[2][i] + (kToneCurves[3][i] - kToneCurves[2][i]) * 63 / 64)
            << i;
}

TEST(ToneCurve, LiftRaisesTheShadowsAndSaturatesAtWhite) {
    // Lift 128 (h = 64): below 64 the input doubles; above it the rest is compressed and offset.
    const auto lifted = ToneCurveBlock(128, 0);
    EXPECT_EQ(lifted[10], 20);
    EXPECT_EQ(lifted[63], 126);
    // This is 42 + 86 = 128, which continues the doubling below it without a jump: input 63 gave
    // 126.
    EXPECT_EQ(lifted[64], (128 * 64) / 192 + (64 * 344) / 256);
    // The sum is 170 + 86 = 256 here, so without the cap white would wrap to 0 in a byte.
    EXPECT_EQ(lifted[255], 255);
    const auto most = ToneCurveBlock(255, 0);  // h = 127: (65 * 255) / 192 + 170 saturates
    // (65 * 200) / 192 + 170 is 67 + 170, still below the cap.
    EXPECT_EQ(most[200], 237);
    EXPECT_EQ(most[255], 255);
}

TEST(QuantTable, QualityScalesTheBaseWithAFloorOfOne) {
    struct Case {
        std::uint16_t quality;
        std::uint16_t first, last;
    };
    // The base starts 32 (luminance) and ends 198 (chrominance 99 doubled).
    for (const Case c :
         {Case{0, 32, 198}, {50, 16, 99}, {75, 8, 49}, {99, 1, 1}, {100, 1, 1}, {150, 1, 1}}) {
        // The cases fit a factor of (100 - quality) / 100, rounded down: quality 75 turns 198 into
        // 49. At 99 the first entry would fall to 0 and is raised to 1, and 150 gives the same
        // ends as 100.
        const auto table = QuantTableForQuality(c.quality);
        EXPECT_EQ(table.front(), c.first) << c.quality;
        EXPECT_EQ(table.back(), c.last) << c.quality;
    }
}

}  // namespace
}  // namespace vistaro
