// A camera mounted on its side: the scene is rendered upright at the turned size and then
// turned into the frame, so that the station's own turn shows the subject upright again.
#include <vector>

#include "sim/scene.h"

namespace vistaro::sim {
namespace {

class SideMountedScene final : public Scene {
public:
    explicit SideMountedScene(std::shared_ptr<const Scene> scene) : scene_(std::move(scene)) {}

    void Render(std::uint32_t width, std::uint32_t height, const SceneView& view,
                std::span<std::uint8_t> out) const override {
        // The upright picture is height wide and width tall; both must be even for 4:2:2.
        const std::uint32_t uprightWidth = height & ~1u;
        const std::uint32_t uprightHeight = width;
        if (width == 0 || (width & 1u) || uprightWidth == 0 ||
            out.size() < std::size_t{2} * width * height)
            return;
        upright_.resize(std::size_t{2} * uprightWidth * uprightHeight);
        scene_->Render(uprightWidth, uprightHeight, view, upright_);

        // Frame pixel (x, y) is upright pixel (uprightWidth - 1 - y, x): the upright top row
        // runs up the frame's left column. Chroma of a frame pair is the mean of its pixels'.
        auto sample = [&](std::uint32_t u, std::uint32_t v, std::uint32_t part) -> int {
            const std::size_t pair = (std::size_t{v} * uprightWidth + (u & ~1u)) * 2;
            return part == 0 ? upright_[pair + (u & 1u) * 2] : upright_[pair + part];
        };
        for (std::uint32_t y = 0; y < height; ++y) {
            const std::uint32_t u = y < uprightWidth ? uprightWidth - 1 - y : 0;
            std::uint8_t* row = out.data() + std::size_t{2} * width * y;
            for (std::uint32_t x = 0; x < width; x += 2) {
                row[2 * x] = static_cast<std::uint8_t>(sample(u, x, 0));
                row[2 * x + 2] = static_cast<std::uint8_t>(sample(u, x + 1, 0));
                row[2 * x + 1] =
                    static_cast<std::uint8_t>((sample(u, x, 1) + sample(u, x + 1, 1) + 1) / 2);
                row[2 * x + 3] =
                    static_cast<std::uint8_t>((sample(u, x, 3) + sample(u, x + 1, 3) + 1) / 2);
            }
        }
    }

    SceneSignal Signal() const override { return scene_->Signal(); }

private:
    std::shared_ptr<const Scene> scene_;
    mutable std::vector<std::uint8_t> upright_;
};

}  // namespace

std::unique_ptr<Scene> Scene::MountedOnItsSide(std::shared_ptr<const Scene> scene) {
    return std::make_unique<SideMountedScene>(std::move(scene));
}

}  // namespace vistaro::sim
