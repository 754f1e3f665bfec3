// Framing by the zoom and the cut with the real face finder, on the simulated camera looking at
// the painted subject: from across the zoom's range the station frames it in at most five moves,
// and where it says so the head truly stands in every band (the painted geometry says where).
#include <gtest/gtest.h>

#include <string>

#include "face/face_finders.h"
#include "framing/face_search.h"
#include "head/head_commands.h"
#include "support/station_harness.h"
#include "support/subject_truth.h"

namespace vistaro::test {
namespace {

constexpr std::string_view kKey = "Software\\Vistaro";

class FramingWithTheFinder : public ::testing::Test {
protected:
    explicit FramingWithTheFinder(Mount mount = Mount::Side)
        : finder(MakeFaceFinder(noFinder)),
          search(*finder),
          h(OptionsFor(mount), LogLevel::Debug, &search),
          truth(mount) {
        truth.Watch(h);
    }

    std::string noFinder;
    std::unique_ptr<FaceFinder> finder;
    InlineFaceSearch search;
    StationHarness h;
    SubjectTruthFinder truth;
};

TEST_F(FramingWithTheFinder, FromAcrossTheZoomRangeTheHeadEndsInEveryBand) {
    ASSERT_TRUE(finder->Available()) << noFinder;
    h.registry.PutDword(kKey, "AutoFraming", 1);
    ASSERT_TRUE(h.StartUp());
    for (const int start : {0, 4096, 8192, 12288, 16384}) {
        SCOPED_TRACE("from zoom position " + std::to_string(start));
        h.dlg.SendHeadCommandWith(HeadCmd::SetZoomPosition, start, Millis{100});
        h.RunFor(Millis{100});
        const std::size_t logged = h.log.Lines().size();
        const CKeldaDlg::FramingOutcome outcome = h.dlg.FrameSubject();
        ASSERT_TRUE(outcome.framed) << outcome.why << FramingTrace(h, logged);
        EXPECT_LE(outcome.zoomSteps, CKeldaDlg::kFramingZoomSteps);
        EXPECT_LE(outcome.took, CKeldaDlg::kFramingTime);
        // What the finder measured, and where the head truly is.
        ASSERT_TRUE(outcome.measure);
        EXPECT_TRUE(kHeadHeightBand.Holds(outcome.measure->headHeight));
        EXPECT_TRUE(kEyeLineBand.Holds(outcome.measure->eyeLine));
        EXPECT_TRUE(kFaceCentreBand.Holds(outcome.measure->centre));
        const std::optional<FaceMarks> real = truth.Now();
        ASSERT_TRUE(real);
        const FramingAssessment actual =
            AssessFraming(real, {h.dlg.m_Display.m_PaintWidth, h.dlg.m_Display.m_PaintHeight});
        EXPECT_EQ(actual.fault, FramingFault::None) << FramingTrace(h, logged);
        EXPECT_GT(real->crown, 0);
    }
}

}  // namespace
}  // namespace vistaro::test

namespace vistaro::test {
namespace {

// Upright, the frame's 480 rows leave the painted subject's tall hair almost no room above a
// head of the band's height: framing may fail there, but never takes more than its bound, and
// says why; where it says it framed, it did.
class FramingUprightWithTheFinder : public FramingWithTheFinder {
protected:
    FramingUprightWithTheFinder() : FramingWithTheFinder(Mount::Upright) {}
};

TEST_F(FramingUprightWithTheFinder, ItFramesOrSaysWhyWithinItsBound) {
    ASSERT_TRUE(finder->Available()) << noFinder;
    h.registry.PutDword(kKey, "AutoFraming", 1);
    h.registry.PutDword(kKey, "RotationAngle", 0);
    ASSERT_TRUE(h.StartUp());
    for (const int start : {0, 4096, 8192, 12288, 16384}) {
        SCOPED_TRACE("from zoom position " + std::to_string(start));
        h.dlg.SendHeadCommandWith(HeadCmd::SetZoomPosition, start, Millis{100});
        h.RunFor(Millis{100});
        const CKeldaDlg::FramingOutcome outcome = h.dlg.FrameSubject();
        EXPECT_LE(outcome.zoomSteps, CKeldaDlg::kFramingZoomSteps);
        // The bound is checked before each move; a move and its look may end just past it.
        EXPECT_LE(outcome.took, CKeldaDlg::kFramingTime + Millis{500});
        if (!outcome.framed) {
            EXPECT_FALSE(outcome.why.empty());
            EXPECT_EQ(h.dlg.m_Display.GuideText(), "Not framed: " + outcome.why);
            continue;
        }
        // Framed as far as the finder can tell: at a band's edge, the truth lies within the
        // finder's own accuracy of it (the chin, estimated from the face box, within 2.5 % of
        // the height; the eye line and the centre within 2 %).
        const std::optional<FaceMarks> real = truth.Now();
        ASSERT_TRUE(real);
        const FramingMeasure m =
            MeasureFace(*real, {h.dlg.m_Display.m_PaintWidth, h.dlg.m_Display.m_PaintHeight});
        EXPECT_GT(real->crown, 0);
        EXPECT_TRUE(
            Band({kHeadHeightBand.low - 0.025, kHeadHeightBand.high + 0.025}).Holds(m.headHeight))
            << m.headHeight;
        EXPECT_TRUE(Band({kEyeLineBand.low - 0.02, kEyeLineBand.high + 0.02}).Holds(m.eyeLine));
        EXPECT_TRUE(
            Band({kFaceCentreBand.low - 0.02, kFaceCentreBand.high + 0.02}).Holds(m.centre));
    }
}

}  // namespace
}  // namespace vistaro::test
