// The desktop side of `capture` on Windows: the picture the station put on the clipboard as
// CF_DIB, written as BMP or JPEG by the station's own imaging library with its resolution.
#pragma once

#include "host_commands.h"

namespace vistaro::host {

// Nothing to open (the clipboard belongs to the desktop every program of the session shares);
// writing reads the CF_DIB and puts the file in place only once it is complete.
PictureDesk ClipboardPictureDesk();

}  // namespace vistaro::host
