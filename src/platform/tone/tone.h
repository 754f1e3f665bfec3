// The beep: a real tone where there is sound output (ALSA), else the terminal bell. Blocks for
// the tone's length either way, as the station's sequences count on it. A library of its own
// (vistaro_tone), so that a desktop front end sounds the beep without the rest of the POSIX
// adapters.
#pragma once

#include "platform/clock.h"

namespace vistaro {

void PlayTone(int frequencyHz, Millis duration);

}  // namespace vistaro
