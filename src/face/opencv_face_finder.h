// The face finder on OpenCV's object detection: a cascade of LBP features for the face, one of
// Haar features for the eyes inside it, with the data files of Debian's opencv-data. The crown
// comes from the picture above the face (crown_finder.h); the chin from the eyes and the box.
// No OpenCV type appears here, so that only this adapter's source needs OpenCV's headers.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/face_finder.h"

namespace vistaro::face {

// The data files, under the data folder (the one that holds haarcascades/ and lbpcascades/).
inline constexpr const char* kFaceCascadeFile = "lbpcascades/lbpcascade_frontalface.xml";
inline constexpr const char* kEyeCascadeFile = "haarcascades/haarcascade_eye.xml";

class OpenCvFaceFinder final : public FaceFinder {
public:
    // Loads the cascades from `dataFolder`; Available() says whether both loaded. Sets OpenCV
    // to one thread for the whole process (cv::setNumThreads), so that a search never takes the
    // cores the live view and the rest of the station run on.
    explicit OpenCvFaceFinder(const std::string& dataFolder);
    ~OpenCvFaceFinder() override;
    OpenCvFaceFinder(const OpenCvFaceFinder&) = delete;
    OpenCvFaceFinder& operator=(const OpenCvFaceFinder&) = delete;

    std::string_view Name() const override { return "opencv"; }
    bool Available() const override { return problem_.empty(); }
    // Why it is not available: "face data file missing or unreadable: PATH".
    const std::string& Problem() const { return problem_; }
    std::optional<FaceMarks> Find(const FacePicture& picture) override;

private:
    struct Detectors;
    std::unique_ptr<Detectors> detectors_;
    std::string problem_;
};

}  // namespace vistaro::face
