// Loading a kind 3 .vrd file of 101 x 101 x 101 E and H points (165 MB) as a user meets it:
// the whole process `vireo --info FILE` (start, load, report, exit), against one read() call of
// the same bytes into fresh memory. The two run in turns, a pair per round, so that both see
// the same load of the machine; the figures are the medians and quartiles over the rounds, and
// the ratio of the medians. BM_LoadInProcess is the load alone inside this process.
//
//   ./bench/bench_vrdload
#include "loadfile.h"
#include "samplefiles.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kRounds = 21;

// The 101 x 101 x 101 E and H sample (165 MB).
const std::string& sampleFile() {
    static const std::string path = cubeFile("vireo-bench-cube-101.vrd");
    return path;
}

double seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double oneRead(const std::string& path, std::size_t size) {
    const auto t0 = std::chrono::steady_clock::now();
    std::unique_ptr<char[]> buf(new char[size]);
    const int fd = ::open(path.c_str(), O_RDONLY);
    std::size_t got = 0;
    while (fd >= 0 && got < size) {
        const ssize_t n = ::read(fd, buf.get() + got, size - got);
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    if (fd >= 0)
        ::close(fd);
    benchmark::DoNotOptimize(buf.get());
    const double t = seconds(t0);
    return got == size ? t : -1;
}

// `vireo --info FILE`, its output thrown away: the seconds from the spawn to its end.
double infoProcess(const std::string& path) {
    std::string exe = std::string(VIREO_BINARY_DIR) + "/vireo", mode = "--info", file = path;
    char* argv[] = {exe.data(), mode.data(), file.data(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double t = seconds(t0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? t : -1;
}

double quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    if (v.empty())
        return 0;
    const double at = q * double(v.size() - 1);
    const std::size_t i = std::size_t(at);
    const double f = at - double(i);
    return i + 1 < v.size() ? v[i] * (1 - f) + v[i + 1] * f : v[i];
}

void BM_InfoProcessAgainstOneRead(benchmark::State& state) {
    const std::string& path = sampleFile();
    const std::size_t size = std::filesystem::file_size(path);
    (void)infoProcess(path); // the file and the program in the page cache
    std::vector<double> proc, read;
    for (auto _ : state) {
        for (int r = 0; r < kRounds; ++r) {
            const double a = oneRead(path, size), b = infoProcess(path);
            if (a < 0 || b < 0) {
                state.SkipWithError("the read or vireo --info failed");
                return;
            }
            read.push_back(a * 1e3);
            proc.push_back(b * 1e3);
        }
        state.SetIterationTime(quantile(proc, 0.5) * 1e-3);
    }
    state.counters["process_median_ms"] = quantile(proc, 0.5);
    state.counters["process_q1_ms"] = quantile(proc, 0.25);
    state.counters["process_q3_ms"] = quantile(proc, 0.75);
    state.counters["read_median_ms"] = quantile(read, 0.5);
    state.counters["read_q1_ms"] = quantile(read, 0.25);
    state.counters["read_q3_ms"] = quantile(read, 0.75);
    state.counters["ratio"] = quantile(proc, 0.5) / quantile(read, 0.5);
    state.SetLabel(std::to_string(kRounds) + " pairs; ratio = process / read (target <= 0.3)");
}

void BM_LoadInProcess(benchmark::State& state) {
    const std::string& path = sampleFile();
    for (auto _ : state) {
        FieldStore s;
        std::string error;
        if (!loadFieldFile(s, path, error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(s.e.max);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) *
                            int64_t(std::filesystem::file_size(path)));
}

} // namespace

BENCHMARK(BM_InfoProcessAgainstOneRead)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK(BM_LoadInProcess)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
