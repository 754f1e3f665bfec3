// The Windows API as the station window's files see it: platform/win32/windows_api.h (windows.h,
// the common controls and dialogs, without the macros that clash with the project's names) and
// the dialog model, whose mouse messages and track bar codes are checked against the system's
// here.
#pragma once

#include "platform/win32/windows_api.h"
#include "ui/dialog.h"

namespace vistaro::windows_api {
static_assert(vistaro::WM_MOUSEMOVE == kMouseMove && vistaro::WM_LBUTTONDOWN == kLButtonDown &&
              vistaro::WM_LBUTTONUP == kLButtonUp);
static_assert(vistaro::TB_LINEUP == kLineUp && vistaro::TB_ENDTRACK == kEndTrack);
}  // namespace vistaro::windows_api
