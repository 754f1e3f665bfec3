// The framing bands, the assessment of a found face against them, and the guides drawn over a
// plain picture: every band's failure, the colours, and the marks in their places.
#include "framing/framing_guides.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "framing/framing_bands.h"

namespace vistaro {
namespace {

constexpr Size kCrop{476, 635};

// A face whose crown, chin, eye line and centre are given in fractions of the crop, as the
// bands measure them (rows from the top; the eye line from the bottom).
FaceMarks FaceAt(double crown, double chin, double eyeLineFromBottom, double centre) {
    const int w = kCrop.width, h = kCrop.height;
    const int eyeRow = static_cast<int>(h - eyeLineFromBottom * h);
    const int middle = static_cast<int>(centre * w);
    FaceMarks marks;
    marks.crown = static_cast<int>(crown * h);
    marks.chin = static_cast<int>(chin * h) - 1;
    marks.face = {middle - 80, eyeRow - 60, 160, 200};
    marks.leftEye = {middle - 40, eyeRow};
    marks.rightEye = {middle + 40, eyeRow};
    marks.eyesFound = true;
    return marks;
}

TEST(FramingAssessment, EachBandsFailureAndTheAdviceForIt) {
    struct Case {
        const char* what;
        std::optional<FaceMarks> marks;
        FramingFault fault;
        const char* advice;
    };
    const Case cases[] = {
        {"within every band", FaceAt(0.08, 0.83, 0.60, 0.50), FramingFault::None,
         "Framed for the ID photo"},
        {"no face", std::nullopt, FramingFault::NoFace, "No face found"},
        {"head 60 % tall", FaceAt(0.20, 0.80, 0.55, 0.50), FramingFault::HeadTooSmall, "Zoom in"},
        {"head 85 % tall", FaceAt(0.05, 0.90, 0.55, 0.50), FramingFault::HeadTooLarge, "Zoom out"},
        {"eyes 75 % up", FaceAt(0.0, 0.75, 0.75, 0.50), FramingFault::EyesTooHigh,
         "Move the camera up"},
        {"eyes 45 % up", FaceAt(0.20, 0.95, 0.45, 0.50), FramingFault::EyesTooLow,
         "Move the camera down"},
        {"centre at 40 %", FaceAt(0.08, 0.83, 0.60, 0.40), FramingFault::FaceLeft,
         "Move the camera left"},
        {"centre at 60 %", FaceAt(0.08, 0.83, 0.60, 0.60), FramingFault::FaceRight,
         "Move the camera right"},
        // The zoom comes first: it moves everything else.
        {"small and off centre", FaceAt(0.30, 0.85, 0.40, 0.30), FramingFault::HeadTooSmall,
         "Zoom in"},
    };
    for (const Case& c : cases) {
        const FramingGuides guides = FramingGuides::Of(kCrop, c.marks);
        EXPECT_EQ(guides.assessment.fault, c.fault) << c.what;
        EXPECT_EQ(guides.Advice(), c.advice) << c.what;
        EXPECT_EQ(GuideColour(guides), c.fault == FramingFault::None ? kGuideGreen : kGuideAmber)
            << c.what;
    }
}

TEST(FramingAssessment, BandEdgesCountAsInside) {
    // A head exactly 70 % tall, eyes exactly half-way up, centre at exactly 45 %.
    FaceMarks marks;
    marks.crown = 100;
    marks.chin = 100 + 700 - 1;
    marks.leftEye = marks.rightEye = {0, 500};
    marks.face = {400, 300, 100, 100};  // centre column 450: (450 + 0.5) / 1000
    const FramingMeasure m = MeasureFace(marks, {1000, 1000});
    EXPECT_DOUBLE_EQ(m.headHeight, 0.70);
    EXPECT_DOUBLE_EQ(m.eyeLine, 0.50);
    EXPECT_EQ(AssessFraming(marks, {1000, 1000}).fault, FramingFault::None);
    EXPECT_EQ(AssessFraming(marks, {0, 0}).fault, FramingFault::NoFace);
}

// What the guides leave on a plain grey picture.
class GuidesDrawing : public ::testing::Test {
protected:
    static constexpr std::uint32_t kGrey = 0xFF808080u;
    PaintedImage Plain(Size size = kCrop) const {
        PaintedImage image;
        image.width = size.width;
        image.height = size.height;
        image.pixels.assign(static_cast<std::size_t>(size.width) * size.height, kGrey);
        return image;
    }
    static std::uint32_t At(const PaintedImage& image, int x, int y) {
        return image.pixels[static_cast<std::size_t>(y) * image.width + x];
    }
    static std::uint32_t Tinted(std::uint32_t colour) {
        std::uint32_t out = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8)
            out |= ((3 * ((kGrey >> shift) & 0xFF) + ((colour >> shift) & 0xFF)) / 4) << shift;
        return out;
    }
};

TEST_F(GuidesDrawing, BandsAndMarksInTheirPlacesInTheGuidesColour) {
    struct Case {
        const char* what;
        FaceMarks marks;
        std::uint32_t colour;
    };
    const Case cases[] = {
        {"framed", FaceAt(0.08, 0.83, 0.60, 0.50), kGuideGreen},
        {"too small", FaceAt(0.20, 0.80, 0.55, 0.50), kGuideAmber},
        {"off centre", FaceAt(0.08, 0.83, 0.60, 0.40), kGuideAmber},
        {"too large", FaceAt(0.05, 0.90, 0.55, 0.50), kGuideAmber},
        {"eyes too high", FaceAt(0.02, 0.77, 0.75, 0.50), kGuideAmber},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FramingGuides guides = FramingGuides::Of(kCrop, c.marks);
        const GuideLayout layout = LayOutGuides(guides);
        PaintedImage image = Plain();
        DrawFramingGuides(image, guides);

        // The eye band's edges, 30 % and 50 % down, dashed from the left edge.
        EXPECT_NEAR(layout.eyeRows.first, 0.30 * kCrop.height, 1);
        EXPECT_NEAR(layout.eyeRows.last, 0.50 * kCrop.height, 1);
        EXPECT_EQ(At(image, 0, layout.eyeRows.first), c.colour);
        EXPECT_EQ(At(image, 0, layout.eyeRows.last - 1), c.colour);
        EXPECT_EQ(At(image, 7, layout.eyeRows.first), kGrey);  // a gap of the dashes
        EXPECT_EQ(At(image, 0, layout.eyeRows.first + 1), kGrey);
        // The centre band's edges, 45 % and 55 % across.
        EXPECT_EQ(layout.centreColumns, (GuideSpan{214, 262}));
        EXPECT_EQ(At(image, layout.centreColumns.first, 0), c.colour);
        EXPECT_EQ(At(image, layout.centreColumns.last - 1, 0), c.colour);

        // The head bands: strips along both sides, 70-80 % of the height apart about the
        // head's middle, tinted; the crown and chin as solid lines across them.
        const double middle = (c.marks.crown + c.marks.chin + 1) / 2.0;
        EXPECT_NEAR(layout.chinRows.first - middle, 0.35 * kCrop.height, 1);
        EXPECT_NEAR(layout.chinRows.last - middle, 0.40 * kCrop.height, 1);
        EXPECT_NEAR(middle - layout.crownRows.last, 0.35 * kCrop.height, 1);
        const int strip = layout.stripWidth;
        const int inChinBand = (layout.chinRows.first + layout.chinRows.last) / 2;
        if (inChinBand != c.marks.chin && inChinBand != c.marks.chin + 1) {
            EXPECT_EQ(At(image, 0, inChinBand), Tinted(c.colour));
            EXPECT_EQ(At(image, kCrop.width - 1, inChinBand), Tinted(c.colour));
            EXPECT_EQ(At(image, strip, inChinBand), kGrey);  // the strip ends there
        }
        for (const int row : {c.marks.crown, c.marks.chin}) {
            EXPECT_EQ(At(image, 1, row), c.colour);
            EXPECT_EQ(At(image, c.marks.face.x + 5, row), c.colour);
            EXPECT_EQ(At(image, kCrop.width - 2, row), c.colour);
        }
        // The eyes' crosses and the centre's upright.
        EXPECT_EQ(At(image, c.marks.leftEye.x, c.marks.leftEye.y), c.colour);
        EXPECT_EQ(At(image, c.marks.rightEye.x + 5, c.marks.rightEye.y), c.colour);
        EXPECT_EQ(At(image, c.marks.CentreX(), c.marks.EyeLine() - 5), c.colour);
        // And nothing where no guide is: the middle of the eye band beside the face.
        EXPECT_EQ(At(image, 20, (layout.eyeRows.first + layout.eyeRows.last) / 2), kGrey);
    }
}

TEST_F(GuidesDrawing, WithoutAFaceOnlyTheFixedBandsInAmber) {
    const FramingGuides guides = FramingGuides::Of(kCrop, std::nullopt);
    const GuideLayout layout = LayOutGuides(guides);
    EXPECT_EQ(layout.crownRows, GuideSpan{});
    EXPECT_EQ(layout.chinRows, GuideSpan{});
    PaintedImage image = Plain();
    DrawFramingGuides(image, guides);
    EXPECT_EQ(At(image, 0, layout.eyeRows.first), kGuideAmber);
    EXPECT_EQ(At(image, layout.centreColumns.first, 0), kGuideAmber);
    std::size_t marked = 0;
    for (std::uint32_t pixel : image.pixels) marked += pixel != kGrey;
    // Two dashed rows and two dashed columns, six pixels in every ten.
    const std::size_t dashes = (2 * kCrop.width + 2 * kCrop.height) * 6 / 10;
    EXPECT_NEAR(static_cast<double>(marked), static_cast<double>(dashes), 8.0);
}

TEST_F(GuidesDrawing, NothingOnAPictureOfAnotherSizeAndMarksOffThePictureAreCut) {
    // The crop changed since the search: its marks would stand in the wrong places.
    const FramingGuides guides = FramingGuides::Of(kCrop, FaceAt(0.08, 0.83, 0.60, 0.50));
    PaintedImage other = Plain({468, 624});
    const PaintedImage before = other;
    DrawFramingGuides(other, guides);
    EXPECT_EQ(other.pixels, before.pixels);

    // A face reaching past every edge draws without touching memory outside the picture (the
    // sanitizers watch this).
    FaceMarks huge;
    huge.crown = -200;
    huge.chin = 900;
    huge.face = {-100, -100, 700, 900};
    huge.leftEye = {-10, -10};
    huge.rightEye = {600, 700};
    PaintedImage image = Plain();
    DrawFramingGuides(image, FramingGuides::Of(kCrop, huge));
    EXPECT_EQ(image.pixels.size(), static_cast<std::size_t>(kCrop.width) * kCrop.height);
}

}  // namespace
}  // namespace vistaro
