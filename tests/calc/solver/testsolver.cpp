// A solver for the tests that keeps the solver's contract: `testsolver MODEL RESULT` reads the
// request "temp.vrdt" beside MODEL and writes a .vrd file of kind 1, 2 or 3 on the requested grid
// at RESULT, with a field computed from the grid. Its environment can make it misbehave:
//   VIREO_TESTSOLVER_LOG=FILE        append its pid and arguments (one per line) to FILE
//   VIREO_TESTSOLVER_DELAY_MS=N      take N ms before writing
//   VIREO_TESTSOLVER_IGNORE_TERM=1   ignore a polite terminate
//   VIREO_TESTSOLVER_NOWRITE=1       end without writing
//   VIREO_TESTSOLVER_CHILD=1         start a child that sleeps a minute; log "child PID"
//   VIREO_TESTSOLVER_TOUCH=1         only touch RESULT (a new time stamp) and end with success
//   VIREO_TESTSOLVER_KIND=K          write kind K (0 E, 1 H, 2 both) whatever was asked
//   VIREO_TESTSOLVER_NX=N            write N points along X whatever was asked
//   VIREO_TESTSOLVER_STDERR=TEXT     write TEXT to standard error first
//   VIREO_TESTSOLVER_PROGRESS_MS=N   print "progress DONE TOTAL" on its standard error after each
//                                    row of the grid, N ms apart, and a line of other text
#include "calcrequest.h"
#include "fieldstore.h"
#include "vrdfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

bool envSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v && std::string(v) != "0";
}

// A short dipole along Z at the origin: the magnitude falls off with the distance.
void fill(FieldSet& set, const GridSpec& g, bool isH) {
    set.grid = g;
    set.points = PointArray(std::size_t(g.pointTotal()));
    auto at = [](double a, double b, int n, int i) {
        return n <= 1 ? a : a + (b - a) * double(i) / double(n - 1);
    };
    const double scale = std::sqrt(g.power > 0 ? g.power : 100.0) * (isH ? 1.0 / 376.73 : 1.0);
    std::size_t k = 0;
    for (int iz = 0; iz < g.nz; ++iz)
        for (int iy = 0; iy < g.ny; ++iy)
            for (int ix = 0; ix < g.nx; ++ix) {
                FieldPoint p{};
                p.x = at(g.xStart, g.xStop, g.nx, ix);
                p.y = at(g.yStart, g.yStop, g.ny, iy);
                p.z = at(g.zStart, g.zStop, g.nz, iz);
                const double r = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
                p.ampZ = scale / (0.1 + r);
                p.phaseZ = -360.0 * r;
                p.magnitude = p.ampZ;
                set.points[k++] = p;
            }
    const Extremes x = extremesOf(set.points.span());
    set.max = x.max;
    set.min = x.min;
    set.loaded = true;
}

} // namespace

int main(int argc, char** argv) {
    if (const char* log = std::getenv("VIREO_TESTSOLVER_LOG")) {
        if (std::FILE* f = std::fopen(log, "a")) {
            std::fprintf(f, "pid %ld\nargc %d\n", long(::getpid()), argc);
            for (int i = 1; i < argc; ++i)
                std::fprintf(f, "%s\n", argv[i]);
            std::fclose(f);
        }
    }
    if (envSet("VIREO_TESTSOLVER_IGNORE_TERM"))
        std::signal(SIGTERM, SIG_IGN);
    if (const char* text = std::getenv("VIREO_TESTSOLVER_STDERR"))
        std::fputs(text, stderr);
    if (envSet("VIREO_TESTSOLVER_CHILD")) {
        const pid_t child = ::fork();
        if (child == 0) {
            std::this_thread::sleep_for(std::chrono::seconds(60));
            std::_Exit(0);
        }
        if (const char* log = std::getenv("VIREO_TESTSOLVER_LOG"))
            if (std::FILE* f = std::fopen(log, "a")) {
                std::fprintf(f, "child %ld\n", long(child));
                std::fclose(f);
            }
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: testsolver MODEL RESULT\n");
        return 2;
    }
    if (const char* d = std::getenv("VIREO_TESTSOLVER_DELAY_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(d)));
    if (envSet("VIREO_TESTSOLVER_NOWRITE")) {
        std::fprintf(stderr, "testsolver: told not to write\n");
        return 3;
    }
    if (envSet("VIREO_TESTSOLVER_TOUCH"))
        return ::utimensat(AT_FDCWD, argv[2], nullptr, 0) == 0 ? 0 : 8;
    GridSpec g;
    std::string error;
    if (!readRequest(requestPathBeside(argv[1]), g, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 4;
    }
    if (g.pointTotal() <= 0 || g.fieldKind < 0 || g.fieldKind > 2) {
        std::fprintf(stderr, "testsolver: a request without points\n");
        return 5;
    }
    if (const char* k = std::getenv("VIREO_TESTSOLVER_KIND"))
        g.fieldKind = std::atoi(k);
    if (const char* n = std::getenv("VIREO_TESTSOLVER_NX"))
        g.nx = std::atoi(n);
    if (const char* p = std::getenv("VIREO_TESTSOLVER_PROGRESS_MS")) {
        const int rows = g.ny * g.nz;
        std::fprintf(stderr, "testsolver: %d rows\n", rows);
        for (int i = 1; i <= rows; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(p)));
            std::fprintf(stderr, "progress %d %d\n", i, rows);
            std::fflush(stderr);
        }
    }
    FieldStore s;
    if (g.fieldKind != 1)
        fill(s.e, g, false);
    if (g.fieldKind != 0)
        fill(s.h, g, true);
    s.anyLoaded = true;
    s.power = g.power;
    const std::string result = argv[2];
    const std::string part = result + ".part.vrd";
    const SaveResult r = saveVrdFile(s, part);
    if (r.status != SaveStatus::Saved) {
        std::fprintf(stderr, "%s\n", r.error.c_str());
        return 6;
    }
    std::error_code ec;
    std::filesystem::rename(part, result, ec);
    if (ec) {
        std::fprintf(stderr, "testsolver: %s\n", ec.message().c_str());
        return 7;
    }
    return 0;
}
