// The picture files of --sim-scene (JPEG, binary PPM) on any bytes, decoded as the station
// decodes a file it is given; a small picture it accepts then becomes a scene and is rendered
// into a frame, as the simulated camera does with it.
#include "sim/scene_file.h"

#include <vector>

#include "fuzz_entries.h"
#include "sim/scene_picture.h"

namespace vistaro::fuzz {

int SceneFile(const std::uint8_t* data, std::size_t size) {
    sim::RgbImage image;
    std::string reason;
    if (!sim::DecodePicture(Bytes(data, size), image, reason)) {
        if (reason.empty()) Violated("a refused picture gives no reason");
        return 0;
    }
    if (image.width == 0 || image.height == 0 ||
        image.pixels.size() != std::size_t{3} * image.width * image.height) {
        Violated("a decoded picture's pixels do not match its size");
    }
    // Rendering a photograph's worth of levels each run would slow the fuzzer down without
    // reaching more of the renderer than a small picture does.
    if (std::size_t{image.width} * image.height <= 256 * 256) {
        const sim::ScenePicture picture(image);
        sim::SceneView view;
        view.magnification = 2.5;
        constexpr std::uint32_t kWidth = 48, kHeight = 32;
        std::vector<std::uint8_t> frame(std::size_t{2} * kWidth * kHeight);
        picture.Render(kWidth, kHeight, view, frame);
    }
    return 0;
}

}  // namespace vistaro::fuzz
