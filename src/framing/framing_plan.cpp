#include "framing/framing_plan.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vistaro {
namespace {

int Row(double fraction, int height) { return static_cast<int>(std::lround(fraction * height)); }

// The heights tried, nearest the band's middle first: within the band, a little inside its
// edges.
constexpr double kHeightStep = 0.0025;
constexpr int kHeightsEachSide = 18;  // 0.75 +/- 0.045
static_assert(kHeadHeightBand.Middle() - kHeightsEachSide * kHeightStep > kHeadHeightBand.low &&
              kHeadHeightBand.Middle() + kHeightsEachSide * kHeightStep < kHeadHeightBand.high);

}  // namespace

FramingPlan PlanFraming(const FaceMarks& marks, const FramingRoom& room) {
    const int w = room.picture.width;
    const int h = room.picture.height;
    FramingPlan plan;
    if (w <= 0 || h <= 0 || marks.chin + 1 <= marks.crown) return plan;
    const double height = (marks.chin + 1 - marks.crown) / static_cast<double>(h);
    const auto at = [](double row, double axis, double ratio) {
        return axis + (row - axis) * ratio;
    };

    // The plan for one ratio: the move that puts the eye line nearest its middle with everything
    // in place, keeping `margin` of the height from the edges, if there is one.
    const auto planFor = [&](double ratio, double margin, FramingPlan& out) {
        const int eyeTop = h - Row(kEyeLineBand.high - margin, h);
        const int eyeBottom = h - Row(kEyeLineBand.low + margin, h);
        const int eyeMiddle = h - Row(kEyeLineBand.Middle(), h);
        const int crownTop = std::max(1, Row(margin, h));
        const double crown = at(marks.crown, room.axisY, ratio);
        const double eye = at(marks.EyeLine(), room.axisY, ratio);
        const double chin = at(marks.chin, room.axisY, ratio);
        const double centre = at(marks.CentreX(), room.axisX, ratio);
        // Moving the cut down by d moves every mark up by d.
        const int lo = std::max({room.shiftY.lo, static_cast<int>(std::ceil(eye - eyeBottom)),
                                 static_cast<int>(std::ceil(chin - (h - 2)))});
        const int hi = std::min({room.shiftY.hi, static_cast<int>(std::floor(crown - crownTop)),
                                 static_cast<int>(std::floor(eye - eyeTop))});
        const int wanted = static_cast<int>(std::lround(eye - eyeMiddle));
        out.zoomRatio = ratio;
        out.feasible = lo <= hi;
        out.shift.y = out.feasible ? std::clamp(wanted, lo, hi)
                                   : std::clamp(wanted, room.shiftY.lo, room.shiftY.hi);
        out.shift.x = std::clamp(static_cast<int>(std::lround(centre - w / 2.0)), room.shiftX.lo,
                                 room.shiftX.hi);
        return out.feasible;
    };

    if (!room.zoom) {
        const bool placed = planFor(1.0, kPlanCrownMargin, plan) || planFor(1.0, 0, plan);
        plan.feasible = placed && kHeadHeightBand.Holds(height);
        return plan;
    }
    // The heights from the band's middle outwards, `steps` of them each side, with `margin`.
    const auto nearestMiddle = [&](int steps, double margin) {
        for (int k = 0; k <= steps; ++k) {
            for (const int side : {-1, 1}) {
                if (k == 0 && side > 0) continue;
                const double target = kHeadHeightBand.Middle() + side * k * kHeightStep;
                if (planFor(target / height, margin, plan)) return true;
            }
        }
        return false;
    };
    // With the margins first, near the band's middle; then without them, over the whole band
    // but one step inside its edges (the zoom lands near, not on, the planned size): a subject
    // whose hair leaves little room above the eyes is framed at the band's edge rather than not
    // at all.
    const int wholeBand = static_cast<int>(std::lround(
                              (kHeadHeightBand.high - kHeadHeightBand.low) / 2 / kHeightStep)) -
                          1;
    if (nearestMiddle(kHeightsEachSide, kPlanCrownMargin) || nearestMiddle(wholeBand, 0))
        return plan;
    planFor(kHeadHeightBand.Middle() / height, 0, plan);
    plan.feasible = false;
    return plan;
}

}  // namespace vistaro
