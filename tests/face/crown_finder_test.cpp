// The crown above a face box on small painted bitmaps: a dark or light head on plain, graded,
// noisy and blocky backdrops, and the heads whose crown is not in the picture.
#include "face/crown_finder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace vistaro::face {
namespace {

constexpr int kWidth = 120, kHeight = 160;

struct Colour {
    int r, g, b;
};

std::uint32_t Pack(Colour c) {
    const auto byte = [](int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); };
    return 0xFF000000u | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

// The backdrop's kinds: what makes a crown finder that compares with one fixed colour, or
// counts single pixels, go wrong.
enum class Backdrop { Plain, DarkerDownwards, DarkerRightwards, Noisy, Blocky };

Colour BackdropAt(Backdrop kind, int x, int y) {
    const Colour base{200, 215, 235};
    // A fixed hash of the position onto -1 .. 1.
    const auto hash = [](int a, int b) {
        std::uint32_t h = static_cast<std::uint32_t>(a) * 0x8DA6B343u ^
                          static_cast<std::uint32_t>(b) * 0xD8163841u;
        h ^= h >> 13;
        h *= 0x85EBCA6Bu;
        h ^= h >> 16;
        return static_cast<int>(h % 2001) / 1000.0 - 1.0;
    };
    switch (kind) {
        case Backdrop::Plain: return base;
        case Backdrop::DarkerDownwards: {
            const int d = 90 * y / kHeight;  // 90 levels from the top row to the bottom row
            return {base.r - d, base.g - d, base.b - d};
        }
        case Backdrop::DarkerRightwards: {
            const int d = 60 * x / kWidth;
            return {base.r - d, base.g - d, base.b - d};
        }
        case Backdrop::Noisy: {
            const int n = static_cast<int>(18 * hash(x, y));
            return {base.r + n, base.g + n, base.b - n};
        }
        case Backdrop::Blocky: {  // each 8 x 8 block off by up to 10 levels, as JPEG leaves it
            const int n = static_cast<int>(10 * hash(x / 8, y / 8));
            return {base.r + n, base.g + n, base.b + n};
        }
    }
    return base;
}

struct Head {
    int crown;  // the row of the top of the hair (may lie above the picture)
    Colour hair;
    int halfWidth;      // of the hair's ellipse
    int boxWidth = 40;  // the face box's, as the detector saw the face
};

// A head: a hair ellipse 80 rows tall whose top is at `crown`, with a skin-coloured face
// below it; the face box as a detector would give it, from the forehead down.
struct Portrait {
    std::vector<std::uint32_t> pixels;
    Rect face;
    FacePicture View() const { return {kWidth, kHeight, pixels}; }
};

Portrait Paint(Backdrop kind, const Head& head) {
    Portrait p;
    p.pixels.resize(static_cast<std::size_t>(kWidth) * kHeight);
    const double cx = kWidth / 2.0, cy = head.crown + 40.0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double u = (x + 0.5 - cx) / head.halfWidth, v = (y + 0.5 - cy) / 40.0;
            Colour c = BackdropAt(kind, x, y);
            if (u * u + v * v <= 1.0) c = head.hair;
            // The face: an ellipse from 25 rows under the crown to 80 rows under it.
            const double fu = (x + 0.5 - cx) / 20.0, fv = (y + 0.5 - (head.crown + 55.0)) / 30.0;
            if (fu * fu + fv * fv <= 1.0) c = {225, 175, 145};
            p.pixels[static_cast<std::size_t>(y) * kWidth + x] = Pack(c);
        }
    p.face = Rect{static_cast<int>(cx) - head.boxWidth / 2, head.crown + 35, head.boxWidth, 40};
    return p;
}

constexpr Colour kDarkHair{55, 38, 28};
constexpr Colour kFairHair{205, 175, 110};  // blond on a light backdrop: a small step

struct CrownCase {
    const char* name;
    Backdrop backdrop;
    Head head;
    int expected;
};

// By name: printed as raw bytes, the padding after `backdrop` would be read uninitialised.
void PrintTo(const CrownCase& c, std::ostream* os) { *os << c.name; }

class CrownOnBitmaps : public ::testing::TestWithParam<CrownCase> {};

TEST_P(CrownOnBitmaps, IsTheTopRowOfTheHair) {
    const CrownCase& c = GetParam();
    const Portrait p = Paint(c.backdrop, c.head);
    EXPECT_NEAR(FindCrown(p.View(), p.face), c.expected, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Backdrops, CrownOnBitmaps,
    ::testing::Values(
        CrownCase{"Plain", Backdrop::Plain, {30, kDarkHair, 30}, 30},
        CrownCase{"FairHair", Backdrop::Plain, {30, kFairHair, 30}, 30},
        CrownCase{"DarkerDownwards", Backdrop::DarkerDownwards, {30, kDarkHair, 30}, 30},
        CrownCase{"FairHairDarkerDownwards", Backdrop::DarkerDownwards, {30, kFairHair, 30}, 30},
        CrownCase{"DarkerRightwards", Backdrop::DarkerRightwards, {30, kDarkHair, 30}, 30},
        CrownCase{"Noisy", Backdrop::Noisy, {30, kDarkHair, 30}, 30},
        CrownCase{"FairHairNoisy", Backdrop::Noisy, {30, kFairHair, 30}, 30},
        CrownCase{"Blocky", Backdrop::Blocky, {30, kDarkHair, 30}, 30},
        // Hair from the top row down: the crown is at the top or above it.
        CrownCase{"HairReachesTheTopRow", Backdrop::Plain, {-12, kDarkHair, 30}, 0},
        CrownCase{"HairReachesTheTopRowNoisy", Backdrop::Noisy, {-12, kDarkHair, 30}, 0},
        // A face box so wide that the backdrop lies only near the picture's edges.
        CrownCase{"WideBoxBackdropAtTheEdges", Backdrop::Plain, {30, kDarkHair, 36, 72}, 30},
        CrownCase{"WideBoxNoisy", Backdrop::Noisy, {30, kDarkHair, 36, 72}, 30},
        // Zoomed in until the face fills the width: no backdrop beside the head to compare with.
        CrownCase{"HeadFillsTheWidth", Backdrop::Plain, {-12, kDarkHair, 90, 100}, 0}),
    [](const ::testing::TestParamInfo<CrownCase>& param) { return std::string(param.param.name); });

// Something dark above the head, parted from it by backdrop (a picture rail, the backdrop's
// edge): the crown is the hair's, not the rail's.
TEST(Crown, StopsAtTheBackdropAboveTheHair) {
    Portrait p = Paint(Backdrop::Plain, {40, kDarkHair, 30});
    for (int y = 10; y < 14; ++y)
        for (int x = 0; x < kWidth; ++x)
            p.pixels[static_cast<std::size_t>(y) * kWidth + x] = Pack({40, 40, 40});
    EXPECT_NEAR(FindCrown(p.View(), p.face), 40, 1);
}

TEST(Crown, WithoutAPictureOrOutsideItIsTheBoxTopKeptInside) {
    const Portrait p = Paint(Backdrop::Plain, {30, kDarkHair, 30});
    EXPECT_EQ(FindCrown(FacePicture{}, Rect{10, 20, 30, 30}), 0);
    EXPECT_EQ(FindCrown(FacePicture{kWidth, kHeight, {}}, Rect{10, 20, 30, 30}), 20);
    EXPECT_EQ(FindCrown(p.View(), Rect{kWidth + 5, 50, 30, 30}), 50);
    EXPECT_EQ(FindCrown(p.View(), Rect{10, kHeight + 40, 30, 30}), kHeight - 1);
    EXPECT_EQ(FindCrown(p.View(), Rect{10, 20, 0, 30}), 20);
}

}  // namespace
}  // namespace vistaro::face
