// A detailed, photograph-like picture for the decoder benchmarks: the simulator's scene is
// smooth and compresses to few coefficients a block, while a real portrait has hair, skin pores,
// woven fabric and knitwear that keep the entropy decoder busy. Generated in code from integer
// hashes, so every run (and every machine) benchmarks the same bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace vistaro::bench {

// width x height pixels as packed 4:2:2 (Y0 U Y1 V, rows top-down); width even. A person's
// head and shoulders: hair in fine strands that follow a curving flow, skin with pores and
// shading, a knitted sweater, and a twill-woven fabric backdrop.
std::vector<std::uint8_t> RenderPhotoLike(std::uint32_t width, std::uint32_t height);

}  // namespace vistaro::bench
