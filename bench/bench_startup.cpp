// Start-up of a mode that draws nothing, as whole processes: `vireo --info` of a 5 x 5 file
// beside /bin/true and one read of the file, and `vireo --info` of the 101 x 101 x 101 E and H
// file (165 MB, in the page cache) beside one read() of its bytes into fresh memory. It also
// lists the shared libraries a `vireo --info` maps: none of Qt's widgets, GUI or OpenGL.
//
//   ./bench/bench_startup [rounds]         (default 41)
//   VIREO_BENCH_BASELINE=/path/to/other/build/vireo ./bench/bench_startup
//
// With a baseline each round runs both builds, in alternating order. Figures: median and range
// of the rounds, with the load averages.

#include "headlessrun.h"
#include "samplefiles.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One read() of the whole file into memory mapped for it, as a program that reads a file does.
double readOnce(const std::string& path) {
    const auto t0 = std::chrono::steady_clock::now();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return -1;
    const std::size_t size = std::size_t(st.st_size);
    void* p = ::mmap(nullptr, size + 1, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    std::size_t got = 0;
    while (p != MAP_FAILED && got < size) {
        const ssize_t n = ::read(fd, static_cast<char*>(p) + got, size - got);
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    ::close(fd);
    if (p != MAP_FAILED)
        ::munmap(p, size + 1);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A small E file of 5 x 5 points.
std::string smallFile() {
    return humpFile("vireo-bench-startup-5.vrd", 5, 1);
}

// The libraries a process of `exe` with `args` maps, from the dynamic loader's own account.
std::vector<std::string> librariesOf(const std::string& exe, const std::string& file) {
    const std::string log = (fs::temp_directory_path() / "vireo-bench-startup.libs").string();
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LD_DEBUG=files "
                            "LD_DEBUG_OUTPUT=" +
                            log + " '" + exe + "' --info '" + file + "' > /dev/null 2>&1";
    (void)std::system(cmd.c_str());
    std::vector<std::string> libs;
    for (const auto& e : fs::directory_iterator(fs::temp_directory_path())) {
        const std::string name = e.path().filename().string();
        if (name.rfind("vireo-bench-startup.libs.", 0) != 0)
            continue;
        std::ifstream in(e.path());
        for (std::string line; std::getline(in, line);) {
            const auto at = line.find("file=");
            const auto gen = line.find("generating link map");
            if (at != std::string::npos && gen != std::string::npos) {
                std::string lib = line.substr(at + 5);
                lib = lib.substr(0, lib.find(' '));
                libs.push_back(fs::path(lib).filename().string());
            }
        }
        fs::remove(e.path());
    }
    return libs;
}

struct Build {
    std::string name, exe;
    std::vector<double> small, cube;
};

void line(const char* what, const std::vector<double>& v, const char* unit = "ms") {
    const Spread s = spreadOf(v);
    std::printf("  %-34s %8.2f %s [%.2f .. %.2f]\n", what, s.median * 1e3, unit, s.low * 1e3,
                s.high * 1e3);
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 41;
    const std::string small = smallFile();
    const std::string cube = cubeFile("vireo-bench-cube-101.vrd");
    std::vector<Build> builds;
    if (const std::string base = baselineVireo(); !base.empty())
        builds.push_back({"baseline", base, {}, {}});
    builds.push_back({"this", thisBuildsVireo(), {}, {}});

    for (const Build& b : builds) {
        std::printf("%s: libraries mapped by --info:", b.name.c_str());
        for (const std::string& l : librariesOf(b.exe, small))
            std::printf(" %s", l.c_str());
        std::printf("\n");
    }

    std::vector<double> trueRuns, smallReads, cubeReads;
    (void)readOnce(cube); // in the page cache, as for every run after
    const std::string before = machineLoad();
    for (int round = 0; round < rounds; ++round) {
        trueRuns.push_back(runHeadless("/bin/true", {}).wall);
        smallReads.push_back(readOnce(small));
        cubeReads.push_back(readOnce(cube));
        for (std::size_t k = 0; k < builds.size(); ++k) {
            Build& b = builds[(k + std::size_t(round)) % builds.size()];
            const HeadlessRun s = runHeadless(b.exe, {"--info", small}, true);
            const HeadlessRun c = runHeadless(b.exe, {"--info", cube}, true);
            if (!s.ok || !c.ok) {
                std::fprintf(stderr, "bench_startup: %s --info failed\n", b.exe.c_str());
                return 1;
            }
            b.small.push_back(s.wall);
            b.cube.push_back(c.wall);
        }
    }
    const std::string after = machineLoad();
    std::printf("%d rounds, load %s before, %s after\n", rounds, before.c_str(), after.c_str());
    line("/bin/true", trueRuns);
    line("one read of the 5 x 5 file", smallReads);
    for (Build& b : builds) {
        const std::string what = b.name + ": vireo --info 5 x 5";
        line(what.c_str(), b.small);
    }
    const double limit = 2 * spreadOf(trueRuns).median + spreadOf(smallReads).median;
    std::printf("  target: within 2 x /bin/true + the read = %.2f ms\n", limit * 1e3);
    line("one read() of the 101^3 E + H file", cubeReads);
    for (Build& b : builds) {
        const std::string what = b.name + ": vireo --info 101^3 E + H";
        line(what.c_str(), b.cube);
        const double read = spreadOf(cubeReads).median;
        std::printf("    %s: the whole process is %.2f x one read(); the load beyond the 5 x 5 "
                    "start-up is %.2f x (target <= 0.25)\n",
                    b.name.c_str(), spreadOf(b.cube).median / read,
                    (spreadOf(b.cube).median - spreadOf(b.small).median) / read);
    }
    return 0;
}
