// The caption of a message box that has none of its own, as every Linux front end titles it:
// on screen and in the one-picture mode's "caption: text" lines alike. The station passes an
// empty caption for such a box ("the desktop's default"), so a front end may choose another:
// on Windows, where hosts and a second copy find the station as the top-level window
// captioned "Vistaro", no other window of the station may carry that caption.
#pragma once

#include <string_view>

namespace vistaro::app {

inline constexpr std::string_view kDefaultBoxCaption = "Vistaro";

// The caption a box shows: its own, or the default.
constexpr std::string_view BoxCaption(std::string_view own) {
    return own.empty() ? kDefaultBoxCaption : own;
}

}  // namespace vistaro::app
