// vistaro-host's way to the station on Linux: the station socket (StationClient).
#pragma once

#include <string>

#include "host_commands.h"

namespace vistaro::host {

// Connects to the station socket at `path`. Not reached: no socket there, nobody listening on
// it, or any other failure, each said with the path (status kExitNotRunning).
StationConnection ConnectToStationSocket(const std::string& path);

}  // namespace vistaro::host
