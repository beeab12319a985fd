// The deck solver as a user runs it, whole processes timed from start to exit, side by side on
// the example Yagi deck, E and H on an N x N plane:
//   Nec2cAlone       one nec2c process over the whole grid (the deck with its NE/NH cards)
//   VireoNec2c/J     vireo-nec2c with VIREO_NEC2C_JOBS=J (0: every CPU of the affinity mask);
//                    speed-up / jobs is Nec2cAlone's median over J x this one's (the cores must
//                    be free for it to mean anything: give the load beside it)
//   VireoNec2cMpi/R  mpirun -n R vireo-nec2c-mpi, one nec2c a rank (VIREO_NEC2C_JOBS=1)
// Each is run several times; median, min and max are reported ("_median", "_min", "_max").
// The in-process split of the time (BM_Nec2cYagi101x101) stays: the part outside nec2c.
#include "calcrequest.h"
#include "headlessrun.h"
#include "necdeck.h"
#include "necsolve.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

GridSpec plane(int n) {
    return GridSpec{.fieldKind = 2,
                    .power = 100,
                    .xStart = -2,
                    .xStop = 2,
                    .nx = n,
                    .yStart = -2,
                    .yStop = 2,
                    .ny = n,
                    .zStart = 1.2,
                    .zStop = 1.2,
                    .nz = 1};
}

std::string deckText() {
    std::ifstream f(VIREO_SOURCE_DIR "/examples/yagi2m.nec", std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// A folder with the deck and its request for an N x N plane.
struct BenchDir {
    explicit BenchDir(int n) {
        dir = fs::temp_directory_path() /
              ("vireo-bench-nec2c-" + std::to_string(getpid()) + "-" + std::to_string(n));
        fs::create_directories(dir);
        fs::copy_file(VIREO_SOURCE_DIR "/examples/yagi2m.nec", dir / "yagi.nec",
                      fs::copy_options::overwrite_existing);
        std::string error;
        ok = writeRequest((dir / "temp.vrdt").string(), plane(n), error);
        std::ofstream(dir / "whole.nec") << necDeckForRequest(deckText(), plane(n));
    }
    ~BenchDir() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
    bool ok = false;
};

std::string programBeside(const char* name) {
    return (fs::path(thisBuildsVireo()).parent_path() / name).string();
}

void addRange(benchmark::internal::Benchmark* b) {
    b->UseManualTime()
        ->Unit(benchmark::kSecond)
        ->Iterations(1)
        ->ComputeStatistics(
            "min",
            [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
        ->ComputeStatistics("max", [](const std::vector<double>& v) {
            return *std::max_element(v.begin(), v.end());
        });
}

void timeRun(benchmark::State& state, const std::string& exe,
             const std::vector<std::string>& args) {
    for (auto _ : state) {
        const HeadlessRun r = runHeadless(exe, args);
        if (!r.ok) {
            state.SkipWithError(("failed: " + exe).c_str());
            break;
        }
        state.SetIterationTime(r.wall);
        state.counters["cpu_s"] = r.cpu;
        state.counters["peak_MB"] = r.peakMB;
    }
}

void BM_Nec2cAlone(benchmark::State& state) {
    BenchDir d(int(state.range(0)));
    const std::string nec2c = findProgram("nec2c");
    timeRun(state, nec2c,
            {"-i", (d.dir / "whole.nec").string(), "-o", (d.dir / "whole.out").string()});
}

void BM_VireoNec2c(benchmark::State& state) {
    BenchDir d(int(state.range(0)));
    if (state.range(1) > 0)
        ::setenv("VIREO_NEC2C_JOBS", std::to_string(state.range(1)).c_str(), 1);
    else
        ::unsetenv("VIREO_NEC2C_JOBS");
    int jobs = 0;
    std::string error;
    necJobs(jobs, error);
    state.counters["jobs"] = jobs;
    timeRun(state, programBeside("vireo-nec2c"),
            {(d.dir / "yagi.nec").string(), (d.dir / "yagi.vrd").string()});
    ::unsetenv("VIREO_NEC2C_JOBS");
}

void BM_VireoNec2cMpi(benchmark::State& state) {
    const std::string mpi = programBeside("vireo-nec2c-mpi");
    const std::string mpirun = findProgram("mpirun");
    if (!fs::exists(mpi) || mpirun.empty()) {
        state.SkipWithError("vireo-nec2c-mpi or mpirun is not there");
        return;
    }
    BenchDir d(int(state.range(0)));
    ::setenv("VIREO_NEC2C_JOBS", "1", 1);
    ::setenv("OMPI_ALLOW_RUN_AS_ROOT", "1", 1);
    ::setenv("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1", 1);
    timeRun(state, mpirun,
            {"--oversubscribe", "--quiet", "-n", std::to_string(state.range(1)), mpi,
             (d.dir / "yagi.nec").string(), (d.dir / "yagi.vrd").string()});
    ::unsetenv("VIREO_NEC2C_JOBS");
}

BENCHMARK(BM_Nec2cAlone)->Arg(101)->Arg(401)->Arg(1001)->Repetitions(3)->Apply(addRange);
BENCHMARK(BM_VireoNec2c)
    ->Args({101, 1})
    ->Args({101, 0})
    ->Args({401, 1})
    ->Args({401, 3})
    ->Args({401, 8})
    ->Args({401, 15})
    ->Args({401, 0})
    ->Args({1001, 3})
    ->Args({1001, 8})
    ->Args({1001, 15})
    ->Args({1001, 0})
    ->Repetitions(3)
    ->Apply(addRange);
BENCHMARK(BM_VireoNec2cMpi)->Args({401, 3})->Args({1001, 3})->Repetitions(3)->Apply(addRange);

// One calculation in process on 101 x 101: the whole time and the part outside nec2c (deck
// writing, report import, result writing), which should stay small beside the whole.
void BM_Nec2cYagi101x101(benchmark::State& state) {
    BenchDir d(101);
    std::string error;
    double total = 0, nec2c = 0;
    for (auto _ : state) {
        NecSolveTimes t;
        NecSolveOptions o;
        o.jobs = 1;
        if (!solveNecDeck((d.dir / "yagi.nec").string(), (d.dir / "yagi.vrd").string(), error, o,
                          &t)) {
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
}
BENCHMARK(BM_Nec2cYagi101x101)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
