// The OpenCV face finder on the station's own live picture of the painted subject, whose eyes,
// crown and chin lie where the painter put them: at several zoom positions and both mounts the
// eye line and the crown are found within 2 % of the picture's height. And nothing is found
// where there is no face.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "face/face_finders.h"
#include "face/opencv_face_finder.h"
#include "face/painted_subject.h"
#include "sim/scene.h"
#include "sim/sim_head.h"
#include "support/station_harness.h"

namespace vistaro::test {
namespace {

struct Framing {
    const char* name;
    Mount mount;
    double magnification;  // from the widest to where the face still fits whole
    int cropWidth = 0, cropHeight = 0;
};

// Test names and failures show the name; printed as raw bytes, the padding after `mount`
// would be read uninitialised (valgrind says so).
void PrintTo(const Framing& f, std::ostream* os) { *os << f.name; }

class PaintedSubjectFound : public ::testing::TestWithParam<Framing> {};

TEST_P(PaintedSubjectFound, EyeLineAndCrownWithinTwoPercentOfTheHeight) {
    const Framing& f = GetParam();
    const LivePicture live =
        PaintedSubject(f.mount, ZoomFor(f.magnification), f.cropWidth, f.cropHeight);
    ASSERT_GT(live.image.height, 0);
    const FaceTruth& t = live.truth;
    // The truth lands on the painted eyes: dark iris at each eye centre.
    for (const double x : {t.leftEyeX, t.rightEyeX}) {
        const std::uint32_t p =
            live.image.pixels[static_cast<std::size_t>(t.eyeLine) * live.image.width +
                              static_cast<std::size_t>(x)];
        EXPECT_LT((p >> 8) & 0xFFu, 100u) << "no eye at the truth's " << x << "," << t.eyeLine;
    }

    face::OpenCvFaceFinder finder{FaceDataFolder()};
    ASSERT_TRUE(finder.Available()) << finder.Problem();
    const auto marks = finder.Find(live.View());
    ASSERT_TRUE(marks.has_value());
    const double tolerance = 0.02 * live.image.height;
    const double crown = std::max(t.crown, 0.0);  // above the picture: its top row
    EXPECT_NEAR(marks->EyeLine(), t.eyeLine, tolerance);
    EXPECT_NEAR(marks->crown, crown, tolerance);
    EXPECT_NEAR(marks->CentreX(), t.centreX, 0.02 * live.image.width);
    EXPECT_LT(marks->leftEye.x, t.centreX);
    EXPECT_GT(marks->rightEye.x, t.centreX);

    // The chin is an estimate from the box; its error is reported, not held to the 2 %.
    const double h = live.image.height;
    RecordProperty("eye_line_error_pct", std::to_string(100 * (marks->EyeLine() - t.eyeLine) / h));
    RecordProperty("crown_error_pct", std::to_string(100 * (marks->crown - crown) / h));
    RecordProperty("chin_error_pct", std::to_string(100 * (marks->chin - t.chin) / h));
    std::printf("%-22s %dx%d eyes %s: eye line %+.2f %%, crown %+.2f %%, chin %+.2f %%\n", f.name,
                live.image.width, live.image.height, marks->eyesFound ? "found" : "placed",
                100 * (marks->EyeLine() - t.eyeLine) / h, 100 * (marks->crown - crown) / h,
                100 * (marks->chin - t.chin) / h);
}

// The side mount's crown leaves the picture past about 1.1x, the upright one's past 1.25x; the
// face stays whole up to about 1.55x and 1.75x.
INSTANTIATE_TEST_SUITE_P(ZoomAndMount, PaintedSubjectFound,
                         ::testing::Values(Framing{"UprightWide", Mount::Upright, 1.0},
                                           Framing{"UprightCrownAtTop", Mount::Upright, 1.2},
                                           Framing{"UprightCrownAbove", Mount::Upright, 1.45},
                                           Framing{"UprightFaceFills", Mount::Upright, 1.7},
                                           Framing{"Upright640x480", Mount::Upright, 1.0, 640, 480},
                                           Framing{"OnItsSideWide", Mount::OnItsSide, 1.0},
                                           Framing{"OnItsSideCrownAbove", Mount::OnItsSide, 1.25},
                                           Framing{"OnItsSideFaceFills", Mount::OnItsSide, 1.5}),
                         [](const ::testing::TestParamInfo<Framing>& param) {
                             return std::string(param.param.name);
                         });

// The backdrop alone, through the station as the camera sees it, and a blank picture.
TEST(NoFace, IsFoundInTheBackdropAloneOrABlankPicture) {
    constexpr std::uint32_t kW = 360, kH = 240;
    std::vector<std::uint8_t> rgb(3 * kW * kH);
    for (std::uint32_t y = 0; y < kH; ++y)
        for (std::uint32_t x = 0; x < kW; ++x) {
            std::uint8_t* p = &rgb[3 * (y * kW + x)];
            p[0] = static_cast<std::uint8_t>(206 - 50 * y / kH);
            p[1] = static_cast<std::uint8_t>(222 - 48 * y / kH);
            p[2] = static_cast<std::uint8_t>(238 - 40 * y / kH);
        }
    sim::SimOptions options;
    options.scene = sim::Scene::FromPixels(kW, kH, rgb);
    StationHarness h(std::move(options), MemoryLog::kOff);
    ASSERT_TRUE(h.StartUp());
    PaintedImage backdrop;
    h.dlg.m_Display.Paint(backdrop);
    ASSERT_GT(backdrop.width, 0);

    face::OpenCvFaceFinder finder{FaceDataFolder()};
    ASSERT_TRUE(finder.Available()) << finder.Problem();
    EXPECT_FALSE(finder.Find({backdrop.width, backdrop.height, backdrop.pixels}).has_value());
    const std::vector<std::uint32_t> blank(640 * 480, 0xFF000000u);
    EXPECT_FALSE(finder.Find({640, 480, blank}).has_value());
    EXPECT_FALSE(finder.Find({}).has_value());
}

}  // namespace
}  // namespace vistaro::test
