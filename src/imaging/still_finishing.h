// Finishing a still, as plain work on a bitmap: sharpened, turned when the camera lies on its
// side, cut to the crop around the centre the live preview shows; a flash picture of camera
// type 1 first has its bright field extracted and stretched back to full height. Colour
// corrections are applied from a pristine copy, so the operator can change them again and
// again.
#pragma once

#include <vector>

#include "imaging/imaging.h"
#include "platform/geometry.h"

namespace vistaro {

// How a still is finished: the camera type, whether it was a flash picture, and the settings
// that shape it ("Sharpness" 0..3, the crop size, the rotation 0, 1 or 2).
struct StillFinish {
    int cameraType = 0;
    bool flash = false;
    int sharpness = 0;
    int cropWidth = 0;
    int cropHeight = 0;
    int rotation = 0;
    // The crop moved from its centred place (right and down positive), as the live picture's.
    Point cutOffset{};
};

// The whole finishing of a picture just grabbed. The result is the rotation the cut used:
// `rotation` itself, or 0 for a rotation that is not 1 or 2 (which counts as none).
int FinishStill(ImgBitmap& picture, const StillFinish& finish);

// Sharpened by the strength of a "Sharpness" setting 0..3; any other setting leaves it as is.
void SharpenStill(ImgBitmap& picture, int sharpness);

// Turned for rotations 1 (clockwise) and 2, then cut to cropWidth x cropHeight centred in the
// picture area, which lies `frameOffset` columns into the frame, and moved by `offset`. A crop
// that does not fit the bitmap is cut to it rather than left uncut. The result is the rotation
// used (0 for unknown).
int CutStill(ImgBitmap& picture, int cropWidth, int cropHeight, int rotation, int frameOffset,
             Point offset = {});

// A flash frame of camera type 1: the flash lights the rows of one parity. The brighter field
// is gathered into the top rows, the rest dropped, and the field stretched back to the picture
// area's full height. The crop is not cut here.
void ExtractFlashField(ImgBitmap& picture);

// The pristine copy of a finished picture that colour corrections start from.
struct PixelCopy {
    int width = 0;
    int height = 0;
    std::vector<ImgColor> values;  // row after row
};
PixelCopy CopyPixels(const ImgBitmap& picture);

// The copy put back into `picture` with `red` and `blue` added to those channels, each kept
// within 0..255; green is as copied.
void CorrectColors(ImgBitmap& picture, const PixelCopy& copy, int red, int blue);

}  // namespace vistaro
