// The framing guides in the station: off by default and then nothing new happens; the system
// menu's switch saved at once; the live picture searched at most every 100 ms and at least five
// times a second; the guides over the live picture only, never over a picture under review and
// never in a delivered picture.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "framing/face_search.h"
#include "resources/main_dialog.h"
#include "support/station_harness.h"

namespace vistaro {
namespace {

using test::StationHarness;

constexpr std::string_view kKey = "Software\\Vistaro";

// A finder that finds the same face in every picture, or none, and remembers what it saw.
class ScriptedFinder final : public FaceFinder {
public:
    explicit ScriptedFinder(bool available = true) : available_(available) {}
    std::string_view Name() const override { return "scripted"; }
    bool Available() const override { return available_; }
    std::optional<FaceMarks> Find(const FacePicture& picture) override {
        seen.push_back({picture.width, picture.height});
        return face;
    }
    std::optional<FaceMarks> face;
    std::vector<Size> seen;

private:
    bool available_;
};

FaceMarks SomeFace() {
    FaceMarks marks;
    marks.face = {160, 150, 160, 220};
    marks.leftEye = {200, 260};
    marks.rightEye = {280, 260};
    marks.eyesFound = true;
    marks.crown = 60;
    marks.chin = 520;
    return marks;
}

class FramingGuidesInTheStation : public ::testing::Test {
protected:
    explicit FramingGuidesInTheStation(bool available = true)
        : finder(available), search(finder), h({}, LogLevel::Debug, &search) {}

    std::optional<std::uint32_t> Stored() const { return h.registry.Dword(kKey, "FramingGuides"); }
    std::size_t Searches() const { return finder.seen.size(); }

    ScriptedFinder finder;
    InlineFaceSearch search;
    StationHarness h;
};

TEST_F(FramingGuidesInTheStation, OffByDefaultNothingSearchedNothingWritten) {
    ASSERT_TRUE(h.StartUp());
    EXPECT_TRUE(h.dlg.OffersFramingGuides());
    EXPECT_EQ(h.dlg.m_FramingGuides, 0);
    h.RunFor(Millis{2000});
    h.dlg.OnClose();
    EXPECT_EQ(Searches(), 0u);
    EXPECT_FALSE(h.dlg.m_Display.m_Guides);
    EXPECT_TRUE(h.dlg.m_Display.GuideText().empty());
    // A missing switch is not written back, by the load or by the close's save.
    EXPECT_FALSE(Stored());
}

TEST_F(FramingGuidesInTheStation, TheMenuSwitchSearchesTheLiveCropAndIsSavedAtOnce) {
    finder.face = SomeFace();
    ASSERT_TRUE(h.StartUp());
    h.dlg.OnSysCommand(IDM_FRAMINGGUIDES);
    EXPECT_EQ(h.dlg.m_FramingGuides, 1);
    EXPECT_EQ(Stored(), 1u);

    h.RunFor(Millis{1000});
    // The newest frame, every 100 ms at most, at least five times a second.
    EXPECT_GE(Searches(), 5u);
    EXPECT_LE(Searches(), 10u);
    const Size crop{h.dlg.m_Display.m_PaintWidth, h.dlg.m_Display.m_PaintHeight};
    for (const Size& seen : finder.seen) EXPECT_EQ(seen, crop);
    ASSERT_TRUE(h.dlg.m_Display.m_Guides);
    EXPECT_EQ(h.dlg.m_Display.m_Guides->marks, SomeFace());
    EXPECT_FALSE(h.dlg.m_Display.GuideText().empty());

    // Drawn over the live picture, which is otherwise the frame's crop.
    PaintedImage frame, painted;
    ASSERT_TRUE(h.dlg.m_Display.PaintFrame(frame));
    h.dlg.m_Display.Paint(painted);
    EXPECT_NE(painted.pixels, frame.pixels);

    // Off again: the guides go, the search stops, the switch is saved.
    h.dlg.OnSysCommand(IDM_FRAMINGGUIDES | 0x3);  // the low four bits do not count
    const std::size_t searched = Searches();
    h.RunFor(Millis{1000});
    EXPECT_EQ(Searches(), searched);
    EXPECT_FALSE(h.dlg.m_Display.m_Guides);
    EXPECT_EQ(Stored(), 0u);
    h.dlg.m_Display.Paint(painted);
    h.dlg.m_Display.PaintFrame(frame);
    EXPECT_EQ(painted.pixels, frame.pixels);
}

TEST_F(FramingGuidesInTheStation, NoFaceSaysSo) {
    ASSERT_TRUE(h.StartUp());
    h.dlg.OnSysCommand(IDM_FRAMINGGUIDES);
    h.RunFor(Millis{300});
    EXPECT_EQ(h.dlg.m_Display.GuideText(), "No face found");
    EXPECT_EQ(h.dlg.m_Display.GuideTextColour(), kGuideAmber);
}

TEST_F(FramingGuidesInTheStation, AStoredSwitchIsOnFromTheStart) {
    h.registry.PutDword(kKey, "FramingGuides", 7);  // any value but 0
    ASSERT_TRUE(h.StartUp());
    EXPECT_EQ(h.dlg.m_FramingGuides, 1);
    h.RunFor(Millis{300});
    EXPECT_GT(Searches(), 0u);
}

TEST_F(FramingGuidesInTheStation, NeverOverAPictureUnderReview) {
    finder.face = SomeFace();
    ASSERT_TRUE(h.StartUp());
    h.dlg.OnSysCommand(IDM_FRAMINGGUIDES);
    h.RunFor(Millis{300});
    ASSERT_TRUE(h.dlg.m_Display.m_Guides);
    h.ChooseCapture(0, 1);
    h.Click(IDC_CAPTURE);
    ASSERT_TRUE(h.dlg.UnderReview());
    const std::size_t searched = Searches();
    h.RunFor(Millis{500});
    EXPECT_EQ(Searches(), searched);  // nothing live to search
    EXPECT_TRUE(h.dlg.m_Display.GuideText().empty());
    PaintedImage painted;
    h.dlg.m_Display.Paint(painted);
    EXPECT_EQ(painted.pixels, h.dlg.m_Display.m_Review.pixels);
}

// The same picture is delivered with the guides on as with them off.
TEST(FramingGuidesAndDelivery, TheGuidesAreNeverInADeliveredPicture) {
    const auto capture = [](bool guides) {
        ScriptedFinder finder;
        finder.face = SomeFace();
        InlineFaceSearch search(finder);
        StationHarness h({}, LogLevel::Warning, &search);
        EXPECT_TRUE(h.StartUp());
        if (guides) h.dlg.OnSysCommand(IDM_FRAMINGGUIDES);
        h.RunFor(Millis{500});
        EXPECT_EQ(h.dlg.m_Display.m_Guides.has_value(), guides);
        h.ChooseCapture(0, 0);
        h.Click(IDC_CAPTURE);
        EXPECT_EQ(h.toolkit.Clipboard().size(), 1u);
        return h.toolkit.Clipboard().empty() ? std::vector<std::uint8_t>{}
                                             : h.toolkit.Clipboard()[0].bgrBottomUp;
    };
    const std::vector<std::uint8_t> plain = capture(false);
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(capture(true), plain);
}

class WithoutAFaceFinder : public FramingGuidesInTheStation {
protected:
    WithoutAFaceFinder() : FramingGuidesInTheStation(false) {}
};

TEST_F(WithoutAFaceFinder, TheSwitchDoesNothing) {
    h.registry.PutDword(kKey, "FramingGuides", 1);
    ASSERT_TRUE(h.StartUp());
    EXPECT_FALSE(h.dlg.OffersFramingGuides());
    h.dlg.OnSysCommand(IDM_FRAMINGGUIDES);
    h.RunFor(Millis{500});
    EXPECT_EQ(Searches(), 0u);
    EXPECT_FALSE(h.dlg.m_Display.m_Guides);
    EXPECT_EQ(Stored(), 1u);  // what was stored stays
}

}  // namespace
}  // namespace vistaro
