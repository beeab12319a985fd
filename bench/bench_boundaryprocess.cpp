// `vireo --boundary` of the 101 x 101 x 101 E + H file (165 MB, in the page cache) as whole
// processes against `vireo --info` of the same file (target: each --boundary within 2 x --info):
// the boundary of |E| at a level (--level 27.7 --field e) and of the exposure quotient of E and
// H (ICNIRP 2020, general public, 145 MHz, 100 W), and the body average over a person's height.
// Each round runs every case of every build once, in an order that turns from round to round.
//
//   ./bench/bench_boundaryprocess [rounds]         (default 41)
//   VIREO_BENCH_BASELINE=/path/to/other/build/vireo ./bench/bench_boundaryprocess
//
// Figures: median and range of the rounds, the load averages before and after. A case a build
// does not know (the body average before it existed) is left out for that build.
//
// The field: samplefiles.h's source with a lobe, E and H.

#include "headlessrun.h"
#include "samplefiles.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Case {
    const char* name;
    std::vector<std::string> args; // after the file
    int status;                    // the exit status it must end with
};

struct Build {
    std::string name, exe;
    std::vector<std::vector<double>> runs; // a list of wall times a case
    std::vector<bool> known;
};

// The exit status of one run, or -1.
int statusOf(const std::string& exe, const std::vector<std::string>& args) {
    std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY '" + exe + "'";
    for (const std::string& a : args)
        cmd += " '" + a + "'";
    cmd += " > /dev/null 2>&1";
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 41;
    const std::string file = lobeFile(101);
    const std::vector<std::string> exposure = {"--standard",  "icnirp2020", "--people", "public",
                                               "--frequency", "145",        "--power",  "100"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> a = exposure;
        a.insert(a.end(), more.begin(), more.end());
        return a;
    };
    const std::vector<Case> cases = {
        {"--info", {}, 0},
        {"--boundary --level 27.7 --field e", {"--level", "27.7", "--field", "e"}, 2},
        {"--boundary, exposure E + H", with({}), 2},
        {"--boundary, exposure, --body -1,1.8", with({"--body", "-1,1.8"}), 2},
    };
    auto argsOf = [&](const Case& c) {
        std::vector<std::string> a = {c.name[2] == 'i' ? "--info" : "--boundary", file};
        a.insert(a.end(), c.args.begin(), c.args.end());
        return a;
    };
    std::vector<Build> builds;
    if (const std::string base = baselineVireo(); !base.empty())
        builds.push_back({"main", base, {}, {}});
    builds.push_back({"this", thisBuildsVireo(), {}, {}});
    for (Build& b : builds) {
        b.runs.resize(cases.size());
        for (const Case& c : cases) {
            const int s = statusOf(b.exe, argsOf(c)); // also brings the program into the cache
            b.known.push_back(s == c.status);
            if (s != c.status)
                std::printf("%s: %s ends with %d, not %d: left out\n", b.name.c_str(), c.name, s,
                            c.status);
        }
    }
    const std::string before = machineLoad();
    const std::size_t jobs = builds.size() * cases.size();
    for (int round = 0; round < rounds; ++round)
        for (std::size_t k = 0; k < jobs; ++k) {
            const std::size_t j = (k + std::size_t(round)) % jobs;
            Build& b = builds[j % builds.size()];
            const std::size_t c = j / builds.size();
            if (!b.known[c])
                continue;
            const HeadlessRun r = runHeadless(b.exe, argsOf(cases[c]), true);
            b.runs[c].push_back(r.wall);
        }
    const std::string after = machineLoad();
    std::printf("%d rounds, load %s before, %s after; 101^3 E + H, %s\n", rounds, before.c_str(),
                after.c_str(), file.c_str());
    for (std::size_t c = 0; c < cases.size(); ++c)
        for (const Build& b : builds) {
            if (!b.known[c])
                continue;
            const Spread s = spreadOf(b.runs[c]);
            const double info = spreadOf(b.runs[0]).median;
            std::printf("  %-5s %-40s %7.2f ms [%.2f .. %.2f]", b.name.c_str(), cases[c].name,
                        s.median * 1e3, s.low * 1e3, s.high * 1e3);
            if (c > 0)
                std::printf("  %.2f x --info (target <= 2)", s.median / info);
            std::printf("\n");
        }
    return 0;
}
