#include "frontend/win32/native_controls.h"

#include <array>

namespace vistaro::win32 {
namespace {

constexpr DWORD kChild = WS_CHILD | WS_CLIPSIBLINGS;

// The keys of the station's keyboard handling beyond letters, digits, the keypad's digits and
// the function keys, which are ranges.
constexpr std::array kSingleKeys{VK_RETURN, VK_SHIFT, VK_CONTROL, VK_ESCAPE, VK_SPACE,   VK_LEFT,
                                 VK_UP,     VK_RIGHT, VK_DOWN,    VK_ADD,    VK_SUBTRACT};
static_assert(VK_NUMPAD0 + 9 == 0x69 && VK_F1 + 11 == 0x7B,
              "the ranges as the system numbers them");

// Bit 29 of a key message's lParam: Alt was down. Bit 30: the key was down before (a repeat).
constexpr LPARAM kAltDown = LPARAM{1} << 29;
constexpr LPARAM kWasDown = LPARAM{1} << 30;

}  // namespace

NativeControl NativeControlOf(const ControlTemplate& control) {
    const std::uint32_t s = control.style;
    const DWORD group = (s & kGroupStart) ? WS_GROUP : 0;
    switch (control.kind) {
        case ControlKind::PushButton: {
            DWORD style = kChild | ((s & kDefaultButton) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
            if (s & kBitmapButton) style |= BS_BITMAP;
            return {WC_BUTTONW, style | group, 0, false};
        }
        case ControlKind::GroupBox: return {WC_BUTTONW, kChild | BS_GROUPBOX | group, 0, false};
        case ControlKind::StaticText:
        case ControlKind::ComboBox: return {WC_STATICW, kChild | SS_LEFT | group, 0, false};
        case ControlKind::Picture:
            return {WC_STATICW, kChild | SS_ICON | SS_CENTERIMAGE | group, 0, false};
        case ControlKind::Edit: {
            DWORD style = kChild | WS_TABSTOP | group;
            if (s & kAutoHScroll) style |= ES_AUTOHSCROLL;
            if (s & kReadOnly) style |= ES_READONLY;
            if (s & kPassword) style |= ES_PASSWORD;
            if (s & kNumber) style |= ES_NUMBER;
            if (s & kMultiLine) style |= ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL;
            return {WC_EDITW, style, WS_EX_CLIENTEDGE, true};
        }
        case ControlKind::RadioButton:
            // Checked by the model, never by the button itself.
            return {WC_BUTTONW, kChild | BS_RADIOBUTTON | group, 0, false};
        case ControlKind::CheckBox:
            return {WC_BUTTONW, kChild | BS_CHECKBOX | WS_TABSTOP | group, 0, true};
        case ControlKind::TrackBar: {
            DWORD style = kChild | WS_TABSTOP | group;
            style |= (s & kVertical) ? TBS_VERT : TBS_HORZ;
            style |= (s & kNoTicks) ? TBS_NOTICKS : (TBS_AUTOTICKS | TBS_BOTH);
            return {TRACKBAR_CLASSW, style, 0, true};
        }
        case ControlKind::UpDown: {
            // No buddy of the system's and no arrow keys of its own: the model writes the
            // value into the edit beside it and steps it on Up and Down.
            DWORD style = kChild | group;
            if (!(s & kVertical)) style |= UDS_HORZ;
            return {UPDOWN_CLASSW, style, 0, false};
        }
        case ControlKind::TabControl:
            // The keyboard stays with the pages.
            return {WC_TABCONTROLW, kChild | WS_CLIPCHILDREN | TCS_FOCUSNEVER | group, 0, false};
        case ControlKind::LivePicture: return {kLivePictureClass, kChild | group, 0, false};
    }
    return {WC_STATICW, kChild, 0, false};
}

bool IsStationKey(int virtualKey) {
    const auto in = [virtualKey](int first, int last) {
        return virtualKey >= first && virtualKey <= last;
    };
    if (in('A', 'Z') || in('0', '9') || in(VK_NUMPAD0, VK_NUMPAD0 + 9) || in(VK_F1, VK_F1 + 11))
        return true;
    for (const int key : kSingleKeys)
        if (key == virtualKey) return true;
    return false;
}

std::optional<KeyEvent> KeyEventOf(UINT message, WPARAM wParam, LPARAM lParam) {
    KeyEvent event;
    switch (message) {
        case WM_KEYDOWN: event.down = true; break;
        case WM_KEYUP: break;
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
            if (lParam & kAltDown) return std::nullopt;
            event.down = message == WM_SYSKEYDOWN;
            event.noFocus = true;
            break;
        default: return std::nullopt;
    }
    event.virtualKey = static_cast<int>(wParam);
    if (!IsStationKey(event.virtualKey)) return std::nullopt;
    event.repeat = event.down && (lParam & kWasDown) != 0;
    return event;
}

std::vector<std::uint32_t> BitmapOverFace(const ButtonBitmap& bitmap, COLORREF face) {
    const std::uint32_t faceRed = GetRValue(face), faceGreen = GetGValue(face),
                        faceBlue = GetBValue(face);
    std::vector<std::uint32_t> out(bitmap.argb.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::uint32_t p = bitmap.argb[i];
        const std::uint32_t a = p >> 24;
        // Straight alpha: each channel is the picture's weighted by alpha plus the face's by the
        // rest, rounded.
        const auto blend = [a](std::uint32_t over, std::uint32_t under) {
            return (over * a + under * (255 - a) + 127) / 255;
        };
        const std::uint32_t r = blend((p >> 16) & 0xFF, faceRed);
        const std::uint32_t g = blend((p >> 8) & 0xFF, faceGreen);
        const std::uint32_t b = blend(p & 0xFF, faceBlue);
        out[i] = (r << 16) | (g << 8) | b;
    }
    return out;
}

BITMAPINFO LivePictureBitmapInfo(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down, as the picture is painted
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

}  // namespace vistaro::win32
