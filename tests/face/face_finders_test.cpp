// The factory: the best finder of the build, or "none" with the reason, and where it looks for
// the detectors' data files.
#include "face/face_finders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "face/no_face_finder.h"

namespace vistaro {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

TEST(NoFaceFinder, IsNotAvailableAndFindsNothing) {
    face::NoFaceFinder none;
    const std::vector<std::uint32_t> grey(16 * 16, 0xFF808080u);
    EXPECT_EQ(none.Name(), "none");
    EXPECT_FALSE(none.Available());
    EXPECT_FALSE(none.Find(FacePicture{16, 16, grey}).has_value());
}

#ifdef VISTARO_FACE_OPENCV
TEST(MakeFaceFinder, GivesOpenCvWithTheDataFilesOfTheBuild) {
    std::string why = "stale";
    const auto finder = MakeFaceFinder(std::string{}, why);
    EXPECT_EQ(finder->Name(), "opencv");
    EXPECT_TRUE(finder->Available());
    EXPECT_THAT(why, IsEmpty());
}

TEST(MakeFaceFinder, GivesNoneAndNamesTheMissingFileWhenTheFolderHasNone) {
    std::string why;
    const auto finder = MakeFaceFinder("/nonexistent/face-data", why);
    EXPECT_EQ(finder->Name(), "none");
    EXPECT_FALSE(finder->Available());
    EXPECT_THAT(why, HasSubstr("/nonexistent/face-data/lbpcascades/lbpcascade_frontalface.xml"));
}
#else
TEST(MakeFaceFinder, GivesNoneInABuildWithoutAFaceFinder) {
    std::string why;
    const auto finder = MakeFaceFinder(why);
    EXPECT_EQ(finder->Name(), "none");
    EXPECT_THAT(why, HasSubstr("no face finder"));
}
#endif

#ifndef _WIN32
// The variable names the folder over the built-in one; set but empty, it counts as unset.
TEST(FaceDataFolder, IsTheEnvironmentsWhenSet) {
    const char* before = std::getenv(kFaceDataVariable);
    const std::string saved = before ? before : "";
    ASSERT_EQ(setenv(kFaceDataVariable, "", 1), 0);
    const std::string builtIn = FaceDataFolder();
    ASSERT_EQ(setenv(kFaceDataVariable, "/srv/cascades", 1), 0);
    EXPECT_EQ(FaceDataFolder(), "/srv/cascades");
    std::string why;
    const auto finder = MakeFaceFinder(why);
#ifdef VISTARO_FACE_OPENCV
    EXPECT_THAT(why, HasSubstr("/srv/cascades/"));
    EXPECT_NE(builtIn, "");
#endif
    EXPECT_FALSE(finder->Available());
    if (before)
        (void)setenv(kFaceDataVariable, saved.c_str(), 1);  // restored as best it can be
    else
        (void)unsetenv(kFaceDataVariable);  // ditto
}
#endif

}  // namespace
}  // namespace vistaro
