// What the simulated camera looks at: a synthetic head-and-shoulders subject, a picture file or
// a live source whose frames come on a thread of their own.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace vistaro::sim {

// The light that reaches the sensor, in 1/256 steps: its amount, and its red and blue against
// its green (a warm lamp has more red, a flash more blue).
struct SceneLight {
    std::uint16_t levelQ8 = 256;
    std::uint16_t redQ8 = 256;
    std::uint16_t blueQ8 = 256;

    bool operator==(const SceneLight&) const = default;
};

// How the camera head currently sees the scene. Render uses the magnification only; the rest is
// the head's processing, which the simulated head applies to the rendered picture. Every field
// left at its default leaves the picture exactly as rendered.
struct SceneView {
    double magnification = 1.0;  // zoom: 1.0 shows the whole scene, 2.0 the middle half

    SceneLight light{};             // every line; in a flash frame, the dim field
    bool flashFrame = false;        // the flash lit this frame: one field, or every line
    bool flashWholeFrame = false;   // the flash lit every line, not one field
    SceneLight flashLight{};        // the flash-lit lines
    bool flashOnOddLines = false;   // the flash-lit field: lines 1, 3, 5 ... (else 0, 2, 4 ...)
    std::uint16_t redGainQ8 = 256;  // white balance gains on red and blue
    std::uint16_t blueGainQ8 = 256;
    std::int16_t brightness = 0;     // added to luma
    std::uint16_t contrastQ8 = 256;  // luma spread about mid-grey
    std::uint16_t chromaQ8 = 256;    // colour saturation
    // Edge correction of the head's aperture circuit, in eighths of the difference between a
    // luma sample and its neighbours on the line: 0 leaves the picture as it is, more sharpens,
    // less softens (at most -8, which averages).
    std::int16_t detailQ3 = 0;

    // Field by field: the simulator keys its finished frame on the whole view, so that a field
    // added here can never be missed by the comparison.
    bool operator==(const SceneView&) const = default;
};

// What a scene has to show at the moment. A still scene (the painted subject, a picture file)
// always shows its one picture; a live one shows the newest frame its source has delivered,
// and its source may be late, stall, or stop for good.
struct SceneSignal {
    bool live = false;
    std::uint64_t frames = 0;  // frames delivered so far: each new one is a new picture
    std::string ended;         // non-empty: the source has stopped for good, and why
};

class Scene {
public:
    virtual ~Scene() = default;

    // The built-in subject: smooth shading, a face, hair, clothes, a gradient background with
    // fine detail, so that sharpness and compression show.
    static std::unique_ptr<Scene> Synthetic();
    // A JPEG or binary PPM (P6, maxval 255) file. Null with "<path>: <reason>" in `error` when
    // it cannot be read or is of another kind.
    static std::unique_ptr<Scene> FromFile(const std::string& path, std::string& error);
    // A picture already in memory: width x height pixels of R G B bytes, rows top-down. Tests
    // and tools use it to show the camera a known pattern. Null unless rgb holds 3 * w * h bytes.
    static std::unique_ptr<Scene> FromPixels(std::uint32_t width, std::uint32_t height,
                                             std::span<const std::uint8_t> rgb);
    // `scene` as a camera mounted on its side sees it: the upright subject reaches the sensor
    // turned 90 degrees counter-clockwise, and the station turns it back.
    static std::unique_ptr<Scene> MountedOnItsSide(std::shared_ptr<const Scene> scene);

    // Renders width x height pixels as packed 4:2:2 (Y0 U Y1 V, rows top-down, full-range
    // BT.601 luma/chroma) into `out`, which holds 2 * width * height bytes. Width is even.
    // The picture is scaled to cover the frame (aspect kept, centred, the overhang cut off),
    // then zoomed about the centre by view.magnification (values below 1 count as 1). Fast
    // enough to run per frame: the scene is prepared once and only resampled here. Writes
    // nothing when width is odd or zero, height is zero, or `out` is too small.
    virtual void Render(std::uint32_t width, std::uint32_t height, const SceneView& view,
                        std::span<std::uint8_t> out) const = 0;

    // Safe to call from any thread, and cheap enough to call for every frame read.
    virtual SceneSignal Signal() const { return {}; }
};

}  // namespace vistaro::sim
