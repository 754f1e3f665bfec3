// Planning a framing: where a found head would stand after the zoom changes its size by a ratio
// and the cut moves, and the ratio and the move that put it within every band. The zoom scales
// the picture about the frame's middle (the lens's axis), so every mark moves away from that
// point in proportion; the cut moves the whole picture. One whole head measured is enough to
// plan both.
#pragma once

#include "framing/framing_bands.h"
#include "platform/face_finder.h"
#include "platform/geometry.h"

namespace vistaro {

// A span of whole numbers, lo <= hi.
struct ShiftRange {
    int lo = 0;
    int hi = 0;
};

// What the plan may use: the zoom (or not), and how far the cut may still move from where it is
// (right and down positive), in the picture's pixels.
struct FramingRoom {
    Size picture;
    // The zoom's fixed point in the picture as it is cut now.
    double axisX = 0;
    double axisY = 0;
    bool zoom = true;
    ShiftRange shiftX;
    ShiftRange shiftY;
};

struct FramingPlan {
    double zoomRatio = 1;   // the head's size after the zoom over its size now
    Point shift;            // the cut's move
    bool feasible = false;  // false: no ratio and move put the head in every band
};

// The crown kept this far below the picture's top and the eye line this far inside its band's
// edges, of the picture's height: a head that moves a little must not leave them at once.
inline constexpr double kPlanCrownMargin = 0.02;
inline constexpr double kPlanEyeMargin = 0.02;

// For a whole head (crown below the top, chin above the bottom): the chin-to-crown height
// nearest its band's middle, then the eye line nearest its band's middle, that the room allows.
// Without the zoom only the cut moves. Not feasible: the ratio to the band's middle, and the
// move nearest to it.
FramingPlan PlanFraming(const FaceMarks& marks, const FramingRoom& room);

}  // namespace vistaro
