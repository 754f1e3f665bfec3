// The station harness on virtual time: a minute of the station's life (the 25 ms preview
// timer of the main dialog ticking through the fake toolkit's event loop) has to cost a few
// milliseconds of real time, so that tests can let minutes pass. Also the settings load and
// save against the in-memory registry, which every harness test runs.
//
//   build/settings/bench/bench_station_harness
#include <benchmark/benchmark.h>

#include <cstdint>

#include "resources/main_dialog.h"
#include "settings/settings_store.h"
#include "support/station_harness.h"
#include "testing/memory_registry.h"

namespace vistaro {
namespace {

constexpr Millis kStationMinute{60'000};
// Counts the repaints the preview ticks ask for: one per tick.
class RepaintCounter final : public DialogObserver {
public:
    void ControlChanged(int) override {}
    void CaptionChanged() override {}
    void ControlInvalidated(int id) override { repaints += id == IDC_PREVIEW_WINDOW ? 1 : 0; }
    std::int64_t repaints = 0;
};

// The main dialog's preview timer re-arming itself every 25 ms for a minute of virtual time:
// the event loop, the timer bookkeeping and the dialog's tick handler with its repaint, but
// no frame to grab (grabbing and decoding a frame are timed by bench_preview_tick).
void BM_HarnessStationMinute(benchmark::State& state) {
    test::StationHarness h;
    h.dlg.SetPicturesFolder("/home/op/Pictures/");
    h.dlg.LoadSettings();
    h.dlg.BuildPreviewWindow();
    RepaintCounter counter;
    h.dlg.SetObserver(&counter);
    h.dlg.StartPreview();
    for (auto _ : state) {
        h.RunFor(kStationMinute);
    }
    h.dlg.SetObserver(nullptr);
    const auto minutes = static_cast<double>(state.iterations());
    state.counters["ticks_per_minute"] = static_cast<double>(counter.repaints) / minutes;
    state.counters["station_minutes"] = benchmark::Counter(minutes, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HarnessStationMinute)->Unit(benchmark::kMillisecond);

// A station's start-up load on a fresh registry (all 59 values written back) and its save.
void BM_LoadAndSaveFreshSettings(benchmark::State& state) {
    for (auto _ : state) {
        MemoryRegistry registry;
        SettingsRecord record;
        benchmark::DoNotOptimize(LoadSettingsRecord(registry, 0, "/home/op/Pictures/", record));
        benchmark::DoNotOptimize(SaveSettingsRecord(registry, 0, record));
    }
}
BENCHMARK(BM_LoadAndSaveFreshSettings)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vistaro

BENCHMARK_MAIN();
