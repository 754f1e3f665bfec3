// The camera head of the simulated device: its firmware behind the command register and the two
// parameter registers, and the picture processing it applies to what the sensor sees.
//
// The head shares the device's register file, as the real one shares the bridge's registers: a
// write to the command register makes it carry out one command, taking its argument from the
// head parameter or the second head parameter and leaving its answer there. Everything the
// station relies on (model, readiness, focus mode, gains, zoom position) is answered from the
// head's own state here, never from the station's tables.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/clock.h"
#include "sim/camera_controls.h"
#include "sim/fault_plan.h"
#include "sim/scene.h"

namespace vistaro::sim {

class SimHead {
public:
    using RegisterFile = std::array<std::uint16_t, 65536>;

    // Registers the head listens to and answers in.
    static constexpr std::uint16_t kCommandRegister = 7;
    static constexpr std::uint16_t kParamRegister = 26;
    static constexpr std::uint16_t kParam2Register = 4;
    static constexpr std::uint16_t kPowerRegister = 23;

    // How long the head takes after power-on before it reports ready (unless the plan says
    // otherwise): within the 500 ms the station waits.
    static constexpr Millis kBootTime{450};
    // Zoom: positions 0 (wide) to kZoomMax (4x), end to end in 8, 4 and 2 seconds.
    static constexpr std::uint16_t kZoomMax = 16384;
    static constexpr std::uint32_t kZoomSlowPerSecond = 2048;
    static constexpr std::uint32_t kZoomMediumPerSecond = 4096;
    static constexpr std::uint32_t kZoomFastPerSecond = 8192;
    static constexpr double kZoomMaxMagnification = 4.0;
    // Iris steps, wide open at the top.
    static constexpr int kIrisSteps = 17;
    static constexpr int kIrisStartStep = 8;
    // Gains answer and act as 128 = unity. The gain registers hold and answer the word they
    // were last written; the amplifiers behind them are 8 bits wide and use its low byte.
    static constexpr std::uint16_t kUnityGain = 128;
    // Picture settings at power-on; these leave the picture as the sensor delivers it.
    static constexpr std::uint16_t kNeutralBrightness = 124;
    static constexpr std::uint16_t kNeutralContrast = 64;
    static constexpr std::uint16_t kNeutralColorLevel = 72;
    // Answers.
    static constexpr std::uint16_t kReady = 175;
    static constexpr std::uint16_t kNotReady = 0;
    static constexpr std::uint16_t kFocusAutoAnswer = 2;
    static constexpr std::uint16_t kFocusManualAnswer = 3;

    enum class WhiteBalance : std::uint8_t { Auto, Held, OnePush };

    // `controls`, when given, are a real camera's: those it has take over from the digital
    // stand-in (the zoom from the cut, the iris from the light level, the white balance from
    // the lamp and the automatic gains), the others stay digital.
    SimHead(Clock& clock, const FaultPlan& plan, const Scene& scene, RegisterFile& registers,
            CameraControls* controls = nullptr);

    // The device has just written `value` to `reg` (it is already in the register file).
    void Written(std::uint16_t reg, std::uint16_t value);
    // How the head sees the scene now: the zoom's magnification and its picture processing.
    // An unpowered head passes the picture through untouched.
    SceneView View();
    // A frame has gone out: an armed flash has fired with it.
    void FrameSent();

    // --- inspection, for tests and tools ---
    bool Powered() const { return powered_; }
    std::uint16_t ZoomPosition();  // where the zoom is now
    bool ZoomMoving() const { return zoomSpeed_ != 0; }
    double Magnification();
    // The gain words the head holds now (the automatic ones while in Auto), as it answers them.
    std::uint16_t RedGain();
    std::uint16_t BlueGain();
    // What the amplifiers make of them: the low byte.
    std::uint8_t RedGainApplied() { return static_cast<std::uint8_t>(RedGain()); }
    std::uint8_t BlueGainApplied() { return static_cast<std::uint8_t>(BlueGain()); }
    WhiteBalance WhiteBalanceMode() const { return whiteBalance_; }
    bool AutoFocus() const { return autoFocus_; }
    int IrisStep() const { return irisStep_; }
    bool ManualIris() const { return manualIris_; }
    bool FlashArmed() const { return flashArmed_; }
    int FlashLevel() const { return flashLevel_; }
    std::uint16_t Brightness() const { return brightness_; }
    std::uint16_t Contrast() const { return contrast_; }
    std::uint16_t ColorLevel() const { return colorLevel_; }
    std::uint16_t Sharpness() const { return sharpness_; }  // the last level or code received
    // The aperture circuit's edge correction that the sharpness level or code stands for, in
    // eighths (SceneView::detailQ3): 0 at the level and code the stations start with.
    int ApertureDetail() const { return apertureDetail_; }

private:
    struct Gains {
        std::uint16_t red;
        std::uint16_t blue;
    };

    void PowerOn();
    void Execute(std::uint16_t code);
    void StartZoom(int direction, std::uint32_t perSecond);
    void StopZoom();
    // Gains that make the scene's average (or the middle of the picture) grey under the lamp.
    Gains BalanceOn(bool middleOnly);
    Gains CurrentGains();
    // The lamp as the sensor sees it: warm, unless the camera balances its own picture.
    SceneLight Lamp() const;
    // The part of the zoom done by cutting the picture: all of it, unless the camera zooms.
    double DigitalMagnification();
    bool CameraHas(CameraControl control) const {
        return cameraRanges_[static_cast<std::size_t>(control)].has_value();
    }
    // The camera's controls brought in line with the head's state; each sent only on a change.
    void DriveCamera();
    void Drive(CameraControl control, std::int32_t value);
    std::uint16_t& Param() { return registers_[kParamRegister]; }
    std::uint16_t& Param2() { return registers_[kParam2Register]; }

    Clock& clock_;
    const FaultPlan& plan_;
    const Scene& scene_;
    RegisterFile& registers_;
    CameraControls* controls_;
    std::array<std::optional<CameraControlRange>, kCameraControlCount> cameraRanges_{};
    std::array<std::optional<std::int32_t>, kCameraControlCount> cameraSent_{};

    bool powered_ = false;
    Millis poweredAt_{0};
    std::uint32_t modelQueries_ = 0;
    std::uint32_t readyChecks_ = 0;
    std::uint32_t focusAutos_ = 0;
    bool autoFocus_ = true;
    // The zoom moves from zoomFrom_ at zoomSpeed_ (signed, per second) since zoomSince_.
    std::uint16_t zoomFrom_ = 0;
    std::int32_t zoomSpeed_ = 0;
    Millis zoomSince_{0};
    int irisStep_ = kIrisStartStep;
    bool manualIris_ = false;
    WhiteBalance whiteBalance_ = WhiteBalance::Auto;
    Gains held_{kUnityGain, kUnityGain};
    std::uint16_t brightness_ = kNeutralBrightness;
    std::uint16_t contrast_ = kNeutralContrast;
    std::uint16_t colorLevel_ = kNeutralColorLevel;
    std::uint16_t sharpness_ = 0;
    int apertureDetail_ = 0;
    int flashLevel_ = 17;
    bool flashArmed_ = false;
};

// The head's processing of a rendered packed 4:2:2 picture (Y0 U Y1 V, rows top-down), in
// place: light and white balance per line (the flash-lit field of a flash frame gets its own
// light), then brightness, contrast and colour level, then the aperture's edge correction along
// each line. Does nothing when every field of `view` but the magnification is at its default.
void ApplyHeadProcessing(const SceneView& view, std::uint32_t width, std::uint32_t height,
                         std::span<std::uint8_t> packed);
// The same from `picture` into `out`, `picture` left as it is: the simulated device keeps the
// rendered scene for the next frame and processes it into the frame it sends, in one pass. Both
// hold (width & ~1) * 2 bytes a line; `out` gets a copy when there is nothing to do, and
// nothing when either is too small.
void ApplyHeadProcessing(const SceneView& view, std::uint32_t width, std::uint32_t height,
                         std::span<const std::uint8_t> picture, std::span<std::uint8_t> out);

}  // namespace vistaro::sim
