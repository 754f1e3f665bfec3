#include "framing/framing_guides.h"

#include <algorithm>
#include <cmath>

namespace vistaro {
namespace {

// A fraction of a length as a pixel boundary.
int At(double fraction, int length) { return static_cast<int>(std::lround(fraction * length)); }

GuideSpan Clipped(int first, int last, int length) {
    first = std::clamp(first, 0, length);
    return {first, std::clamp(last, first, length)};
}

// Dashes of the band edges: long enough to read as a line, open enough to see the face through.
constexpr int kDash = 6;
constexpr int kGap = 4;
constexpr int kMarkThickness = 2;
constexpr int kEyeCrossArm = 5;

class Canvas {
public:
    explicit Canvas(PaintedImage& image) : image_(image) {}

    void Put(int x, int y, std::uint32_t colour) {
        if (x < 0 || y < 0 || x >= image_.width || y >= image_.height) return;
        image_.pixels[static_cast<std::size_t>(y) * image_.width + x] = colour;
    }
    // A quarter of `colour` over three quarters of the picture: the band shows, the face
    // through it too.
    void Tint(int x, int y, std::uint32_t colour) {
        if (x < 0 || y < 0 || x >= image_.width || y >= image_.height) return;
        std::uint32_t& pixel = image_.pixels[static_cast<std::size_t>(y) * image_.width + x];
        std::uint32_t blended = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const std::uint32_t under = (pixel >> shift) & 0xFF;
            const std::uint32_t over = (colour >> shift) & 0xFF;
            blended |= ((3 * under + over) / 4) << shift;
        }
        pixel = blended;
    }
    void DashedRow(int y, std::uint32_t colour) {
        for (int x = 0; x < image_.width; ++x)
            if (x % (kDash + kGap) < kDash) Put(x, y, colour);
    }
    void DashedColumn(int x, std::uint32_t colour) {
        for (int y = 0; y < image_.height; ++y)
            if (y % (kDash + kGap) < kDash) Put(x, y, colour);
    }
    void FillRect(int x0, int y0, int x1, int y1, std::uint32_t colour) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) Put(x, y, colour);
    }
    void TintRect(int x0, int y0, int x1, int y1, std::uint32_t colour) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) Tint(x, y, colour);
    }
    int width() const { return image_.width; }
    int height() const { return image_.height; }

private:
    PaintedImage& image_;
};

}  // namespace

GuideLayout LayOutGuides(const FramingGuides& guides) {
    const int w = guides.picture.width;
    const int h = guides.picture.height;
    GuideLayout layout;
    // The eye band is measured from the bottom: its high end is the higher row.
    layout.eyeRows = Clipped(h - At(kEyeLineBand.high, h), h - At(kEyeLineBand.low, h), h);
    layout.centreColumns = Clipped(At(kFaceCentreBand.low, w), At(kFaceCentreBand.high, w), w);
    layout.stripWidth = std::max(6, w / 24);
    if (guides.marks) {
        // A head of the band's height, centred where the found head is: its crown and chin then
        // lie half the band's height above and below the head's middle.
        const double middle = (guides.marks->crown + guides.marks->chin + 1) / 2.0;
        const auto row = [&](double halfHeights) {
            return static_cast<int>(std::lround(middle + halfHeights * h / 2));
        };
        layout.crownRows = Clipped(row(-kHeadHeightBand.high), row(-kHeadHeightBand.low), h);
        layout.chinRows = Clipped(row(kHeadHeightBand.low), row(kHeadHeightBand.high), h);
    }
    return layout;
}

void DrawFramingGuides(PaintedImage& image, const FramingGuides& guides) {
    if (image.width != guides.picture.width || image.height != guides.picture.height ||
        image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height)
        return;
    Canvas canvas(image);
    const std::uint32_t colour = GuideColour(guides);
    const GuideLayout layout = LayOutGuides(guides);

    // The fixed bands: the eye line's and the centre's, their edges dashed across the picture.
    for (const int y : {layout.eyeRows.first, layout.eyeRows.last - 1}) canvas.DashedRow(y, colour);
    for (const int x : {layout.centreColumns.first, layout.centreColumns.last - 1})
        canvas.DashedColumn(x, colour);
    if (!guides.marks) return;
    const FaceMarks& marks = *guides.marks;

    // The head bands as tinted strips along both sides, out of the face's way.
    const int strip = layout.stripWidth;
    for (const GuideSpan& rows : {layout.crownRows, layout.chinRows}) {
        canvas.TintRect(0, rows.first, strip, rows.last, colour);
        canvas.TintRect(canvas.width() - strip, rows.first, canvas.width(), rows.last, colour);
    }
    // The found head: its crown and chin as lines over the face's width, reaching into the
    // strips so the eye can tell at once whether each lies in its band.
    for (const int y : {marks.crown, marks.chin}) {
        canvas.FillRect(0, y, strip, y + kMarkThickness, colour);
        canvas.FillRect(marks.face.x, y, marks.face.x + marks.face.width, y + kMarkThickness,
                        colour);
        canvas.FillRect(canvas.width() - strip, y, canvas.width(), y + kMarkThickness, colour);
    }
    // The eyes as crosses, and the face's centre as a short upright through the eye line.
    for (const Point& eye : {marks.leftEye, marks.rightEye}) {
        canvas.FillRect(eye.x - kEyeCrossArm, eye.y, eye.x + kEyeCrossArm + 1, eye.y + 1, colour);
        canvas.FillRect(eye.x, eye.y - kEyeCrossArm, eye.x + 1, eye.y + kEyeCrossArm + 1, colour);
    }
    const int eyeLine = marks.EyeLine();
    const int reach = std::max(4, canvas.height() / 40);
    canvas.FillRect(marks.CentreX(), eyeLine - reach, marks.CentreX() + kMarkThickness,
                    eyeLine + reach, colour);
}

}  // namespace vistaro
