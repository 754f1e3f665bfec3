// The captions of the boxes beside the main window, for both systems on any system.
#include "app/box_caption.h"

#include <gtest/gtest.h>

#include <string_view>

namespace vistaro::app {
namespace {

struct SystemCase {
    const char* system;
    const WindowCaptions& captions;
    std::string_view box;    // a box without a caption of its own
    std::string_view about;  // the About box
};
const SystemCase kSystems[] = {
    // On Linux the boxes keep the station's name, as they always had.
    {"Linux", kPosixCaptions, "Vistaro", "Vistaro"},
    // On Windows "Vistaro" is the main window's alone: hosts and a second copy look for it.
    {"Windows", kWindowsCaptions, "Vistaro Station", "About Vistaro"},
};

TEST(WindowCaptions, ABoxWithoutACaptionOfItsOwnIsTitledAsItsSystemSays) {
    for (const SystemCase& c : kSystems) {
        EXPECT_EQ(BoxCaption("", c.captions), c.box) << c.system;
        EXPECT_EQ(BoxCaption("Error 0", c.captions), "Error 0") << c.system << ": its own";
        EXPECT_EQ(c.captions.about, c.about) << c.system;
    }
}

TEST(WindowCaptions, TheProgramUsesItsOwnSystemsCaptions) {
#ifdef _WIN32
    const SystemCase& mine = kSystems[1];
#else
    const SystemCase& mine = kSystems[0];
#endif
    EXPECT_EQ(BoxCaption(""), mine.box) << mine.system;
    EXPECT_EQ(kThisSystemCaptions.about, mine.about) << mine.system;
}

}  // namespace
}  // namespace vistaro::app
