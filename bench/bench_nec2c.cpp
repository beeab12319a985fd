// One calculation of the example Yagi deck on a 101 x 101 x 1 grid, E and H, through the deck
// solver: the whole time and the part spent outside nec2c (deck writing, report import, result
// writing), which should stay under 10 % of the whole.
#include "calcrequest.h"
#include "necsolve.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

namespace {

void BM_Nec2cYagi101x101(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("vireo-bench-nec2c-" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::copy_file(VIREO_SOURCE_DIR "/examples/yagi2m.nec", dir / "yagi.nec",
                  fs::copy_options::overwrite_existing);
    const GridSpec g{.fieldKind = 2,
                     .power = 100,
                     .xStart = -2,
                     .xStop = 2,
                     .nx = 101,
                     .yStart = -2,
                     .yStop = 2,
                     .ny = 101,
                     .zStart = 1.2,
                     .zStop = 1.2,
                     .nz = 1};
    std::string error;
    if (!writeRequest((dir / "temp.vrdt").string(), g, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    double total = 0, nec2c = 0;
    for (auto _ : state) {
        NecSolveTimes t;
        if (!solveNecDeck((dir / "yagi.nec").string(), (dir / "yagi.vrd").string(), error, &t)) {
            state.SkipWithError(error.c_str());
            break;
        }
        total += t.totalSeconds;
        nec2c += t.nec2cSeconds;
    }
    const double n = double(state.iterations());
    state.counters["total_s"] = total / n;
    state.counters["nec2c_s"] = nec2c / n;
    state.counters["ours_s"] = (total - nec2c) / n;
    state.counters["ours_pct"] = total > 0 ? 100 * (total - nec2c) / total : 0;
    fs::remove_all(dir);
}
BENCHMARK(BM_Nec2cYagi101x101)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
