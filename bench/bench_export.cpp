// One `vireo --export-image` of a 101 x 101 x 101 file with E and H (165 MB), in 3D and in 2D:
// the whole process as a user runs it (no display), timed from start to exit, with its CPU time
// and its peak resident memory from wait4().

#include "samplefiles.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The 101 x 101 x 101 E and H sample (165 MB).
const std::string& sampleFile() {
    static const std::string path = cubeFile("vireo-bench-cube-101.vrd");
    return path;
}

std::string vireoBinary() {
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "vireo").string();
}

// The environment without a display and without a chosen Qt platform.
std::vector<char*> headlessEnvironment() {
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view v = *e;
        if (v.starts_with("DISPLAY=") || v.starts_with("WAYLAND_DISPLAY=") ||
            v.starts_with("QT_QPA_PLATFORM="))
            continue;
        env.push_back(*e);
    }
    env.push_back(nullptr);
    return env;
}

void BM_ExportImage(benchmark::State& state, const char* view) {
    const std::string file = sampleFile();
    const std::string exe = vireoBinary();
    const std::string out = (fs::temp_directory_path() / "vireo-bench-export.png").string();
    std::vector<std::string> args = {exe, "--export-image", out, file, "--view", view};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> env = headlessEnvironment();
    double cpu = 0, peak = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        pid_t pid = 0;
        if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), env.data()) != 0) {
            state.SkipWithError("cannot start vireo");
            break;
        }
        int status = 0;
        rusage ru{};
        wait4(pid, &status, 0, &ru);
        const auto t1 = std::chrono::steady_clock::now();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("vireo --export-image failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        cpu += double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
               double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
        peak = std::max(peak, double(ru.ru_maxrss) / 1024.0); // kB -> MB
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
