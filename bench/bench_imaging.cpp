// The imaging operations at the sizes the station uses them: the grabbed 720 x 480 frame, the
// 640 x 239 field stretched to full height, and the 476 x 635 delivered portrait.
//
//   build/dev/bench/bench_imaging
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

#include "imaging/imaging.h"

namespace vistaro {
namespace {

// A picture with detail everywhere, so neither the encoder nor the filters meet flat areas only.
ImgBitmap Picture(int width, int height) {
    ImgBitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.xPixelsPerMeter = bitmap.yPixelsPerMeter = 3782;
    bitmap.pixels.resize(bitmap.RowBytes() * height);
    // The red ramp climbs from left to right and the blue one with y, while green changes between
    // neighbours: x = 5, y = 3 gives (5 ^ 3) + 96 = 102. The mask keeps green within 96 to 159.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ImgPutPixel(bitmap, y, x,
                        ImgRgb(static_cast<std::uint8_t>(x * 255 / width),
                               static_cast<std::uint8_t>((x ^ y) & 0x3F) + 96,
                               static_cast<std::uint8_t>(y * 255 / height)));
    return bitmap;
}

// Call it after the timing loop, when the iteration count is final. It turns the time into a rate
// of pixels per second.
void SetPixels(benchmark::State& state, int width, int height) {
    state.SetItemsProcessed(state.iterations() * width * height);
}

void ConvertFromDib(benchmark::State& state) {
    Dib dib;
    dib.Create(720, 480, 3782, 3782);
    // The cast wraps every 256 bytes, so byte 256 is 0 again.
    for (std::size_t i = 0; i < dib.bits.size(); ++i) dib.bits[i] = static_cast<std::uint8_t>(i);
    ImgBitmap bitmap;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ImgConvertFromDib(bitmap, dib));
        benchmark::DoNotOptimize(bitmap.pixels.data());
    }
    SetPixels(state, 720, 480);
}
BENCHMARK(ConvertFromDib)->Unit(benchmark::kMicrosecond);

void Sharpen(benchmark::State& state) {
    const ImgBitmap source = Picture(720, 480);
    // This copy sets the size and resolution once; the loop puts back only the pixels.
    ImgBitmap bitmap = source;
    for (auto _ : state) {
        state.PauseTiming();
        bitmap.pixels = source.pixels;  // sharpen the same picture every time
        state.ResumeTiming();
        benchmark::DoNotOptimize(ImgSharpen(bitmap, 600));
    }
    SetPixels(state, 720, 480);
}
BENCHMARK(Sharpen)->Unit(benchmark::kMicrosecond);

void Rotate(benchmark::State& state) {
    ImgBitmap bitmap = Picture(720, 480);
    // The bitmap is not restored between iterations, so each turn starts from the result of the
    // one before.
    for (auto _ : state) benchmark::DoNotOptimize(ImgRotate(bitmap, 9000, kImgRotateResize, 0));
    SetPixels(state, 720, 480);
}
BENCHMARK(Rotate)->Unit(benchmark::kMicrosecond);

void ResizeField(benchmark::State& state) {
    const ImgBitmap field = Picture(640, 239);
    const unsigned flags = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        // The resize changes the bitmap in place, so each iteration needs a new 640 x 239 copy.
        // Copying is untimed, but the copy's release at the end of the body is timed.
        ImgBitmap bitmap = field;
        state.ResumeTiming();
        benchmark::DoNotOptimize(ImgResize(bitmap, 640, 480, flags));
    }
    // Counts the pixels of the result, not those of the source field.
    SetPixels(state, 640, 480);
}
BENCHMARK(ResizeField)
    ->Arg(kImgResizeResample)
    ->Arg(0)
    ->ArgName("flags")
    ->Unit(benchmark::kMicrosecond);

void EncodeJpeg(benchmark::State& state) {
    const ImgBitmap bitmap = Picture(476, 635);
    // Kept outside the loop because each encoded file is gone when its iteration ends; the counter
    // shows the last one's size.
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto file = ImgEncodeJpeg(bitmap, 10);
        bytes = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
    SetPixels(state, 476, 635);
}
BENCHMARK(EncodeJpeg)->Unit(benchmark::kMicrosecond);

void EncodeBmp(benchmark::State& state) {
    const ImgBitmap bitmap = Picture(476, 635);
    for (auto _ : state) {
        const auto file = ImgEncodeBmp(bitmap);
        benchmark::DoNotOptimize(file.data());
    }
    SetPixels(state, 476, 635);
}
BENCHMARK(EncodeBmp)->Unit(benchmark::kMicrosecond);

// One colour-correction pass as the slider does it: every pixel read and written back.
void PixelLoop(benchmark::State& state) {
    ImgBitmap bitmap = Picture(476, 635);
    // Passes build on each other: after 51 of them red is 255 and blue 0 everywhere, and the same
    // reads, clamps and writes go on.
    for (auto _ : state) {
        for (int row = 0; row < bitmap.height; ++row)
            for (int column = 0; column < bitmap.width; ++column) {
                const ImgColor c = ImgGetPixel(bitmap, row, column);
                // The sum is an int and is clamped before narrowing: 253 + 5 gives 255, where the
                // cast alone would wrap 258 to 2.
                const auto red = static_cast<std::uint8_t>(std::min(ImgRed(c) + 5, 255));
                const auto blue = static_cast<std::uint8_t>(std::max(ImgBlue(c) - 5, 0));
                ImgPutPixel(bitmap, row, column, ImgRgb(red, ImgGreen(c), blue));
            }
        benchmark::DoNotOptimize(bitmap.pixels.data());
        // Makes the compiler treat the pixel writes as seen, so it cannot drop a pass's stores.
        benchmark::ClobberMemory();
    }
    SetPixels(state, 476, 635);
}
BENCHMARK(PixelLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vistaro

BENCHMARK_MAIN();
