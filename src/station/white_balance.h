// What the operator is told before a one-push white balance, shared by the main window's
// "Auto White Adjust" and the Flesh Tones page's "Accurate".
#pragma once

#include <string_view>

namespace vistaro {

// Word for word as the stations in the field show them; camera type 1 stations add a fourth
// line to the main window's box.
inline constexpr std::string_view kOnePushInstructions =
    "1.Position white or gray object in front of camera \r\n"
    "2.Zoom in so white objects is atleast 1/4 of screen size.\r\n"
    "3.Click OK and wait for beep to remove white object";
inline constexpr std::string_view kOnePushInstructionsType1 =
    "1.Position white or gray object in front of camera \r\n"
    "2.Zoom in so white objects is atleast 1/4 of screen size.\r\n"
    "3.Click OK and wait for beep to remove white object\r\n"
    "4.Click OK and wait for beep to remove white object";
inline constexpr std::string_view kOnePushCaption = "Accurate White Balance";

}  // namespace vistaro
