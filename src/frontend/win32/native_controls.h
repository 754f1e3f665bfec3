// How the station window renders the dialog model with the system's own controls, as plain
// functions of the model's data and the system's messages: which native control stands for a
// template's control, and what a native control's notification or a key message means to the
// model. They create no window, so the tests check them as tables.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "frontend/win32/win_api.h"
#include "resources/button_bitmaps.h"
#include "ui/dialog.h"

namespace vistaro::win32 {

// The window class of the live picture: the display window's child that shows what the
// preview paints.
inline constexpr const wchar_t* kLivePictureClass = L"VistaroLivePicture";

// A native control: its window class and the styles its template asks for. Every control is a
// child that clips its siblings, so that a group box drawn behind its controls never paints
// over them.
struct NativeControl {
    const wchar_t* windowClass = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    // Whether the control takes the keyboard focus when clicked. Buttons and radio buttons
    // leave it where it is, so that the arrow keys keep reaching the station's keyboard
    // handling after a click, as on the Linux desktop.
    bool takesFocus = true;
};
NativeControl NativeControlOf(const ControlTemplate& control);

// A key message as the dialog model hears it.
struct KeyEvent {
    bool down = false;
    int virtualKey = 0;
    bool repeat = false;
    // The message came to the active window because no window holds the keyboard focus.
    bool noFocus = false;
};
// WM_KEYDOWN and WM_KEYUP; WM_SYSKEYDOWN and WM_SYSKEYUP of a key pressed without Alt, which
// the system sends to the active window when no window has the keyboard focus. A key-down
// whose previous-state bit is set is a repeat of a held key. Nothing for other messages, for
// keys pressed with Alt (the desktop's: the system menu, Alt+F4) and for keys the station
// never sees.
std::optional<KeyEvent> KeyEventOf(UINT message, WPARAM wParam, LPARAM lParam);

// Whether the station hears a key at all: letters and digits, the keypad's digits, plus and
// minus, the function keys, Space, Shift, Ctrl, the arrows, Enter and Escape. Every other key
// stays the focused control's.
bool IsStationKey(int virtualKey);

// An up-down's UDN_DELTAPOS: whether the arrow clicked is the up arrow. The native control's
// own range is 0..2 at position 1 (the model keeps the real one), so the up arrow asks for +1.
inline bool UpDownArrowIsUp(int delta) { return delta > 0; }
inline constexpr int kUpDownNativeMin = 0;
inline constexpr int kUpDownNativeMax = 2;
inline constexpr int kUpDownNativePosition = 1;

// A button's picture drawn over the button's face colour, as a top-down 32-bit DIB's pixels
// (B G R and an unused byte): the straight alpha of the portable picture blended in, so the
// button shows it on every version of the common controls.
std::vector<std::uint32_t> BitmapOverFace(const ButtonBitmap& bitmap, COLORREF face);

// What the live picture's window shows: the painted picture's pixels (0x00RRGGBB, top-down,
// `width` a row) as a DIB for SetDIBitsToDevice.
BITMAPINFO LivePictureBitmapInfo(int width, int height);

}  // namespace vistaro::win32
