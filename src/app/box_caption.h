// The captions of the station's windows besides the main one, per system: a message box that has
// no caption of its own (on screen and in the one-picture mode's "caption: text" lines alike) and
// the About box. The station passes an empty caption for such a box ("the desktop's default") and
// is given the About box's caption by the application layer, so that the core names no system.
//
// On Windows, hosts and a second copy find the station as the top-level window captioned exactly
// "Vistaro": no other window of the station may carry that caption there. On Linux they find it
// through the station socket, and the boxes keep the station's name.
#pragma once

#include <string_view>

#include "resources/main_dialog.h"

namespace vistaro::app {

struct WindowCaptions {
    std::string_view box;    // a message box without a caption of its own
    std::string_view about;  // the About box
};
inline constexpr WindowCaptions kPosixCaptions{"Vistaro", "Vistaro"};
inline constexpr WindowCaptions kWindowsCaptions{"Vistaro Station", "About Vistaro"};
#ifdef _WIN32
inline constexpr WindowCaptions kThisSystemCaptions = kWindowsCaptions;
#else
inline constexpr WindowCaptions kThisSystemCaptions = kPosixCaptions;
#endif

// The caption by which the station's window is found there is the main window's alone.
static_assert(kWindowsCaptions.box != kMainWindowCaption &&
              kWindowsCaptions.about != kMainWindowCaption);

// The caption a box shows: its own, or the system's default.
constexpr std::string_view BoxCaption(std::string_view own,
                                      const WindowCaptions& captions = kThisSystemCaptions) {
    return own.empty() ? captions.box : own;
}

}  // namespace vistaro::app
