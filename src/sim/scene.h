// What the simulated camera looks at: a synthetic head-and-shoulders subject or a picture file.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace vistaro::sim {

// How the camera head currently sees the scene. Later head features (iris, gains) join here.
struct SceneView {
    double magnification = 1.0;  // zoom: 1.0 shows the whole scene, 2.0 the middle half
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

    // Renders width x height pixels as packed 4:2:2 (Y0 U Y1 V, rows top-down, full-range
    // BT.601 luma/chroma) into `out`, which holds 2 * width * height bytes. Width is even.
    // The picture is scaled to cover the frame (aspect kept, centred, the overhang cut off),
    // then zoomed about the centre by view.magnification (values below 1 count as 1). Fast
    // enough to run per frame: the scene is prepared once and only resampled here. Writes
    // nothing when width is odd or zero, height is zero, or `out` is too small.
    virtual void Render(std::uint32_t width, std::uint32_t height, const SceneView& view,
                        std::span<std::uint8_t> out) const = 0;
};

}  // namespace vistaro::sim
