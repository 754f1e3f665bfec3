// vistaro-host's way to the station on Linux: the station socket (StationClient).
#pragma once

#include <string>

#include "host_commands.h"

namespace vistaro::host {

// Connects to the station socket at `path`, waiting up to `timeout` for the station to let the
// connection in (status kExitTimedOut when it does not). Not reached otherwise: no socket there,
// nobody listening on it, or any other failure, each said with the path (status
// kExitNotRunning).
StationConnection ConnectToStationSocket(const std::string& path, Millis timeout);

}  // namespace vistaro::host
