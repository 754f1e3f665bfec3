// Placeholder scene until the synthetic subject lands: flat mid grey.
#include "sim/scene.h"

#include <algorithm>

namespace vistaro::sim {
namespace {
class FlatScene final : public Scene {
public:
    void Render(std::uint32_t, std::uint32_t, const SceneView&,
                std::span<std::uint8_t> out) const override {
        std::fill(out.begin(), out.end(), std::uint8_t{128});
    }
};
}  // namespace

std::unique_ptr<Scene> Scene::Synthetic() { return std::make_unique<FlatScene>(); }
std::unique_ptr<Scene> Scene::FromFile(const std::string&, std::string& error) {
    error = "picture files are not supported yet";
    return nullptr;
}

}  // namespace vistaro::sim
