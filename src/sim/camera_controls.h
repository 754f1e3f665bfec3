// The controls of a real camera behind the simulated head: where the camera that a live source
// looks through has one, the head's commands drive it instead of the head's digital stand-in
// (a cut of the picture for the zoom, gains for the iris and the white balance).
//
// On Linux the adapter is a video device's V4L2 controls; tests give a fake. The values are
// those of V4L2, so the adapter passes them through.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vistaro::sim {

enum class CameraControl : std::uint8_t {
    ZoomAbsolute,      // the lens's zoom position, wide at the minimum
    FocusAuto,         // 1: automatic focus, 0: the focus stays where it is
    AutoWhiteBalance,  // 1: the camera balances by itself, 0: the balance stays where it is
    ExposureAuto,      // a menu: kExposureManual or kExposureAperturePriority
    ExposureAbsolute,  // the exposure time, in 100 us units
};
inline constexpr std::size_t kCameraControlCount = 5;

// The exposure modes the head uses (V4L2's V4L2_EXPOSURE_MANUAL and
// V4L2_EXPOSURE_APERTURE_PRIORITY, which is what USB video class cameras call automatic).
inline constexpr std::int32_t kExposureManual = 1;
inline constexpr std::int32_t kExposureAperturePriority = 3;

struct CameraControlRange {
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    std::int32_t step = 1;
    std::int32_t defaultValue = 0;
};

// The names the log and the README use, in the order of CameraControl.
inline constexpr std::array<std::string_view, kCameraControlCount> kCameraControlNames{
    "zoom", "automatic focus", "automatic white balance", "exposure mode", "exposure time"};

class CameraControls {
public:
    virtual ~CameraControls() = default;
    // The control's range, or nothing when the camera does not have it (or it is disabled).
    virtual std::optional<CameraControlRange> Query(CameraControl control) = 0;
    // The control's value now, or nothing when it cannot be read.
    virtual std::optional<std::int32_t> Get(CameraControl control) = 0;
    // Sets the control; false when the camera refused the value.
    [[nodiscard]] virtual bool Set(CameraControl control, std::int32_t value) = 0;
};

}  // namespace vistaro::sim
