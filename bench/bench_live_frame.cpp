// The frame path of a live picture source, per frame of a 1280 x 720 source: the appsink's copy
// of the frame into the live scene, then the station's grab of it, in which the simulated
// device renders the 720 x 480 frame from it, applies the head's processing and encodes it
// (quality 75, as the live view asks), and the link decodes it into the display bitmap. A new
// source frame every time, so nothing of the device's kept frame is reused. The bound is 5 ms
// of one core per frame.
//
//   build/dev/bench/bench_live_frame
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "camera/camera_link.h"
#include "sim/live_scene.h"
#include "sim/scene.h"
#include "sim/sim_device.h"
#include "testing/virtual_clock.h"
#include "ui/display_window.h"

namespace vistaro {
namespace {

constexpr std::uint32_t kSourceWidth = 1280, kSourceHeight = 720;

// A source frame as GStreamer maps it: the painted subject's planes, with row strides padded to
// 64 bytes (the copy goes row by row).
struct MappedFrame {
    std::uint32_t strides[3];
    std::vector<std::uint8_t> planes[3];
};

MappedFrame PaintedSourceFrame() {
    std::vector<std::uint8_t> packed(std::size_t{2} * kSourceWidth * kSourceHeight);
    sim::Scene::Synthetic()->Render(kSourceWidth, kSourceHeight, sim::SceneView{}, packed);
    MappedFrame mapped;
    const std::uint32_t widths[3] = {kSourceWidth, kSourceWidth / 2, kSourceWidth / 2};
    const std::uint32_t heights[3] = {kSourceHeight, kSourceHeight / 2, kSourceHeight / 2};
    for (int p = 0; p < 3; ++p) {
        mapped.strides[p] = (widths[p] + 63) & ~63u;
        mapped.planes[p].assign(std::size_t{mapped.strides[p]} * heights[p], 0);
        for (std::uint32_t y = 0; y < heights[p]; ++y)
            for (std::uint32_t x = 0; x < widths[p]; ++x) {
                const std::size_t source =
                    p == 0 ? (std::size_t{y} * kSourceWidth + x) * 2
                           : (std::size_t{2 * y} * kSourceWidth + 2 * x) * 2 + (p == 1 ? 1 : 3);
                mapped.planes[p][std::size_t{y} * mapped.strides[p] + x] = packed[source];
            }
    }
    return mapped;
}

// What the appsink's callback does with each frame.
void Deliver(const MappedFrame& mapped, sim::LiveScene& scene) {
    std::shared_ptr<sim::LiveFrame> frame = scene.Blank(kSourceWidth, kSourceHeight);
    std::uint8_t* planes[3] = {frame->y.data(), frame->cb.data(), frame->cr.data()};
    const std::uint32_t widths[3] = {frame->width, frame->ChromaWidth(), frame->ChromaWidth()};
    const std::uint32_t heights[3] = {frame->height, frame->ChromaHeight(), frame->ChromaHeight()};
    for (int p = 0; p < 3; ++p)
        for (std::uint32_t y = 0; y < heights[p]; ++y)
            std::memcpy(planes[p] + std::size_t{y} * widths[p],
                        mapped.planes[p].data() + std::size_t{y} * mapped.strides[p], widths[p]);
    scene.Publish(std::move(frame));
}

void LiveFramePath(benchmark::State& state) {
    const MappedFrame mapped = PaintedSourceFrame();
    auto scene = std::make_shared<sim::LiveScene>();
    Deliver(mapped, *scene);

    VirtualClock clock;
    sim::SimOptions options;
    options.keepLog = false;
    options.scene = state.range(0) == 1
                        ? std::shared_ptr<const sim::Scene>(sim::Scene::MountedOnItsSide(scene))
                        : scene;
    sim::SimDevice device(clock, options);
    CameraLink link(device);
    if (link.CamOpen() != CAM_OK) {
        state.SkipWithError("the link did not open");
        return;
    }
    for (auto [id, value] : {std::pair{CamPropHeadPower, std::int32_t{1}},
                             {CamPropFrameWidth, 720},
                             {CamPropFrameHeight, 480},
                             {CamPropWindowWidth, 720},
                             {CamPropWindowHeight, 480},
                             {CamPropFrameFormat, CAM_FORMAT_BGR24},
                             {CamPropJpegQuality, 75},
                             {CamPropCompressedTransfer, 1},
                             {CamPropStream, 1}})
        (void)link.CamSetProperty(id, value, 4);
    clock.Wait(Millis(500));  // the head awake, its processing on

    CDisplayWindow display;
    display.BuildDisplayBitmap(0);
    for (auto _ : state) {
        Deliver(mapped, *scene);
        std::uint32_t returned = 0;
        if (link.CamGrabFrame(display.Bits(), display.BitsSize(), &returned) != CAM_OK) {
            state.SkipWithError("grab failed");
            break;
        }
        benchmark::DoNotOptimize(display.Bits());
        clock.Wait(Millis(40));  // a source at 25 frames a second, never stalled
    }
    state.counters["share_of_5ms_%"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 0.00005,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(state.range(0) == 1 ? "1280x720 source, camera on its side"
                                       : "1280x720 source, upright");
}
BENCHMARK(LiveFramePath)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vistaro

BENCHMARK_MAIN();
