// What the simulated camera looks at: the painted subject, pictures from files and memory, and
// how any of them is framed and zoomed into packed 4:2:2 frames.
#include "sim/scene.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "sim/scene_file.h"
#include "sim/scene_synthetic.h"

namespace vistaro::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Renders into a buffer of exactly two bytes per pixel, which is what a packed 4:2:2 frame takes.
// The buffer starts zeroed and the view's other settings keep their defaults, so two calls with
// equal arguments can be compared byte for byte.
Bytes Render(const Scene& scene, std::uint32_t width, std::uint32_t height,
             double magnification = 1.0) {
    // Starting the product with a size_t makes the whole multiplication run in that type rather
    // than in 32 bits.
    Bytes frame(std::size_t{2} * width * height);
    SceneView view;
    view.magnification = magnification;
    scene.Render(width, height, view, frame);
    return frame;
}

struct Ycc {
    double y, cb, cr;
};

// Luma of pixel (x, y) and the chroma of its pair, averaged over a square of 2r + 1 pixels.
Ycc At(const Bytes& frame, std::uint32_t width, int x, int y, int r = 0) {
    // Nothing is clamped here: the whole square must lie inside the frame, so callers keep their
    // points at least r pixels from its edges.
    Ycc sum{0, 0, 0};
    int n = 0;
    for (int j = y - r; j <= y + r; ++j) {
        for (int i = x - r; i <= x + r; ++i) {
            // Two pixels share four bytes, in the order luma, cb, luma, cr. At width 8, pixel (5,
            // 1) belongs to the pair at 2 * 8 * 1 + 4 * 2 = 24, so its luma is byte 26 and its
            // chroma bytes 25 and 27. Chroma is added once per pixel, so a pair with both pixels
            // in the square weighs twice as much as one cut by its edge.
            const std::size_t pair = std::size_t{2} * width * j + 4 * (i / 2);
            sum.y += frame[pair + (i % 2 == 0 ? 0 : 2)];
            sum.cb += frame[pair + 1];
            sum.cr += frame[pair + 3];
            ++n;
        }
    }
    return {sum.y / n, sum.cb / n, sum.cr / n};
}

// --- The painted subject -----------------------------------------------------------------------

// Frame pixel of a point of the painted subject, given in its own units (1 = picture height).
struct FramePoint {
    int x, y;
};
// The origin of u and v is the centre of the picture, with v growing downwards, and both axes use
// the picture's height as their unit. The larger of the two ratios is the one that leaves no part
// of the frame uncovered, so a frame of another aspect loses some of the picture. Point (0, 0)
// lands on pixel (360, 240) of a 720 x 480 frame.
FramePoint Locate(double u, double v, std::uint32_t width, std::uint32_t height) {
    const double cover =
        std::max(width / double(kSyntheticWidth), height / double(kSyntheticHeight));
    const double scale = kSyntheticHeight * cover;  // frame pixels per unit
    // Taking the floor names the pixel whose area holds the point. The result may lie outside the
    // frame when the point is cropped away, so the probes must be ones that each tested frame size
    // shows.
    return {int(std::floor(width / 2.0 + u * scale)), int(std::floor(height / 2.0 + v * scale))};
}

// Both ends belong to the range.
struct Range {
    double min, max;
};

// One place to look at and the values allowed there; the text goes into the failure trace, as the
// numbers alone would not say which feature is wrong.
struct Probe {
    const char* what;
    double u, v;  // picture units
    Range y, cb, cr;
};

// Spans all values a byte can have, so a channel given this range is left unchecked.
constexpr Range kAny{0, 255};

// Where an operator would look, and what they would expect to see there.
const std::vector<Probe>& IdPhotoProbes() {
    using namespace subject;
    // Built on first use and then shared by both frame sizes. Facial features are given in the
    // head's own coordinates and converted, so they follow the head if its placement in the
    // picture changes; backdrop corners and clothes are given in picture units directly.
    static const std::vector<Probe> probes{
        {"light blue backdrop, top left", -0.55, -0.45, {190, 240}, {133, 150}, {105, 125}},
        {"light blue backdrop, top right", 0.45, -0.45, {190, 240}, {133, 150}, {105, 125}},
        {"backdrop left of the head", -0.2, HeadToPictureV(kEyeV), {170, 240}, {130, 150}, kAny},
        {"backdrop right of the head", 0.2, HeadToPictureV(kEyeV), {170, 240}, {130, 150}, kAny},
        {"forehead skin", 0.0, HeadToPictureV(-0.19), {150, 215}, {90, 118}, {140, 170}},
        {"left cheek skin",
         HeadToPicture(-0.08),
         HeadToPictureV(-0.03),
         {140, 215},
         {90, 118},
         {140, 172}},
        {"right cheek skin",
         HeadToPicture(0.08),
         HeadToPictureV(-0.03),
         {130, 215},
         {90, 118},
         {140, 172}},
        {"dark hair on the crown", 0.0, HeadToPictureV(-0.31), {0, 80}, kAny, kAny},
        {"left iris", HeadToPicture(-kEyeU), HeadToPictureV(kEyeV), {0, 100}, kAny, kAny},
        {"right iris", HeadToPicture(kEyeU), HeadToPictureV(kEyeV), {0, 100}, kAny, kAny},
        {"red lips", 0.0, HeadToPictureV(0.038), {60, 160}, kAny, {150, 200}},
        {"dark jacket, left", -0.3, 0.45, {0, 70}, {128, 150}, kAny},
        {"dark jacket, right", 0.3, 0.45, {0, 70}, {128, 150}, kAny},
        {"white shirt", 0.034, 0.42, {190, 255}, {118, 138}, {118, 138}},
        {"red tie", 0.0, 0.45, {20, 120}, kAny, {145, 200}},
    };
    return probes;
}

struct FrameSize {
    std::uint32_t width, height;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of its
// type. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const FrameSize& s, std::ostream* os) { *os << s.width << "x" << s.height; }
// Becomes the last part of the test's name, which may hold only letters, digits and underscores
// and must differ between parameters, for example 720x480.
std::string SizeName(const ::testing::TestParamInfo<FrameSize>& param) {
    return std::to_string(param.param.width) + "x" + std::to_string(param.param.height);
}

class SyntheticFrames : public ::testing::TestWithParam<FrameSize> {};

// Both camera types' frames (3:2 and 4:3) show the whole subject, framed as an ID photo.
TEST_P(SyntheticFrames, LookLikeAnIdPhoto) {
    const auto [width, height] = GetParam();
    const Bytes frame = Render(*Scene::Synthetic(), width, height);
    for (const Probe& probe : IdPhotoProbes()) {
        SCOPED_TRACE(probe.what);
        const FramePoint p = Locate(probe.u, probe.v, width, height);
        // A 3 x 3 mean, so that a single pixel of texture or an edge one pixel off does not decide
        // the result.
        const Ycc c = At(frame, width, p.x, p.y, 1);
        EXPECT_GE(c.y, probe.y.min);
        EXPECT_LE(c.y, probe.y.max);
        EXPECT_GE(c.cb, probe.cb.min);
        EXPECT_LE(c.cb, probe.cb.max);
        EXPECT_GE(c.cr, probe.cr.min);
        EXPECT_LE(c.cr, probe.cr.max);
    }

    // The backdrop darkens from top to bottom.
    const FramePoint top = Locate(-0.55, -0.45, width, height);
    // Same u as the upper point, so height is the only thing that differs. The means cover 5 x 5
    // pixels, and the margin of 15 levels is far more than rounding could produce.
    const FramePoint low = Locate(-0.55, 0.15, width, height);
    EXPECT_GT(At(frame, width, top.x, top.y, 2).y, At(frame, width, low.x, low.y, 2).y + 15);
}

// The line gratings at the edge carry far more fine detail than the plain backdrop beside them.
TEST_P(SyntheticFrames, SharpnessStripHasFineDetail) {
    const auto [width, height] = GetParam();
    const Bytes frame = Render(*Scene::Synthetic(), width, height);
    // Mean horizontal luma step over a box of the picture.
    const auto detail = [&, width = width, height = height](double u0, double u1) {
        // The box stops 0.02 short of the strip at top and bottom, which keeps the strip's own
        // ends out of the measurement.
        const FramePoint a = Locate(u0, subject::kStripTopV + 0.02, width, height);
        const FramePoint b = Locate(u1, subject::kStripBottomV - 0.02, width, height);
        double sum = 0;
        int n = 0;
        // Each step needs a right-hand neighbour inside the box, so a box 10 pixels wide gives 9
        // steps a row. The box must be at least two pixels wide and one high, or n stays 0 and the
        // division below has no meaning.
        for (int y = a.y; y < b.y; ++y)
            for (int x = a.x; x + 1 < b.x; ++x, ++n)
                sum += std::abs(At(frame, width, x + 1, y).y - At(frame, width, x, y).y);
        return sum / n;
    };
    // Both boxes keep clear of the strip's left edge, one by 0.005 inside and the other by 0.02
    // outside. The jump from backdrop to strip would otherwise count as fine detail.
    const double strip = detail(subject::kStripLeftU + 0.005, subject::kStripRightU - 0.005);
    const double backdrop = detail(subject::kStripLeftU - 0.1, subject::kStripLeftU - 0.02);
    // The fixed floor is needed beside the ratio: next to a perfectly flat backdrop, whose detail
    // is 0, the faintest pattern would pass the ratio alone.
    EXPECT_GT(strip, 8.0);
    EXPECT_GT(strip, 6 * backdrop);
}

// The two sizes have different aspects, so the same probes also check that the framing crops
// correctly.
INSTANTIATE_TEST_SUITE_P(CameraTypes, SyntheticFrames,
                         ::testing::Values(FrameSize{720, 480}, FrameSize{640, 480}), SizeName);

TEST(SyntheticScene, EveryInstanceRendersTheSameFrames) {
    const auto first = Scene::Synthetic();
    const auto second = Scene::Synthetic();
    for (const double magnification : {1.0, 1.7}) {
        const Bytes frame = Render(*first, 720, 480, magnification);
        // Repeating the render on one scene catches state left behind by an earlier call, while
        // the second scene catches anything that differs from one instance to another. Both use
        // exact equality, since other tests may rely on identical bytes.
        EXPECT_EQ(Render(*first, 720, 480, magnification), frame);
        EXPECT_EQ(Render(*second, 720, 480, magnification), frame);
    }
}

TEST(SyntheticScene, ZoomKeepsTheCentreAndPushesTheEdgesOut) {
    const auto scene = Scene::Synthetic();
    const Bytes whole = Render(*scene, 720, 480, 1.0);
    const Bytes zoomed = Render(*scene, 720, 480, 1.7);
    // Not exact equality, because a 3 x 3 square of the zoomed frame covers a smaller patch of the
    // picture than the same square of the whole one.
    EXPECT_NEAR(At(zoomed, 720, 360, 240, 1).y, At(whole, 720, 360, 240, 1).y, 3.0);
    // Everything else moves away from the centre by the zoom: the left iris is found 1.7 times
    // as far out, and where it was, there is now the skin beside the nose.
    const FramePoint iris = Locate(subject::HeadToPicture(-subject::kEyeU),
                                   subject::HeadToPictureV(subject::kEyeV), 720, 480);
    // The rest of the test means something only if the iris is dark where it was looked for, so a
    // miss stops it here.
    ASSERT_LT(At(whole, 720, iris.x, iris.y, 1).y, 100);
    // Distances are measured between pixel centres, hence the 0.5 added before scaling and taken
    // off afterwards. An iris at x = 330 would move to 360 + (330.5 - 360) * 1.7 - 0.5 = 309.35,
    // so pixel 309.
    const int zx = int(std::lround(360 + (iris.x + 0.5 - 360) * 1.7 - 0.5));
    const int zy = int(std::lround(240 + (iris.y + 0.5 - 240) * 1.7 - 0.5));
    EXPECT_LT(At(zoomed, 720, zx, zy, 1).y, 100);
    // Shows that the iris moved away and did not merely grow over its old place.
    EXPECT_GT(At(zoomed, 720, iris.x, iris.y, 1).y, 120);
}

// --- Framing and zoom, measured on pictures with known content -----------------------------------

// A picture whose red grows left to right and green top to bottom: every frame pixel's colour
// tells exactly where in the picture it was taken.
struct Ramp {
    // The aspect is 3:2, so a 720 x 480 frame shows all of it, while a 640 x 480 one shows the
    // middle 1280 columns and loses 80 on each side.
    static constexpr std::uint32_t kWidth = 1440, kHeight = 960;
    // Takes a continuous position in which column i has its centre at i + 0.5. The ramp therefore
    // runs from 0 at 0.5 to 255 at 1439.5 and passes 127.5 at the middle, 720. Positions beyond
    // the outermost centres get the edge's value through the clamp.
    static double Red(double x) { return std::clamp((x - 0.5) * 255.0 / (kWidth - 1), 0.0, 255.0); }
    static double Green(double y) {
        return std::clamp((y - 0.5) * 255.0 / (kHeight - 1), 0.0, 255.0);
    }
    static std::unique_ptr<Scene> Make() {
        Bytes rgb;
        for (std::uint32_t y = 0; y < kHeight; ++y) {
            for (std::uint32_t x = 0; x < kWidth; ++x) {
                // Storing whole levels moves a sample by up to half a level from the formula,
                // which is part of what the tolerance in the zoom test has to absorb.
                rgb.push_back(static_cast<std::uint8_t>(std::lround(Red(x + 0.5))));
                rgb.push_back(static_cast<std::uint8_t>(std::lround(Green(y + 0.5))));
                // Blue stays constant, so it enters the expected values as a fixed 128 and leaves
                // red and green to encode the position.
                rgb.push_back(128);
            }
        }
        return Scene::FromPixels(kWidth, kHeight, rgb);
    }
};

struct ZoomCase {
    std::uint32_t width, height;
    double magnification;
};
void PrintTo(const ZoomCase& c, std::ostream* os) {
    *os << c.width << "x" << c.height << " at " << c.magnification;
}

class PictureZoom : public ::testing::TestWithParam<ZoomCase> {};

// Frame pixel x shows picture column centre + (x + 0.5 - width / 2) * step, where step makes
// the picture just cover the frame at magnification 1 and shrinks with zoom; the same for
// rows. Chroma of a pixel pair comes from where its two pixels meet.
TEST_P(PictureZoom, EveryPixelComesFromWhereTheZoomPutsIt) {
    const ZoomCase c = GetParam();
    // Static, so the large ramp is built once and shared by all the zoom cases.
    static const auto scene = Ramp::Make();
    const Bytes frame = Render(*scene, c.width, c.height, c.magnification);
    const double cover = std::max(c.width / double(Ramp::kWidth), c.height / double(Ramp::kHeight));
    // Picture columns per frame pixel. For 640 x 480 at 2.0 the cover is max(0.444, 0.5) = 0.5 and
    // the step 1 / (0.5 * 2) = 1, so the frame's left edge lies at column 720 - 320 = 400.
    const double step = 1.0 / (cover * c.magnification);
    const auto column = [&](double x) { return Ramp::kWidth / 2.0 + (x - c.width / 2.0) * step; };
    const auto row = [&](double y) { return Ramp::kHeight / 2.0 + (y - c.height / 2.0) * step; };

    double worstLuma = 0, worstChroma = 0;
    for (std::uint32_t y = 0; y < c.height; ++y) {
        // One value serves luma and chroma of the row alike, as 4:2:2 halves the chroma across but
        // not down.
        const double g = Ramp::Green(row(y + 0.5));
        for (std::uint32_t x = 0; x < c.width; x += 2) {
            const std::size_t pair = std::size_t{2} * c.width * y + 2 * x;
            for (int i = 0; i < 2; ++i) {
                const double r = Ramp::Red(column(x + i + 0.5));
                const double luma = 0.299 * r + 0.587 * g + 0.114 * 128;
                // Keeping the worst deviation gives one assertion per channel kind instead of one
                // for each pixel of the frame.
                worstLuma = std::max(worstLuma, std::abs(frame[pair + 2 * i] - luma));
            }
            // The pair's pixels have their centres at x + 0.5 and x + 1.5, so x + 1.0 is the point
            // midway between them.
            const double r = Ramp::Red(column(x + 1.0));
            // The three weights add up to zero in both formulas, so a grey pixel gives exactly
            // 128.
            const double cb = 128 - 0.168736 * r - 0.331264 * g + 0.5 * 128;
            const double cr = 128 + 0.5 * r - 0.418688 * g - 0.081312 * 128;
            worstChroma = std::max(
                {worstChroma, std::abs(frame[pair + 1] - cb), std::abs(frame[pair + 3] - cr)});
        }
    }
    EXPECT_LE(worstLuma, 2.0);
    EXPECT_LE(worstChroma, 2.0);
}

// A point is not allowed in a test name, so the magnification is written in tenths: 1.7 becomes
// 720x480_x17. Rounding, not truncation, keeps a product such as 16.999 from turning into 16.
std::string ZoomName(const ::testing::TestParamInfo<ZoomCase>& param) {
    const ZoomCase& c = param.param;
    return std::to_string(c.width) + "x" + std::to_string(c.height) + "_x" +
           std::to_string(int(std::lround(c.magnification * 10)));
}

// The cases run from strong reduction, 160 x 120 with 8 picture columns per frame pixel, to
// enlargement, 720 x 480 at 4.0 with half a column per pixel. The 4:3 sizes add cropping at the
// sides.
INSTANTIATE_TEST_SUITE_P(Frames, PictureZoom,
                         ::testing::Values(ZoomCase{720, 480, 1.0}, ZoomCase{720, 480, 1.7},
                                           ZoomCase{720, 480, 4.0}, ZoomCase{640, 480, 1.0},
                                           ZoomCase{640, 480, 2.0}, ZoomCase{360, 240, 1.3},
                                           ZoomCase{160, 120, 1.0}),
                         ZoomName);

TEST(PictureZoom, MagnificationBelowOneShowsTheWholePicture) {
    const auto scene = Ramp::Make();
    const Bytes whole = Render(*scene, 320, 240, 1.0);
    // Used as they stand, zero would make the step infinite and a negative value would mirror the
    // picture. NaN is listed separately because it fails every ordered comparison, so a plain
    // "less than one" check does not catch it.
    for (const double magnification : {0.5, 0.0, -2.0, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_EQ(Render(*scene, 320, 240, magnification), whole) << magnification;
    }
}

struct Rgb {
    std::uint8_t r, g, b;
};
constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};

// Full-range BT.601 values of the colours above, as JFIF has them.
struct Expected {
    Rgb rgb;
    int y, cb, cr;
};
// Pure red gives luma 0.299 * 255 = 76.2, so 76, and cb 128 - 0.168736 * 255 = 84.97, so 85. Its
// cr would be 255.5, which has to saturate at 255 instead of wrapping round to 0; blue does the
// same in cb.
constexpr Expected kJfif[] = {{kRed, 76, 85, 255},      {kGreen, 150, 44, 21},
                              {kBlue, 29, 255, 107},    {kWhite, 255, 128, 128},
                              {{0, 0, 0}, 0, 128, 128}, {{128, 128, 128}, 128, 128, 128}};

// Knows the colours of the table above and no others; another colour fails the lookup. Chroma
// belongs to the pair, so a probe next to a colour edge may see its neighbour's colour too.
void ExpectColour(const Bytes& frame, std::uint32_t width, int x, int y, Rgb colour,
                  double tolerance) {
    const auto it = std::find_if(std::begin(kJfif), std::end(kJfif), [&](const Expected& e) {
        return e.rgb.r == colour.r && e.rgb.g == colour.g && e.rgb.b == colour.b;
    });
    // Guards the dereferences below. A failure here leaves this helper but not the test that
    // called it.
    ASSERT_NE(it, std::end(kJfif));
    const Ycc c = At(frame, width, x, y);
    EXPECT_NEAR(c.y, it->y, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(c.cb, it->cb, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(c.cr, it->cr, tolerance) << "at " << x << "," << y;
}

TEST(PictureScene, ColoursAreFullRangeJfifLumaAndChroma) {
    // A flat picture has nothing to blend between neighbours, so the comparison can demand the
    // exact values with a tolerance of zero.
    for (const Expected& e : kJfif) {
        // One pixel stretched over a whole frame: also the smallest picture there can be.
        const auto scene = Scene::FromPixels(1, 1, Bytes{e.rgb.r, e.rgb.g, e.rgb.b});
        ASSERT_NE(scene, nullptr);
        const Bytes frame = Render(*scene, 6, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) ExpectColour(frame, 6, x, y, e.rgb, 0.0);
    }
}

// The painter is called with picture pixels, whereas the probes are frame pixels. Probe colours
// must come from the JFIF table, since ExpectColour checks them.
struct CoverCase {
    const char* name;
    std::uint32_t pictureWidth, pictureHeight;
    std::function<Rgb(std::uint32_t x, std::uint32_t y)> paint;
    std::uint32_t frameWidth, frameHeight;
    std::vector<std::pair<FramePoint, Rgb>> probes;
};
void PrintTo(const CoverCase& c, std::ostream* os) { *os << c.name; }

class PictureCover : public ::testing::TestWithParam<CoverCase> {};

// The picture fills the frame with its aspect kept: a wider picture loses its sides, a taller
// one its top and bottom, evenly.
TEST_P(PictureCover, FillsTheFrameAndCropsTheOverhangEvenly) {
    const CoverCase& c = GetParam();
    Bytes rgb;
    for (std::uint32_t y = 0; y < c.pictureHeight; ++y) {
        for (std::uint32_t x = 0; x < c.pictureWidth; ++x) {
            const Rgb p = c.paint(x, y);
            rgb.insert(rgb.end(), {p.r, p.g, p.b});
        }
    }
    const auto scene = Scene::FromPixels(c.pictureWidth, c.pictureHeight, rgb);
    ASSERT_NE(scene, nullptr);
    const Bytes frame = Render(*scene, c.frameWidth, c.frameHeight);
    for (const auto& [point, colour] : c.probes)
        ExpectColour(frame, c.frameWidth, point.x, point.y, colour, 2.0);
}

// Accepts 0 to 3 without checking, so a painter must divide its picture into at most four parts:
// 1199 / 300 and 599 / 150 both give 3.
Rgb Bar(std::uint32_t index) {
    constexpr Rgb kBars[] = {kRed, kGreen, kBlue, kWhite};
    return kBars[index];
}

// In the second case the scale is 720 / 300 = 2.4, so green and blue meet at frame row (300 - 200)
// * 2.4 = 240, between the probes at 200 and 280. In the third the scale is 10 on both axes and
// nothing is cropped, so each quarter keeps its colour right into its corner.
INSTANTIATE_TEST_SUITE_P(
    Pictures, PictureCover,
    ::testing::Values(
        // 1200 x 600 into 4:3: 800 middle columns show, so bars 300 wide land at 0-80,
        // 80-320, 320-560 and 560-640.
        CoverCase{
            "Wider",
            1200,
            600,
            [](std::uint32_t x, std::uint32_t) { return Bar(x / 300); },
            640,
            480,
            {{{40, 240}, kRed}, {{200, 240}, kGreen}, {{440, 240}, kBlue}, {{600, 240}, kWhite}}},
        // 300 x 600 into 3:2: rows 200-400 show, the first and last bars not at all.
        CoverCase{
            "Taller",
            300,
            600,
            [](std::uint32_t, std::uint32_t y) { return Bar(y / 150); },
            720,
            480,
            {{{360, 4}, kGreen}, {{360, 200}, kGreen}, {{360, 280}, kBlue}, {{360, 476}, kBlue}}},
        CoverCase{"SameAspect",
                  64,
                  48,
                  [](std::uint32_t x, std::uint32_t y) { return Bar((x / 32) + 2 * (y / 24)); },
                  640,
                  480,
                  {{{8, 8}, kRed}, {{630, 8}, kGreen}, {{8, 470}, kBlue}, {{630, 470}, kWhite}}}),
    [](const ::testing::TestParamInfo<CoverCase>& param) { return std::string(param.param.name); });

// A 2 x 2 picture needs 12 bytes, so 11 is one short. In the second call the empty buffer does
// match 0 * 2 pixels, which shows that an empty picture is refused for its size and not for a
// mismatch.
TEST(PictureScene, FromPixelsRefusesAMismatchedBuffer) {
    EXPECT_EQ(Scene::FromPixels(2, 2, Bytes(11)), nullptr);
    EXPECT_EQ(Scene::FromPixels(0, 2, Bytes{}), nullptr);
}

TEST(PictureScene, LeavesTheBufferAloneForFramesItCannotFill) {
    const auto scene = Scene::Synthetic();
    struct Case {
        std::uint32_t width, height;
        std::size_t bytes;
    };
    // In turn: an odd width, which leaves one pixel without a partner; a buffer of 255 bytes where
    // 256 are needed; no rows; and no columns. The last two have bytes to spare, so any write
    // would show against the 0xAB fill.
    for (const Case c :
         {Case{15, 8, 2 * 15 * 8}, Case{16, 8, 2 * 16 * 8 - 1}, Case{16, 0, 64}, Case{0, 8, 64}}) {
        Bytes frame(c.bytes, 0xAB);
        scene->Render(c.width, c.height, {}, frame);
        EXPECT_EQ(frame, Bytes(c.bytes, 0xAB)) << c.width << "x" << c.height;
    }
}

// --- Picture files -----------------------------------------------------------------------------

class PictureFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The random number keeps test processes running side by side out of each other's folders.
        dir_ = std::filesystem::temp_directory_path() /
               ("vistaro_scene_test_" + std::to_string(std::random_device{}()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        // A parameterised test's name contains a slash, so its folder is two levels deep and both
        // have to be created.
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Binary mode stops Windows from expanding newlines inside pixel data. The stream is a
    // temporary that closes at the end of its statement, so the content has been flushed before
    // the path is handed back.
    std::string Write(const std::string& name, const Bytes& content) {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(content.data()),
                   static_cast<std::streamsize>(content.size()));
        return path;
    }

    std::filesystem::path dir_;
};

// Copies the characters without a terminating zero, so pixel bytes can follow a header directly.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A JPEG made by libjpeg-turbo from RGB (3 bytes per pixel) or grey (1 byte per pixel).
Bytes MakeJpeg(const Bytes& pixels, int width, int height, bool grey) {
    std::unique_ptr<void, int (*)(tjhandle)> tj(tjInitCompress(), tjDestroy);
    // A null pointer makes the library allocate the output, which must then be released with
    // tjFree once the bytes have been copied out.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // The 0 after the width means tightly packed rows. 4:4:4 at quality 95 keeps colour at full
    // resolution, so colours stay close enough to compare after decoding.
    const int rc =
        tjCompress2(tj.get(), pixels.data(), width, 0, height, grey ? TJPF_GRAY : TJPF_RGB, &out,
                    &size, grey ? TJSAMP_GRAY : TJSAMP_444, 95, 0);
    Bytes jpeg(out, out + (rc == 0 ? size : 0));
    tjFree(out);
    EXPECT_EQ(rc, 0) << tjGetErrorStr2(tj.get());
    return jpeg;
}

// Left half of one colour, right half of another.
Bytes HalfAndHalf(int width, int height, Rgb left, Rgb right) {
    Bytes rgb;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // An odd width gives the extra column to the right half: 5 columns split into 2 and 3.
            const Rgb p = x < width / 2 ? left : right;
            rgb.insert(rgb.end(), {p.r, p.g, p.b});
        }
    return rgb;
}

TEST_F(PictureFiles, BinaryPpmWithCommentsInItsHeader) {
    const std::string path =
        Write("subject.ppm", Concat(Text("P6\n# from the scanner\n4 2 # size\n#\n255\n"),
                                    HalfAndHalf(4, 2, kRed, kBlue)));
    std::string error;
    const auto scene = Scene::FromFile(path, error);
    ASSERT_NE(scene, nullptr) << error;
    const Bytes frame = Render(*scene, 8, 4);
    // The frame is twice the picture's size, so the colours meet at frame column 4; columns 1 and
    // 6 are far enough from it not to be blended.
    ExpectColour(frame, 8, 1, 1, kRed, 0.0);
    ExpectColour(frame, 8, 6, 2, kBlue, 0.0);
}

TEST_F(PictureFiles, Jpeg) {
    const std::string path =
        Write("subject.jpg", MakeJpeg(HalfAndHalf(96, 64, kGreen, kWhite), 96, 64, false));
    std::string error;
    const auto scene = Scene::FromFile(path, error);
    ASSERT_NE(scene, nullptr) << error;
    const Bytes frame = Render(*scene, 96, 64);
    // JPEG is lossy, hence the tolerance. Both probes are 28 columns from the seam at 48, well
    // away from any ringing beside it.
    ExpectColour(frame, 96, 20, 32, kGreen, 4.0);
    ExpectColour(frame, 96, 76, 32, kWhite, 4.0);
}

// Big photographs are reduced while they are decoded, never below what frames and zoom need.
TEST_F(PictureFiles, LargeJpegIsReducedWhileDecoding) {
    struct Case {
        int width, height, expectWidth, expectHeight;
    };
    // The first and third halve to 1100 rows. Halving the second would leave 500 rows, so it keeps
    // its full size.
    for (const Case c : {Case{2400, 2200, 1200, 1100}, Case{2000, 1000, 2000, 1000},
                         Case{4400, 2200, 2200, 1100}}) {
        const Bytes grey(std::size_t(c.width) * c.height, 90);
        RgbImage image;
        std::string reason;
        ASSERT_TRUE(DecodeJpeg(MakeJpeg(grey, c.width, c.height, true), image, reason)) << reason;
        EXPECT_EQ(image.width, std::uint32_t(c.expectWidth));
        EXPECT_EQ(image.height, std::uint32_t(c.expectHeight));
        // The middle byte may belong to any of the three channels, which does not matter for a
        // grey picture.
        EXPECT_NEAR(image.pixels[image.pixels.size() / 2], 90, 2);
    }
}

// A tiny 4:2:0 JPEG whose frame header claims `width` x `height`. A progressive one's decode
// would hold the whole picture's coefficients (3 bytes a pixel) before reading any data.
Bytes JpegClaiming(std::uint16_t width, std::uint16_t height, bool progressive) {
    std::unique_ptr<void, int (*)(tjhandle)> tj(tjInitCompress(), tjDestroy);
    const Bytes rgb = HalfAndHalf(16, 16, kRed, kBlue);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const int rc = tjCompress2(tj.get(), rgb.data(), 16, 0, 16, TJPF_RGB, &out, &size, TJSAMP_420,
                               50, progressive ? TJFLAG_PROGRESSIVE : 0);
    Bytes jpeg(out, out + (rc == 0 ? size : 0));
    tjFree(out);
    EXPECT_EQ(rc, 0) << tjGetErrorStr2(tj.get());
    // Starts after the two-byte start marker and looks for a baseline (C0) or progressive (C2)
    // frame header. The bound keeps the last byte patched, i + 8, inside the buffer.
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            // After the marker come two bytes of length and one of precision, then height and
            // width, high byte first. A claim of 31744 x 31868 writes 7C 7C for the height and 7C
            // 00 for the width. The compressed data still describes 16 x 16 pixels.
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(height);
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(width);
            return jpeg;
        }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

// A picture at the bound is decoded, reduced as any large photograph is.
TEST_F(PictureFiles, JpegAtTheSizeBoundIsTaken) {
    // Exactly 64,000,000 pixels, so the bound itself is still allowed.
    const Bytes grey(std::size_t{8000} * 8000, 90);
    RgbImage image;
    std::string reason;
    ASSERT_TRUE(DecodeJpeg(MakeJpeg(grey, 8000, 8000, true), image, reason)) << reason;
    // A quarter of each side.
    EXPECT_EQ(image.width, 2000u);
    EXPECT_EQ(image.height, 2000u);
}

// The content is a function, so the bytes are made when the test runs and not while the cases are
// registered. The reason need only appear somewhere in the message.
struct BadFile {
    const char* name;
    std::function<Bytes()> content;  // null: the file is not there at all
    const char* reason;
};
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

// Takes the parameter from WithParamInterface, since TestWithParam would bring in a second Test
// base beside the one from PictureFiles.
class BadPictureFiles : public PictureFiles, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadPictureFiles, AreRefusedWithTheFileAndTheReason) {
    const BadFile& c = GetParam();
    const std::string path =
        c.content ? Write("picture", c.content()) : (dir_ / "not-there.jpg").string();
    std::string error;
    EXPECT_EQ(Scene::FromFile(path, error), nullptr);
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the message begins with the path.
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
}

// Only a regular file is read: a FIFO would wait for a writer for ever, a folder or a device
// is no picture. Each is refused at once with what it is.
TEST_F(PictureFiles, AnythingButARegularFileIsRefusedWithoutOpeningIt) {
    struct Case {
        std::string path;
        const char* kind;
    };
    std::vector<Case> cases{{dir_.string(), "a folder"}};
#ifndef _WIN32
    // Carries a picture's extension, so the name gives no ground for refusing it. Opening it for
    // reading would block this test, not just fail it.
    const std::string fifo = (dir_ / "subject.jpg").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    cases.push_back({fifo, "a FIFO"});
    // Reading this to its end would never finish, as it supplies zeros without limit.
    cases.push_back({"/dev/zero", "a device"});
#endif
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(Scene::FromFile(c.path, error), nullptr) << c.path;
        EXPECT_EQ(error, c.path + ": not a regular file (" + c.kind + ")");
    }
}

// The start of the file is kept, so it is still recognised as a JPEG and fails for its missing
// data, not for its type.
Bytes HalfAJpeg() {
    const Bytes jpeg = MakeJpeg(HalfAndHalf(64, 64, kRed, kBlue), 64, 64, false);
    return Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2);
}

// Each entry is meant to break one rule. The 16-bit PPM has the 6 bytes its single pixel needs, so
// just its maxval is at fault, and 32769 x 1 is far below the pixel bound, so it tests the side
// limit alone. Megapixels are cut to whole millions: 31744 * 31868 = 1,011,617,792 reads 1011, and
// 8001 * 8000 = 64,008,000 reads 64 although it is refused.
INSTANTIATE_TEST_SUITE_P(
    Files, BadPictureFiles,
    ::testing::Values(
        BadFile{"Missing", nullptr, "cannot open"},
        BadFile{"Empty", [] { return Bytes{}; }, "empty"},
        BadFile{"TextPpm", [] { return Text("P3\n1 1\n255\n0 0 0\n"); }, "P3 is not supported"},
        BadFile{"SixteenBitPpm", [] { return Concat(Text("P6\n1 1\n65535\n"), Bytes(6)); },
                "maxval 65535"},
        BadFile{"TruncatedPpm", [] { return Concat(Text("P6\n2 2\n255\n"), Bytes(5)); },
                "truncated"},
        BadFile{"MalformedPpm", [] { return Text("P6\n2 x\n255\n"); }, "malformed"},
        BadFile{"EmptyPpm", [] { return Text("P6\n0 2\n255\n"); }, "out of range"},
        // Headers claiming far more than a scene needs are refused before anything is
        // allocated; those at the bound get as far as their missing data.
        BadFile{"HugePpm", [] { return Concat(Text("P6 31744 31868 255\n"), Bytes(6)); },
                "PPM picture of 31744x31868 (1011 megapixels) is past the bound of 64 megapixels"},
        BadFile{"PpmOnePixelPastTheBound",
                [] { return Concat(Text("P6\n8001 8000\n255\n"), Bytes(6)); },
                "picture of 8001x8000 (64 megapixels) is past the bound"},
        BadFile{"PpmSidePastTheBound", [] { return Concat(Text("P6\n32769 1\n255\n"), Bytes(6)); },
                "32768 pixels a side"},
        BadFile{"PpmAtTheBound", [] { return Concat(Text("P6\n8000 8000\n255\n"), Bytes(6)); },
                "truncated"},
        BadFile{"HugeProgressiveJpeg", [] { return JpegClaiming(31744, 31868, true); },
                "JPEG: picture of 31744x31868 (1011 megapixels) is past the bound of 64 "
                "megapixels"},
        BadFile{"HugeBaselineJpeg", [] { return JpegClaiming(40000, 30000, false); },
                "JPEG: picture of 40000x30000 (1200 megapixels)"},
        BadFile{"NotAPicture", [] { return Text("hello, camera"); }, "not a JPEG or PPM"},
        BadFile{"TruncatedJpeg", HalfAJpeg, "JPEG: Premature end"},
        BadFile{"GarbledJpeg",
                [] {
                    // These three bytes open a JPEG, so the file gets past the type check that
                    // stops the plain text above and fails in the decoder.
                    return Concat(Bytes{0xFF, 0xD8, 0xFF}, Text("garbage"));
                },
                "JPEG: "}),
    [](const ::testing::TestParamInfo<BadFile>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace vistaro::sim
