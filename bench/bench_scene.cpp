// The simulated device's per-frame work at the live-view size: resampling the scene for the
// current zoom, and compressing the frame when compressed transfer is on.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/frame_encoder.h"
#include "sim/scene.h"

namespace {

using vistaro::sim::Scene;

constexpr std::uint32_t kWidth = 720, kHeight = 480;

// The register-25 block for a quality: T.81 Annex K tables K.1 and K.2 in zigzag order,
// doubled, scaled by (100 - quality) / 100, never below 1.
std::array<std::uint16_t, 128> QuantTable(int quality) {
    constexpr std::array<int, 64> kLuma{
        16, 11, 12,  14,  12,  10, 16, 14,  13,  14,  18,  17,  16, 19,  24,  40,
        26, 24, 22,  22,  24,  49, 35, 37,  29,  40,  58,  51,  61, 60,  57,  51,
        56, 55, 64,  72,  92,  78, 64, 68,  87,  69,  55,  56,  80, 109, 81,  87,
        95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99};
    constexpr std::array<int, 14> kChromaStart{17, 18, 18, 24, 21, 24, 47,
                                               26, 26, 47, 99, 66, 56, 66};
    std::array<std::uint16_t, 128> q{};
    for (std::size_t k = 0; k < 64; ++k) {
        const int chroma = k < kChromaStart.size() ? kChromaStart[k] : 99;
        q[k] = static_cast<std::uint16_t>(std::max(1, 2 * kLuma[k] * (100 - quality) / 100));
        q[64 + k] = static_cast<std::uint16_t>(std::max(1, 2 * chroma * (100 - quality) / 100));
    }
    return q;
}

void BM_RenderSynthetic(benchmark::State& state) {
    const auto scene = Scene::Synthetic();
    vistaro::sim::SceneView view;
    view.magnification = static_cast<double>(state.range(0)) / 10.0;
    std::vector<std::uint8_t> frame(std::size_t{2} * kWidth * kHeight);
    scene->Render(kWidth, kHeight, view, frame);  // paints the subject once
    for (auto _ : state) {
        scene->Render(kWidth, kHeight, view, frame);
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetItemsProcessed(state.iterations());
}
// Magnification x10: the whole scene, and a zoom in between levels of detail.
BENCHMARK(BM_RenderSynthetic)->Arg(10)->Arg(17)->Unit(benchmark::kMillisecond);

void BM_EncodeFrame(benchmark::State& state) {
    std::vector<std::uint8_t> frame(std::size_t{2} * kWidth * kHeight);
    Scene::Synthetic()->Render(kWidth, kHeight, {}, frame);
    const auto quant = QuantTable(static_cast<int>(state.range(0)));
    std::array<std::uint8_t, 256> tone{};
    for (int i = 0; i < 256; ++i) tone[i] = static_cast<std::uint8_t>(i);
    vistaro::sim::FrameEncoder encoder;
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = encoder.Encode(frame, kWidth, kHeight, quant, tone).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["frame_bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations());
}
// Quality 75 is the live view's, 100 the still capture's.
BENCHMARK(BM_EncodeFrame)->Arg(75)->Arg(100)->Unit(benchmark::kMillisecond);

// As the device calls it: the per-thread encoder plus a fresh vector per frame.
void BM_EncodeFrameFunction(benchmark::State& state) {
    std::vector<std::uint8_t> frame(std::size_t{2} * kWidth * kHeight);
    Scene::Synthetic()->Render(kWidth, kHeight, {}, frame);
    const auto quant = QuantTable(75);
    std::array<std::uint8_t, 256> tone{};
    for (int i = 0; i < 256; ++i) tone[i] = static_cast<std::uint8_t>(i);
    for (auto _ : state) {
        auto jpeg = vistaro::sim::EncodeFrame(frame, kWidth, kHeight, quant, tone);
        benchmark::DoNotOptimize(jpeg.data());
    }
}
BENCHMARK(BM_EncodeFrameFunction)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
