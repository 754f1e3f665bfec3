#include "sim/scene.h"

#include <future>
#include <memory>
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

// The subject, painted once per process on a thread of its own, begun by the first scene that
// shows it. Painting it takes longer than the station's whole start-up is allowed; begun with
// the device, it is done long before the head has woken and the first frame is asked for.
// Test suites make many devices and still paint it once. The picture never changes and is
// only read afterwards.
const std::shared_future<std::unique_ptr<const ScenePicture>>& SyntheticPicture() {
    static const std::shared_future<std::unique_ptr<const ScenePicture>> painting =
        std::async(std::launch::async, [] {
            return std::make_unique<const ScenePicture>(PaintSyntheticSubject());
        }).share();
    return painting;
}

class SyntheticScene final : public Scene {
public:
    SyntheticScene() { SyntheticPicture(); }

    void Render(std::uint32_t width, std::uint32_t height, const SceneView& view,
                std::span<std::uint8_t> out) const override {
        SyntheticPicture().get()->Render(width, height, view, out);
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
