// Writes one of the benchmarks' sample files (samplefiles.h) and prints its path, for benchmarks
// that run the program as a whole (bench/window_bench.py):
//   vireo-bench-samplefile hump N       a slice of N x N points (bench_view's)
//   vireo-bench-samplefile exposure N   E and H on N x N points, over the exposure levels
//   vireo-bench-samplefile cube         E and H on 101 x 101 x 101 points (bench_export's)
#include "samplefiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "cube") == 0) {
        std::printf("%s\n", cubeFile("vireo-bench-cube-101.vrd").c_str());
        return 0;
    }
    const int n = argc == 3 ? std::atoi(argv[2]) : 0;
    if (n < 2 || n > 5000) {
        std::fprintf(stderr, "usage: %s hump|exposure N (2 .. 5000), or %s cube\n", argv[0],
                     argv[0]);
        return 1;
    }
    std::string path;
    if (std::strcmp(argv[1], "hump") == 0)
        path = humpFile("vireo-bench-view-" + std::to_string(n) + "x1.vrd", n, 1);
    else if (std::strcmp(argv[1], "exposure") == 0)
        path = exposureFile(n);
    else {
        std::fprintf(stderr, "%s: no sample file named %s\n", argv[0], argv[1]);
        return 1;
    }
    std::printf("%s\n", path.c_str());
    return 0;
}
