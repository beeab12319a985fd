// The deck solver's handling of nec2c's report and of the request, with a stand-in nec2c that
// gives the fuzzed report (and exit status) for every strip. Input: 8 bytes that choose the
// request (kind, counts, power), the processes and the stand-in's exit status, an optional raw
// 88-byte request, then the report. A success is a result of the requested kind, grid and power;
// a failure is one line and no result; no scratch is ever left.
#include "calcrequest.h"
#include "fuzzcheck.h"
#include "necsolve.h"
#include "vrdfile.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

struct Setup {
    std::string dir, deck, result, report, tmp, nec2c;
};

const Setup& setup() {
    static const Setup s = [] {
        Setup d;
        d.dir = scratchFolder() + "/nec2csolve";
        fs::create_directories(d.dir + "/bin");
        d.tmp = d.dir + "/tmp";
        fs::create_directories(d.tmp);
        d.deck = d.dir + "/deck.nec";
        std::ofstream(d.deck) << "CM fuzz\nCE\nGW 1 5 0 0 0 0 0 1 0.01\nGE 0\nEX 0 1 3 0 1 0\n"
                                 "FR 0 1 0 0 144 0\nEN\n";
        d.result = d.dir + "/result.vrd";
        d.report = d.dir + "/report.out";
        d.nec2c = d.dir + "/bin/nec2c";
        std::ofstream(d.nec2c) << "#!/bin/sh\n"
                                  "cat \"$VIREO_FUZZ_REPORT\" > \"$4\"\n"
                                  "[ \"$VIREO_FUZZ_RC\" = 0 ] || cat \"$VIREO_FUZZ_REPORT\"\n"
                                  "exit \"$VIREO_FUZZ_RC\"\n";
        ::chmod(d.nec2c.c_str(), 0700);
        ::setenv("TMPDIR", d.tmp.c_str(), 1);
        ::setenv("VIREO_FUZZ_REPORT", d.report.c_str(), 1);
        ::unsetenv("VIREO_NEC2C_PROGRESS_FILE");
        return d;
    }();
    return s;
}

bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const Setup& s = setup();
    if (size < 8)
        return 0;
    static const double powers[] = {100, 1.2, 1e-3, 7.5e6};
    GridSpec req{.fieldKind = data[0] % 3,
                 .power = powers[data[4] % 4],
                 .xStart = -1,
                 .xStop = 1,
                 .nx = 1 + data[1] % 4,
                 .yStart = -0.5,
                 .yStop = data[2] % 4 ? 0.5 : -0.5,
                 .ny = 1 + data[2] % 4,
                 .zStart = 0.25,
                 .zStop = data[3] % 2 ? 1.25 : 0.25,
                 .nz = 1 + data[3] % 2};
    if (req.nx == 1)
        req.xStop = req.xStart;
    const int jobs = 1 + data[5] % 3;
    const int rc = data[6] % 8 == 7 ? data[6] : 0;
    std::size_t at = 8;
    if (data[7] & 1) {
        if (size < at + sizeof req)
            return 0;
        std::memcpy(&req, data + at, sizeof req);
        at += sizeof req;
        if (req.pointTotal() > 100000)
            return 0; // a grid that size only tests the memory, not the report
    }
    {
        std::ofstream f(s.report, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data + at), std::streamsize(size - at));
    }
    ::setenv("VIREO_FUZZ_RC", std::to_string(rc).c_str(), 1);
    std::string error;
    FUZZ_CHECK(writeRequest(requestPathBeside(s.deck), req, error), error);
    std::error_code ec;
    fs::remove(s.result, ec);

    NecSolveOptions options;
    options.nec2c = s.nec2c;
    options.jobs = jobs;
    options.minPoints = 1;
    const bool ok = solveNecDeck(s.deck, s.result, error, options);
    FUZZ_CHECK(fs::is_empty(s.tmp), "scratch left behind");
    FUZZ_CHECK(!fs::exists(s.result + ".part.vrd"), "a temporary result left behind");
    if (!ok) {
        FUZZ_CHECK(!error.empty(), "a failure without a message");
        FUZZ_CHECK(error.find('\n') == std::string::npos, error);
        FUZZ_CHECK(!fs::exists(s.result), "a failure left a result: " + error);
        return 0;
    }
    FUZZ_CHECK(rc == 0, "a failed nec2c gave a result");
    VrdData out;
    FUZZ_CHECK(readVrdFile(s.result, out, error), error);
    const GridSpec& g = out.header.grid;
    FUZZ_CHECK(out.header.kind == req.fieldKind + 1, "kind");
    FUZZ_CHECK(g.nx == req.nx && g.ny == req.ny && g.nz == req.nz, "counts");
    FUZZ_CHECK(sameBits(g.xStart, req.xStart) && sameBits(g.xStop, req.xStop) &&
                   sameBits(g.yStart, req.yStart) && sameBits(g.yStop, req.yStop) &&
                   sameBits(g.zStart, req.zStart) && sameBits(g.zStop, req.zStop),
               "extents");
    FUZZ_CHECK(sameBits(out.header.power, req.power), "power");
    const std::size_t n = std::size_t(req.pointTotal());
    FUZZ_CHECK(req.fieldKind == 1 || out.e.size() == n, "E points");
    FUZZ_CHECK(req.fieldKind == 0 || out.h.size() == n, "H points");
    return 0;
}
