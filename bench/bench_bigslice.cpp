// Memory of a big slice: one `vireo --export-image` (3D view) of a 1001 x 1001 slice, the whole
// process as a user runs it (no display), with its peak resident memory from wait4(). The
// figure that matters is what the picture costs beyond the data:
//
//   bytes a point beyond the data = (peak - peak of the same export of a 5 x 5 file
//                                    - the file's point data) / points
//
// so the program's own size (Qt, the renderer) is left out. Over the runs: the figure of the
// median peak and of the highest (the target is for the highest). With VIREO_BASELINE set to
// another build's vireo (say, one built from an older commit), the same cases run with it too, side
// by side in one run.

#include "grid.h"
#include "headlessrun.h"
#include "samplefiles.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// An E set of n x n points (one level) with a peak and ripples.
std::string sliceFile(int n) {
    return humpFile("vireo-bench-slice-" + std::to_string(n) + ".vrd", n, 1);
}

// Peak of the export of a 5 x 5 slice with this binary: the program's own size.
double basePeak(const std::string& exe) {
    static std::map<std::string, double> cache;
    auto it = cache.find(exe);
    if (it != cache.end())
        return it->second;
    const std::string out = (fs::temp_directory_path() / "vireo-bench-slice-5.png").string();
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
        const HeadlessRun r = runHeadless(exe, {"--export-image", out, sliceFile(5)});
        if (r.ok)
            best = std::min(best, r.peakMB);
    }
    return cache[exe] = best;
}

void BM_Export3D(benchmark::State& state, bool baseline) {
    const char* other = std::getenv("VIREO_BASELINE");
    if (baseline && (!other || !*other)) {
        state.SkipWithError("VIREO_BASELINE is not set");
        return;
    }
    const std::string exe = baseline ? std::string(other) : thisBuildsVireo();
    const int n = int(state.range(0));
    const std::string file = sliceFile(n);
    const std::string out = (fs::temp_directory_path() / "vireo-bench-slice.png").string();
    double cpu = 0;
    std::vector<double> peaks;
    for (auto _ : state) {
        const HeadlessRun r = runHeadless(exe, {"--export-image", out, file});
        if (!r.ok) {
            state.SkipWithError("vireo --export-image failed");
            break;
        }
        state.SetIterationTime(r.wall);
        cpu += r.cpu;
        peaks.push_back(r.peakMB);
    }
    if (peaks.empty())
        return;
    std::sort(peaks.begin(), peaks.end());
    const double median = peaks.size() % 2
                              ? peaks[peaks.size() / 2]
                              : (peaks[peaks.size() / 2 - 1] + peaks[peaks.size() / 2]) / 2;
    const double peak = peaks.back();
    const double points = double(n) * double(n);
    const double dataMB = points * double(sizeof(FieldPoint)) / (1024.0 * 1024.0);
    state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    auto beyond = [&](double mb) {
        return (mb - basePeak(exe) - dataMB) * 1024.0 * 1024.0 / points;
    };
    state.counters["median_peak_MB"] = median;
    state.counters["highest_peak_MB"] = peak;
    state.counters["base_MB"] = basePeak(exe);
    state.counters["median_B_per_point_beyond_data"] = beyond(median);
    state.counters["highest_B_per_point_beyond_data"] = beyond(peak);
    state.SetLabel(baseline ? "baseline" : "this build");
}

} // namespace

BENCHMARK_CAPTURE(BM_Export3D, this_build, false)
    ->Arg(1001)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);
BENCHMARK_CAPTURE(BM_Export3D, baseline, true)
    ->Arg(1001)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);
BENCHMARK_MAIN();
