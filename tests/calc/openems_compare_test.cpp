// Two solvers, one antenna: the half-wave dipole of examples/openems, simulated once by openEMS
// (its dumps and probes are in the fixtures) and computed here by nec2c from the deck beside
// the script, both at 100 W input, on the same grid.
#include "calctest.h"

#include "loadfile.h"
#include "openemsload.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <charconv>
#include <cmath>
#include <numbers>

namespace {

const std::string kDumps = std::string(VIREO_FIXTURES) + "/openems/";

std::string num(double v) {
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

int vireo(const QStringList& args, std::string* out = nullptr, std::string* err = nullptr) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(v);
    env.insert("VIREO_DECK_SOLVER", VIREO_DECK_SOLVER);
    p.setProcessEnvironment(env);
    p.start(VIREO_BINARY_DIR "/vireo", args);
    if (!p.waitForFinished(120000))
        return -1;
    if (out)
        *out = p.readAllStandardOutput().toStdString();
    if (err)
        *err = p.readAllStandardError().toStdString();
    return p.exitCode();
}

// The dB difference 20 log10(a / b), largest over the points at least `rho` from the wire.
double largestDb(const FieldSet& a, const FieldSet& b, double rho) {
    double largest = 0;
    for (std::size_t i = 0; i < a.points.size(); ++i)
        if (std::hypot(a.points[i].x, a.points[i].y) >= rho)
            largest = std::max(
                largest, std::abs(20 * std::log10(a.points[i].magnitude / b.points[i].magnitude)));
    return largest;
}

} // namespace

TEST(OpenEmsAndNec2c, TheSameDipoleGivesTheSameNearAndFarField) {
    FieldStore ems;
    std::string error;
    openEmsOptions() = {};
    ASSERT_TRUE(loadFieldFile(ems, kDumps + "E-plane.h5", error)) << error;
    const GridSpec& g = ems.e.grid;

    const auto dir = calcTempDir("openems-nec2c");
    const std::string nec = (dir / "nec.vrd").string();
    std::string out, err;
    ASSERT_EQ(vireo({"--calculate", VIREO_SOURCE_DIR "/examples/openems/dipole.nec",
                     QString::fromStdString(nec), "--field", "eh", "--power", "100", "--x",
                     QString::fromStdString(num(g.xStart) + "," + num(g.xStop) + "," +
                                            std::to_string(g.nx - 1)),
                     "--y",
                     QString::fromStdString(num(g.yStart) + "," + num(g.yStop) + "," +
                                            std::to_string(g.ny - 1)),
                     "--z", QString::fromStdString(num(g.zStart) + "," + num(g.zStop) + ",0")},
                    &out, &err),
              0)
        << err;
    // The comparison a user runs: the two files are on one grid.
    ASSERT_EQ(vireo({"--compare", QString::fromStdString(kDumps + "E-plane.h5"),
                     QString::fromStdString(nec)},
                    &out, &err),
              0)
        << err;
    EXPECT_NE(out.find("\"points\": 3969"), std::string::npos) << out;

    FieldStore n2c;
    ASSERT_TRUE(loadFieldFile(n2c, nec, error)) << error;
    ASSERT_TRUE(n2c.e.loaded && n2c.h.loaded);
    ASSERT_TRUE(n2c.e.grid.sameSampling(g));
    // The margins measured on these files (README): beyond 0.1 m from the wire, and beyond
    // 0.25 m. Closer in, the wire's radius and the feed gap are modelled differently.
    const double e10 = largestDb(ems.e, n2c.e, 0.1), e25 = largestDb(ems.e, n2c.e, 0.25);
    const double h10 = largestDb(ems.h, n2c.h, 0.1), h25 = largestDb(ems.h, n2c.h, 0.25);
    std::printf("largest |dB| E: %.3f (>= 0.1 m), %.3f (>= 0.25 m); H: %.3f, %.3f\n", e10, e25, h10,
                h25);
    // Measured: E 0.45 and 0.12 dB, H 0.21 and 0.20 dB.
    EXPECT_LT(e10, 0.5);
    EXPECT_LT(e25, 0.15);
    EXPECT_LT(h10, 0.25);
    EXPECT_LT(h25, 0.25);

    // Far out both are the radiation of a half-wave dipole: |E| r = sqrt(60 P G) (peak values,
    // sqrt(30 P G) in rms), G = 1.641 times the pattern cos(pi/2 cos t) / sin t squared.
    int far = 0;
    for (const FieldStore* s : {&ems, &n2c})
        for (const FieldPoint& p : s->e.points) {
            const double rho = std::hypot(p.x, p.y), r = std::hypot(rho, p.z);
            if (r < 0.55)
                continue;
            const double t = std::atan2(rho, p.z);
            const double f = std::cos(std::numbers::pi / 2 * std::cos(t)) / std::sin(t);
            EXPECT_NEAR(p.magnitude * r / std::sqrt(60 * 100 * 1.641 * f * f), 1, 0.05)
                << (s == &ems ? "openEMS " : "nec2c ") << p.x << ", " << p.y;
            ++far;
        }
    EXPECT_GT(far, 200);
}
