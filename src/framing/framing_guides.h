// The framing guides: the ID photograph's bands and the found face's marks, drawn over the live
// picture in the crop's own coordinates, so the operator sees at once what to change. Only the
// live picture carries them; a delivered picture is made from the frame, never from what the
// display window paints.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "framing/framing_bands.h"
#include "imaging/dib.h"
#include "platform/face_finder.h"
#include "platform/geometry.h"

namespace vistaro {

// What the last search found, on a picture of `picture`'s size.
struct FramingGuides {
    Size picture;
    std::optional<FaceMarks> marks;
    FramingAssessment assessment;

    static FramingGuides Of(Size picture, const std::optional<FaceMarks>& marks) {
        return {picture, marks, AssessFraming(marks, picture)};
    }
    std::string_view Advice() const { return AdviceOf(assessment.fault); }
};

// Green when the subject is within every band, amber otherwise (no face included): 0xAARRGGBB.
inline constexpr std::uint32_t kGuideGreen = 0xFF3CD25Au;
inline constexpr std::uint32_t kGuideAmber = 0xFFFFB020u;
constexpr std::uint32_t GuideColour(const FramingGuides& guides) {
    return guides.assessment.Framed() ? kGuideGreen : kGuideAmber;
}

// Where the bands lie in a picture of `picture`'s size, in its pixels: half-open row or column
// spans [first, last).
struct GuideSpan {
    int first = 0;
    int last = 0;
    bool operator==(const GuideSpan&) const = default;
};
struct GuideLayout {
    GuideSpan eyeRows;        // the eye line's band
    GuideSpan centreColumns;  // the face centre's band
    // Where the crown and the chin must lie for a head of the band's height about the found
    // head's middle; empty without a face.
    GuideSpan crownRows;
    GuideSpan chinRows;
    int stripWidth = 0;  // the head bands are strips this wide along the picture's sides
};
GuideLayout LayOutGuides(const FramingGuides& guides);

// Draws the guides over `image`. Nothing when the image is not of the size the face was looked
// for in: the crop changed since, and the marks would stand in the wrong places.
void DrawFramingGuides(PaintedImage& image, const FramingGuides& guides);

}  // namespace vistaro
