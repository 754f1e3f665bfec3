// A camera mounted on its side: the scene is rendered upright at the turned size and then
// turned into the frame, so that the station's own turn shows the subject upright again.
#include <algorithm>
#include <vector>

#include "sim/scene.h"

namespace vistaro::sim {
namespace {

// A packed 4:2:2 pair Y0 U Y1 V as a word with Y0 in its low byte, on any byte order (the
// compiler makes each one load or store).
std::uint32_t LoadPair(const std::uint8_t* p) {
    return p[0] | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

void StorePair(std::uint8_t* p, std::uint32_t pair) {
    p[0] = static_cast<std::uint8_t>(pair);
    p[1] = static_cast<std::uint8_t>(pair >> 8);
    p[2] = static_cast<std::uint8_t>(pair >> 16);
    p[3] = static_cast<std::uint8_t>(pair >> 24);
}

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
        // runs up the frame's left column. Chroma of a frame pair is the mean of its pixels',
        // rounded up. The turn goes in bands of frame columns (upright rows): a frame row's
        // part of a band is one cache line written whole, and the band's upright rows stay in
        // the cache while the frame rows go down them. A whole pair at a time, as one word.
        constexpr std::uint32_t kBandPairs = 16;
        const std::size_t uprightRow = std::size_t{2} * uprightWidth;
        for (std::uint32_t left = 0; left < width; left += 2 * kBandPairs) {
            const std::uint32_t pairs = std::min(kBandPairs, (width - left) / 2);
            const std::uint8_t* band = upright_.data() + uprightRow * left;
            for (std::uint32_t y = 0; y < height; ++y) {
                const std::uint32_t u = y < uprightWidth ? uprightWidth - 1 - y : 0;
                const std::uint8_t* column = band + std::size_t{2} * (u & ~1u);
                const std::uint32_t shift = (u & 1u) * 16;  // Y0 or Y1 of the upright pair
                std::uint8_t* dst = out.data() + std::size_t{2} * width * y + std::size_t{2} * left;
                for (std::uint32_t k = 0; k < pairs; ++k, dst += 4) {
                    const std::uint32_t pa = LoadPair(column + uprightRow * (2 * k));
                    const std::uint32_t pb = LoadPair(column + uprightRow * (2 * k + 1));
                    // Every byte's (a + b + 1) / 2 at once: (a | b) - ((a ^ b) >> 1).
                    const std::uint32_t mean = (pa | pb) - (((pa ^ pb) >> 1) & 0x7F7F7F7Fu);
                    StorePair(dst, ((pa >> shift) & 0xFFu) | ((pb >> shift) & 0xFFu) << 16 |
                                       (mean & 0xFF00FF00u));
                }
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
