// The painted subject as the station's live picture shows it, and where its eyes, crown and chin
// lie there: the truth the face finders are held against.
#pragma once

#include <cstdint>

#include "imaging/dib.h"
#include "platform/face_finder.h"

namespace vistaro::test {

// How the camera stands: upright (rotation 0, the 635 x 476 crop), or on its side, turned back
// by the station (rotation 1, the 476 x 635 crop).
enum class Mount : std::uint8_t { Upright, OnItsSide };

// Rows and columns in the live picture, unrounded.
struct FaceTruth {
    double leftEyeX = 0, rightEyeX = 0;
    double eyeLine = 0;
    double crown = 0;  // may lie above the picture (negative) when zoomed in
    double chin = 0;
    double centreX = 0;
};

struct LivePicture {
    PaintedImage image;
    FaceTruth truth;
    FacePicture View() const { return {image.width, image.height, image.pixels}; }
};

// The station started on the painted subject with the zoom at `zoomPosition` (0 to
// SimHead::kZoomMax) and the crop `cropWidth` x `cropHeight` (0: the rotation's default), after
// enough live view for whole frames; the live picture as the display window paints it.
LivePicture PaintedSubject(Mount mount, std::uint16_t zoomPosition, int cropWidth = 0,
                           int cropHeight = 0);

// The zoom position whose magnification is `magnification` (1 to 4).
std::uint16_t ZoomFor(double magnification);

}  // namespace vistaro::test
