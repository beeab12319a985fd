// Loading a kind 3 .vrd file of 101 x 101 x 101 points (165 MB) against reading the same bytes
// into memory with one read call.

#include "loadfile.h"
#include "samplefiles.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

namespace {

// The 101 x 101 x 101 E and H sample (165 MB).
const std::string& sampleFile() {
    static const std::string path = cubeFile("vireo-bench-cube-101.vrd");
    return path;
}

void BM_LoadDataFile(benchmark::State& state) {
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

void BM_OneReadCall(benchmark::State& state) {
    const std::string& path = sampleFile();
    const std::size_t size = std::filesystem::file_size(path);
    for (auto _ : state) {
        std::unique_ptr<char[]> buf(new char[size]);
        const int fd = ::open(path.c_str(), O_RDONLY);
        std::size_t got = 0;
        while (got < size) {
            const ssize_t n = ::read(fd, buf.get() + got, size - got);
            if (n <= 0)
                break;
            got += std::size_t(n);
        }
        ::close(fd);
        benchmark::DoNotOptimize(buf.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

} // namespace

BENCHMARK(BM_OneReadCall)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadDataFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
