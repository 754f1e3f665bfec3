// vistaro-host's way to the station on Windows: window messages.
//
// The station is the top-level window captioned "Vistaro". The tool sends it its messages with
// SendMessageTimeoutW and hears the station's notifications on a window of its own, whose
// handle WM_HOSTREGISTER hands over. That window is a message-only window (parent
// HWND_MESSAGE): the station sends to the handle it was given and never looks for it, and a
// message-only window takes sent messages by handle from any process like any other window,
// while it is never shown, never in the taskbar, never among the desktop's top-level windows
// (where a host or a second copy looks for "Vistaro") and hears no broadcasts.
#pragma once

#include "host_commands.h"

namespace vistaro::host {

// Finds the station's window and makes the tool's own. Not reached (status kExitNotRunning):
// no window captioned "Vistaro", or the tool's window could not be made, each said.
StationConnection ConnectToStationWindow();

}  // namespace vistaro::host
