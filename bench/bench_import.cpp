// Importing a NEC-2 report whose near-field table has 1,000,000 rows, against numpy.loadtxt
// reading the same rows of the same file in a child python3, in three layouts of the rows:
// nec2c's (93 columns, about 94 MB), the classic solver's (99 columns, about 100 MB) and a wider
// one of the same shape (111 columns: coordinates %12.4f, magnitudes %15.4E, phases %10.2f). Each
// side times only its own work: the import from the call to its return, numpy.loadtxt from
// inside the script (the interpreter's start and numpy's import are left out). The whole
// program runs on one core (its affinity is set to the CPU it starts on, which the child
// inherits); the figures are medians with the lowest and highest run.

#include "loadfile.h"
#include "numfmt.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Each layout number selects one generated report, and the benchmarks for that layout all read the
// same file. sample() builds the reports on first use and keeps them until the process ends.
// BM_ImportReport times loadFieldFile in this process, while BM_NumpyLoadtxt takes the seconds
// that a child started by runNumpy prints. Both append to global vectors, which main reads after
// the runs to print medians and ratios. main must therefore pin the CPU before anything is spawned
// and create the samples before the benchmarks start.
extern char** environ;

namespace {

constexpr int kSide = 100; // 100 x 100 x 100 rows

// Owns a temporary directory and the report in it. bytes stays 0 until the file has been written
// and closed, and main takes 0 as a failure. The destructor uses the error_code overload, so a
// failed removal does not throw.
struct Sample {
    std::string dir, path;
    int headerLines = 0; // lines before the first row
    std::size_t bytes = 0;
    ~Sample() {
        std::error_code ec;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ec);
    }
};

// The values index the row formats, the cached samples, the layout names and the time vectors, and
// they are also the benchmark arguments. A new layout needs an entry in each table and a larger
// kLayouts.
enum Layout { Nec2c = 0, Classic = 1, Wide = 2 };
constexpr int kLayouts = 3;

// A report in nec2c's layout (banner, power budget, the electric table) or in the classic one.
Sample makeSample(Layout layout) {
    Sample out;
    std::string tmpl =
        (std::filesystem::temp_directory_path() / "vireo-bench-import-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so tmpl holds the real directory name afterwards.
    if (!::mkdtemp(tmpl.data()))
        return out;
    // Set before the file is opened, so that the destructor removes the directory even if fopen
    // fails.
    out.dir = tmpl;
    out.path = out.dir + "/near.out";
    std::FILE* f = std::fopen(out.path.c_str(), "w");
    if (!f)
        return out;
    const std::vector<const char*> nec2cHead = {
        "",
        "                              |  NUMERICAL ELECTROMAGNETICS CODE (nec2c) |",
        "",
        "                               ---------- POWER BUDGET ---------",
        "                               INPUT POWER   =  4.5367E-03 Watts",
        "                               RADIATED POWER=  4.5367E-03 Watts",
        "",
        "",
        "                             -------- NEAR ELECTRIC FIELDS --------",
        "     ------- LOCATION -------     ------- EX ------    ------- EY ------    "
        "------- EZ ------",
        "      X         Y         Z       MAGNITUDE   PHASE    MAGNITUDE   PHASE    "
        "MAGNITUDE   PHASE",
        "    METERS    METERS    METERS     VOLTS/M  DEGREES    VOLTS/M   DEGREES     VOLTS/M "
        " DEGREES",
    };
    const std::vector<const char*> classicHead = {
        "",
        "                    NUMERICAL ELECTROMAGNETICS CODE (NEC-2)",
        "",
        "                                        - - - POWER BUDGET - - -",
        "",
        "                                        INPUT POWER   =  4.5367E-03 WATTS",
        "                                        RADIATED POWER=  4.5367E-03 WATTS",
        "",
        "                                   - - - NEAR ELECTRIC FIELDS - - -",
        "",
        "     -  LOCATION  -                     -  EX  -               -  EY  -               "
        "-  EZ  -",
        "      X         Y         Z          MAGNITUDE    PHASE      MAGNITUDE    PHASE      "
        "MAGNITUDE    PHASE",
        "    METERS    METERS    METERS        VOLTS/M   DEGREES       VOLTS/M   DEGREES       "
        "VOLTS/M   DEGREES",
    };
    // The wide layout shares the classic heading; only its rows differ.
    const std::vector<const char*>& head = layout == Nec2c ? nec2cHead : classicHead;
    for (const char* line : head)
        std::fprintf(f, "%s\n", line);
    // Each array entry is one printed line, with adjacent string literals joined into one entry:
    // 12 lines for nec2c, 13 for the classic heading. numpy skips exactly this many, so an entry
    // must not contain a line break of its own.
    out.headerLines = int(head.size());
    // The field widths add up to the column counts: 3 x 10 + 3 x (13 + 8) = 93, 3 x 10 + 3 x (14 +
    // 9) = 99 and 3 x 12 + 3 x (15 + 10) = 111. The newline adds one byte per row, hence about 94
    // MB for a million nec2c rows.
    const char* rows[kLayouts] = {"%10.4f%10.4f%10.4f%13.4E%8.2f%13.4E%8.2f%13.4E%8.2f\n",
                                  "%10.4f%10.4f%10.4f%14.4E%9.2f%14.4E%9.2f%14.4E%9.2f\n",
                                  "%12.4f%12.4f%12.4f%15.4E%10.2f%15.4E%10.2f%15.4E%10.2f\n"};
    const char* row = rows[layout];
    // The fixed seed restarts for each file, so all three layouts hold the same sequence of
    // values, rounded alike, and differ only in spacing.
    uint64_t seed = 12345;
    auto next = [&seed] {
        // A linear congruential step that relies on unsigned 64-bit wraparound. Dropping the low
        // 11 bits leaves 53, and dividing by 2^53 gives a double from 0 up to but not including 1.
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return double(seed >> 11) / 9007199254740992.0;
    };
    for (int iz = 0; iz < kSide; ++iz)
        for (int iy = 0; iy < kSide; ++iy)
            for (int ix = 0; ix < kSide; ++ix) {
                double v[3], ph[3];
                for (int k = 0; k < 3; ++k) {
                    // Magnitudes are spread evenly over four decades, from 0.001 to 10, and phases
                    // run from -180 to 180. A draw of 0.5 gives 10^-1 = 0.1 for a magnitude and 0
                    // degrees for a phase.
                    v[k] = std::pow(10.0, 4 * next() - 3);
                    ph[k] = 360 * next() - 180;
                }
                std::fprintf(f, row, -1 + 0.02 * ix, -1 + 0.02 * iy, 0.1 + 0.01 * iz, v[0], ph[0],
                             v[1], ph[1], v[2], ph[2]);
            }
    // Text after the table, as a report has. numpy stops before it because the script passes
    // max_rows.
    std::fprintf(f, "\n\n  TOTAL RUN TIME: 0 msec\n");
    std::fclose(f);
    // Read only after fclose, which flushes the buffered tail; earlier the size could come out
    // short.
    out.bytes = std::filesystem::file_size(out.path);
    return out;
}

const Sample& sample(int layout) {
    // The first call writes all three files, whichever layout is asked for. The static array lives
    // until exit, when its destructors delete the directories.
    static const Sample s[kLayouts] = {makeSample(Nec2c), makeSample(Classic), makeSample(Wide)};
    return s[layout];
}

const char* layoutName(int layout) {
    const char* names[kLayouts] = {"nec2c (93 columns)", "classic (99 columns)",
                                   "wide (111 columns)"};
    return names[layout];
}

// Takes a copy, because sorting must not reorder the recorded runs. Nine runs give element 4 of
// the sorted values, four runs the mean of elements 1 and 2, and no runs give 0, which main reads
// as "not run".
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    if (v.empty())
        return 0;
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::vector<double> importTimes[kLayouts],
    numpyTimes[kLayouts][2]; // [layout], [layout][9 columns, 6]

void rangeCounters(benchmark::State& state, const std::vector<double>& t) {
    state.counters["median_ms"] = median(t) * 1e3;
    // On an empty vector min_element returns end(), which must not be dereferenced, so a benchmark
    // without a completed run reports 0.
    state.counters["low_ms"] = t.empty() ? 0 : *std::min_element(t.begin(), t.end()) * 1e3;
    state.counters["high_ms"] = t.empty() ? 0 : *std::max_element(t.begin(), t.end()) * 1e3;
}

long peakBeforeKb = 0, peakAfterKb = 0; // the process's peak resident size around the imports

long peakKb() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    // Linux gives this in units of 1024 bytes. It is a high-water mark that never falls, so only
    // the first imports in the process can show their own peak.
    return u.ru_maxrss;
}

void BM_ImportReport(benchmark::State& state) {
    const int layout = int(state.range(0));
    const Sample& s = sample(layout);
    if (layout == Nec2c)
        peakBeforeKb = peakKb();
    for (auto _ : state) {
        // A fresh store for each run; its destruction falls after the clock has been read and is
        // not counted.
        FieldStore store;
        std::string error;
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = loadFieldFile(store, s.path, error);
        const std::chrono::duration<double> t = std::chrono::steady_clock::now() - t0;
        // A successful return is not enough: the store must also hold exactly 1,000,000 points, or
        // a partly read table would count as a fast import.
        if (!ok || store.e.points.size() != std::size_t(kSide) * kSide * kSide) {
            state.SkipWithError(ok ? "wrong number of points" : error.c_str());
            break;
        }
        benchmark::DoNotOptimize(store.e.max);
        state.SetIterationTime(t.count());
        importTimes[layout].push_back(t.count());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.bytes));
    rangeCounters(state, importTimes[layout]);
    state.SetLabel(layoutName(layout));
    if (layout == Nec2c)
        peakAfterKb = peakKb();
}

// numpy.loadtxt on the same rows: all nine columns, or only the six that the import reads. The
// script prints the seconds the call took.
constexpr const char* kScript = R"(import sys, time, numpy
path, skip, rows, cols = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
use = None if cols == 9 else (0, 1, 2, 3, 5, 7)
t = time.perf_counter()
a = numpy.loadtxt(path, skiprows=skip, max_rows=rows, usecols=use)
t = time.perf_counter() - t
assert a.shape == (rows, cols)
print(t)
)";

// Runs python3 with the script and returns its figure, or a negative value on failure.
double runNumpy(const Sample& s, int columns) {
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    std::string python = "/usr/bin/python3", c = "-c", script = kScript, path = s.path,
                skip = std::to_string(s.headerLines), rows = std::to_string(kSide * kSide * kSide),
                cols = std::to_string(columns);
    // posix_spawn wants writable char pointers, so each argument is a local string that outlives
    // the call. The order after the script matches sys.argv[1] to sys.argv[4].
    char* argv[] = {python.data(), c.data(),    script.data(), path.data(),
                    skip.data(),   rows.data(), cols.data(),   nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child's standard output becomes the pipe's write end, so print() in the script reaches
    // the read loop below.
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, python.c_str(), &fa, nullptr, argv, environ);
    if (rc != 0) {
        python = "python3";
        // The assignment may have moved the string's buffer, so the pointer is taken again before
        // the search through PATH.
        argv[0] = python.data();
        rc = posix_spawnp(&pid, "python3", &fa, nullptr, argv, environ);
    }
    posix_spawn_file_actions_destroy(&fa);
    ::close(fds[1]);
    std::string outText;
    char buf[256];
    ssize_t n;
    // Ends at end of file, which needs every write end closed; that is why the parent closes its
    // own copy first. Reading before waitpid also keeps the child from blocking on a full pipe.
    while (rc == 0 && (n = ::read(fds[0], buf, sizeof buf)) > 0)
        outText.append(buf, std::size_t(n));
    ::close(fds[0]);
    if (rc != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A missing numpy or a failed shape assertion ends the script with a nonzero status and lands
    // here.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    while (!outText.empty() && (outText.back() == '\n' || outText.back() == '\r'))
        outText.pop_back();
    double seconds = -1;
    return parseDouble(outText, seconds) ? seconds : -1;
}

void BM_NumpyLoadtxt(benchmark::State& state) {
    const int layout = int(state.range(0));
    const Sample& s = sample(layout);
    const int columns = int(state.range(1));
    for (auto _ : state) {
        const double t = runNumpy(s, columns);
        if (t < 0) {
            state.SkipWithError("python3 with numpy could not read the rows");
            break;
        }
        // The script's own figure, not the time around runNumpy, so spawning the child and loading
        // numpy do not count.
        state.SetIterationTime(t);
        numpyTimes[layout][columns == 9 ? 0 : 1].push_back(t);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.bytes));
    rangeCounters(state, numpyTimes[layout][columns == 9 ? 0 : 1]);
    state.SetLabel(layoutName(layout));
}

// Per layout: the import, then numpy on the same file, side by side.
BENCHMARK(BM_ImportReport)
    ->ArgName("layout")
    ->Arg(Nec2c)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(9);
// The iteration counts are fixed, so the library does not call the function again with trial
// counts, which would add runs to the global vectors. Three runs make the median the middle one.
BENCHMARK(BM_NumpyLoadtxt)
    ->ArgNames({"layout", "columns"})
    ->Args({Nec2c, 9})
    ->Args({Nec2c, 6})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(BM_ImportReport)
    ->ArgName("layout")
    ->Arg(Classic)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(9);
BENCHMARK(BM_NumpyLoadtxt)
    ->ArgNames({"layout", "columns"})
    ->Args({Classic, 9})
    ->Args({Classic, 6})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(BM_ImportReport)
    ->ArgName("layout")
    ->Arg(Wide)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(9);
BENCHMARK(BM_NumpyLoadtxt)
    ->ArgNames({"layout", "columns"})
    ->Args({Wide, 9})
    ->Args({Wide, 6})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows from argv; whatever remains is rejected.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // One core: the CPU this starts on.
    cpu_set_t one;
    CPU_ZERO(&one);
    // sched_getcpu returns -1 on failure, in which case CPU 0 is used.
    const int cpu = std::max(0, ::sched_getcpu());
    CPU_SET(cpu, &one);
    if (::sched_setaffinity(0, sizeof one, &one) != 0)
        std::fprintf(stderr, "bench_import: cannot keep to one core\n");
    for (int layout : {Nec2c, Classic, Wide}) {
        const Sample& s = sample(layout);
        if (s.bytes == 0) {
            std::fprintf(stderr, "bench_import: cannot write the sample report\n");
            return 1;
        }
        std::printf("sample %s: %s, %d rows, %.1f MB\n", layoutName(layout), s.path.c_str(),
                    kSide * kSide * kSide, double(s.bytes) / 1e6);
    }
    std::printf("on one core: CPU %d\n", cpu);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (int layout : {Nec2c, Classic, Wide}) {
        const double mb = double(sample(layout).bytes) / 1e6;
        const double imp = median(importTimes[layout]);
        // A layout that was filtered out or failed at once has median 0 and is left out, which
        // also avoids dividing by zero.
        if (imp <= 0)
            continue;
        std::printf("%s: median import %.1f ms (%.0f MB/s)\n", layoutName(layout), imp * 1e3,
                    mb / imp);
        // c is the second index of numpyTimes: 0 for nine columns, 1 for six. The ratio is numpy's
        // median over the import's, so 3000 ms against 500 ms prints 6.0x.
        for (int c : {0, 1}) {
            const double np = median(numpyTimes[layout][c]);
            if (np > 0)
                std::printf("  median numpy.loadtxt, %d columns: %.1f ms; the import is %.1fx "
                            "faster (target 5x)\n",
                            c == 0 ? 9 : 6, np * 1e3, np / imp);
        }
    }
    // Stays 0 unless the nec2c import ran.
    if (peakAfterKb > 0) {
        // The process held little before: its peak is the import's, on top of the program.
        const double points = double(kSide) * kSide * kSide * sizeof(FieldPoint) / 1e6;
        // The factor 1.024e-3 turns units of 1024 bytes into MB of 10^6 bytes, the unit used for
        // the points and the file, so that they can be subtracted and compared.
        std::printf("peak resident: %.1f MB before the imports, %.1f MB after: %.1f MB beyond the "
                    "%.1f MB of points (the target allows the text's %.1f MB + 40 MB)\n",
                    double(peakBeforeKb) * 1.024e-3, double(peakAfterKb) * 1.024e-3,
                    double(peakAfterKb - peakBeforeKb) * 1.024e-3 - points, points,
                    double(sample(Nec2c).bytes) / 1e6);
    }
    return 0;
}
