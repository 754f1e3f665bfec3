// CDisplayWindow: the live picture. It holds the display bitmap the preview grabs frames into
// and works out the painted picture: the crop of the frame's 640 x 480 picture area, turned
// when the camera is mounted on its side. The front end only shows what Paint produces.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framing/framing_guides.h"
#include "imaging/dib.h"
#include "platform/geometry.h"

namespace vistaro {

class CDisplayWindow {
public:
    // Sizes the display bitmap for the camera type's frames (FrameOf in picture_geometry.h);
    // the new bitmap is black. True when the bitmap exists afterwards.
    bool BuildDisplayBitmap(std::uint8_t cameraType);
    bool HasBitmap() const { return !m_Dib.Empty(); }
    std::uint8_t* Bits() { return m_Dib.bits.data(); }
    std::uint32_t BitsSize() const { return static_cast<std::uint32_t>(m_Dib.bits.size()); }

    // Renders the window's content, m_PaintWidth x m_PaintHeight pixels. Parts of the painted
    // area that fall outside the frame are black. Without a bitmap nothing is painted.
    // While a picture is under review it is painted instead of the live frame.
    void Paint(PaintedImage& out) const;
    // The live frame's crop alone, as Paint renders it without a review, the indication or the
    // guides: what the face search looks at. False, and `out` untouched, without a bitmap.
    bool PaintFrame(PaintedImage& out) const;
    // Where the middle of the frame (the lens's axis, which the zoom scales about) lies in the
    // painted picture, x then y.
    std::pair<double, double> FrameMiddle() const;
    void ClearReview() {
        m_ShowingReview = false;
        m_Review = {};
    }

    // Shown inside the live picture, never in the caption (hosts find the window by it), while
    // the camera brings no whole frames: the painted frame is dimmed and a front end writes
    // kNoPictureText over it, with m_NoPictureReason below when there is one.
    static constexpr const char* kNoPictureText = "No picture from the camera";
    bool m_NoPicture = false;
    std::string m_NoPictureReason;

    // The framing guides over the live picture, while they are on: the bands and the marks of
    // the last face search, drawn by Paint, and one line of advice that a front end writes
    // inside the picture (GuideText, in GuideTextColour). Never over a picture under review,
    // nor while the camera brings no picture (the last search no longer matches what shows).
    std::optional<FramingGuides> m_Guides;
    // Why the last framing could not frame the subject, shown in the advice's place for a
    // while, guides on or off.
    std::string m_FramingNote;
    std::string_view GuideText() const;
    std::uint32_t GuideTextColour() const;

    // Frames grabbed into the bitmap so far; 0 while it still holds the black of its creation.
    std::uint64_t m_FramesShown = 0;

    int m_FrameWidth = 0;
    int m_FrameOffset = 0;
    Dib m_Dib;
    int m_PaintWidth = 0;
    int m_PaintHeight = 0;
    int m_WidthMargin = 0;
    int m_HeightMargin = 0;
    std::array<Point, 3> m_Points{};
    // 1: turned 90 degrees clockwise; 2: turned 90 degrees counter-clockwise, cut exactly as
    // the still of that rotation is cut; anything else: unturned.
    int m_Rotated = 0;

    // The picture under review, as the colour correction last painted it.
    PaintedImage m_Review;
    bool m_ShowingReview = false;

private:
    std::pair<int, int> OnFrame(int sx, int sy, int dx, int dy, int w) const;
};

}  // namespace vistaro
