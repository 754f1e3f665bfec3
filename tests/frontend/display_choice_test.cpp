// The platform the station starts Qt on, from what the environment names and what could be
// opened: X11 before Wayland, the user's own choice of platform kept, offscreen only for one
// picture, and otherwise a reason that names the display.
#include "frontend/qt/display_choice.h"

#include <gtest/gtest.h>

namespace vistaro::qt {
namespace {

TEST(DisplayChoice, FollowsWhatCanBeOpened) {
    struct Case {
        const char* what;
        DisplayFacts facts;
        bool unattended;
        std::string platform;
        std::string problem;
    };
    const std::string refused = "no X server accepted the connection";
    const Case cases[] = {
        {"X11 opens", {"", ":1", "", "", ""}, false, "xcb", ""},
        {"X11 before Wayland", {"", ":1", "", "wayland-0", ""}, false, "xcb", ""},
        {"X11 refuses, Wayland opens", {"", ":9", refused, "wayland-0", ""}, false, "wayland", ""},
        {"Wayland alone", {"", "", "", "wayland-0", ""}, false, "wayland", ""},
        {"X11 refuses",
         {"", ":99", refused, "", ""},
         false,
         "",
         "cannot open the display :99 (no X server accepted the connection)"},
        {"X11 refuses, one picture", {"", ":99", refused, "", ""}, true, "offscreen", ""},
        {"both refuse",
         {"", ":99", refused, "wayland-0", "Qt's Wayland platform plugin is not installed"},
         false,
         "",
         "cannot open the display :99 (no X server accepted the connection) or the Wayland "
         "display wayland-0 (Qt's Wayland platform plugin is not installed)"},
        {"Wayland refuses, one picture",
         {"", "", "", "wayland-0", "XDG_RUNTIME_DIR is not set"},
         true,
         "offscreen",
         ""},
        {"none set",
         {"", "", "", "", ""},
         false,
         "",
         "no display is set (neither DISPLAY nor WAYLAND_DISPLAY)"},
        {"none set, one picture", {"", "", "", "", ""}, true, "offscreen", ""},
        // The user's platform: xcb and wayland keep to theirs, any other is Qt's.
        {"xcb asked, X11 opens", {"xcb", ":1", "", "wayland-0", ""}, false, "xcb", ""},
        {"xcb asked, Wayland only",
         {"xcb", "", "", "wayland-0", ""},
         false,
         "",
         "no display is set (DISPLAY is empty)"},
        {"xcb asked, X11 refuses, one picture",
         {"xcb", ":99", refused, "", ""},
         true,
         "offscreen",
         ""},
        {"wayland-egl asked", {"wayland-egl", ":1", "", "wayland-0", ""}, false, "wayland-egl", ""},
        {"wayland asked, none set",
         {"wayland", ":1", "", "", ""},
         false,
         "",
         "no Wayland display is set (WAYLAND_DISPLAY is empty)"},
        {"offscreen asked", {"offscreen", ":99", "", "", ""}, false, "", ""},
        {"vnc asked, one picture", {"vnc", "", "", "", ""}, true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DisplayChoice choice = ChooseDisplay(c.facts, c.unattended);
        EXPECT_EQ(choice.platform, c.platform);
        EXPECT_EQ(choice.problem, c.problem);
    }
}

}  // namespace
}  // namespace vistaro::qt
