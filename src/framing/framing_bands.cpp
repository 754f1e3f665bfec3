/*
 * Turns a face's pixel marks into fractions of the picture and names the first band they miss.
 * AssessFraming turns away an empty picture before MeasureFace divides by its size.
 */
#include "framing/framing_bands.h"

namespace vistaro {

FramingMeasure MeasureFace(const FaceMarks& marks, Size picture) {
    // Doubles, as integer division would truncate the fractions: crown 20 and chin 94 in 100 rows
    // give 75 / 100 = 0.75.
    const double height = picture.height;
    const double width = picture.width;
    // Rows count from the top; a row is a pixel tall, so the chin's row reaches to its bottom.
    return {(marks.chin + 1 - marks.crown) / height, (height - marks.EyeLine()) / height,
            (marks.CentreX() + 0.5) / width};
}

FramingAssessment AssessFraming(const std::optional<FaceMarks>& marks, Size picture) {
    if (!marks || picture.width <= 0 || picture.height <= 0) return {};
    const FramingMeasure m = MeasureFace(*marks, picture);
    // Strict comparisons let a value on a band's edge pass, as Band::Holds does.
    const auto fault = [&] {
        if (m.headHeight < kHeadHeightBand.low) return FramingFault::HeadTooSmall;
        if (m.headHeight > kHeadHeightBand.high) return FramingFault::HeadTooLarge;
        if (m.eyeLine > kEyeLineBand.high) return FramingFault::EyesTooHigh;
        if (m.eyeLine < kEyeLineBand.low) return FramingFault::EyesTooLow;
        if (m.centre < kFaceCentreBand.low) return FramingFault::FaceLeft;
        if (m.centre > kFaceCentreBand.high) return FramingFault::FaceRight;
        return FramingFault::None;
    }();
    return {fault, m};
}

}  // namespace vistaro
