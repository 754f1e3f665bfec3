/*
 * Works out by geometry where the painted subject's eyes, chin, crown and face box fall in the
 * live picture, without reading a pixel. Find takes the magnification from the simulated head and
 * the cut from the station's display, maps head coordinates to upright frame pixels and then to
 * the painted picture. Now does the same for a frame painted on the spot. Both give nothing until
 * Watch has named the harness, which must outlive the finder.
 */
#include "support/subject_truth.h"

#include <algorithm>
#include <cmath>

#include "sim/scene.h"
#include "sim/scene_synthetic.h"

namespace vistaro::test {
namespace {

// The top of the hair in the head's frame: its superellipse's centre less its half height.
constexpr double kHairTop = -0.14 - 0.222;

}  // namespace

std::optional<FaceMarks> SubjectTruthFinder::Find(const FacePicture& picture) {
    ++calls;
    if (h_ == nullptr || !present) return std::nullopt;
    using namespace sim::subject;
    const CDisplayWindow& d = h_->dlg.m_Display;
    const double m = h_->device.Head().Magnification();
    // Upright pixels of the subject: the frame (upright: 720 x 480; on its side the upright
    // picture is 480 x 720) covered by the 1440 x 960 subject, zoomed about the middle.
    const bool side = mount_ == Mount::Side;
    const double uprightW = side ? 480 : d.m_FrameWidth;
    const double uprightH = side ? d.m_FrameWidth : 480;
    // The larger ratio makes the scene cover the frame both ways. The result is pixels per scene
    // height: at magnification 1 and a frame width of 720, 0.5 * 960 = 480 upright and 0.75 * 960
    // = 720 on its side.
    const double scale =
        std::max(uprightW / sim::kSyntheticWidth, uprightH / sim::kSyntheticHeight) *
        sim::kSyntheticHeight * m;
    // The painted picture's origin in those pixels (the display's cut, see its Paint).
    const double x0 =
        side ? 480.0 - picture.width - d.m_WidthMargin : d.m_FrameOffset + d.m_WidthMargin;
    const double y0 = side ? d.m_FrameOffset + d.m_HeightMargin : d.m_HeightMargin;
    const auto at = [&](double u, double v) {
        // Floor, not a bare cast: -0.5 must become -1 and fail the bounds test, where truncation
        // would give 0, inside the picture.
        return Point{static_cast<int>(std::floor(uprightW / 2 + u * scale - x0)),
                     static_cast<int>(std::floor(uprightH / 2 + v * scale - y0))};
    };
    const double eyeV = HeadToPictureV(kEyeV);
    const Point left = at(-HeadToPicture(kEyeU), eyeV);
    const Point right = at(HeadToPicture(kEyeU), eyeV);
    const int chin = at(0, HeadToPictureV(kFaceCentreV + kFaceHalfHeight)).y;
    const int crown = at(0, HeadToPictureV(kHairTop)).y;
    const Point faceLeft = at(-HeadToPicture(kFaceHalfWidth), 0);
    const Point faceRight = at(HeadToPicture(kFaceHalfWidth), 0);
    const auto inside = [&](Point p) {
        return p.x >= 0 && p.y >= 0 && p.x < picture.width && p.y < picture.height;
    };
    if (!inside(left) || !inside(right) || chin >= picture.height || faceLeft.x < 0 ||
        faceRight.x >= picture.width)
        return std::nullopt;
    FaceMarks marks;
    marks.leftEye = left;
    marks.rightEye = right;
    marks.eyesFound = true;
    marks.chin = chin;
    marks.crown = std::max(crown, 0);
    const int top = at(0, HeadToPictureV(kFaceCentreV - kFaceHalfHeight)).y;
    // The height runs from the clamped top, so the box still ends at the chin: top -20 and chin
    // 300 give y 0, height 300.
    marks.face = {faceLeft.x, std::max(top, 0), faceRight.x - faceLeft.x, chin - std::max(top, 0)};
    return marks;
}

std::optional<FaceMarks> SubjectTruthFinder::Now() {
    PaintedImage picture;
    if (h_ == nullptr || !h_->dlg.m_Display.PaintFrame(picture)) return std::nullopt;
    // Find counts its calls; putting the count back keeps a test's own look out of it.
    const int counted = calls;
    std::optional<FaceMarks> marks = Find({picture.width, picture.height, picture.pixels});
    calls = counted;
    return marks;
}

sim::SimOptions OptionsFor(Mount mount) {
    sim::SimOptions options;
    if (mount == Mount::Side) options.scene = sim::Scene::MountedOnItsSide(sim::Scene::Synthetic());
    return options;
}

std::string FramingTrace(const StationHarness& h, std::size_t from) {
    std::string trace;
    const auto& lines = h.log.Lines();
    for (std::size_t i = from; i < lines.size(); ++i)
        if (lines[i].operation == "framing") trace += "\n  " + lines[i].text;
    return trace;
}

}  // namespace vistaro::test
