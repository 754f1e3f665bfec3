// Fixed tables of the camera link: resolutions, the quantization base and the tone curves.
#pragma once

#include <array>
#include <cstdint>

namespace vistaro {

struct Resolution {
    std::uint16_t width;
    std::uint16_t height;
    std::uint16_t mode;
    const char* name;
};

// In the order the device lists them; ends with an entry of width 0.
extern const std::array<Resolution, 14> kResolutions;

// Mode of the last table entry, walking from the first, that fits maxWidth x maxHeight; the walk
// stops at the first entry that does not fit. 0 when even the first one does not.
std::uint16_t MaxResolution(std::uint16_t maxWidth, std::uint16_t maxHeight);

// 128 words for register 25: luminance then chrominance, zigzag order, at quality 0-100.
std::array<std::uint16_t, 128> QuantTableForQuality(std::uint16_t quality);

// 256 bytes for register 13: the tone curve for a lift and a curve value, both 0-255.
std::array<std::uint8_t, 256> ToneCurveBlock(std::uint16_t lift, std::uint16_t curve);

// The quantization base (T.81 Annex K example tables doubled, zigzag order) and the four
// reference tone curves, exposed for tests and the simulated device.
extern const std::array<std::uint16_t, 128> kQuantBase;
extern const std::array<std::array<std::uint8_t, 256>, 4> kToneCurves;

}  // namespace vistaro
