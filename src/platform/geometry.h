// Pixel geometry shared by the dialog model and the toolkit port.
#pragma once

namespace vistaro {

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

// A rectangle by its top-left corner and size, in client or screen pixels as the caller says.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
    Point TopLeft() const { return {x, y}; }
    Size Extent() const { return {width, height}; }
};

}  // namespace vistaro
