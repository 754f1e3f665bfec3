// The single-copy rule of the station, the part that belongs to the core: once a running copy
// has been closed, the capture driver is asked to restart, so that the device the old copy
// held is clean for this one. The platform finds and closes the running copy
// (platform/posix/single_copy.h on this platform).
#pragma once

#include <string_view>

#include "platform/registry.h"

namespace vistaro {

// Where the driver looks for its restart request. This program only ever writes it.
inline constexpr std::string_view kDriverKey = "Software\\Tarrow Corvel Zoom UM";
inline constexpr std::string_view kRestartDriverValue = "RestartDriver";

// Writes "RestartDriver" = 1 (32-bit number) under kDriverKey, creating the key when absent,
// and closes the key, which writes it out. Called after a running copy was closed. The
// results are not examined: a store that cannot take the flag must not stop the start-up.
void WriteRestartFlag(Registry& registry);

}  // namespace vistaro
