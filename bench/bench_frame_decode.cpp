// The live preview's work on one compressed frame: decode to packed 4:2:2 with the camera
// link's decoder, then convert to bottom-up BGR24 with the link's converter. TurboJPEG decoding
// the same frame straight to bottom-up BGR (accurate integer IDCT) is the reference.
//
// The frame is the simulated device's: the synthetic head-and-shoulders scene at 720 x 480,
// encoded 4:2:2 baseline with the quality-75 quantization table and no DHT, as the station
// receives it every 25 ms.
//
// Extra modes, used by bench/compare.sh:
//   bench_frame_decode --one-frame vistaro|turbo   decode (and convert) one frame, for callgrind
//   bench_frame_decode --write-frame FILE          write the frame, e.g. for vistaro-frame
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "camera/cam_tables.h"
#include "camera/jpeg_decoder.h"
#include "camera/pixel_convert.h"
#include "sim/frame_encoder.h"
#include "sim/scene.h"

namespace {

constexpr std::uint32_t kWidth = 720;
constexpr std::uint32_t kHeight = 480;
constexpr std::uint16_t kQuality = 75;

const std::vector<std::uint8_t>& TheFrame() {
    static const std::vector<std::uint8_t> frame = [] {
        std::vector<std::uint8_t> packed(std::size_t{kWidth} * kHeight * 2);
        vistaro::sim::Scene::Synthetic()->Render(kWidth, kHeight, {}, packed);
        // T.81 K.1/K.2 doubled, zigzag, x (100 - 75) / 100: the table the station uploads.
        const std::array<std::uint16_t, 128> quant = vistaro::QuantTableForQuality(kQuality);
        std::array<std::uint8_t, 256> tone;
        std::iota(tone.begin(), tone.end(), 0);  // tone curve left as it is
        return vistaro::sim::EncodeFrame(packed, kWidth, kHeight, quant, tone);
    }();
    return frame;
}

// The camera link's path: one decoder instance (type 1) kept across frames, buffers reused.
struct VistaroPath {
    vistaro::JpegDecHandle decoder;
    std::vector<std::uint8_t> packed = std::vector<std::uint8_t>(std::size_t{kWidth} * kHeight * 2);
    std::vector<std::uint8_t> bgr = std::vector<std::uint8_t>(std::size_t{kWidth} * kHeight * 3);

    VistaroPath() {
        if (vistaro::JpegDecCreate(decoder, vistaro::JPEGDEC_Y0CB_Y1CR) != 0) std::abort();
    }
    bool Decode(const std::vector<std::uint8_t>& frame) {
        std::uint32_t w = 0, h = 0;
        return vistaro::JpegDecReadHeaders(decoder.get(), frame.data(),
                                           static_cast<std::uint32_t>(frame.size()), &w, &h) == 0 &&
               vistaro::JpegDecDecode(decoder.get(), packed.data(), packed.size()) == 0;
    }
    void Convert() {
        vistaro::ConvertPacked422(packed.data(), bgr.data(), kWidth, kHeight,
                                  vistaro::CAM_FORMAT_BGR24);
    }
};

struct TurboPath {
    tjhandle handle = tjInitDecompress();
    std::vector<std::uint8_t> bgr = std::vector<std::uint8_t>(std::size_t{kWidth} * kHeight * 3);
    ~TurboPath() { tjDestroy(handle); }
    bool Decode(const std::vector<std::uint8_t>& frame) {
        return tjDecompress2(handle, frame.data(), static_cast<unsigned long>(frame.size()),
                             bgr.data(), kWidth, 0, kHeight, TJPF_BGR,
                             TJFLAG_ACCURATEDCT | TJFLAG_BOTTOMUP) == 0;
    }
};

void Check(bool ok, benchmark::State& state, const char* what) {
    if (!ok) state.SkipWithError(what);
}

void BM_VistaroDecodeConvert(benchmark::State& state) {
    const auto& frame = TheFrame();
    VistaroPath path;
    for (auto _ : state) {
        if (!path.Decode(frame)) {
            state.SkipWithError("decoder refused the frame");
            break;
        }
        path.Convert();
        benchmark::DoNotOptimize(path.bgr.data());
        benchmark::ClobberMemory();
    }
    state.counters["frame_bytes"] = static_cast<double>(frame.size());
}

void BM_VistaroDecode(benchmark::State& state) {
    const auto& frame = TheFrame();
    VistaroPath path;
    for (auto _ : state) {
        if (!path.Decode(frame)) {
            state.SkipWithError("decoder refused the frame");
            break;
        }
        benchmark::DoNotOptimize(path.packed.data());
        benchmark::ClobberMemory();
    }
}

void BM_VistaroConvert(benchmark::State& state) {
    VistaroPath path;
    Check(path.Decode(TheFrame()), state, "decoder refused the frame");
    for (auto _ : state) {
        path.Convert();
        benchmark::DoNotOptimize(path.bgr.data());
        benchmark::ClobberMemory();
    }
}

void BM_TurboJpegBgrBottomUp(benchmark::State& state) {
    const auto& frame = TheFrame();
    TurboPath path;
    for (auto _ : state) {
        if (!path.Decode(frame)) {
            state.SkipWithError(tjGetErrorStr2(path.handle));
            break;
        }
        benchmark::DoNotOptimize(path.bgr.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_VistaroDecodeConvert)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VistaroDecode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VistaroConvert)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TurboJpegBgrBottomUp)->Unit(benchmark::kMicrosecond);

// One frame each, under names callgrind can toggle collection on.
extern "C" __attribute__((noinline)) int OneFrameVistaro(VistaroPath& path,
                                                         const std::vector<std::uint8_t>& frame) {
    if (!path.Decode(frame)) return 1;
    path.Convert();
    return 0;
}
extern "C" __attribute__((noinline)) int OneFrameTurbo(TurboPath& path,
                                                       const std::vector<std::uint8_t>& frame) {
    return path.Decode(frame) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--one-frame") == 0) {
        const auto& frame = TheFrame();
        if (std::strcmp(argv[2], "vistaro") == 0) {
            VistaroPath path;
            return OneFrameVistaro(path, frame);
        }
        if (std::strcmp(argv[2], "turbo") == 0) {
            TurboPath path;
            return OneFrameTurbo(path, frame);
        }
        std::fprintf(stderr, "--one-frame takes vistaro or turbo\n");
        return 64;
    }
    if (argc == 3 && std::strcmp(argv[1], "--write-frame") == 0) {
        const auto& frame = TheFrame();
        FILE* f = std::fopen(argv[2], "wb");
        if (f == nullptr || std::fwrite(frame.data(), 1, frame.size(), f) != frame.size())
            return 73;
        return std::fclose(f) == 0 ? 0 : 74;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 64;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
