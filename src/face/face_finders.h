// The best face finder this build has: OpenCV's detectors where the build has them and their
// data files are found, else the "none" adapter with the reason for the operator and the log.
#pragma once

#include <memory>
#include <string>

#include "platform/face_finder.h"

namespace vistaro {

// The environment variable that names the folder of the detectors' data files (the one that
// holds haarcascades/ and lbpcascades/), over the folder found when the program was built.
inline constexpr const char* kFaceDataVariable = "VISTARO_FACE_DATA";

// The finder, and in `why` why it is "none" (empty when a real finder was made): "this build
// has no face finder", or which data file is missing at which path.
std::unique_ptr<FaceFinder> MakeFaceFinder(std::string& why);

// The same with the data folder given (empty: the one found when the program was built), for
// callers that take it from their own options, and for tests.
std::unique_ptr<FaceFinder> MakeFaceFinder(const std::string& dataFolder, std::string& why);

// The data folder MakeFaceFinder(why) uses: VISTARO_FACE_DATA when set and not empty, else the
// one found when the program was built (empty in a build without a face finder).
std::string FaceDataFolder();

}  // namespace vistaro
