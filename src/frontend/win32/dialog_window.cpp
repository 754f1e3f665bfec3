/*
 * Shows a Dialog model as a Win32 window and turns the window's messages back into calls on that
 * model. State flows one way through the observer calls, which end in Sync, and user input the
 * other way through WindowProc and Handle; while Sync writes to a control, syncing_ keeps the
 * notices this causes from being taken for input. A property sheet holds one nested DialogWindow
 * for each page, a child of the sheet's window. RegisterClasses must succeed before the first
 * window is made. Detach cuts the tie to the model, after which dialog_ is null and messages get
 * the system's default treatment unless route answers them.
 */
#include "frontend/win32/dialog_window.h"

#include <algorithm>
#include <cstring>

#include "frontend/win32/native_controls.h"
#include "frontend/win32/win32_toolkit.h"
#include "platform/win32/system_error_text.h"
#include "ui/property_sheet.h"

namespace vistaro::win32 {
namespace {

// The window property that finds a window's DialogWindow.
constexpr const wchar_t* kOwnerProperty = L"VistaroDialogWindow";
// The first command of the items the station adds to the system menu: below the system's own
// commands (0xF000 and up), in steps of 16, whose low bits the system uses.
constexpr UINT kFirstSystemMenuCommand = 0x0010;
// The icon resource of the station (IDR_MAINFRAME).
constexpr int kStationIcon = 128;

// The buffer has one place more than the reported length for the terminator, so a text of 5
// characters asks for 6. GetWindowTextW returns the count without the terminator, and the string
// is cut to that; a failed call gives an empty string.
std::wstring WindowText(HWND window) {
    const int length = ::GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(std::max(length, 0)) + 1, L'\0');
    const int got = ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(std::max(got, 0)));
    return text;
}

// Where a child sits in its parent's client area.
RECT ChildRect(HWND child) {
    // A RECT is laid out as two POINTs, so one call with a count of 2 converts both corners from
    // screen to parent coordinates.
    RECT r;
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The two style words travel together because AdjustWindowRectEx must be given the same pair as
// the window itself, or the client area comes out at the wrong size.
struct WindowStyle {
    DWORD style;
    DWORD exStyle;
};

// None of these styles has WS_VISIBLE, so each window starts hidden and must be shown explicitly;
// for pages SyncTabs does it.
WindowStyle StyleOf(DialogWindow::Role role, const Dialog& dialog) {
    using Role = DialogWindow::Role;
    switch (role) {
        case Role::Main:
            // A fixed-size window with a system menu and a minimise box.
            return {WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN,
                    WS_EX_CONTROLPARENT | WS_EX_APPWINDOW};
        case Role::Modal:
            return {WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN,
                    WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT};
        case Role::Modeless: {
            // A sheet is a tool window: no taskbar entry of its own, as it has no owner to
            // share one with.
            const bool sheet = dynamic_cast<const PropertySheet*>(&dialog) != nullptr;
            // The conditional mixes an unsigned long style with an int 0, and braces allow no
            // narrowing, hence the cast.
            return {WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN,
                    static_cast<DWORD>(WS_EX_CONTROLPARENT | (sheet ? WS_EX_TOOLWINDOW : 0))};
        }
        case Role::Page:
            // Without WS_CLIPCHILDREN: its group boxes draw no face of their own, the page's
            // background shows through them.
            return {WS_CHILD | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT};
    }
    // Reached only by a role that no case above handles.
    return {WS_POPUP, 0};
}

}  // namespace

// Call once per instance and before any DialogWindow is built: CreateWindowExW finds the class by
// name, and registering the same name again fails. The result is true only when both classes were
// registered; if the first fails, the second is not tried.
bool DialogWindow::RegisterClasses(HINSTANCE instance) {
    const HICON icon = ::LoadIconW(instance, MAKEINTRESOURCEW(kStationIcon));
    WNDCLASSEXW dialog{};
    dialog.cbSize = sizeof dialog;
    dialog.lpfnWndProc = &DialogWindow::WindowProc;
    dialog.hInstance = instance;
    dialog.hIcon = icon;
    dialog.hIconSm = icon;
    dialog.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    dialog.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
    dialog.lpszClassName = kDialogClass;
    // The copy keeps the size, instance and cursor of the dialog class; only what differs is set
    // again below.
    WNDCLASSEXW live = dialog;
    live.lpfnWndProc = &DialogWindow::LivePictureProc;
    live.hIcon = live.hIconSm = nullptr;
    // Like the original child window it erases nothing: what it paints is all there is.
    live.hbrBackground = nullptr;
    live.lpszClassName = kLivePictureClass;
    return ::RegisterClassExW(&dialog) != 0 && ::RegisterClassExW(&live) != 0;
}

// Building goes from the outside in: the window, its controls, then the links to the toolkit and
// the model. The client size comes from the dialog and the frame is added around it, except for a
// page, which has no frame. Passing this as the creation parameter lets WindowProc set the
// property and hwnd_ while CreateWindowExW is still running, so early messages already find their
// object.
DialogWindow::DialogWindow(Dialog& dialog, Win32Toolkit& toolkit, Role role, HWND parent,
                           const CDisplayWindow* display)
    : dialog_(&dialog), toolkit_(toolkit), role_(role), display_(display) {
    const WindowStyle s = StyleOf(role, dialog);
    const Size client = dialog.ClientSize();
    RECT outer{0, 0, client.width, client.height};
    if (role != Role::Page) ::AdjustWindowRectEx(&outer, s.style, FALSE, s.exStyle);
    const int x = role == Role::Page ? 0 : CW_USEDEFAULT;
    const int y = role == Role::Page ? 0 : CW_USEDEFAULT;
    hwnd_ = ::CreateWindowExW(s.exStyle, kDialogClass, Widen(dialog.Caption()).c_str(), s.style, x,
                              y, outer.right - outer.left, outer.bottom - outer.top, parent,
                              nullptr, toolkit.instance(), this);
    // A failed window leaves the object unattached and the dialog without this observer; callers
    // test valid(), as CreateTabs does.
    if (hwnd_ == nullptr) return;
    ::SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(toolkit.font()), FALSE);
    for (const int id : dialog.ControlIds()) CreateControl(id);
    // CreateControl has already stacked each control once, but siblings created later went below
    // the group boxes placed at the bottom before them. This second pass puts the order right for
    // the finished set. Controls without a window, such as a live picture with no display, are
    // passed over.
    for (const int id : dialog.ControlIds())
        if (ControlWindow(id) != nullptr) Stack(id);
    toolkit_.Attach(dialog, this);
    // The observer is set last: each control was brought up to date by the Sync in CreateControl,
    // and from here on changes arrive one by one.
    dialog.SetObserver(this);
}

// The order matters. Destroying the window destroys the page windows with it, and their
// WM_NCDESTROY still reaches the page objects to clear their hwnd_. Only then may the objects go;
// their own Destroy finds no window left to destroy.
DialogWindow::~DialogWindow() {
    Destroy();
    pages_.clear();
}

// Pages are detached first and before the null test, so a repeated call does no harm. The window
// stays on screen, but input no longer reaches the dialog.
void DialogWindow::Detach() {
    for (const auto& page : pages_) page->Detach();
    if (dialog_ == nullptr) return;
    dialog_->SetObserver(nullptr);
    toolkit_.Detach(*dialog_);
    dialog_ = nullptr;
}

// Detaching comes first because DestroyWindow sends messages before it returns, and these must not
// reach the model.
void DialogWindow::Destroy() {
    Detach();
    if (hwnd_ != nullptr) ::DestroyWindow(hwnd_);  // the controls and pages go with it
    hwnd_ = nullptr;
}

// Climbs from the window through its parents and returns the nearest owner, so a control on a page
// gives the page, not the sheet. GA_PARENT follows parents and not owners, so the search does not
// pass from a popup to the window that owns it.
DialogWindow* DialogWindow::Of(HWND window) {
    const HWND desktop = ::GetDesktopWindow();
    for (HWND h = window; h != nullptr && h != desktop; h = ::GetAncestor(h, GA_PARENT)) {
        if (auto* owner = static_cast<DialogWindow*>(::GetPropW(h, kOwnerProperty))) return owner;
    }
    return nullptr;
}

HWND DialogWindow::ControlWindow(int id) const {
    const auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

// A window nested inside a control, such as the edit field of a combo box, counts as that control.
// Anything else gives kDialogWindow, even a window outside this dialog, so callers that care must
// test for that first.
int DialogWindow::ControlIdOf(HWND window) const {
    for (const auto& [id, control] : controls_)
        if (control == window || ::IsChild(control, window)) return id;
    return kDialogWindow;
}

// Unlike ControlIdOf this wants the control's own handle and does not look inside it; 0 means that
// it is none of ours.
int DialogWindow::ControlIdOrZero(HWND control) const {
    for (const auto& [id, c] : controls_)
        if (c == control) return id;
    return 0;
}

// The id is tested before the model is asked, as Control is meant for ids this window has
// rendered.
bool DialogWindow::IsPushButton(HWND window) const {
    const int id = ControlIdOrZero(window);
    return id != 0 && dialog_ != nullptr &&
           dialog_->Control(id).source->kind == ControlKind::PushButton;
}

// The styles are read from the live window, so the frame is worked out from what it has now rather
// than from its role. Position, stacking and activation stay as they are.
void DialogWindow::SetClientSize(Size size) {
    if (hwnd_ == nullptr) return;
    const WindowStyle s{static_cast<DWORD>(::GetWindowLongPtrW(hwnd_, GWL_STYLE)),
                        static_cast<DWORD>(::GetWindowLongPtrW(hwnd_, GWL_EXSTYLE))};
    RECT outer{0, 0, size.width, size.height};
    if (role_ != Role::Page) ::AdjustWindowRectEx(&outer, s.style, FALSE, s.exStyle);
    ::SetWindowPos(hwnd_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Translates the system's focus into the model's terms: a control id, kDialogWindow, or
// kNoControl. Focus on this window itself is ambiguous, and noWindowFocus_, left by SetModelFocus,
// decides between the last two.
int DialogWindow::ModelFocus() const {
    const HWND focus = ::GetFocus();
    if (focus == nullptr) return kNoControl;
    if (focus == hwnd_) return noWindowFocus_ ? kNoControl : kDialogWindow;
    return ControlIdOf(focus);
}

// noWindowFocus_ is set before each SetFocus because that call sends its focus messages before it
// returns, and ModelFocus may be asked meanwhile. An id that has no native window counts as no
// control.
void DialogWindow::SetModelFocus(int controlId) {
    if (const HWND control = ControlWindow(controlId)) {
        noWindowFocus_ = false;
        ::SetFocus(control);
        return;
    }
    // No window: the keyboard stays with this window, which then hears keys as no window's.
    // A focus of nobody's would send every key as a system key to the active window.
    noWindowFocus_ = controlId != kDialogWindow;
    ::SetFocus(hwnd_);
}

// Returns true when the dialog used the key, false for a message that is no key event or once the
// dialog is detached. The focus is looked up at this moment, unless the event itself says that it
// has none.
bool DialogWindow::PreTranslateKey(const MSG& message) {
    if (dialog_ == nullptr) return false;
    const std::optional<KeyEvent> key = KeyEventOf(message.message, message.wParam, message.lParam);
    if (!key) return false;
    const int focus = key->noFocus ? kNoControl : ModelFocus();
    return dialog_->Key(key->down, key->virtualKey, key->repeat, focus);
}

// Asks the dialog for the cursor as if the mouse had just moved, for when the state changed under
// a mouse at rest. A pointer over another window is left alone.
void DialogWindow::CursorUpdateUnderMouse() {
    if (dialog_ == nullptr || hwnd_ == nullptr) return;
    POINT at;
    if (!::GetCursorPos(&at)) return;
    const HWND under = ::WindowFromPoint(at);
    if (under != hwnd_ && !::IsChild(hwnd_, under)) return;
    dialog_->OnSetCursor(under == hwnd_ ? kDialogWindow : ControlIdOf(under), WM_MOUSEMOVE);
}

void DialogWindow::AddSystemMenuItem(const std::wstring& text, std::function<void()> command,
                                     std::function<bool()> checked) {
    // FALSE asks for this window's own copy of the system menu, which can be changed without
    // touching other windows. Without a menu nothing is recorded either.
    const HMENU menu = ::GetSystemMenu(hwnd_, FALSE);
    if (menu == nullptr) return;
    if (systemMenu_.empty()) ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    // The first item gets 0x0010, the second 0x0020, the third 0x0030. The low four bits stay
    // zero, so the 0xFFF0 mask in WM_SYSCOMMAND leaves the id whole.
    const UINT id = kFirstSystemMenuCommand * static_cast<UINT>(systemMenu_.size() + 1);
    ::AppendMenuW(menu, MF_STRING, id, text.c_str());
    systemMenu_.push_back({id, std::move(command), std::move(checked)});
}

// Serves the constructor and controls added later. An id that already has a window is ignored, and
// a live picture is left out when there is no display to paint it.
void DialogWindow::CreateControl(int id) {
    if (dialog_ == nullptr || hwnd_ == nullptr || controls_.count(id) != 0) return;
    const ControlState& s = dialog_->Control(id);
    const ControlTemplate& t = *s.source;
    if (t.kind == ControlKind::LivePicture && display_ == nullptr) return;
    const NativeControl native = NativeControlOf(t);
    // An edit starts empty and gets its text from the Sync at the end, where syncing_ keeps the
    // resulting EN_CHANGE from counting as typing.
    const std::wstring text = t.kind == ControlKind::Edit ? std::wstring() : Widen(s.text);
    const HWND control = ::CreateWindowExW(
        native.exStyle, native.windowClass, text.c_str(), native.style, s.rect.x, s.rect.y,
        s.rect.width, s.rect.height, hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
        toolkit_.instance(), nullptr);
    if (control == nullptr) return;
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(toolkit_.font()), FALSE);
    // Such a control is subclassed so that the focus it takes on a click can be given back; this
    // object must outlive the subclass, whose data points to it.
    if (!native.takesFocus)
        ::SetWindowSubclass(control, &DialogWindow::NoFocusProc, 1,
                            reinterpret_cast<DWORD_PTR>(this));
    // The handle is recorded before the steps below, since Stack, Sync and SyncTabs look it up by
    // id.
    controls_[id] = control;
    switch (t.kind) {
        case ControlKind::UpDown:
            ::SendMessageW(control, UDM_SETRANGE32, kUpDownNativeMin, kUpDownNativeMax);
            ::SendMessageW(control, UDM_SETPOS32, 0, kUpDownNativePosition);
            break;
        case ControlKind::TabControl: CreateTabs(control); break;
        default: break;
    }
    Stack(id);
    Sync(id);
}

// The id must have a window and the dialog must still be attached; both callers see to that.
void DialogWindow::Stack(int id) {
    // A new child goes below its siblings. Group boxes stay behind every control, the live
    // picture above its neighbours, whenever either comes.
    const HWND control = ControlWindow(id);
    const ControlKind kind = dialog_->Control(id).source->kind;
    if (kind != ControlKind::GroupBox && kind != ControlKind::LivePicture) return;
    ::SetWindowPos(control, kind == ControlKind::GroupBox ? HWND_BOTTOM : HWND_TOP, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Applies only when the dialog is a PropertySheet; any other dialog gets a tab control without
// pages.
void DialogWindow::CreateTabs(HWND tabs) {
    auto* sheet = dynamic_cast<PropertySheet*>(dialog_);
    if (sheet == nullptr) return;
    const Rect area = sheet->PageRect();
    int index = 0;
    for (PropertyPage* page : sheet->Pages()) {
        std::wstring caption = Widen(page->Caption());
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = caption.data();
        ::SendMessageW(tabs, TCM_INSERTITEMW, index++, reinterpret_cast<LPARAM>(&item));
        // The page's parent is this window, not the tab control, so the two are siblings and the
        // page has to be raised above the tabs. It stays hidden until SyncTabs, called through
        // Sync at the end of CreateControl, shows the active one.
        auto rendered = std::make_unique<DialogWindow>(*page, toolkit_, Role::Page, hwnd_);
        if (!rendered->valid()) continue;
        ::SetWindowPos(rendered->hwnd(), HWND_TOP, area.x, area.y, area.width, area.height,
                       SWP_NOACTIVATE);
        pages_.push_back(std::move(rendered));
    }
}

// Writing only a text that differs avoids flicker, and in an edit it keeps the caret in place
// while the model echoes what was just typed.
void DialogWindow::SetControlText(HWND control, const std::string& text) {
    const std::wstring wide = Widen(text);
    if (WindowText(control) != wide) ::SetWindowTextW(control, wide.c_str());
}

// Bitmaps are made once per id and kept in bitmaps_, which owns them; the button only borrows the
// handle. The face colour is blended in at creation, so a cached bitmap keeps the colour of that
// moment. Null means that there is no picture or it could not be made.
HBITMAP DialogWindow::BitmapFor(int bitmapId) {
    if (const auto it = bitmaps_.find(bitmapId); it != bitmaps_.end())
        return static_cast<HBITMAP>(it->second.get());
    const ButtonBitmap picture = ButtonBitmapOf(bitmapId);
    if (picture.Empty()) return nullptr;
    const std::vector<std::uint32_t> pixels = BitmapOverFace(picture, ::GetSysColor(COLOR_BTNFACE));
    BITMAPINFO info = LivePictureBitmapInfo(picture.width, picture.height);
    info.bmiHeader.biBitCount = 24;  // no alpha for the button to read into the picture
    void* bits = nullptr;
    const HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr || bits == nullptr) return nullptr;
    // Rows of a DIB start at multiples of four bytes. At a width of 17, 3 x 17 is 51; adding 3
    // gives 54, and clearing the low two bits gives 52, so one byte is padding.
    const int stride = (3 * picture.width + 3) & ~3;
    auto* out = static_cast<std::uint8_t*>(bits);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // A 24-bit DIB stores blue, green, red, which is the pixel value from its low byte up:
            // 0x112233 is written as 33 22 11.
            const std::uint32_t p = pixels[static_cast<std::size_t>(y) * picture.width + x];
            std::uint8_t* at = out + static_cast<std::ptrdiff_t>(y) * stride + 3 * x;
            at[0] = static_cast<std::uint8_t>(p);
            at[1] = static_cast<std::uint8_t>(p >> 8);
            at[2] = static_cast<std::uint8_t>(p >> 16);
        }
    }
    bitmaps_[bitmapId] = GdiObject(bitmap);
    return bitmap;
}

// Brings one native control in line with the model. Most steps compare first and write only a
// difference, which spares repaints and needless notices. It does nothing for an id without a
// window or after Detach.
void DialogWindow::Sync(int id) {
    const HWND control = ControlWindow(id);
    if (control == nullptr || dialog_ == nullptr) return;
    const ControlState& s = dialog_->Control(id);
    // From here to the end there must be no return: a flag left set would make OnCommandMessage
    // and OnScroll ignore the user from then on.
    syncing_ = true;
    const RECT now = ChildRect(control);
    if (now.left != s.rect.x || now.top != s.rect.y || now.right - now.left != s.rect.width ||
        now.bottom - now.top != s.rect.height)
        ::SetWindowPos(control, nullptr, s.rect.x, s.rect.y, s.rect.width, s.rect.height,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    if ((::IsWindowEnabled(control) != FALSE) != s.enabled) ::EnableWindow(control, s.enabled);
    const LONG_PTR style = ::GetWindowLongPtrW(control, GWL_STYLE);
    switch (s.source->kind) {
        case ControlKind::PushButton: {
            // A picture needs both the bitmap style in the template and an image in the state.
            // Without it BS_BITMAP is cleared and the button shows its text, so a button can
            // change between the two at run time.
            const HBITMAP image =
                (s.source->style & kBitmapButton) && s.image != 0 ? BitmapFor(s.image) : nullptr;
            const LONG_PTR wanted = image != nullptr ? (style | BS_BITMAP) : (style & ~BS_BITMAP);
            if (wanted != style) ::SetWindowLongPtrW(control, GWL_STYLE, wanted);
            // The text stays as the button's name (what a screen reader and a host read).
            SetControlText(control, s.text);
            ::SendMessageW(control, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(image));
            break;
        }
        case ControlKind::GroupBox:
        case ControlKind::StaticText:
        case ControlKind::ComboBox: SetControlText(control, s.text); break;
        case ControlKind::Picture: {
            // LR_SHARED leaves the icon with the system, so it is not destroyed here and asking
            // again costs little. An image of 0 falls back to the station's icon.
            const auto icon = static_cast<HICON>(::LoadImageW(
                toolkit_.instance(), MAKEINTRESOURCEW(s.image != 0 ? s.image : kStationIcon),
                IMAGE_ICON, s.rect.width, s.rect.height, LR_SHARED));
            if (icon != nullptr)
                ::SendMessageW(control, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
            break;
        }
        case ControlKind::Edit: {
            SetControlText(control, s.text);
            if (((style & ES_READONLY) != 0) != s.readOnly)
                ::SendMessageW(control, EM_SETREADONLY, s.readOnly, 0);
            // A text to read, not to type into, is no stop of the Tab key: the keyboard goes to
            // the edits that take typing (the name of a picture file, say); a click still
            // selects.
            const LONG_PTR current = ::GetWindowLongPtrW(control, GWL_STYLE);
            const LONG_PTR wanted = s.readOnly ? (current & ~WS_TABSTOP) : (current | WS_TABSTOP);
            if (wanted != current) ::SetWindowLongPtrW(control, GWL_STYLE, wanted);
            break;
        }
        case ControlKind::RadioButton:
        case ControlKind::CheckBox:
            SetControlText(control, s.text);
            ::SendMessageW(control, BM_SETCHECK, s.checked != 0 ? BST_CHECKED : BST_UNCHECKED, 0);
            break;
        // The model's range may run backwards while the native one gets its ends in order:
        // rangeMin 100 and rangeMax 0 become 0 to 100. The range is set without a redraw, and
        // TBM_SETPOS then draws once.
        case ControlKind::TrackBar:
            ::SendMessageW(control, TBM_SETRANGEMIN, FALSE, std::min(s.rangeMin, s.rangeMax));
            ::SendMessageW(control, TBM_SETRANGEMAX, FALSE, std::max(s.rangeMin, s.rangeMax));
            ::SendMessageW(control, TBM_SETPOS, TRUE, s.position);
            break;
        case ControlKind::TabControl: SyncTabs(id); break;
        case ControlKind::UpDown:  // its own position never moves: the model keeps the value
        case ControlKind::LivePicture: break;
    }
    // Visibility comes last, so a control appears in its final state. The control's own style bit
    // is read because IsWindowVisible would also say no when only a parent is hidden.
    const bool shown = (::GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) != 0;
    if (shown != s.visible) ::ShowWindow(control, s.visible ? SW_SHOWNA : SW_HIDE);
    syncing_ = false;
}

// Takes the active tab from the model, never from the native control, and shows that page alone.
// TCM_SETCURSEL sends no TCN_SELCHANGE, so this does not come back as a user's choice.
void DialogWindow::SyncTabs(int id) {
    const HWND tabs = ControlWindow(id);
    if (tabs == nullptr || dialog_ == nullptr) return;
    const int active = dialog_->Control(id).position;
    if (::SendMessageW(tabs, TCM_GETCURSEL, 0, 0) != active)
        ::SendMessageW(tabs, TCM_SETCURSEL, active, 0);
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        const bool shown = static_cast<int>(i) == active;
        const HWND page = pages_[i]->hwnd();
        if (page == nullptr) continue;
        if (shown)
            ::SetWindowPos(page, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        ::ShowWindow(page, shown ? SW_SHOWNA : SW_HIDE);
    }
}

// This and the next three are the observer calls through which the dialog reports its changes.
void DialogWindow::ControlChanged(int id) { Sync(id); }

void DialogWindow::CaptionChanged() {
    if (dialog_ != nullptr && hwnd_ != nullptr)
        ::SetWindowTextW(hwnd_, Widen(dialog_->Caption()).c_str());
}

void DialogWindow::ControlAdded(int id) { CreateControl(id); }

// FALSE leaves the background unerased, so repainting the live picture frame by frame does not
// flicker.
void DialogWindow::ControlInvalidated(int id) {
    if (const HWND control = ControlWindow(id)) ::InvalidateRect(control, nullptr, FALSE);
}

void DialogWindow::GiveFocusBack(int id, HWND control) {
    // A control that takes no focus had it only while it was pressed: it goes back where it
    // was.
    if (::GetFocus() != control || NativeControlOf(*dialog_->Control(id).source).takesFocus) return;
    ::SetFocus(focusBeforeClick_ != nullptr && ::IsWindow(focusBeforeClick_) ? focusBeforeClick_
                                                                             : hwnd_);
}

// Called from Handle only while the dialog is attached, so dialog_ is valid on entry; the calls
// into the model may change that.
void DialogWindow::OnCommandMessage(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    const auto control = reinterpret_cast<HWND>(lParam);
    if (control == nullptr) {  // a menu item or an accelerator
        dialog_->OnCommand(id);
        return;
    }
    // Drops notices from a control that is not yet in controls_, such as those sent while it is
    // being created, and those whose id does not match the sender.
    if (ControlWindow(id) != control) return;
    switch (dialog_->Control(id).source->kind) {
        case ControlKind::PushButton:
        case ControlKind::RadioButton:
        case ControlKind::CheckBox:
            if (code != BN_CLICKED) return;
            // The focus goes back before the click is handled, so the click finds the keyboard
            // where it was, and while dialog_ is still there to be asked.
            GiveFocusBack(id, control);
            dialog_->Click(id);
            return;
        case ControlKind::Edit: {
            if (code != EN_CHANGE || syncing_) return;
            const std::string typed = Narrow(WindowText(control));
            // The model may refuse or alter the text, or even detach this window during the call,
            // which is why dialog_ is tested again below.
            dialog_->UserEdit(id, typed);
            // An edit that takes no typing shows what the model holds again.
            if (dialog_ != nullptr && dialog_->Text(id) != typed) Sync(id);
            return;
        }
        default: return;
    }
}

// The answer matters for UDN_DELTAPOS, where TRUE stops the native control from moving; the other
// notices ignore it.
LRESULT DialogWindow::OnNotify(const NMHDR& header) {
    const int id = ControlIdOrZero(header.hwndFrom);
    if (id == 0) return 0;
    switch (header.code) {
        case UDN_DELTAPOS: {
            const auto& change = reinterpret_cast<const NMUPDOWN&>(header);
            dialog_->UpDownClick(id, UpDownArrowIsUp(change.iDelta));
            return TRUE;  // the native control keeps its own position: the model moved the value
        }
        case TCN_SELCHANGE: {
            const int index =
                static_cast<int>(::SendMessageW(header.hwndFrom, TCM_GETCURSEL, 0, 0));
            if (auto* sheet = dynamic_cast<PropertySheet*>(dialog_); sheet != nullptr && !syncing_)
                sheet->SelectTab(index);
            // The native control has already switched. Taking the model's position again shows the
            // new page, or puts the old tab back if the sheet did not change.
            SyncTabs(id);
            return 0;
        }
        default: return 0;
    }
}

void DialogWindow::OnScroll(HWND control, int code) {
    const int id = ControlIdOrZero(control);
    if (id == 0 || syncing_ || dialog_->Control(id).source->kind != ControlKind::TrackBar) return;
    // The position is asked of the control because the message carries it only for the thumb
    // codes, and then in 16 bits.
    const int position = static_cast<int>(::SendMessageW(control, TBM_GETPOS, 0, 0));
    dialog_->TrackBarScroll(id, code, position);
}

// Draws in layers: the picture, then the notice that there is none, then the guide text, so later
// ones lie on top. picture_ is kept between paints as the buffer that the display fills.
void DialogWindow::PaintLivePicture(HWND window) {
    PAINTSTRUCT paint;
    const HDC dc = ::BeginPaint(window, &paint);
    if (display_ != nullptr) display_->Paint(picture_);
    const int w = picture_.width, h = picture_.height;
    // The buffer must hold w x h pixels before GDI is given its address, as SetDIBitsToDevice
    // reads that many without knowing the buffer's size.
    if (w > 0 && h > 0 && picture_.pixels.size() >= static_cast<std::size_t>(w) * h) {
        const BITMAPINFO info = LivePictureBitmapInfo(w, h);
        ::SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(w), static_cast<DWORD>(h), 0, 0, 0,
                            static_cast<UINT>(h), picture_.pixels.data(), &info, DIB_RGB_COLORS);
    }
    // The window is made at the frame's size before the first layout gives it the crop's;
    // only the painted picture is its own. Beyond it the window lets what lies below show
    // and take the clicks (the top rows of "&CAPTURE", the window's face), as the station's
    // picture area ends at the crop.
    if (w > 0 && h > 0 && (w != shape_.width || h != shape_.height)) {
        shape_ = {w, h};
        ::SetWindowRgn(window, ::CreateRectRgn(0, 0, w, h), TRUE);  // the system owns it now
    }
    if (display_ != nullptr && display_->m_NoPicture) {
        // The indication over the dimmed picture: its text in the middle, the reason below.
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, RGB(255, 255, 255));
        LOGFONTW look{};
        ::GetObjectW(toolkit_.font(), sizeof look, &look);
        // The larger font is 1.6 times the normal one: a height of -15 becomes -120 / 5 = -24. A
        // negative height stays negative and so keeps meaning character height.
        look.lfHeight = look.lfHeight * 8 / 5;
        look.lfWeight = FW_BOLD;
        const GdiObject big(::CreateFontIndirectW(&look));
        // The previous font is remembered and selected again at the end, since a font must not be
        // deleted while a DC still holds it, and big is deleted on leaving this block.
        const HGDIOBJ was = ::SelectObject(dc, big.get());
        const int middle = h / 2;
        // For a picture of 640 x 480 the middle is 240: the headline ends there, in rows 216 to
        // 240, and the reason has rows 244 to 472 and columns 8 to 632 to wrap in.
        RECT line{0, middle - 24, w, middle};
        std::wstring text = Widen(CDisplayWindow::kNoPictureText);
        ::DrawTextW(dc, text.c_str(), -1, &line, DT_CENTER | DT_BOTTOM | DT_SINGLELINE);
        ::SelectObject(dc, toolkit_.font());
        if (!display_->m_NoPictureReason.empty()) {
            RECT reason{8, middle + 4, w - 8, h - 8};
            text = Widen(display_->m_NoPictureReason);
            ::DrawTextW(dc, text.c_str(), -1, &reason, DT_CENTER | DT_TOP | DT_WORDBREAK);
        }
        ::SelectObject(dc, was);
    }
    if (display_ != nullptr && !display_->GuideText().empty()) {
        // The guides' advice, in their colour on black near the picture's bottom.
        const std::wstring text = Widen(std::string(display_->GuideText()));
        // The colour is 0xRRGGBB while a COLORREF has red in its low byte, so it is taken apart
        // and put together again.
        const std::uint32_t colour = display_->GuideTextColour();
        ::SetBkMode(dc, OPAQUE);
        ::SetBkColor(dc, RGB(0, 0, 0));
        ::SetTextColor(dc, RGB(colour >> 16 & 0xFF, colour >> 8 & 0xFF, colour & 0xFF));
        const HGDIOBJ was = ::SelectObject(dc, toolkit_.font());
        // At a height of 480 this is the band from row 446 to row 470.
        RECT line{0, h - 34, w, h - 10};
        ::DrawTextW(dc, text.c_str(), -1, &line, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        ::SelectObject(dc, was);
    }
    ::EndPaint(window, &paint);
    // Runs once, after the first paint that had a frame to show. It is posted to the loop rather
    // than called, so it does not run inside WM_PAINT, and the member is cleared because a
    // moved-from std::function need not be empty.
    if (onFirstLivePaint && display_ != nullptr && display_->m_FramesShown > 0) {
        auto shown = std::move(onFirstLivePaint);
        onFirstLivePaint = nullptr;
        toolkit_.loop().Post(std::move(shown));
    }
}

// The window has no property of its own, so its owner is sought from the parent up. Without an
// owner the default handling validates the area; otherwise WM_PAINT would keep coming.
LRESULT CALLBACK DialogWindow::LivePictureProc(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND: return 1;
        case WM_PAINT:
            if (DialogWindow* owner = Of(::GetParent(window))) {
                owner->PaintLivePicture(window);
                return 0;
            }
            break;
        default: break;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// Watches only for the focus arriving and for the window's end, and passes every message on. A
// subclass must be removed before its window is gone, and WM_NCDESTROY is the last chance.
LRESULT CALLBACK DialogWindow::NoFocusProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                           UINT_PTR, DWORD_PTR data) {
    if (message == WM_SETFOCUS) {
        // Where the keyboard was before the click, to give it back after (see OnCommandMessage).
        auto* owner = reinterpret_cast<DialogWindow*>(data);
        const auto before = reinterpret_cast<HWND>(wParam);
        // Only a focus from within this window is remembered. One that came from elsewhere is
        // stored as null, and GiveFocusBack then uses the window itself.
        owner->focusBeforeClick_ =
            before != nullptr && (before == owner->hwnd_ || ::IsChild(owner->hwnd_, before))
                ? before
                : nullptr;
    } else if (message == WM_NCDESTROY) {
        ::RemoveWindowSubclass(window, &DialogWindow::NoFocusProc, 1);
    }
    return ::DefSubclassProc(window, message, wParam, lParam);
}

// The object is found through a window property set at WM_NCCREATE. Messages that arrive earlier,
// such as WM_GETMINMAXINFO, find none and get the default handling.
LRESULT CALLBACK DialogWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* self = static_cast<DialogWindow*>(create->lpCreateParams);
        ::SetPropW(window, kOwnerProperty, self);
        self->hwnd_ = window;
    }
    auto* self = static_cast<DialogWindow*>(::GetPropW(window, kOwnerProperty));
    if (self == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
    // This is the last message of the window. Clearing hwnd_ keeps a later Destroy from using a
    // dead handle, also when the system destroyed the window together with its parent.
    if (message == WM_NCDESTROY) {
        ::RemovePropW(window, kOwnerProperty);
        self->hwnd_ = nullptr;
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    return self->Handle(message, wParam, lParam);
}

// The route hook sees each message first and ends the matter if it returns an answer. Returning 0
// or TRUE below stops the default handling, while a break goes on to it.
LRESULT DialogWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    if (route) {
        if (const std::optional<LRESULT> answer = route(message, wParam, lParam)) return *answer;
    }
    if (dialog_ == nullptr) return ::DefWindowProcW(hwnd_, message, wParam, lParam);
    switch (message) {
        case WM_COMMAND: OnCommandMessage(wParam, lParam); return 0;
        case WM_NOTIFY: return OnNotify(*reinterpret_cast<const NMHDR*>(lParam));
        case WM_VSCROLL:
        case WM_HSCROLL:
            // lParam is 0 for a scroll bar of the window itself; a track bar sends its own handle.
            if (lParam != 0) OnScroll(reinterpret_cast<HWND>(lParam), LOWORD(wParam));
            return 0;
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN: {
            // On the window's face: labels, buttons, and the read-only edits, which the desktop
            // draws as text one cannot type into.
            const auto dc = reinterpret_cast<HDC>(wParam);
            ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
            ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
            return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
        }
        case WM_SETCURSOR: {
            const auto under = reinterpret_cast<HWND>(wParam);
            const int id = under == hwnd_ ? kDialogWindow : ControlIdOf(under);
            // The high word is the mouse message that caused the request. TRUE keeps the cursor
            // the dialog chose; otherwise the default handling sets the class's arrow.
            if (dialog_->OnSetCursor(id, HIWORD(lParam))) return TRUE;
            break;
        }
        // Answered here in both directions, because the default handling would set the focus to
        // the window itself and lose the control. IsWindow guards against a control destroyed in
        // the meantime.
        case WM_ACTIVATE:
            // The keyboard goes back where it was when the window was left.
            if (LOWORD(wParam) == WA_INACTIVE) {
                const HWND focus = ::GetFocus();
                lastFocus_ = focus != nullptr && ::IsChild(hwnd_, focus) ? focus : nullptr;
            } else if (HIWORD(wParam) == 0) {  // not minimised
                ::SetFocus(lastFocus_ != nullptr && ::IsWindow(lastFocus_) ? lastFocus_ : hwnd_);
            }
            return 0;
        case WM_SHOWWINDOW:
            // lParam is 0 when ShowWindow was called; other values mean that the system hides or
            // shows the window along with its owner, which the dialog is not told.
            if (lParam == 0) dialog_->OnShowWindow(wParam != FALSE);
            break;
        case WM_INITMENUPOPUP:
            if (HIWORD(lParam) != 0) {  // the system menu
                for (const SystemMenuItem& item : systemMenu_) {
                    // The marks are worked out each time the menu opens, so the items hold no
                    // state that could go stale.
                    if (!item.checked) continue;
                    ::CheckMenuItem(reinterpret_cast<HMENU>(wParam), item.id,
                                    MF_BYCOMMAND | (item.checked() ? MF_CHECKED : MF_UNCHECKED));
                }
            }
            break;
        case WM_SYSCOMMAND:
            for (const SystemMenuItem& item : systemMenu_) {
                if ((wParam & 0xFFF0) == item.id) {
                    // The command runs from a copy because it may destroy this window and
                    // systemMenu_ with it; nothing of the object is touched afterwards.
                    const std::function<void()> run = item.command;
                    run();
                    return 0;
                }
            }
            break;
        // The dialog decides what closing means. The default handling would destroy the window at
        // once, so it is not called.
        case WM_CLOSE: dialog_->OnClose(); return 0;
        case WM_QUERYENDSESSION: return TRUE;
        case WM_ENDSESSION:
            // The session ends and the process with it: the close routine runs first, as for
            // the close box (zoom read back, camera closed, settings saved, the host told).
            if (wParam != FALSE && role_ == Role::Main) dialog_->OnClose();
            return 0;
        default: break;
    }
    return ::DefWindowProcW(hwnd_, message, wParam, lParam);
}

}  // namespace vistaro::win32
