// The pictures of the station's image buttons (the zoom buttons of the main window and of the
// Advanced page, the iris buttons), as portable data that every renderer shows the same way.
// Their numbers are the bitmap resources that the dialogs name (Dialog::SetImage); this is the
// one place that names them.
#pragma once

#include <cstdint>
#include <vector>

namespace vistaro {

inline constexpr int IDB_ZOOM_IN = 181;
inline constexpr int IDB_ZOOM_OUT = 183;
inline constexpr int IDB_BRIGHTER = 142;
inline constexpr int IDB_DARKER = 172;

// A button's picture: rows top-down, pixels 0xAARRGGBB with straight (not premultiplied) alpha.
struct ButtonBitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
    bool Empty() const { return argb.empty(); }
};

// The picture of bitmap resource `id`; empty for an identifier that names none.
ButtonBitmap ButtonBitmapOf(int id);

}  // namespace vistaro
