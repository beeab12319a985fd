// `vireo --export-frames` of 36 frames against one `vireo --export-image` of the same field (a
// 501 x 501 slice with components), whole processes as a user runs them without a display, on a
// quiet disk and with a large write going on beside them (another process writing 3 GB over and
// over without syncing, as a copy or a download does). A frame export waits for the disk only
// once, at its end, so the write beside it costs it little.
//
//   ./bench/bench_frames [rounds]          (default 7 rounds)
//   VIREO_BENCH_BASELINE=/path/to/other/build/vireo ./bench/bench_frames
//
// With a baseline each round runs both builds, one after the other in alternating order, so
// both see the same machine. Figures: median and range of the rounds, with the load averages.

#include "headlessrun.h"
#include "samplefiles.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kFrames = "36";

// A child process that writes `bytes` to `path` again and again until it is killed.
pid_t startWriter(const std::string& path, std::size_t bytes) {
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    std::vector<char> chunk(std::size_t(8) << 20, 'w');
    for (;;) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            ::_exit(1);
        for (std::size_t done = 0; done < bytes; done += chunk.size())
            if (::write(fd, chunk.data(), chunk.size()) < 0)
                ::_exit(1);
        ::close(fd);
    }
}

struct Build {
    std::string name, exe;
    std::vector<double> frames, image;
};

void report(const char* what, Build& b, const std::string& load) {
    const Spread f = spreadOf(b.frames), i = spreadOf(b.image);
    std::printf("  %-8s %-9s frames %7.2f s [%.2f .. %.2f]   image %6.3f s [%.3f .. %.3f]   "
                "frames / image %5.1f (target <= 10)   load %s\n",
                what, b.name.c_str(), f.median, f.low, f.high, i.median, i.low, i.high,
                i.median > 0 ? f.median / i.median : 0.0, load.c_str());
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const std::string file = polarisedFile("vireo-bench-components-501.vrd", 501);
    const fs::path dir = fs::temp_directory_path() / "vireo-bench-frames";
    const std::string png = (dir / "one.png").string();
    fs::create_directories(dir);
    std::vector<Build> builds;
    if (const std::string base = baselineVireo(); !base.empty())
        builds.push_back({"baseline", base, {}, {}});
    builds.push_back({"this", thisBuildsVireo(), {}, {}});
    std::printf("sample %s, %s frames, %d rounds\n", file.c_str(), kFrames, rounds);

    for (const bool writing : {false, true}) {
        for (Build& b : builds)
            b.frames.clear(), b.image.clear();
        const std::string bigFile = (dir / "writer.bin").string();
        const pid_t writer = writing ? startWriter(bigFile, std::size_t(3) << 30) : 0;
        std::string load;
        for (int round = 0; round < rounds; ++round) {
            for (std::size_t k = 0; k < builds.size(); ++k) {
                Build& b = builds[(k + std::size_t(round)) % builds.size()];
                const std::string out = (dir / ("frames-" + b.name)).string();
                fs::remove_all(out);
                const HeadlessRun f =
                    runHeadless(b.exe, {"--export-frames", out, file, "--frames", kFrames});
                const HeadlessRun i = runHeadless(b.exe, {"--export-image", png, file});
                if (!f.ok || !i.ok) {
                    std::fprintf(stderr, "bench_frames: %s failed\n", b.exe.c_str());
                    if (writer > 0)
                        ::kill(writer, SIGKILL);
                    return 1;
                }
                b.frames.push_back(f.wall);
                b.image.push_back(i.wall);
            }
            load = machineLoad();
        }
        if (writer > 0) {
            ::kill(writer, SIGKILL);
            ::waitpid(writer, nullptr, 0);
            fs::remove(bigFile);
        }
        std::printf("%s\n", writing ? "with a 3 GB writer beside:" : "quiet disk:");
        for (Build& b : builds)
            report(writing ? "writer" : "quiet", b, load);
    }
    fs::remove_all(dir);
    return 0;
}
