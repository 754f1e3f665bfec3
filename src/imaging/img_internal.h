// Helpers the imaging sources share; not part of the imaging interface.
#pragma once

#include <cstddef>
#include <exception>
#include <limits>
#include <vector>

#include "imaging/imaging.h"

namespace vistaro::img_detail {

// The largest side a bitmap may have: 3 * width and the padded row of a DIB or BMP file still fit
// an int, and a whole picture stays addressable.
inline constexpr int kMaxSide = (std::numeric_limits<int>::max() - 3) / 3;

// A bitmap the operations can work on: a positive size and pixels for all of it. A bitmap whose
// vector does not match its size counts as empty instead of being read past its end.
inline bool Usable(const ImgBitmap& bitmap) {
    return bitmap.Allocated() && bitmap.width <= kMaxSide &&
           bitmap.pixels.size() >= bitmap.RowBytes() * static_cast<std::size_t>(bitmap.height);
}

// The interface promises not to throw; the only exceptions inside are failed allocations of
// absurd sizes, which become `onFailure`.
template <class Body>
int Guarded(int onFailure, Body&& body) noexcept {
    try {
        return body();
    } catch (const std::exception&) {
        return onFailure;
    }
}

// The rows of a usable bitmap as a device-independent bitmap holds them: bottom-up, each padded
// to a multiple of four bytes with zeros. The clipboard and BMP files both take this layout.
std::vector<std::uint8_t> BottomUpPaddedRows(const ImgBitmap& bitmap);

}  // namespace vistaro::img_detail
