// The Windows API as the station's Windows files see it: windows.h, the common controls and the
// common dialogs, with the macros taken back that would rewrite the project's own names.
//
// The dialog model and the toolkit port name some messages, keys and answers as the system
// numbers them (WM_MOUSEMOVE, TB_LINEUP, VK_RETURN, IDOK...) so that the core speaks the
// original platform's numbers without including it; the host channel names the host messages
// so too. windows.h defines the same names as macros, which would turn those declarations into
// nonsense, and MessageBox into MessageBoxW (PropertySheet into PropertySheetW), which would
// rename the toolkit's own call and the model's sheet. Every
// Windows file that also includes the project's ports (the window-message host channel, the
// Win32 front end through frontend/win32/win_api.h) includes the system's headers through this
// one, never directly: the macros are gone after it, the project's enumerators of the same
// value stand in for them, and the values are checked against the system's once, here (the
// dialog model's in the front end's header).
#pragma once

// Wide-character forms throughout: the station's text is UTF-8, widened at every call.
#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

namespace vistaro::windows_api {
// The system's values, kept before the macros go.
inline constexpr UINT kMouseMove = WM_MOUSEMOVE;
inline constexpr UINT kLButtonDown = WM_LBUTTONDOWN;
inline constexpr UINT kLButtonUp = WM_LBUTTONUP;
inline constexpr UINT kClose = WM_CLOSE;
inline constexpr UINT kCommand = WM_COMMAND;
inline constexpr UINT kUser = WM_USER;
inline constexpr int kLineUp = TB_LINEUP;
inline constexpr int kEndTrack = TB_ENDTRACK;
inline constexpr int kReturn = VK_RETURN;
inline constexpr int kF1 = VK_F1;
inline constexpr int kAdd = VK_ADD;
inline constexpr int kOk = IDOK;
inline constexpr int kNo = IDNO;
}  // namespace vistaro::windows_api

#undef WM_MOUSEMOVE
#undef WM_LBUTTONDOWN
#undef WM_LBUTTONUP
#undef WM_CLOSE
#undef WM_COMMAND
#undef WM_USER
#undef TB_LINEUP
#undef TB_LINEDOWN
#undef TB_PAGEUP
#undef TB_PAGEDOWN
#undef TB_THUMBPOSITION
#undef TB_THUMBTRACK
#undef TB_TOP
#undef TB_BOTTOM
#undef TB_ENDTRACK
#undef VK_RETURN
#undef VK_SHIFT
#undef VK_CONTROL
#undef VK_ESCAPE
#undef VK_SPACE
#undef VK_LEFT
#undef VK_UP
#undef VK_RIGHT
#undef VK_DOWN
#undef VK_NUMPAD0
#undef VK_ADD
#undef VK_SUBTRACT
#undef VK_F1
#undef IDOK
#undef IDCANCEL
#undef IDRETRY
#undef IDYES
#undef IDNO
#undef MessageBox
#undef PropertySheet

#include "platform/host_channel.h"
#include "platform/toolkit.h"

namespace vistaro::windows_api {
static_assert(vistaro::WM_CLOSE == kClose && vistaro::WM_COMMAND == kCommand &&
              vistaro::WM_USER == kUser);
static_assert(vistaro::VK_RETURN == kReturn && vistaro::VK_F1 == kF1 && vistaro::VK_ADD == kAdd);
static_assert(vistaro::IDOK == kOk && vistaro::IDNO == kNo);
}  // namespace vistaro::windows_api
