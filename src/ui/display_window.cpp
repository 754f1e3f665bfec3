#include "ui/display_window.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "imaging/picture_geometry.h"

namespace vistaro {
namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;

}  // namespace

bool CDisplayWindow::BuildDisplayBitmap(std::uint8_t cameraType) {
    const FrameGeometry frame = FrameOf(cameraType);
    m_FrameWidth = frame.width;
    m_FrameOffset = frame.offset;
    m_Dib.Create(frame.width, frame.height, 0, 0);
    return HasBitmap();
}

void CDisplayWindow::Paint(PaintedImage& out) const {
    if (m_ShowingReview) {
        out = m_Review;
        return;
    }
    if (!PaintFrame(out)) return;
    // The last frame stays as it was, at a quarter of its brightness: a frozen picture must not
    // look like a live one, and the indication's text stands out on it.
    if (m_NoPicture)
        for (std::uint32_t& pixel : out.pixels) pixel = kBlack | ((pixel >> 2) & 0x003F3F3Fu);
    else if (m_Guides)
        DrawFramingGuides(out, *m_Guides);
}

bool CDisplayWindow::PaintFrame(PaintedImage& out) const {
    if (!HasBitmap() || m_PaintWidth <= 0 || m_PaintHeight <= 0) return false;
    const int w = m_PaintWidth;
    const int h = m_PaintHeight;
    out.width = w;
    out.height = h;
    out.pixels.resize(static_cast<std::size_t>(w) * h);

    // Each painted pixel (x, y) takes the frame pixel (sx, sy) = (x0 + dx * x + ex * y,
    // y0 + dy * x + ey * y): a plain copy, or the turned copy of the parallelogram blit.
    int x0, y0, dx, ex, dy, ey;
    switch (m_Rotated) {
        case 1:  // clockwise: the source's top row becomes the right-hand column
            x0 = m_FrameOffset + m_HeightMargin;
            y0 = m_WidthMargin + w - 1;
            dx = 0, ex = 1, dy = -1, ey = 0;
            break;
        case 2:  // counter-clockwise, as the still of this rotation is turned and cut
            x0 = m_FrameOffset + kPictureWidth - 1 - m_HeightMargin;
            y0 = m_WidthMargin;
            dx = 0, ex = -1, dy = 1, ey = 0;
            break;
        default:
            x0 = m_FrameOffset + m_WidthMargin;
            y0 = m_HeightMargin;
            dx = 1, ex = 0, dy = 0, ey = 1;
            break;
    }
    // Along a painted row the source moves by one pixel in x or one row in y; on the bitmap
    // (rows bottom-up) that is a fixed step in bytes. Only the part of the row that falls on
    // the frame is looked up; the rest is black.
    const std::ptrdiff_t stride = m_Dib.Stride();
    const std::ptrdiff_t step = 3 * dx - stride * dy;
    const std::uint8_t* const bitsEnd = m_Dib.bits.data() + m_Dib.bits.size();
    std::uint32_t* dst = out.pixels.data();
    for (int y = 0; y < h; ++y, dst += w) {
        const int sx = x0 + ex * y;
        const int sy = y0 + ey * y;
        const auto [first, last] = OnFrame(sx, sy, dx, dy, w);
        std::fill(dst, dst + first, kBlack);
        std::fill(dst + last, dst + w, kBlack);
        if (first >= last) continue;
        const std::uint8_t* p = m_Dib.At(sx + dx * first, sy + dy * first);
        // B G R in memory is 0x00RRGGBB read little-endian: one load per pixel, when the fourth
        // byte of the span's highest pixel still lies inside the bitmap (all rows but the one
        // at its very end). An upright row steps by a constant the compiler can unroll.
        const std::uint8_t* highest = std::max(p, p + step * (last - first - 1));
        if (std::endian::native == std::endian::little && highest + 4 <= bitsEnd) {
            const auto word = [](const std::uint8_t* q) {
                std::uint32_t bgr;
                std::memcpy(&bgr, q, 4);
                return kBlack | (bgr & 0x00FFFFFFu);
            };
            if (step == 3)
                for (int x = first; x < last; ++x, p += 3) dst[x] = word(p);
            else
                for (int x = first; x < last; ++x, p += step) dst[x] = word(p);
        } else {
            for (int x = first; x < last; ++x, p += step)
                dst[x] = kBlack | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
        }
    }
    return true;
}

std::pair<double, double> CDisplayWindow::FrameMiddle() const {
    const double cx = m_FrameWidth / 2.0;
    const double cy = kPictureHeight / 2.0;
    const int w = m_PaintWidth;
    switch (m_Rotated) {
        case 1: return {m_WidthMargin + w - 1 - cy, cx - m_FrameOffset - m_HeightMargin};
        case 2:
            return {cy - m_WidthMargin, m_FrameOffset + kPictureWidth - 1 - m_HeightMargin - cx};
        default: return {cx - m_FrameOffset - m_WidthMargin, cy - m_HeightMargin};
    }
}

std::string_view CDisplayWindow::GuideText() const {
    if (m_NoPicture || m_ShowingReview) return {};
    if (!m_FramingNote.empty()) return m_FramingNote;
    if (!m_Guides) return {};
    return m_Guides->Advice();
}

std::uint32_t CDisplayWindow::GuideTextColour() const {
    return m_Guides && m_FramingNote.empty() ? GuideColour(*m_Guides) : kGuideAmber;
}

// The painted columns [first, last) of a row whose first pixel takes the frame pixel (sx, sy)
// and whose next ones step by (dx, dy), that fall on the frame.
std::pair<int, int> CDisplayWindow::OnFrame(int sx, int sy, int dx, int dy, int w) const {
    // Pixels x with 0 <= s + d * x < size, for one coordinate.
    const auto within = [w](int s, int d, int size, int& first, int& last) {
        if (d == 0) {
            if (s < 0 || s >= size) last = first;
            return;
        }
        const int lo = d > 0 ? -s : s - (size - 1);  // x >= lo
        const int hi = d > 0 ? size - s : s + 1;     // x < hi
        first = std::max(first, lo);
        last = std::min(last, hi);
    };
    int first = 0, last = w;
    within(sx, dx, m_Dib.width, first, last);
    within(sy, dy, m_Dib.height, first, last);
    first = std::clamp(first, 0, w);
    last = std::clamp(last, first, w);
    return {first, last};
}

}  // namespace vistaro
