// The subject's face in a picture: where the face, its eyes, the crown of the head and the chin
// lie. The framing guides hold these against the ID photograph's geometry, and the framing by
// the zoom drives the head by them. Finding faces takes a library the core does not carry, so it
// sits behind this port; a system without one has the "none" adapter, which finds nothing and
// says so.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/geometry.h"

namespace vistaro {

// A picture to look at: width x height pixels, rows top-down, each 0x..RRGGBB (the top byte is
// ignored), as the display window paints the live picture.
struct FacePicture {
    int width = 0;
    int height = 0;
    std::span<const std::uint32_t> pixels;  // width * height
};

// What was found, in the picture's pixels.
struct FaceMarks {
    Rect face;               // the face's box as the detector sees it
    Point leftEye;           // the eye centre on the picture's left (the subject's right eye)
    Point rightEye;          // the eye centre on the picture's right
    bool eyesFound = false;  // false: both eyes placed from the face box's proportions
    int crown = 0;           // the row of the top of the head, hair included
    int chin = 0;            // the row of the bottom of the chin

    bool operator==(const FaceMarks&) const = default;
    // The eye line's row: midway between the two eye centres.
    constexpr int EyeLine() const { return (leftEye.y + rightEye.y) / 2; }
    // The face's centre column.
    constexpr int CentreX() const { return face.x + face.width / 2; }
};

class FaceFinder {
public:
    virtual ~FaceFinder() = default;
    // The library that finds the faces, for the log: "opencv", "none", ...
    virtual std::string_view Name() const = 0;
    // False for a finder that can find nothing (no library on this system, or its data files
    // missing): the station then offers no guides.
    virtual bool Available() const = 0;
    // The largest face in `picture`, or none. Takes the time it needs: callers run it off the
    // user-interface thread, or accept the wait. One call at a time per finder.
    virtual std::optional<FaceMarks> Find(const FacePicture& picture) = 0;
};

}  // namespace vistaro
