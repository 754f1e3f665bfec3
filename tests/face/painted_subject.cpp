#include "face/painted_subject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "imaging/picture_geometry.h"
#include "sim/scene.h"
#include "sim/scene_synthetic.h"
#include "sim/sim_head.h"
#include "support/station_harness.h"

namespace vistaro::test {
namespace {

constexpr const char* kStationKey = "Software\\Vistaro";
// The hair's superellipse reaches up to its centre less its half height, in the head's frame.
constexpr double kCrownHeadV = -0.14 - 0.222;

}  // namespace

std::uint16_t ZoomFor(double magnification) {
    constexpr double kSpan = sim::SimHead::kZoomMaxMagnification - 1.0;
    return static_cast<std::uint16_t>(
        std::lround((magnification - 1.0) / kSpan * sim::SimHead::kZoomMax));
}

LivePicture PaintedSubject(Mount mount, std::uint16_t zoomPosition, int cropWidth, int cropHeight) {
    const bool side = mount == Mount::OnItsSide;
    sim::SimOptions options;
    std::shared_ptr<const sim::Scene> subject = sim::Scene::Synthetic();
    options.scene = side ? sim::Scene::MountedOnItsSide(subject) : subject;
    StationHarness h(std::move(options), MemoryLog::kOff);
    h.registry.PutDword(kStationKey, "RotationAngle", side ? 1 : 0);
    h.registry.PutDword(kStationKey, "Zoom Position", zoomPosition);
    if (cropWidth > 0) {
        h.registry.PutDword(kStationKey, "CropWidth", static_cast<std::uint32_t>(cropWidth));
        h.registry.PutDword(kStationKey, "CropHeight", static_cast<std::uint32_t>(cropHeight));
    }
    LivePicture live;
    EXPECT_TRUE(h.StartUp());
    h.RunFor(Millis(200));  // whole frames of the settled zoom
    EXPECT_EQ(h.device.Head().ZoomPosition(), zoomPosition);
    h.dlg.m_Display.Paint(live.image);

    // The frame as the camera sees the upright subject: the device's frame, or on its side the
    // upright picture the side-mounted scene renders before turning it into the frame.
    const FrameGeometry frame = FrameOf(h.dlg.m_CameraType);
    const double width = side ? frame.height : frame.width;
    const double height = side ? frame.width : frame.height;
    const double cover = std::max(width / sim::kSyntheticWidth, height / sim::kSyntheticHeight);
    const double scale =
        sim::kSyntheticHeight * cover * h.device.Head().Magnification();  // pixels per unit
    const Point origin = CropOrigin(frame, h.dlg.m_CropWidth, h.dlg.m_CropHeight, /*turned=*/side);
    const auto column = [&](double u) { return width / 2 + u * scale - origin.x; };
    const auto row = [&](double headV) {
        return height / 2 + sim::subject::HeadToPictureV(headV) * scale - origin.y;
    };
    using namespace sim::subject;
    live.truth.leftEyeX = column(-HeadToPicture(kEyeU));
    live.truth.rightEyeX = column(HeadToPicture(kEyeU));
    live.truth.eyeLine = row(kEyeV);
    live.truth.crown = row(kCrownHeadV);
    live.truth.chin = row(kFaceCentreV + kFaceHalfHeight);
    live.truth.centreX = column(0.0);
    return live;
}

}  // namespace vistaro::test
