// Where the eyes and the chin sit in a detector's face box, for what the detector does not
// find itself. Each detector boxes a face its own way (from the brows or from the forehead, to
// the mouth or below the chin), so each has its own proportions, measured on frontal faces.
#pragma once

#include <utility>

#include "platform/geometry.h"

namespace vistaro::face {

// In fractions of the box: rows from its top, columns from its centre.
struct FaceBoxProportions {
    double eyeLine;      // the eyes' row
    double eyeHalfSpan;  // each eye's distance from the centre column, in box widths
    double chin;         // the chin's row (more than 1: below the box)
};

// The two eye centres (the picture's left first) placed by the proportions.
[[nodiscard]] constexpr std::pair<Point, Point> PlaceEyes(const Rect& face,
                                                          const FaceBoxProportions& p) {
    const int row = face.y + static_cast<int>(p.eyeLine * face.height + 0.5);
    const int centre = face.x + face.width / 2;
    const int half = static_cast<int>(p.eyeHalfSpan * face.width + 0.5);
    return {Point{centre - half, row}, Point{centre + half, row}};
}

// The chin's row. Found eyes place it better than the box does, as the eye line is where the
// detector is surest: the chin lies below the eye line by the box's eye-to-chin share.
[[nodiscard]] constexpr int EstimateChin(const Rect& face, int eyeLine,
                                         const FaceBoxProportions& p) {
    return eyeLine + static_cast<int>((p.chin - p.eyeLine) * face.height + 0.5);
}

}  // namespace vistaro::face
