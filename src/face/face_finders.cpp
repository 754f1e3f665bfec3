/*
 * Picks the OpenCV finder when it is compiled in and reports itself available, otherwise a
 * NoFaceFinder with the reason in `why`, so callers get an object either way.
 */
#include "face/face_finders.h"

#include <cstdlib>

#include "face/no_face_finder.h"
#ifdef VISTARO_FACE_OPENCV
#include "face/opencv_face_finder.h"
#endif

namespace vistaro {

namespace {

std::string BuiltInFolder() {
#ifdef VISTARO_FACE_DATA_DIR
    return VISTARO_FACE_DATA_DIR;
#else
    return {};
#endif
}

}  // namespace

std::string FaceDataFolder() {
    // A variable set to an empty string counts as unset.
    if (const char* folder = std::getenv(kFaceDataVariable); folder != nullptr && *folder != '\0')
        return folder;
    return BuiltInFolder();
}

std::unique_ptr<FaceFinder> MakeFaceFinder(std::string& why) {
    return MakeFaceFinder(FaceDataFolder(), why);
}

std::unique_ptr<FaceFinder> MakeFaceFinder(const std::string& dataFolder, std::string& why) {
    // Stays empty on success, so stale text can't pass for a failure.
    why.clear();
#ifdef VISTARO_FACE_OPENCV
    // An empty folder means the built-in one; the environment isn't consulted here.
    auto finder =
        std::make_unique<face::OpenCvFaceFinder>(dataFolder.empty() ? BuiltInFolder() : dataFolder);
    if (finder->Available()) return finder;
    why = finder->Problem();
#else
    (void)dataFolder;  // nothing in this build reads data files
    why = "this build has no face finder (built without OpenCV)";
#endif
    return std::make_unique<face::NoFaceFinder>();
}

}  // namespace vistaro
