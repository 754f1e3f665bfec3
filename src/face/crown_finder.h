// The top of the head, hair included, above a face that a detector has boxed. Detectors box the
// face from the brows (or the forehead) down, never the hair, so the crown comes from the
// picture itself: on the plain backdrop of an ID photograph the first rows above the face box
// that differ from the backdrop are the top of the hair.
#pragma once

#include "platform/face_finder.h"
#include "platform/geometry.h"

namespace vistaro::face {

// The row of the top of the head above `face` (in `picture`'s pixels): scans up from inside the
// box, row by row, against the backdrop as it is beside the head at that row (so a backdrop
// that darkens downwards or sideways is followed), until rows are the backdrop again. 0 when
// the head reaches the top row. A box outside the picture or an empty picture gives the box's
// top, clamped into the picture.
[[nodiscard]] int FindCrown(const FacePicture& picture, const Rect& face);

}  // namespace vistaro::face
