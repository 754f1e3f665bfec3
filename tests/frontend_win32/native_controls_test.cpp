// The station window's mapping of the dialog model onto the system's controls and back, without
// a window: which native control renders each kind of control, and what a key message means to
// the station.
#include "frontend/win32/native_controls.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace vistaro::win32 {
namespace {

struct ControlCase {
    const char* name;
    ControlKind kind;
    std::uint32_t style;
    const wchar_t* windowClass;
    DWORD mustHave;     // style bits the native control must carry
    DWORD mustNotHave;  // and those it must not
    DWORD exStyle;
    bool takesFocus;
};

constexpr DWORD kChild = WS_CHILD | WS_CLIPSIBLINGS;
// The button types live in the low four bits of the style, as numbers rather than flags.
constexpr DWORD kButtonType = 0xF;

const ControlCase kControlCases[] = {
    {"push button", ControlKind::PushButton, kStyleNone, WC_BUTTONW, kChild | BS_PUSHBUTTON,
     WS_TABSTOP | BS_BITMAP, 0, false},
    {"default button", ControlKind::PushButton, kDefaultButton, WC_BUTTONW,
     kChild | BS_DEFPUSHBUTTON, 0, 0, false},
    {"image button", ControlKind::PushButton, kBitmapButton, WC_BUTTONW, kChild | BS_BITMAP, 0, 0,
     false},
    // The model checks radio buttons and check boxes; the native ones never check themselves.
    {"radio button", ControlKind::RadioButton, kAutoRadio, WC_BUTTONW, kChild | BS_RADIOBUTTON,
     WS_GROUP, 0, false},
    {"first of a group", ControlKind::RadioButton, kAutoRadio | kGroupStart, WC_BUTTONW,
     kChild | BS_RADIOBUTTON | WS_GROUP, 0, 0, false},
    {"check box", ControlKind::CheckBox, kAutoCheck, WC_BUTTONW, kChild | BS_CHECKBOX | WS_TABSTOP,
     0, 0, true},
    {"group box", ControlKind::GroupBox, kStyleNone, WC_BUTTONW, kChild | BS_GROUPBOX, WS_TABSTOP,
     0, false},
    {"label", ControlKind::StaticText, kStyleNone, WC_STATICW, kChild | SS_LEFT, 0, 0, false},
    {"icon", ControlKind::Picture, kStyleNone, WC_STATICW, kChild | SS_ICON, 0, 0, false},
    {"edit", ControlKind::Edit, kAutoHScroll, WC_EDITW, kChild | WS_TABSTOP | ES_AUTOHSCROLL,
     ES_READONLY | ES_PASSWORD, WS_EX_CLIENTEDGE, true},
    {"read-only edit", ControlKind::Edit, kReadOnly, WC_EDITW, kChild | ES_READONLY, 0,
     WS_EX_CLIENTEDGE, true},
    {"password edit", ControlKind::Edit, kPassword, WC_EDITW, kChild | ES_PASSWORD, 0,
     WS_EX_CLIENTEDGE, true},
    {"number edit", ControlKind::Edit, kNumber, WC_EDITW, kChild | ES_NUMBER, 0, WS_EX_CLIENTEDGE,
     true},
    {"vertical track bar", ControlKind::TrackBar, kVertical | kNoTicks, TRACKBAR_CLASSW,
     kChild | TBS_VERT | TBS_NOTICKS, TBS_AUTOTICKS, 0, true},
    {"track bar with ticks", ControlKind::TrackBar, kStyleNone, TRACKBAR_CLASSW,
     kChild | TBS_AUTOTICKS | TBS_BOTH, TBS_VERT | TBS_NOTICKS, 0, true},
    // No buddy of the system's and no arrow keys of its own: the model does both.
    {"up-down", ControlKind::UpDown, kVertical, UPDOWN_CLASSW, kChild,
     UDS_HORZ | UDS_SETBUDDYINT | UDS_AUTOBUDDY | UDS_ARROWKEYS | WS_TABSTOP, 0, false},
    {"tab control", ControlKind::TabControl, kStyleNone, WC_TABCONTROLW, kChild | TCS_FOCUSNEVER, 0,
     0, false},
    {"live picture", ControlKind::LivePicture, kStyleNone, kLivePictureClass, kChild, WS_TABSTOP, 0,
     false},
};

TEST(NativeControls, EachKindOfControlIsTheSystemsOwnWithTheStylesItsTemplateAsksFor) {
    for (const ControlCase& c : kControlCases) {
        SCOPED_TRACE(c.name);
        const ControlTemplate t{1000, c.kind, "", c.style, {}};
        const NativeControl native = NativeControlOf(t);
        ASSERT_NE(native.windowClass, nullptr);
        EXPECT_EQ(std::wcscmp(native.windowClass, c.windowClass), 0);
        const DWORD buttonType = c.mustHave & kButtonType;
        if (std::wcscmp(c.windowClass, WC_BUTTONW) == 0) {
            EXPECT_EQ(native.style & kButtonType, buttonType);
        }
        EXPECT_EQ(native.style & (c.mustHave & ~kButtonType), c.mustHave & ~kButtonType);
        EXPECT_EQ(native.style & c.mustNotHave, 0u);
        EXPECT_EQ(native.exStyle, c.exStyle);
        EXPECT_EQ(native.takesFocus, c.takesFocus);
        // Shown and enabled as the model says, after it is made.
        EXPECT_EQ(native.style & (WS_VISIBLE | WS_DISABLED), 0u);
    }
}

struct KeyCase {
    const char* name;
    UINT message;
    WPARAM key;
    LPARAM lParam;
    std::optional<KeyEvent> expected;
};

constexpr LPARAM kWasDown = LPARAM{1} << 30;
constexpr LPARAM kAlt = LPARAM{1} << 29;
constexpr LPARAM kReleased = LPARAM{1} << 31;
constexpr LPARAM kOnce = 1;  // the repeat count

const KeyCase kKeyCases[] = {
    {"a press", WM_KEYDOWN, VK_ADD, kOnce, KeyEvent{true, VK_ADD, false, false}},
    {"the auto-repeat of a held key", WM_KEYDOWN, VK_ADD, kOnce | kWasDown,
     KeyEvent{true, VK_ADD, true, false}},
    // A release always has its previous-state bit set: it is one release, never a repeat.
    {"the release", WM_KEYUP, VK_ADD, kOnce | kWasDown | kReleased,
     KeyEvent{false, VK_ADD, false, false}},
    {"a letter", WM_KEYDOWN, 'K', kOnce, KeyEvent{true, 'K', false, false}},
    {"a keypad digit", WM_KEYDOWN, VK_NUMPAD0 + 7, kOnce,
     KeyEvent{true, VK_NUMPAD0 + 7, false, false}},
    {"F12", WM_KEYDOWN, VK_F1 + 11, kOnce, KeyEvent{true, VK_F1 + 11, false, false}},
    {"Up", WM_KEYDOWN, VK_UP, kOnce, KeyEvent{true, VK_UP, false, false}},
    {"Enter", WM_KEYDOWN, VK_RETURN, kOnce, KeyEvent{true, VK_RETURN, false, false}},
    // With no window holding the focus, the system sends keys to the active window as system
    // keys, without Alt.
    {"a key when no window has the focus", WM_SYSKEYDOWN, VK_DOWN, kOnce,
     KeyEvent{true, VK_DOWN, false, true}},
    {"its release", WM_SYSKEYUP, VK_DOWN, kOnce | kWasDown | kReleased,
     KeyEvent{false, VK_DOWN, false, true}},
    {"a key with Alt is the desktop's", WM_SYSKEYDOWN, 'C', kOnce | kAlt, std::nullopt},
    {"the main keyboard's plus is not the keypad's", WM_KEYDOWN, VK_OEM_PLUS, kOnce, std::nullopt},
    {"Tab stays the dialog's", WM_KEYDOWN, VK_TAB, kOnce, std::nullopt},
    {"a character is no key", WM_CHAR, 'k', kOnce, std::nullopt},
};

TEST(NativeControls, KeyMessagesReachTheStationAsKeyDownsRepeatsAndOneKeyUp) {
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.name);
        const std::optional<KeyEvent> event = KeyEventOf(c.message, c.key, c.lParam);
        ASSERT_EQ(event.has_value(), c.expected.has_value());
        if (!event) continue;
        EXPECT_EQ(event->down, c.expected->down);
        EXPECT_EQ(event->virtualKey, c.expected->virtualKey);
        EXPECT_EQ(event->repeat, c.expected->repeat);
        EXPECT_EQ(event->noFocus, c.expected->noFocus);
    }
}

TEST(NativeControls, TheStationHearsExactlyTheKeysItsKeyboardHandlingKnows) {
    for (const int key :
         std::initializer_list<int>{'A', 'Z', '0', '9', VK_NUMPAD0, VK_NUMPAD0 + 9, VK_F1,
                                    VK_F1 + 11, VK_SPACE, VK_SHIFT, VK_CONTROL, VK_LEFT, VK_RIGHT,
                                    VK_UP, VK_DOWN, VK_RETURN, VK_ESCAPE, VK_ADD, VK_SUBTRACT})
        EXPECT_TRUE(IsStationKey(key)) << key;
    for (const int key :
         std::initializer_list<int>{'A' - 1, 'Z' + 1, '0' - 1, VK_F1 + 12, VK_TAB, VK_MENU,
                                    VK_DELETE, VK_OEM_MINUS, VK_MULTIPLY, VK_DECIMAL})
        EXPECT_FALSE(IsStationKey(key)) << key;
}

TEST(NativeControls, AnUpDownClickUpIsTheUpArrowOfItsFixedNativeRange) {
    // The native control sits in the middle of its own range, so either arrow asks to move.
    EXPECT_LT(kUpDownNativeMin, kUpDownNativePosition);
    EXPECT_LT(kUpDownNativePosition, kUpDownNativeMax);
    EXPECT_TRUE(UpDownArrowIsUp(1));
    EXPECT_FALSE(UpDownArrowIsUp(-1));
}

TEST(NativeControls, AButtonPictureIsBlendedOverTheButtonFace) {
    ButtonBitmap picture;
    picture.width = 3;
    picture.height = 1;
    picture.argb = {0x00FF0000u, 0xFF0000FFu, 0x80FFFFFFu};  // clear red, solid blue, half white
    const COLORREF face = RGB(0x10, 0x20, 0x30);
    const std::vector<std::uint32_t> out = BitmapOverFace(picture, face);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], 0x102030u);  // a clear pixel is the face
    EXPECT_EQ(out[1], 0x0000FFu);  // a solid one is the picture's
    // Half of white over the face, rounded: (255 * 128 + c * 127 + 127) / 255.
    const auto half = [](std::uint32_t c) { return (255u * 128 + c * 127 + 127) / 255; };
    EXPECT_EQ(out[2], (half(0x10) << 16) | (half(0x20) << 8) | half(0x30));
}

TEST(NativeControls, TheLivePictureIsATopDownThirtyTwoBitPicture) {
    const BITMAPINFO info = LivePictureBitmapInfo(476, 635);
    EXPECT_EQ(info.bmiHeader.biWidth, 476);
    EXPECT_EQ(info.bmiHeader.biHeight, -635);
    EXPECT_EQ(info.bmiHeader.biBitCount, 32);
    EXPECT_EQ(info.bmiHeader.biCompression, static_cast<DWORD>(BI_RGB));
}

}  // namespace
}  // namespace vistaro::win32
