// The live preview's work on one compressed frame: decode to packed 4:2:2 with the camera
// link's decoder, then convert to bottom-up BGR24 with the link's converter. TurboJPEG decoding
// the same frame straight to bottom-up BGR (accurate integer IDCT) is the reference.
//
// Three 720 x 480 frames, each encoded as the simulated device does (4:2:2 baseline, the
// station's quantization table for the quality, no DHT):
//   sim       the simulator's synthetic head-and-shoulders scene at quality 75, as the station
//             receives it every 25 ms; smooth, so few coefficients a block
//   photo75   a detailed photograph-like picture (hair, pores, knitwear, woven fabric) at
//   photo90   quality 75 and 90: the entropy decoder's heavy case
//
// VISTARO_SIMD_FORM=portable|sse2|avx2 in the environment runs our path in that form instead of
// the widest the CPU has (e.g. to see an SSE2-only CPU's figures).
//
// Extra modes, used by bench/compare.sh (FRAME defaults to sim):
//   bench_frame_decode --one-frame vistaro|turbo [FRAME]   decode (and convert) one frame, for
//                                                         callgrind
//   bench_frame_decode --write-frame FILE [FRAME]          write the frame, e.g. for vistaro-frame
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "camera/cam_tables.h"
#include "camera/jpeg_decoder.h"
#include "camera/pixel_convert.h"
#include "camera/simd_form.h"
#include "photo_frame.h"
#include "sim/frame_encoder.h"
#include "sim/scene.h"

namespace {

constexpr std::uint32_t kWidth = 720;
constexpr std::uint32_t kHeight = 480;

enum class FrameKind { kSim, kPhoto75, kPhoto90 };

std::vector<std::uint8_t> Encode(const std::vector<std::uint8_t>& packed, std::uint16_t quality) {
    // T.81 K.1/K.2 doubled, zigzag, x (100 - quality) / 100: the table the station uploads.
    const std::array<std::uint16_t, 128> quant = vistaro::QuantTableForQuality(quality);
    std::array<std::uint8_t, 256> tone;
    std::iota(tone.begin(), tone.end(), 0);  // tone curve left as it is
    return vistaro::sim::EncodeFrame(packed, kWidth, kHeight, quant, tone);
}

const std::vector<std::uint8_t>& TheFrame(FrameKind kind) {
    static const std::vector<std::uint8_t> sim = [] {
        std::vector<std::uint8_t> packed(std::size_t{kWidth} * kHeight * 2);
        vistaro::sim::Scene::Synthetic()->Render(kWidth, kHeight, {}, packed);
        return Encode(packed, 75);
    }();
    static const std::vector<std::uint8_t> photo = vistaro::bench::RenderPhotoLike(kWidth, kHeight);
    switch (kind) {
        case FrameKind::kSim: return sim;
        case FrameKind::kPhoto75: {
            static const std::vector<std::uint8_t> frame = Encode(photo, 75);
            return frame;
        }
        case FrameKind::kPhoto90: break;
    }
    static const std::vector<std::uint8_t> frame = Encode(photo, 90);
    return frame;
}

bool KindOf(const char* name, FrameKind& kind) {
    constexpr std::array<std::pair<const char*, FrameKind>, 3> kNames = {
        {{"sim", FrameKind::kSim},
         {"photo75", FrameKind::kPhoto75},
         {"photo90", FrameKind::kPhoto90}}};
    for (const auto& [n, k] : kNames) {
        if (std::strcmp(name, n) == 0) {
            kind = k;
            return true;
        }
    }
    return false;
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

void BM_VistaroDecodeConvert(benchmark::State& state, FrameKind kind) {
    const auto& frame = TheFrame(kind);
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
}

void BM_VistaroDecode(benchmark::State& state, FrameKind kind) {
    const auto& frame = TheFrame(kind);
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

void BM_VistaroConvert(benchmark::State& state, FrameKind kind) {
    VistaroPath path;
    Check(path.Decode(TheFrame(kind)), state, "decoder refused the frame");
    for (auto _ : state) {
        path.Convert();
        benchmark::DoNotOptimize(path.bgr.data());
        benchmark::ClobberMemory();
    }
}

void BM_TurboJpegBgrBottomUp(benchmark::State& state, FrameKind kind) {
    const auto& frame = TheFrame(kind);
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

// Named BM_x/FRAME, e.g. BM_VistaroDecodeConvert/photo90.
#define VISTARO_FRAME_BENCHMARKS(bm)                                                    \
    BENCHMARK_CAPTURE(bm, sim, FrameKind::kSim)->Unit(benchmark::kMicrosecond);         \
    BENCHMARK_CAPTURE(bm, photo75, FrameKind::kPhoto75)->Unit(benchmark::kMicrosecond); \
    BENCHMARK_CAPTURE(bm, photo90, FrameKind::kPhoto90)->Unit(benchmark::kMicrosecond)
VISTARO_FRAME_BENCHMARKS(BM_VistaroDecodeConvert);
VISTARO_FRAME_BENCHMARKS(BM_VistaroDecode);
VISTARO_FRAME_BENCHMARKS(BM_VistaroConvert);
VISTARO_FRAME_BENCHMARKS(BM_TurboJpegBgrBottomUp);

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
    if (const char* form = std::getenv("VISTARO_SIMD_FORM")) {
        constexpr std::array<std::pair<const char*, vistaro::SimdForm>, 3> kForms = {
            {{"portable", vistaro::SimdForm::kPortable},
             {"sse2", vistaro::SimdForm::kSse2},
             {"avx2", vistaro::SimdForm::kAvx2}}};
        bool known = false;
        for (const auto& [name, f] : kForms) {
            if (std::strcmp(form, name) == 0 && vistaro::UseSimdForm(f) == f) known = true;
        }
        if (!known) {
            std::fprintf(stderr, "VISTARO_SIMD_FORM: %s is not a form this CPU runs\n", form);
            return 64;
        }
    }
    FrameKind kind = FrameKind::kSim;
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--one-frame") == 0) {
        if (argc == 4 && !KindOf(argv[3], kind)) {
            std::fprintf(stderr, "frames: sim, photo75, photo90\n");
            return 64;
        }
        const auto& frame = TheFrame(kind);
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
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--write-frame") == 0) {
        if (argc == 4 && !KindOf(argv[3], kind)) {
            std::fprintf(stderr, "frames: sim, photo75, photo90\n");
            return 64;
        }
        const auto& frame = TheFrame(kind);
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
