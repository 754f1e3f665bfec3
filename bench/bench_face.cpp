// The face finder on the station's live picture of the painted subject: the whole Find (face,
// eyes, crown, chin) at the upright 640 x 480 crop and the side mount's 476 x 635, on one
// thread, as the station runs it beside the live view. The budget is 30 ms a call.
#include <benchmark/benchmark.h>

#include <ctime>
#include <optional>

#include "face/face_finders.h"
#include "face/opencv_face_finder.h"
#include "face/painted_subject.h"

namespace {

using vistaro::test::Mount;

// CPU time of this thread, so that the figure is one core's whatever else the machine runs.
double ThreadSeconds() {
    timespec t{};
    (void)clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);  // cannot fail for this clock
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void FindOn(benchmark::State& state, Mount mount, int cropWidth, int cropHeight) {
    const auto live = vistaro::test::PaintedSubject(mount, 0, cropWidth, cropHeight);
    vistaro::face::OpenCvFaceFinder finder{vistaro::FaceDataFolder()};
    if (!finder.Available()) {
        state.SkipWithError(finder.Problem().c_str());
        return;
    }
    const vistaro::FacePicture picture = live.View();
    bool found = true;
    const double cpuBefore = ThreadSeconds();
    for (auto _ : state) {
        const std::optional<vistaro::FaceMarks> marks = finder.Find(picture);
        found = found && marks.has_value();
        benchmark::DoNotOptimize(marks);
    }
    state.counters["thread_cpu_ms"] = benchmark::Counter((ThreadSeconds() - cpuBefore) * 1e3 /
                                                         static_cast<double>(state.iterations()));
    if (!found) state.SkipWithError("the painted subject's face was not found");
}

void BM_FindUpright640x480(benchmark::State& state) { FindOn(state, Mount::Upright, 640, 480); }
void BM_FindOnItsSide476x635(benchmark::State& state) { FindOn(state, Mount::OnItsSide, 0, 0); }
BENCHMARK(BM_FindUpright640x480)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_FindOnItsSide476x635)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
BENCHMARK_MAIN();
