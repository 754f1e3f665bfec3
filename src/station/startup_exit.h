// The exit codes with which the station's start-up ends the process: a capture device that does
// not open, a camera head that does not answer. The program's table of exit statuses (src/app)
// takes them from here, so the two cannot drift apart.
#pragma once

namespace vistaro {

inline constexpr int kExitNoDevice = 1;
inline constexpr int kExitNoHead = 2;

}  // namespace vistaro
