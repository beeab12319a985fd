// The compliance boundary: extracting the surface where the exposure quotient of E and H
// reaches 100 % from 101³ and 201³ points (targets: medians under 100 ms and 600 ms). The whole
// process against `vireo --info` is bench_boundaryprocess.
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
BENCHMARK_MAIN();
