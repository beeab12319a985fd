#pragma once
// Running this build's vireo as a user runs it without a display: one whole process, timed from
// start to exit, with its CPU time and peak resident memory from wait4().

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

// The vireo beside the bench/ folder of this benchmark.
inline std::string thisBuildsVireo() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "vireo")
        .string();
}

// The environment without a display and without a chosen Qt platform.
inline std::vector<char*> headlessEnvironment() {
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

struct HeadlessRun {
    bool started = false, ok = false; // ok: exit status 0
    double wall = 0, cpu = 0, peakMB = 0;
};

// Runs `exe` with `args` in the headless environment and waits for it; with `quiet` its
// standard output goes to /dev/null.
inline HeadlessRun runHeadless(const std::string& exe, std::vector<std::string> args,
                               bool quiet = false) {
    HeadlessRun r;
    args.insert(args.begin(), exe);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> env = headlessEnvironment();
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (quiet)
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&fa);
    if (spawned != 0)
        return r;
    r.started = true;
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    r.cpu = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
            double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
    r.peakMB = double(ru.ru_maxrss) / 1024.0; // kB -> MB
    return r;
}

// The baseline build to compare with, from VIREO_BENCH_BASELINE (the path of another build's
// vireo), or empty. Each case then runs both builds in turn, paired, in the same conditions.
inline std::string baselineVireo() {
    const char* b = std::getenv("VIREO_BENCH_BASELINE");
    return b && *b ? std::string(b) : std::string();
}

// Median, lowest and highest of a set of figures.
struct Spread {
    double median = 0, low = 0, high = 0;
};

inline Spread spreadOf(std::vector<double> v) {
    Spread s;
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    s.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    s.low = v.front();
    s.high = v.back();
    return s;
}

// The machine's load averages as uptime prints them ("0.87 2.63 3.27").
inline std::string machineLoad() {
    std::FILE* f = std::fopen("/proc/loadavg", "r");
    if (!f)
        return "?";
    char buf[64] = {};
    const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    std::string s(buf, n);
    std::size_t cut = 0;
    for (int spaces = 0; cut < s.size() && spaces < 3; ++cut)
        if (s[cut] == ' ')
            ++spaces;
    return s.substr(0, cut ? cut - 1 : 0);
}
