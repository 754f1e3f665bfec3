// A picture from the grabbed still to the delivered file, without the capture protocol's
// fixed waits (they run on virtual time here): conversion, sharpening, turning, cutting, the
// pristine copy, colour correction, encoding and the atomic write. And one colour correction
// at the default crop, which runs on every move of a review slider.
//
//   build/dev/bench/bench_capture
#include <benchmark/benchmark.h>

#include <filesystem>

#include "support/station_harness.h"
#include "support/temp_dir.h"

namespace vistaro {
namespace {

// A started station (camera type 0, or 1 for model 62) with a real frame in its still bitmap.
struct Station {
    explicit Station(bool typeOne)
        : h(typeOne ? test::StationHarness::WithPlan("model=62") : sim::SimOptions{}) {
        // A station that did not start delivers no picture, which the benchmarks report.
        (void)h.StartUp();
        (void)h.dlg.GrabStill();
        h.ChooseCapture(0, 0);
    }
    test::StationHarness h;
};

void BM_ProcessStill(benchmark::State& state) {
    const int target = static_cast<int>(state.range(0));  // 0 clipboard, 1 JPG, 2 BMP
    Station s(state.range(1) == 1);
    test::TempDir dir("vistaro-bench");
    s.h.dlg.m_CaptureType = target;
    s.h.dlg.m_SaveFileType = 0;
    s.h.dlg.m_JPGFileName = dir.path() + "/bench.JPG";
    for (auto _ : state) s.h.dlg.ProcessStill();
    if (s.h.dlg.m_LastCapture != CKeldaDlg::CaptureOutcome::Delivered)
        state.SkipWithError("the picture was not delivered");
    state.SetLabel(target == 0 ? "clipboard" : target == 1 ? "JPG file" : "BMP file");
}
BENCHMARK(BM_ProcessStill)
    ->ArgNames({"target", "type"})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ApplyColorCorrection(benchmark::State& state) {
    Station s(false);
    s.h.dlg.m_PreviewCapture = 1;  // review: the corrected picture is painted too
    s.h.dlg.UpdateData(false);
    s.h.dlg.ProcessStill();
    s.h.dlg.m_RedLiveCorrection = 12;
    s.h.dlg.m_BlueLiveCorrection = -7;
    for (auto _ : state) s.h.dlg.ApplyColorCorrection();
    state.SetLabel(std::to_string(s.h.dlg.m_Picture.width) + "x" +
                   std::to_string(s.h.dlg.m_Picture.height) + " with painting");
}
BENCHMARK(BM_ApplyColorCorrection)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vistaro

BENCHMARK_MAIN();
