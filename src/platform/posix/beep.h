// The beep: a real tone where there is sound output, else the terminal bell. Blocks for the
// tone's length either way, as the station's sequences count on it.
#pragma once

#include "platform/clock.h"

namespace vistaro {

void PlayTone(int frequencyHz, Millis duration);

}  // namespace vistaro
