#include "sim/sim_head.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "camera/simd_form.h"
#include "sim/sim_avx2.h"

namespace vistaro::sim {
namespace {

// The firmware's own command codes. They are written down here independently of the station's
// command table on purpose: a wrong code on either side then shows as a head that does not
// answer, instead of two copies of the same mistake agreeing with each other.
enum Command : std::uint16_t {
    kZoomInMedium = 1,
    kZoomOutMedium = 2,
    kZoomStop = 3,
    kIrisClose = 5,
    kIrisOpen = 6,
    kWhiteBalanceAuto = 7,
    kFocusAuto = 9,
    kFocusManual = 10,
    kWhiteBalanceManual = 12,
    kZoomInSlow = 21,
    kZoomOutSlow = 22,
    kZoomInFast = 23,
    kZoomOutFast = 24,
    kIrisOpenBasic = 27,
    kIrisManualBasic = 29,
    kOnePushWhiteMode = 34,
    kOnePushWhiteTrigger = 35,
    kFlashIrisFirst = 99,
    kFlashIrisLast = 132,
    kReadyCheck = 137,
    kFlashArm = 140,
    kFlashDisarm = 141,
    kSetRedGain = 142,
    kSetBlueGain = 143,
    kReadRedGain = 144,
    kReadBlueGain = 145,
    kSetColorLevel = 146,
    kSetBrightness = 147,
    kSetContrast = 148,
    kSetApertureCode = 151,
    kReadModel = 152,
    kReadZoomPosition = 155,
    kSetZoomPosition = 157,
    kReadFocusMode = 170,
    kSetApertureLevel = 178,
    // 8, 32 and 161 (an auxiliary switch, the flash's own adjustment, a tilt step) are taken
    // and have no effect on the picture.
};

// A camera type 1 head (model 62) numbers its flash iris levels from 100, the others from 99.
constexpr std::uint16_t kCameraType1Model = 62;

// Light on the subject per iris step, 1/256 units: about 9% a step, wide open at the top.
constexpr std::array<std::uint16_t, SimHead::kIrisSteps> kIrisLevelQ8{
    128, 140, 153, 166, 181, 198, 215, 235, 256, 279, 304, 332, 361, 394, 429, 468, 510};

// The studio lamp is warm; the automatic balance and the station's lock gains correct it. The
// flash is colder than the lamp, as each head's sensor sees it: the station's fixed flash gains
// for the camera type (red 150 and blue 135 on type 0, 210 and 155 on type 1, 128 being unity
// here) bring it back to neutral, so a flash picture with the default settings is true to the
// subject. Red and blue in 1/256 of green.
constexpr SceneLight kLamp{256, 280, 220};
struct FlashColor {
    std::uint16_t redQ8, blueQ8;
};
constexpr FlashColor kFlashSeenByType0{218, 243};  // 256 * 128 / 150, 256 * 128 / 135
constexpr FlashColor kFlashSeenByType1{156, 211};  // 256 * 128 / 210, 256 * 128 / 155
// The flash iris level that exposes the simulated subject right, the change per level, and
// what the ambient light alone gives through the iris closed down for the flash.
constexpr int kFlashLevelForSubject = 17;
constexpr int kFlashLevelStepQ8 = 12;
constexpr std::uint16_t kFlashAmbientQ8 = 80;

// The aperture circuit. Type 0 heads take a level of 0 to 15, set at 7 when they leave the
// factory; the others take a code: 0x90 for the least correction, then 0x97 (weak) down to
// 0x91 (strong), set at 0x95. Both become an edge correction in eighths, 0 at the factory
// setting. An unknown level or code leaves the circuit as it was.
constexpr std::uint16_t kApertureLevelMax = 15;
constexpr int kFactoryApertureLevel = 7;
constexpr std::uint16_t kApertureCodeLeast = 0x90;
constexpr std::uint16_t kApertureCodeStrong = 0x91;
constexpr std::uint16_t kApertureCodeWeak = 0x97;
constexpr std::uint16_t kFactoryApertureCode = 0x95;

constexpr std::optional<int> ApertureDetailOfLevel(std::uint16_t level) {
    if (level > kApertureLevelMax) return std::nullopt;
    return level - kFactoryApertureLevel;
}

constexpr std::optional<int> ApertureDetailOfCode(std::uint16_t code) {
    if (code == kApertureCodeLeast) return kFactoryApertureCode - kApertureCodeWeak - 1;
    if (code < kApertureCodeStrong || code > kApertureCodeWeak) return std::nullopt;
    return kFactoryApertureCode - code;
}

static_assert(ApertureDetailOfLevel(7) == 0 && ApertureDetailOfLevel(15) == 8);
static_assert(ApertureDetailOfCode(0x95) == 0 && ApertureDetailOfCode(0x91) == 4);
static_assert(ApertureDetailOfCode(0x97) == -2 && ApertureDetailOfCode(0x90) == -3);
static_assert(!ApertureDetailOfCode(0x98) && !ApertureDetailOfLevel(16));

// The balance looks at a small rendering of the scene, as a camera's metering does.
constexpr std::uint32_t kMeterWidth = 64;
constexpr std::uint32_t kMeterHeight = 48;
constexpr std::uint16_t kMaxGain = 1023;

std::uint8_t Clamp8(std::int32_t value) {
    return static_cast<std::uint8_t>(std::clamp<std::int32_t>(value, 0, 255));
}

}  // namespace

SimHead::SimHead(Clock& clock, const FaultPlan& plan, const Scene& scene, RegisterFile& registers,
                 CameraControls* controls)
    : clock_(clock), plan_(plan), scene_(scene), registers_(registers), controls_(controls) {
    if (controls_ == nullptr) return;
    for (std::size_t i = 0; i < kCameraControlCount; ++i) {
        cameraRanges_[i] = controls_->Query(static_cast<CameraControl>(i));
        // A range the head cannot map onto is no control to drive.
        if (cameraRanges_[i] && cameraRanges_[i]->maximum < cameraRanges_[i]->minimum)
            cameraRanges_[i].reset();
        // What the camera holds already is not sent again.
        if (cameraRanges_[i]) cameraSent_[i] = controls_->Get(static_cast<CameraControl>(i));
    }
    // The exposure time is set only in the manual mode, which the mode control chooses.
    if (!CameraHas(CameraControl::ExposureAuto) || !CameraHas(CameraControl::ExposureAbsolute)) {
        cameraRanges_[static_cast<std::size_t>(CameraControl::ExposureAuto)].reset();
        cameraRanges_[static_cast<std::size_t>(CameraControl::ExposureAbsolute)].reset();
    }
}

void SimHead::Written(std::uint16_t reg, std::uint16_t value) {
    if (reg == kPowerRegister) {
        if (value != 0 && !powered_)
            PowerOn();
        else if (value == 0)
            powered_ = false;
        DriveCamera();
        return;
    }
    // An unpowered head hears nothing; the link's initial 125 arrives before power-on.
    if (reg == kCommandRegister && powered_) {
        Execute(value);
        DriveCamera();
    }
}

namespace {

// A position of `range` in the ratio numerator / denominator from its minimum, on its steps.
std::int32_t OnRange(const CameraControlRange& range, std::int64_t numerator,
                     std::int64_t denominator) {
    const std::int64_t span = std::int64_t{range.maximum} - range.minimum;
    std::int64_t offset = (span * numerator + denominator / 2) / denominator;
    const std::int64_t step = std::max<std::int32_t>(range.step, 1);
    offset = (offset + step / 2) / step * step;
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(range.minimum + offset, range.minimum, range.maximum));
}

}  // namespace

void SimHead::Drive(CameraControl control, std::int32_t value) {
    const auto index = static_cast<std::size_t>(control);
    if (!cameraRanges_[index] || cameraSent_[index] == value) return;
    // A camera that refuses a value keeps its own, which the picture then shows; it is not
    // asked again until the head wants another value.
    static_cast<void>(controls_->Set(control, value));
    cameraSent_[index] = value;
}

void SimHead::DriveCamera() {
    if (controls_ == nullptr || !powered_) return;
    if (CameraHas(CameraControl::ZoomAbsolute))
        Drive(CameraControl::ZoomAbsolute,
              OnRange(*cameraRanges_[static_cast<std::size_t>(CameraControl::ZoomAbsolute)],
                      ZoomPosition(), kZoomMax));
    Drive(CameraControl::FocusAuto, autoFocus_ ? 1 : 0);
    Drive(CameraControl::AutoWhiteBalance, whiteBalance_ == WhiteBalance::Auto ? 1 : 0);
    if (CameraHas(CameraControl::ExposureAuto)) {
        // The iris as the head starts is the camera's own exposure; a step away from it, or
        // the manual iris, is an exposure time in proportion to the light of that step.
        if (irisStep_ == kIrisStartStep && !manualIris_) {
            Drive(CameraControl::ExposureAuto, kExposureAperturePriority);
        } else {
            const CameraControlRange& time =
                *cameraRanges_[static_cast<std::size_t>(CameraControl::ExposureAbsolute)];
            const std::int64_t wanted = std::int64_t{time.defaultValue} *
                                        kIrisLevelQ8[static_cast<std::size_t>(irisStep_)] / 256;
            Drive(CameraControl::ExposureAuto, kExposureManual);
            Drive(CameraControl::ExposureAbsolute,
                  static_cast<std::int32_t>(
                      std::clamp<std::int64_t>(wanted, time.minimum, time.maximum)));
        }
    }
}

SceneLight SimHead::Lamp() const {
    SceneLight lamp = kLamp;
    if (CameraHas(CameraControl::AutoWhiteBalance)) lamp.redQ8 = lamp.blueQ8 = 256;
    return lamp;
}

double SimHead::DigitalMagnification() {
    return CameraHas(CameraControl::ZoomAbsolute) ? 1.0 : Magnification();
}

void SimHead::PowerOn() {
    // Everything starts over: the lens parks wide, the balance runs automatically.
    const bool focusWaits = plan_.Has(Fault::NoFocus) || plan_.Has(Fault::FocusAfter);
    powered_ = true;
    poweredAt_ = clock_.Now();
    modelQueries_ = readyChecks_ = focusAutos_ = 0;
    autoFocus_ = !focusWaits;
    zoomFrom_ = 0;
    zoomSpeed_ = 0;
    irisStep_ = kIrisStartStep;
    manualIris_ = false;
    whiteBalance_ = WhiteBalance::Auto;
    held_ = {kUnityGain, kUnityGain};
    brightness_ = kNeutralBrightness;
    contrast_ = kNeutralContrast;
    colorLevel_ = kNeutralColorLevel;
    sharpness_ = 0;
    apertureDetail_ = 0;
    flashLevel_ = kFlashLevelForSubject;
    flashArmed_ = false;
}

void SimHead::Execute(std::uint16_t code) {
    if (code >= kFlashIrisFirst && code <= kFlashIrisLast) {
        const int base = plan_.ModelAnswer() == kCameraType1Model ? 100 : 99;
        flashLevel_ = std::clamp(code - base, 0, 32);
        return;
    }
    switch (code) {
        case kReadModel:
            ++modelQueries_;
            // A head still waking leaves the register alone, as does a head with no answer.
            if (plan_.Has(Fault::ModelAfter) && modelQueries_ < plan_.Every(Fault::ModelAfter))
                break;
            if (const auto model = plan_.ModelAnswer()) Param() = *model;
            break;
        case kReadyCheck: {
            ++readyChecks_;
            bool ready = clock_.Now() - poweredAt_ >= kBootTime;
            if (plan_.Has(Fault::NotReady))
                ready = false;
            else if (plan_.Has(Fault::ReadyAfter))
                ready = readyChecks_ >= plan_.Every(Fault::ReadyAfter);
            Param2() = ready ? kReady : kNotReady;
            break;
        }
        case kFocusAuto:
            ++focusAutos_;
            if (plan_.Has(Fault::NoFocus)) break;
            if (!plan_.Has(Fault::FocusAfter) || focusAutos_ >= plan_.Every(Fault::FocusAfter))
                autoFocus_ = true;
            break;
        case kFocusManual: autoFocus_ = false; break;
        case kReadFocusMode: Param() = autoFocus_ ? kFocusAutoAnswer : kFocusManualAnswer; break;

        case kZoomInSlow: StartZoom(+1, kZoomSlowPerSecond); break;
        case kZoomInMedium: StartZoom(+1, kZoomMediumPerSecond); break;
        case kZoomInFast: StartZoom(+1, kZoomFastPerSecond); break;
        case kZoomOutSlow: StartZoom(-1, kZoomSlowPerSecond); break;
        case kZoomOutMedium: StartZoom(-1, kZoomMediumPerSecond); break;
        case kZoomOutFast: StartZoom(-1, kZoomFastPerSecond); break;
        case kZoomStop: StopZoom(); break;
        case kReadZoomPosition: Param() = ZoomPosition(); break;
        case kSetZoomPosition:
            StopZoom();
            zoomFrom_ = std::min(Param(), kZoomMax);
            break;

        case kIrisOpen: irisStep_ = std::min(irisStep_ + 1, kIrisSteps - 1); break;
        case kIrisClose: irisStep_ = std::max(irisStep_ - 1, 0); break;
        case kIrisManualBasic: manualIris_ = true; break;
        case kIrisOpenBasic:
            if (manualIris_) irisStep_ = std::min(irisStep_ + 1, kIrisSteps - 1);
            break;

        case kWhiteBalanceAuto: whiteBalance_ = WhiteBalance::Auto; break;
        case kWhiteBalanceManual:
            // Held where the automatic balance stood; after a one-push, at its result.
            if (whiteBalance_ == WhiteBalance::Auto) held_ = BalanceOn(false);
            whiteBalance_ = WhiteBalance::Held;
            break;
        case kOnePushWhiteMode:
            if (whiteBalance_ == WhiteBalance::Auto) held_ = BalanceOn(false);
            whiteBalance_ = WhiteBalance::OnePush;
            break;
        case kOnePushWhiteTrigger:
            // Balances on the middle of the picture, where the operator holds the white object.
            if (whiteBalance_ == WhiteBalance::OnePush) held_ = BalanceOn(true);
            break;
        case kSetRedGain: held_.red = Param(); break;
        case kSetBlueGain: held_.blue = Param2(); break;
        case kReadRedGain: Param() = CurrentGains().red; break;
        case kReadBlueGain: Param2() = CurrentGains().blue; break;

        case kSetColorLevel: colorLevel_ = Param(); break;
        case kSetBrightness: brightness_ = Param(); break;
        case kSetContrast: contrast_ = Param(); break;
        case kSetApertureCode:
            sharpness_ = Param();
            apertureDetail_ = ApertureDetailOfCode(Param()).value_or(apertureDetail_);
            break;
        case kSetApertureLevel:
            sharpness_ = Param();
            apertureDetail_ = ApertureDetailOfLevel(Param()).value_or(apertureDetail_);
            break;

        case kFlashArm: flashArmed_ = true; break;
        case kFlashDisarm: flashArmed_ = false; break;
        default: break;
    }
}

std::uint16_t SimHead::ZoomPosition() {
    if (zoomSpeed_ == 0) return zoomFrom_;
    const std::int64_t travelled =
        std::int64_t{zoomSpeed_} * (clock_.Now() - zoomSince_).count() / 1000;
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(zoomFrom_ + travelled, 0, kZoomMax));
}

void SimHead::StartZoom(int direction, std::uint32_t perSecond) {
    zoomFrom_ = ZoomPosition();
    zoomSince_ = clock_.Now();
    zoomSpeed_ = direction * static_cast<std::int32_t>(perSecond);
}

void SimHead::StopZoom() {
    zoomFrom_ = ZoomPosition();
    zoomSpeed_ = 0;
}

double SimHead::Magnification() {
    return 1.0 + (kZoomMaxMagnification - 1.0) * ZoomPosition() / kZoomMax;
}

SimHead::Gains SimHead::BalanceOn(bool middleOnly) {
    std::vector<std::uint8_t> meter(std::size_t{2} * kMeterWidth * kMeterHeight);
    SceneView view;
    view.magnification = DigitalMagnification();
    scene_.Render(kMeterWidth, kMeterHeight, view, meter);

    // Averages of luma and chroma; the conversion to colour is linear, so the average colour
    // follows from them.
    const std::uint32_t x0 = middleOnly ? kMeterWidth / 4 : 0, x1 = kMeterWidth - x0;
    const std::uint32_t y0 = middleOnly ? kMeterHeight / 4 : 0, y1 = kMeterHeight - y0;
    double sumY = 0, sumU = 0, sumV = 0;
    std::uint32_t pairs = 0;
    for (std::uint32_t y = y0; y < y1; ++y) {
        for (std::uint32_t x = x0; x < x1; x += 2) {
            const std::uint8_t* p = &meter[(std::size_t{y} * kMeterWidth + x) * 2];
            sumY += p[0] + p[2];
            sumU += p[1];
            sumV += p[3];
            ++pairs;
        }
    }
    const double luma = sumY / (2.0 * pairs), u = sumU / pairs - 128, v = sumV / pairs - 128;
    const SceneLight lamp = Lamp();
    const double red = (luma + 1.402 * v) * lamp.redQ8 / 256;
    const double green = luma - 0.344136 * u - 0.714136 * v;
    const double blue = (luma + 1.772 * u) * lamp.blueQ8 / 256;
    const auto gain = [green](double channel) {
        const double g = channel > 1 ? kUnityGain * green / channel : kMaxGain;
        return static_cast<std::uint16_t>(std::clamp(g + 0.5, 1.0, 255.0));
    };
    return {gain(red), gain(blue)};
}

SimHead::Gains SimHead::CurrentGains() {
    if (whiteBalance_ != WhiteBalance::Auto) return held_;
    // A camera balancing by itself leaves the head's gains at unity.
    if (CameraHas(CameraControl::AutoWhiteBalance)) return {kUnityGain, kUnityGain};
    return BalanceOn(false);
}

std::uint16_t SimHead::RedGain() { return CurrentGains().red; }

std::uint16_t SimHead::BlueGain() { return CurrentGains().blue; }

SceneView SimHead::View() {
    SceneView view;
    view.magnification = DigitalMagnification();
    if (!powered_) return view;
    DriveCamera();  // the zoom moves on between commands

    view.light = Lamp();
    // A camera with an exposure of its own has the iris's light in its picture already.
    if (!CameraHas(CameraControl::ExposureAuto))
        view.light.levelQ8 = kIrisLevelQ8[static_cast<std::size_t>(irisStep_)];
    const Gains gains = CurrentGains();
    // Gains are 128 for unity; the view counts 256. The amplifiers take the low byte: a word
    // of 258 amplifies as 2.
    view.redGainQ8 = static_cast<std::uint16_t>(2 * (gains.red & 0xFF));
    view.blueGainQ8 = static_cast<std::uint16_t>(2 * (gains.blue & 0xFF));
    view.brightness =
        static_cast<std::int16_t>((std::min<int>(brightness_, 255) - kNeutralBrightness) / 2);
    view.contrastQ8 =
        static_cast<std::uint16_t>(std::min<int>(contrast_, 255) * 256 / kNeutralContrast);
    view.chromaQ8 =
        static_cast<std::uint16_t>(std::min<int>(colorLevel_, 255) * 256 / kNeutralColorLevel);
    view.detailQ3 = static_cast<std::int16_t>(apertureDetail_);
    if (flashArmed_) {
        // The camera-type-1 head exposes one field while the flash fires, the other only by
        // the lamp through the closed-down iris: the station keeps the bright field. The other
        // heads expose the whole frame in the flash, and the station takes it as it comes.
        const bool typeOne = plan_.ModelAnswer() == kCameraType1Model;
        const FlashColor flashColor = typeOne ? kFlashSeenByType1 : kFlashSeenByType0;
        view.flashFrame = true;
        view.flashWholeFrame = !typeOne;
        view.flashOnOddLines = plan_.Has(Fault::FlashOdd);
        view.flashLight = {
            static_cast<std::uint16_t>(
                std::max(32, 256 + (flashLevel_ - kFlashLevelForSubject) * kFlashLevelStepQ8)),
            flashColor.redQ8, flashColor.blueQ8};
        view.light.levelQ8 = kFlashAmbientQ8;
    }
    return view;
}

void SimHead::FrameSent() { flashArmed_ = false; }

namespace {

// The aperture's edge correction along one packed 4:2:2 line (luma at every other byte): each
// luma sample moves away from (or, for a negative detail, towards) the mean of its two
// neighbours by detail/8 of the difference; the line's ends repeat their last sample. `luma`
// has room for the line's luma samples.
void CorrectEdges(std::int16_t detailQ3, std::uint8_t* row, std::span<std::uint8_t> luma) {
    const std::size_t n = luma.size();
    if (n < 2) return;
    for (std::size_t i = 0; i < n; ++i) luma[i] = row[2 * i];
    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t left = luma[i == 0 ? 0 : i - 1];
        const std::int32_t right = luma[i + 1 == n ? i : i + 1];
        const std::int32_t centre = luma[i];
        // detail/8 * (centre - (left + right) / 2), rounded to nearest.
        const std::int32_t change = detailQ3 * (2 * centre - left - right);
        row[2 * i] = Clamp8(centre + (change >= 0 ? (change + 8) / 16 : -((-change + 8) / 16)));
    }
}

}  // namespace

namespace {

// The channel factors in 1/256 of a line under `light`: light level, light colour and white
// balance gain; then the picture settings.
HeadLineFactors LineFactors(const SceneView& view, const SceneLight& light) {
    return {(std::uint32_t{light.levelQ8} * light.redQ8 >> 8) * view.redGainQ8 >> 8,
            light.levelQ8,
            (std::uint32_t{light.levelQ8} * light.blueQ8 >> 8) * view.blueGainQ8 >> 8,
            view.contrastQ8,
            view.brightness,
            view.chromaQ8};
}

// The colour processing of `pairs` packed 4:2:2 pairs from `in` into `out` (the same place or
// apart): each pixel to R G B, each channel by its factor, back to luma and chroma, then
// contrast, brightness and colour level. The portable form, and the reference of the others.
void HeadPairs(const HeadLineFactors& f, const std::uint8_t* in, std::uint8_t* out,
               std::uint32_t pairs) {
    for (std::uint32_t k = 0; k < pairs; ++k, in += 4, out += 4) {
        // Full-range BT.601 in 16.16 fixed point: 1.402 = 91881, 0.344136 = 22554,
        // 0.714136 = 46802, 1.772 = 116130 (/65536).
        const std::int32_t du = in[1] - 128, dv = in[3] - 128;
        const std::int32_t redOffset = 91881 * dv;
        const std::int32_t greenOffset = -22554 * du - 46802 * dv;
        const std::int32_t blueOffset = 116130 * du;
        std::int32_t sumU = 0, sumV = 0;
        std::uint8_t luma2[2];
        for (int s = 0; s < 2; ++s) {
            const std::int32_t luma = in[2 * s] << 16;
            const std::uint32_t r = Clamp8((luma + redOffset + 32768) >> 16);
            const std::uint32_t g = Clamp8((luma + greenOffset + 32768) >> 16);
            const std::uint32_t b = Clamp8((luma + blueOffset + 32768) >> 16);
            const std::int32_t rl = std::min<std::uint32_t>(r * f.red >> 8, 255);
            const std::int32_t gl = std::min<std::uint32_t>(g * f.green >> 8, 255);
            const std::int32_t bl = std::min<std::uint32_t>(b * f.blue >> 8, 255);
            // Back to luma and chroma: 0.299 = 19595, 0.587 = 38470, 0.114 = 7471;
            // -0.168736 = -11059, -0.331264 = -21709, 0.5 = 32768;
            // -0.418688 = -27439, -0.081312 = -5329.
            const std::int32_t y2 = (19595 * rl + 38470 * gl + 7471 * bl + 32768) >> 16;
            sumU += -11059 * rl - 21709 * gl + 32768 * bl;
            sumV += 32768 * rl - 27439 * gl - 5329 * bl;
            luma2[s] = Clamp8((((y2 - 128) * f.contrastQ8) >> 8) + 128 + f.brightness);
        }
        const std::int32_t u2 = (sumU / 2 + 32768) >> 16;
        const std::int32_t v2 = (sumV / 2 + 32768) >> 16;
        out[0] = luma2[0];
        out[1] = Clamp8(((u2 * f.chromaQ8) >> 8) + 128);
        out[2] = luma2[1];
        out[3] = Clamp8(((v2 * f.chromaQ8) >> 8) + 128);
    }
}

bool IsNeutral(const SceneView& view) {
    const SceneLight neutral;
    return view.light == neutral && !view.flashFrame && view.redGainQ8 == 256 &&
           view.blueGainQ8 == 256 && view.brightness == 0 && view.contrastQ8 == 256 &&
           view.chromaQ8 == 256 && view.detailQ3 == 0;
}

// The processing of the rows of `in` into `out` (the same place or apart), each rowBytes long.
void ProcessRows(const SceneView& view, std::size_t rowBytes, std::uint32_t height,
                 const std::uint8_t* in, std::uint8_t* out) {
    const std::uint32_t pairs = static_cast<std::uint32_t>(rowBytes / 4);
    // Two kinds of line at most: those the flash lit, and the others.
    const HeadLineFactors dim = LineFactors(view, view.light);
    const HeadLineFactors lit = LineFactors(view, view.flashLight);
#if defined(VISTARO_SIM_AVX2)
    const bool avx2 = ActiveSimdForm() == SimdForm::kAvx2;
#endif
    std::vector<std::uint8_t> line(view.detailQ3 != 0 ? rowBytes / 2 : 0);
    const std::int32_t oddFlash = view.flashOnOddLines ? 1 : 0;
    for (std::uint32_t y = 0; y < height; ++y) {
        const bool flashLine = view.flashFrame && (view.flashWholeFrame ||
                                                   static_cast<std::int32_t>(y & 1) == oddFlash);
        const HeadLineFactors& factors = flashLine ? lit : dim;
        const std::uint8_t* from = in + rowBytes * y;
        std::uint8_t* to = out + rowBytes * y;
        std::uint32_t done = 0;
#if defined(VISTARO_SIM_AVX2)
        if (avx2) done = HeadPairsAvx2(factors, from, to, pairs);
#endif
        HeadPairs(factors, from + std::size_t{4} * done, to + std::size_t{4} * done, pairs - done);
        if (view.detailQ3 != 0) CorrectEdges(view.detailQ3, to, line);
    }
}

}  // namespace

void ApplyHeadProcessing(const SceneView& view, std::uint32_t width, std::uint32_t height,
                         std::span<std::uint8_t> packed) {
    if (IsNeutral(view)) return;
    const std::size_t rowBytes = std::size_t{2} * (width & ~1u);
    if (packed.size() < rowBytes * height) return;
    ProcessRows(view, rowBytes, height, packed.data(), packed.data());
}

void ApplyHeadProcessing(const SceneView& view, std::uint32_t width, std::uint32_t height,
                         std::span<const std::uint8_t> picture, std::span<std::uint8_t> out) {
    const std::size_t rowBytes = std::size_t{2} * (width & ~1u);
    if (picture.size() < rowBytes * height || out.size() < rowBytes * height) return;
    if (IsNeutral(view))
        std::copy_n(picture.begin(), rowBytes * height, out.begin());
    else
        ProcessRows(view, rowBytes, height, picture.data(), out.data());
}

}  // namespace vistaro::sim
