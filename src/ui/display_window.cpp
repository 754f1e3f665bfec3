#include "ui/display_window.h"

namespace vistaro {

bool CDisplayWindow::BuildDisplayBitmap(std::uint8_t cameraType) {
    m_FrameWidth = cameraType == 1 ? 640 : 720;
    m_FrameOffset = cameraType == 1 ? 0 : 40;
    m_Dib.Create(m_FrameWidth, 480, 0, 0);
    return HasBitmap();
}

void CDisplayWindow::Paint(PaintedImage& out) const {
    if (m_ShowingReview) {
        out = m_Review;
        return;
    }
    if (!HasBitmap() || m_PaintWidth <= 0 || m_PaintHeight <= 0) return;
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
            x0 = m_FrameOffset + 639 - m_HeightMargin;
            y0 = m_WidthMargin;
            dx = 0, ex = -1, dy = 1, ey = 0;
            break;
        default:
            x0 = m_FrameOffset + m_WidthMargin;
            y0 = m_HeightMargin;
            dx = 1, ex = 0, dy = 0, ey = 1;
            break;
    }
    std::uint32_t* dst = out.pixels.data();
    for (int y = 0; y < h; ++y) {
        int sx = x0 + ex * y;
        int sy = y0 + ey * y;
        for (int x = 0; x < w; ++x, sx += dx, sy += dy) {
            std::uint32_t pixel = 0xFF000000u;
            if (sx >= 0 && sx < m_Dib.width && sy >= 0 && sy < m_Dib.height) {
                const std::uint8_t* p = m_Dib.At(sx, sy);
                pixel |= std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
            }
            *dst++ = pixel;
        }
    }
}

}  // namespace vistaro
