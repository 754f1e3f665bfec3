#include "sim/scene.h"

#include <utility>

#include "sim/scene_file.h"
#include "sim/scene_picture.h"
#include "sim/scene_synthetic.h"

namespace vistaro::sim {
namespace {

// A picture from a file or from memory, prepared when the scene is made.
class PictureScene final : public Scene {
public:
    explicit PictureScene(const RgbImage& image) : picture_(image) {}

    void Render(std::uint32_t width, std::uint32_t height, const SceneView& view,
                std::span<std::uint8_t> out) const override {
        picture_.Render(width, height, view, out);
    }

private:
    ScenePicture picture_;
};

// Every simulated device without a scene of its own makes one of these, and test suites make
// many devices, so the subject is painted on the first frame rather than here, and only once
// per process: the picture never changes and is only read afterwards.
class SyntheticScene final : public Scene {
public:
    void Render(std::uint32_t width, std::uint32_t height, const SceneView& view,
                std::span<std::uint8_t> out) const override {
        static const ScenePicture picture(PaintSyntheticSubject());
        picture.Render(width, height, view, out);
    }
};

}  // namespace

std::unique_ptr<Scene> Scene::Synthetic() { return std::make_unique<SyntheticScene>(); }

std::unique_ptr<Scene> Scene::FromFile(const std::string& path, std::string& error) {
    RgbImage image;
    if (!LoadPictureFile(path, image, error)) return nullptr;
    return std::make_unique<PictureScene>(image);
}

std::unique_ptr<Scene> Scene::FromPixels(std::uint32_t width, std::uint32_t height,
                                         std::span<const std::uint8_t> rgb) {
    if (width == 0 || height == 0 || rgb.size() != std::size_t{3} * width * height) return nullptr;
    return std::make_unique<PictureScene>(RgbImage{width, height, {rgb.begin(), rgb.end()}});
}

}  // namespace vistaro::sim
