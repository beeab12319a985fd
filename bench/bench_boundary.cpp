// The compliance boundary: extracting the surface where the exposure quotient of E and H
// reaches 100 % from 101³ and 201³ points (targets: medians under 100 ms and 600 ms), and
// `vireo --boundary` of the 101³ file as a whole process against `vireo --info` of the same
// file, the two run in pairs one after the other (target: within 2 ×).
//
//   ./bench/bench_boundary
//
// The field: samplefiles.h's source with a lobe, E and H.
#include "exposure.h"
#include "fieldstore.h"
#include "grid.h"
#include "headlessrun.h"
#include "isosurface.h"
#include "parallel.h"
#include "samplefiles.h"
#include "vrdfile.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const FieldStore& field(int n) {
    static const FieldStore f101 = lobeStore(101);
    if (n == 101)
        return f101;
    static const FieldStore f201 = lobeStore(201);
    return f201;
}

void BM_ExtractExposureBoundary(benchmark::State& state) {
    const int n = int(state.range(0));
    const FieldStore& s = field(n);
    const ReferenceLevels L =
        *referenceLevels(ExposureStandard::Icnirp2020, ExposurePeople::Public, 145);
    const ExposureRule rule(s.e.points.span(), s.h.points.span(), L.e, L.h);
    const QuotientValues values(rule);
    std::size_t triangles = 0;
    for (auto _ : state) {
        const Isosurface surface = extractIsosurface(s.e.grid, values, 1.0);
        triangles = surface.triangles();
        benchmark::DoNotOptimize(surface.vertices.data());
    }
    state.counters["triangles"] = double(triangles);
    state.counters["threads"] = double(threadsFor(std::size_t(n - 1)));
}

// One whole process with its output thrown away: wall time in seconds, and its exit status
// (-1 when it could not start or did not end by itself).
double timedRun(const std::string& exe, std::vector<std::string> args, int& status) {
    args.insert(args.begin(), exe);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> env = headlessEnvironment();
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&fa);
    status = -1;
    if (rc != 0)
        return 0;
    int ws = 0;
    ::waitpid(pid, &ws, 0);
    if (WIFEXITED(ws))
        status = WEXITSTATUS(ws);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_BoundaryProcessAgainstInfo(benchmark::State& state) {
    const std::string path = lobeFile(101);
    const std::string exe = thisBuildsVireo();
    const std::vector<std::string> info = {"--info", path};
    const std::vector<std::string> boundary = {"--boundary", path,     "--standard",  "icnirp2020",
                                               "--people",   "public", "--frequency", "145"};
    int si = 0, sb = 0;
    (void)timedRun(exe, info, si); // the file and the program in the page cache
    std::vector<double> a, b;
    for (auto _ : state) {
        const double ti = timedRun(exe, info, si);
        const double tb = timedRun(exe, boundary, sb);
        if (si != 0 || sb != 2) {
            state.SkipWithError("vireo --info or --boundary failed");
            return;
        }
        a.push_back(ti * 1e3);
        b.push_back(tb * 1e3);
        state.SetIterationTime(tb);
    }
    state.counters["info_median_ms"] = median(a);
    state.counters["info_min_ms"] = *std::min_element(a.begin(), a.end());
    state.counters["info_max_ms"] = *std::max_element(a.begin(), a.end());
    state.counters["boundary_median_ms"] = median(b);
    state.counters["boundary_min_ms"] = *std::min_element(b.begin(), b.end());
    state.counters["boundary_max_ms"] = *std::max_element(b.begin(), b.end());
    state.counters["ratio"] = median(b) / median(a);
    state.SetLabel("pairs run in turn; ratio = --boundary / --info (target <= 2)");
}

} // namespace

BENCHMARK(BM_ExtractExposureBoundary)
    ->Arg(101)
    ->Arg(201)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("min",
                        [](const std::vector<double>& v) {
                            return *std::min_element(v.begin(), v.end());
                        })
    ->ComputeStatistics("max", [](const std::vector<double>& v) {
        return *std::max_element(v.begin(), v.end());
    });
BENCHMARK(BM_BoundaryProcessAgainstInfo)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(31);
BENCHMARK_MAIN();
