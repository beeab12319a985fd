// The openEMS reader's own layer, past HDF5: a dump as its file layer would hand it over (version,
// mesh names and lines, dims and values, taken from the input's bytes), the checks, the grid
// plan, the resampling; the probe files and the port's power; the simulation's XML setup.
#include "fuzzcheck.h"
#include "openems.h"

#include <cmath>
#include <cstring>
#include <string_view>

namespace {

// Turns one fuzz input into a single run of the openEMS reader: the first byte picks the case and
// the remaining bytes feed it. The dump case draws typed values from a shrinking cursor, builds a
// dump in memory, and passes it through check, grid plan and resampling in that order, stopping at
// the first refusal. The probe and setup cases read the bytes as text instead. No state is kept
// between inputs.
struct Bytes {
    const uint8_t* p;
    std::size_t n;
    // Copies with memcpy because the cursor may be unaligned for T. When too few bytes remain it
    // returns the fallback and consumes nothing, so with 3 bytes left a float falls back but a
    // following uint8_t still reads one.
    template <class T> T take(T fallback) {
        if (n < sizeof(T))
            return fallback;
        T v;
        std::memcpy(&v, p, sizeof v);
        p += sizeof v;
        n -= sizeof v;
        return v;
    }
};

void dumpCase(Bytes& b) {
    OpenEmsDump d;
    d.version = (b.take<uint8_t>(0) & 3) == 0 ? 0.3 : 0.2;
    // One byte drives several choices: the low three bits pick the mesh names, bits 8 and 16 the
    // domain flags, and bit 32 a wrong component count.
    const uint8_t names = b.take<uint8_t>(0);
    d.meshNames = (names & 7) == 0   ? std::vector<std::string>{"rho", "alpha", "z"}
                  : (names & 7) == 1 ? std::vector<std::string>{"x", "y"}
                                     : std::vector<std::string>{"z", "x", "y"};
    d.frequencyDomain = (names & 8) == 0;
    d.timeDomain = (names & 16) != 0;
    d.frequencies = {double(b.take<float>(5e8f))};
    // Starts at 3 for the vector components, so line counts of 2, 3 and 4 give 72 values.
    std::size_t total = 3;
    for (auto& l : d.lines) {
        const std::size_t count = b.take<uint8_t>(1) % 9;
        double at = 0;
        for (std::size_t i = 0; i < count; ++i) {
            // Steps mostly positive, sometimes not, as a damaged file might hold.
            at += double(b.take<int8_t>(10)) / 16;
            l.push_back(at);
        }
        // An empty axis counts as 1 here, so it doesn't wipe out the total; the dump's dims still
        // carry the 0.
        total *= std::max<std::size_t>(count, 1);
    }
    // Slowest index first: component, then z, y, x, the reverse of the order in lines.
    d.dims = {3, d.lines[2].size(), d.lines[1].size(), d.lines[0].size()};
    if ((names & 32) != 0)
        d.dims[0] = 1;
    // Each value takes 8 bytes, two floats; a short input leaves re and im with fewer than total
    // entries.
    const std::size_t have = std::min(total, b.n / 8);
    for (std::size_t i = 0; i < have; ++i) {
        d.re.push_back(b.take<float>(0));
        d.im.push_back(b.take<float>(0));
    }
    const double step = double(b.take<uint8_t>(0)) / 32;

    if (!checkOpenEmsDump(d).empty())
        return;
    for (const auto& l : d.lines)
        FUZZ_CHECK(!l.empty() && std::is_sorted(l.begin(), l.end()), "a checked mesh rises");
    DumpGridPlan plan;
    std::string error;
    if (!planDumpGrid(d.lines, step, plan, error)) {
        FUZZ_CHECK(!error.empty(), "a refused plan says why");
        return;
    }
    const GridSpec& g = plan.grid;
    FUZZ_CHECK(g.nx >= 1 && g.ny >= 1 && g.nz >= 1, "every axis has a point");
    // Must come before dumpPoints, which fills one point for each grid point.
    if (g.pointTotal() > 200000)
        return; // a fine step over a wide mesh: big, and not what this harness looks for
    // Dividing by 3 removes the components, leaving the number of mesh nodes.
    FUZZ_CHECK(plan.resampled || g.pointTotal() == int64_t(total / 3), "as it is: the mesh");
    PointArray pts;
    Extremes ext;
    dumpPoints(d, plan, 1.0, pts, ext);
    FUZZ_CHECK(pts.size() == std::size_t(g.pointTotal()), "one point a grid point");
    for (const FieldPoint& p : pts) {
        FUZZ_CHECK(std::isfinite(p.magnitude) && p.magnitude >= 0, "a finite magnitude");
        FUZZ_CHECK(std::isfinite(p.phaseX) && std::isfinite(p.phaseY) && std::isfinite(p.phaseZ),
                   "finite phases");
        FUZZ_CHECK(p.x >= g.xStart && p.x <= g.xStop && p.y >= g.yStart && p.y <= g.yStop &&
                       p.z >= g.zStart && p.z <= g.zStop,
                   "points inside the mesh");
        FUZZ_CHECK(p.magnitude <= ext.max, "the extremes cover every point");
    }
}

void probeCase(std::string_view text) {
    // An odd length gives the extra byte to the second probe: 5 bytes split into 2 and 3.
    const std::size_t half = text.size() / 2;
    ProbeSignal u, i;
    std::string error;
    const bool okU = parseProbeFile(text.substr(0, half), u, error);
    FUZZ_CHECK(okU || !error.empty(), "a refused probe says why");
    if (!okU || !parseProbeFile(text.substr(half), i, error))
        return;
    FUZZ_CHECK(u.t.size() >= 2 && u.t.size() == u.v.size(), "two samples or more");
    for (std::size_t k = 1; k < u.t.size(); ++k)
        FUZZ_CHECK(u.t[k] > u.t[k - 1], "times rise");
    const std::optional<double> p = portAcceptedPower(u, i, 5e8, error);
    FUZZ_CHECK(!p || (std::isfinite(*p) && *p > 0), "a power is a positive number");
    FUZZ_CHECK(p || !error.empty(), "no power says why");
}

// The simulation's XML: the element of the name in the first line, the check of its attributes.
void setupCase(std::string_view text) {
    const std::size_t nl = text.find('\n');
    // Without a newline the name is empty; the text searched still includes the name line.
    const std::string_view name = text.substr(0, nl == std::string_view::npos ? 0 : nl);
    const std::optional<DumpSetup> s = dumpSetupIn(text, name);
    if (!s)
        return;
    // Type can't be both 10 and 11, so at least one of the two quantities must be refused.
    for (DumpQuantity q : {DumpQuantity::E, DumpQuantity::H}) {
        const std::string problem = checkDumpSetup(*s, q);
        FUZZ_CHECK(!problem.empty() ||
                       (s->mode == 1 && s->type == (q == DumpQuantity::E ? 10 : 11)),
                   "only an E or H node dump of the name's field passes");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // An empty input has no selector byte, and size - 1 below would wrap around.
    if (size == 0)
        return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 3 == 1) {
        Bytes b{data + 1, size - 1};
        dumpCase(b);
    } else if (data[0] % 3 == 2) {
        setupCase(rest);
    } else {
        probeCase(rest);
    }
    return 0;
}
