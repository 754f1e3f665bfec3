// The live picture sources of the simulated camera on Linux: any GStreamer pipeline whose last
// element gives video, and a USB (UVC) camera through its video device, whose V4L2 controls the
// simulated head then drives.
//
// A source that cannot be opened is no reason to stop the station: it gives a scene that has
// already stopped, with the reason, and the station shows the camera as without a picture.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sim/camera_controls.h"
#include "sim/scene.h"

namespace vistaro::sim {

struct LiveSource {
    std::shared_ptr<const Scene> scene;
    std::shared_ptr<CameraControls> controls;  // null: none to drive
    std::string pipeline;                      // what was given to GStreamer, for the log
};

// `spec` as --sim-source takes it: "webcam" (the first video device), "webcam:DEVICE" or
// "gst:PIPELINE". Never null scene; a spec of another form gives one stopped with the reason.
LiveSource OpenLiveSource(std::string_view spec);

// A scene on the frames of `pipeline` (gst-launch-1.0's syntax). The pipeline's video is
// converted, and scaled down past 1920 x 1080, on GStreamer's threads.
std::unique_ptr<Scene> OpenPipelineScene(const std::string& pipeline);

// A camera's frame size, as its device lists them.
struct CaptureMode {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const CaptureMode&) const = default;
};
// The smallest mode (by area, then width) that covers width x height; the largest when none
// does; nothing for no modes.
std::optional<CaptureMode> ChooseCaptureMode(std::span<const CaptureMode> modes,
                                             std::uint32_t width, std::uint32_t height);

// Controls of the video device `path`: null, with the reason in `error`, when it cannot be
// opened.
std::unique_ptr<CameraControls> OpenV4l2Controls(const std::string& path, std::string& error);

}  // namespace vistaro::sim
