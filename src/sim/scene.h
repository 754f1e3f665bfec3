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
    // A JPEG or binary PPM (P6) file. Null with a message in `error` when it cannot be read.
    static std::unique_ptr<Scene> FromFile(const std::string& path, std::string& error);

    // Renders width x height pixels as packed 4:2:2 (Y0 U Y1 V, rows top-down, full-range
    // BT.601 luma/chroma) into `out`, which holds 2 * width * height bytes. Width is even.
    virtual void Render(std::uint32_t width, std::uint32_t height, const SceneView& view,
                        std::span<std::uint8_t> out) const = 0;
};

}  // namespace vistaro::sim
