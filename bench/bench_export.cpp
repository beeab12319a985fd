// One `vireo --export-image` of a 101 x 101 x 101 file with E and H (165 MB), in 3D and in 2D:
// the whole process as a user runs it (no display), timed from start to exit, with its CPU time
// and its peak resident memory from wait4().

#include "headlessrun.h"
#include "samplefiles.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The 101 x 101 x 101 E and H sample (165 MB).
const std::string& sampleFile() {
    static const std::string path = cubeFile("vireo-bench-cube-101.vrd");
    return path;
}

void BM_ExportImage(benchmark::State& state, const char* view) {
    const std::string file = sampleFile();
    const std::string exe = thisBuildsVireo();
    const std::string out = (fs::temp_directory_path() / "vireo-bench-export.png").string();
    double cpu = 0, peak = 0;
    for (auto _ : state) {
        const HeadlessRun r = runHeadless(exe, {"--export-image", out, file, "--view", view});
        if (!r.started) {
            state.SkipWithError("cannot start vireo");
            break;
        }
        if (!r.ok) {
            state.SkipWithError("vireo --export-image failed");
            break;
        }
        state.SetIterationTime(r.wall);
        cpu += r.cpu;
        peak = std::max(peak, r.peakMB);
    }
    state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["peak_MB"] = peak;
}

} // namespace

BENCHMARK_CAPTURE(BM_ExportImage, 3d, "3d")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);
BENCHMARK_CAPTURE(BM_ExportImage, 2d, "2d")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);
BENCHMARK_MAIN();
