// One live-preview tick as the station runs it 40 times a second: grab a compressed frame
// from the device, decode it, convert it into the display bitmap, and paint the crop (upright
// or turned) into a window-sized picture.
//
//   build/dev/bench/bench_preview_tick
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "camera/cam_tables.h"
#include "camera/camera_link.h"
#include "sim/frame_encoder.h"
#include "sim/scene.h"
#include "sim/sim_device.h"
#include "testing/virtual_clock.h"
#include "ui/display_window.h"

namespace vistaro {
namespace {

// A device that answers every read with the same prepared frame, so the benchmark times the
// station's work and not the simulator's encoder.
class PreparedFrames final : public DeviceIo {
public:
    PreparedFrames(DeviceIo& control, std::vector<std::uint8_t> frame)
        : control_(control), frame_(std::move(frame)) {}
    bool Find(std::string& path) override { return control_.Find(path); }
    DeviceHandle Open(const std::string& path) override { return control_.Open(path); }
    bool Control(DeviceHandle d, std::uint32_t code, std::span<const std::uint8_t> in,
                 std::span<std::uint8_t> out, std::uint32_t& returned) override {
        return control_.Control(d, code, in, out, returned);
    }
    bool Read(DeviceHandle, std::span<std::uint8_t> out, std::uint32_t& bytesRead) override {
        bytesRead = static_cast<std::uint32_t>(std::min(out.size(), frame_.size()));
        std::copy_n(frame_.begin(), bytesRead, out.begin());
        return true;
    }
    void Close(DeviceHandle d) override { control_.Close(d); }

private:
    DeviceIo& control_;
    std::vector<std::uint8_t> frame_;
};

void PreviewTick(benchmark::State& state) {
    const auto cameraType = static_cast<std::uint8_t>(state.range(0));
    const bool turned = state.range(1) == 1;
    const std::uint16_t width = cameraType == 1 ? 640 : 720;
    const std::uint16_t height = 480;

    std::vector<std::uint8_t> packed(2u * width * height);
    sim::Scene::Synthetic()->Render(width, height, sim::SceneView{}, packed);
    const auto tone = ToneCurveBlock(0, 70);
    const auto frame = sim::EncodeFrame(packed, width, height, QuantTableForQuality(75), tone);

    VirtualClock clock;
    sim::SimOptions options;
    options.keepLog = false;
    sim::SimDevice sim(clock, options);
    PreparedFrames device(sim, frame);
    CameraLink link(device);
    if (link.CamOpen() != CAM_OK) {
        state.SkipWithError("the link did not open");
        return;
    }
    for (auto [id, value] : {std::pair{CamPropFrameWidth, std::int32_t{width}},
                             {CamPropFrameHeight, height},
                             {CamPropWindowWidth, width},
                             {CamPropWindowHeight, height},
                             {CamPropFrameFormat, CAM_FORMAT_BGR24},
                             {CamPropCompressedTransfer, 1},
                             {CamPropStream, 1}})
        (void)link.CamSetProperty(id, value, 4);

    CDisplayWindow display;
    display.BuildDisplayBitmap(cameraType);
    // A fresh station's crop of its camera type, turned (rotation 1) or upright.
    const int across = cameraType == 1 ? 468 : 476, along = cameraType == 1 ? 624 : 635;
    display.m_PaintWidth = turned ? across : along;
    display.m_PaintHeight = turned ? along : across;
    display.m_WidthMargin = ((turned ? 480 : 640) - display.m_PaintWidth) / 2;
    display.m_HeightMargin = ((turned ? 640 : 480) - display.m_PaintHeight) / 2;
    display.m_Rotated = turned ? 1 : 0;
    PaintedImage painted;

    for (auto _ : state) {
        std::uint32_t returned = 0;
        if (link.CamGrabFrame(display.Bits(), display.BitsSize(), &returned) != CAM_OK) {
            state.SkipWithError("grab failed");
            break;
        }
        display.Paint(painted);
        benchmark::DoNotOptimize(painted.pixels.data());
    }
    // Seconds per tick as a percentage of the 25 ms period: time / (iterations * 0.025 / 100).
    state.counters["share_of_25ms_%"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 0.00025,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(std::to_string(cameraType == 1 ? 640 : 720) + "x480 frame, " +
                   std::to_string(display.m_PaintWidth) + "x" +
                   std::to_string(display.m_PaintHeight) + (turned ? " turned crop" : " crop"));
}
// Camera type, rotation.
BENCHMARK(PreviewTick)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

// The paint alone: the crop of a full display bitmap, upright or turned.
void PreviewPaint(benchmark::State& state) {
    const bool turned = state.range(0) == 1;
    CDisplayWindow display;
    display.BuildDisplayBitmap(0);
    for (std::size_t i = 0; i < display.m_Dib.bits.size(); ++i)
        display.m_Dib.bits[i] = static_cast<std::uint8_t>(i * 7);
    display.m_PaintWidth = turned ? 476 : 635;
    display.m_PaintHeight = turned ? 635 : 476;
    display.m_WidthMargin = ((turned ? 480 : 640) - display.m_PaintWidth) / 2;
    display.m_HeightMargin = ((turned ? 640 : 480) - display.m_PaintHeight) / 2;
    display.m_Rotated = turned ? 1 : 0;
    PaintedImage painted;
    for (auto _ : state) {
        display.Paint(painted);
        benchmark::DoNotOptimize(painted.pixels.data());
    }
    state.SetLabel(turned ? "476x635 turned" : "635x476");
}
BENCHMARK(PreviewPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vistaro

BENCHMARK_MAIN();
