// openEMS field dumps: the dumps of the bundled dipole example (written once by openEMS and kept
// in the fixtures), dumps of other layouts written here, the resampling and the port's power.
#include "loadfile.h"
#include "openems.h"
#include "openemsdump.h"
#include "openemsload.h"
#include "openemswrite.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <numbers>

namespace {

// The trailing slash matters, because file names are appended to this string directly.
// VIREO_FIXTURES must expand to a string literal or something else std::string can be built from.
const std::string kFixtures = std::string(VIREO_FIXTURES) + "/openems/";

// Points are stored with x running fastest, then y, then z. On a 63 x 63 x 1 grid the point (10,
// 16) is number 10 + 63 * 16 = 1018. The indices must lie inside the grid, and the reference is
// good while the set's points stay as they are.
const FieldPoint& pointAt(const FieldSet& s, int ix, int iy, int iz = 0) {
    return s.points[std::size_t(ix + s.grid.nx * (iy + s.grid.ny * iz))];
}

// Overwriting is asked for because copy_file otherwise reports an error when the target exists,
// and the broken-file test copies a dump over an E.h5 it made before.
void copyFile(const std::string& from, const std::filesystem::path& to) {
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

// Binary mode keeps each \n a single byte on every platform. The stream is a temporary, so the
// file is flushed and closed when the statement ends and a loader can read it right after; text
// from an earlier case is replaced.
void writeText(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// A dump of the right layout on a small mesh (x non-uniform).
DumpSpec smallDump() {
    // The x gaps are 0.1 and 0.2 and z has a single line, so this is a plane. The refusal tests
    // start from this dump and change one thing, so that the change is what the message must be
    // about.
    DumpSpec s;
    s.lines[0] = {0.0f, 0.1f, 0.3f};
    s.lines[1] = {0.0f, 0.1f};
    s.lines[2] = {0.5f};
    return s;
}

} // namespace

// The values that numpy (h5py) computes from the same files: the one-sided transform of the
// probes, P = 1/2 Re(U I*), the field times sqrt(100 W / P), bilinear between mesh lines.
TEST(OpenEmsDump, TheExampleDumpsOpenScaledToTheInputPowerAsNumpyComputesThem) {
    FieldStore store;
    std::string error;
    FieldFileInfo info;
    // The options are shared between tests and outlive them. Resetting here as well as at the end
    // matters, since a failed ASSERT leaves the test before its last line and would hand a changed
    // power to the next one.
    openEmsOptions() = {};
    ASSERT_TRUE(loadFieldFile(store, kFixtures + "E-plane.h5", {}, error, &info)) << error;
    ASSERT_TRUE(store.e.loaded && store.h.loaded) << "the H dump beside it is opened too";
    EXPECT_FALSE(store.currentIsH);
    EXPECT_EQ(store.power, 100);
    EXPECT_EQ(store.e.grid.power, 100);
    // An ASSERT, not an EXPECT, because the next line dereferences the optional.
    ASSERT_TRUE(info.mhz.has_value());
    EXPECT_DOUBLE_EQ(*info.mhz, 500);
    EXPECT_EQ(info.amplitudes, "peak");
    EXPECT_EQ(info.note, "resampled to 10 mm");
    const GridSpec& g = store.e.grid;
    // 63 points make 62 steps over 0.610666 m, so the real step is 9.85 mm; the note above gives
    // it rounded to 10 mm.
    EXPECT_EQ(g.nx, 63);
    EXPECT_EQ(g.ny, 63);
    EXPECT_EQ(g.nz, 1);
    EXPECT_EQ(g.xStart, 0);
    // The comparison is exact. A float32 merely widened to double is not equal to the decimal
    // 0.610666 and would fail here.
    EXPECT_EQ(g.xStop, 0.610666) << "the shortest decimal of the float32 line";
    EXPECT_EQ(g.zStart, 0.105);
    // E and H must share one sampling for the same ix and iy to mean the same place in both sets,
    // as the cases below assume.
    EXPECT_TRUE(g.sameSampling(store.h.grid));

    // The magnitude is the root of the summed squares of the three component amplitudes, and the
    // phases are in degrees. In the first case sqrt(5314.025^2 + 0.0004^2 + 525.381^2) = 5339.933.
    // The cases take points near the dipole, at the edge of the plane and off the axis, and both
    // fields.
    const struct {
        bool h;
        int ix, iy;
        double mag, amp[3], phase[3];
    } cases[] = {
        {false,
         2,
         0,
         5339.933382,
         {5314.025121, 0.0003882908966, 525.3813246},
         {-67.161309, 154.860090, -113.771240}},
        {false,
         62,
         0,
         152.3348874,
         {25.6198329, 9.640613629e-05, 150.1650495},
         {68.670510, 100.372542, -90.233583}},
        {false,
         10,
         16,
         391.8843984,
         {104.935029, 167.7868069, 338.2448948},
         {-93.001681, -92.990548, 150.877969}},
        {true,
         2,
         0,
         8.89327358,
         {1.783445417e-07, 8.89327358, 2.618804564e-07},
         {11.153987, 18.985311, 52.713312}},
        {true,
         10,
         16,
         1.113998971,
         {0.9441492293, 0.5912494732, 8.698683436e-09},
         {140.601978, -39.402476, -16.860835}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.h ? "H " : "E ") + std::to_string(c.ix) + "," + std::to_string(c.iy));
        const FieldPoint& p = pointAt(c.h ? store.h : store.e, c.ix, c.iy);
        // The tolerance is relative, so components near 1e-8 are held to the same six digits as
        // those in the thousands. An absolute tolerance fit for the large ones would let any small
        // value pass.
        EXPECT_NEAR(p.magnitude, c.mag, 1e-6 * c.mag);
        const double amp[3] = {p.ampX, p.ampY, p.ampZ}, ph[3] = {p.phaseX, p.phaseY, p.phaseZ};
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(amp[k], c.amp[k], 1e-6 * c.amp[k]);
            // Phases are compared as plain numbers, without wrapping at 180 degrees. That works
            // because no expected phase lies near the wrap; a new case close to +180 or -180 could
            // fail on a correct value.
            EXPECT_NEAR(ph[k], c.phase[k], 1e-4);
        }
        // Point ix sits at ix/62 of the width, so ix = 2 is at 0.0197 m. This ties the stored
        // coordinates to the index order used by pointAt.
        EXPECT_NEAR(p.x, g.xStop * c.ix / 62, 1e-12);
    }

    // A stated power scales the amplitudes by the square root.
    openEmsOptions().power = 1;
    FieldStore one;
    ASSERT_TRUE(loadFieldFile(one, kFixtures + "H-plane.h5", {}, error, &info)) << error;
    EXPECT_TRUE(one.currentIsH) << "the field of the file named is shown";
    EXPECT_TRUE(one.e.loaded) << "with the E dump beside it";
    EXPECT_EQ(one.power, 1);
    EXPECT_NEAR(pointAt(one.e, 62, 0).magnitude, 152.3348874 / 10, 1e-5);
    openEmsOptions() = {};
}

// Far from the dipole the field is its radiation: |E| r = sqrt(60 P G) (peak values), G the
// half-wave dipole's gain 1.641 times its pattern cos(pi/2 cos t) / sin t squared.
TEST(OpenEmsDump, FarFromTheDipoleTheFieldIsItsRadiationWithinFivePercent) {
    FieldStore store;
    std::string error;
    openEmsOptions() = {};
    ASSERT_TRUE(loadFieldFile(store, kFixtures + "E-plane.h5", error)) << error;
    const double P = 100;
    int checked = 0;
    for (const FieldPoint& p : store.e.points) {
        // r is the distance from the origin, where the dipole is taken to be centred, and rho is
        // the distance from the z axis.
        const double rho = std::hypot(p.x, p.y), r = std::hypot(rho, p.z);
        if (r < 0.55)
            continue; // a wavelength is 0.6 m
        // The angle is measured from the z axis, along which the dipole is taken to lie. The plane
        // is at z = 0.105, so with r at least 0.55 the angle stays above about 79 degrees and the
        // division by sin t below never comes near zero.
        const double t = std::atan2(rho, p.z);
        const double f = std::cos(std::numbers::pi / 2 * std::cos(t)) / std::sin(t);
        // Broadside, where f = 1, this is sqrt(60 * 100 * 1.641) = 99.2 V. At the edge point (62,
        // 0) r is 0.620 and f is 0.979, so 97.1 is expected; the field there gives 152.33 * 0.620
        // = 94.4, a ratio of 0.97.
        const double expected = std::sqrt(60 * P * 1.641 * f * f);
        EXPECT_NEAR(p.magnitude * r / expected, 1, 0.05) << p.x << ", " << p.y;
        ++checked;
    }
    // Without this count the test would pass even if the distance filter skipped every point.
    EXPECT_GT(checked, 100);
}

TEST(OpenEmsDump, WithoutAPortTheValuesAreAsDumpedAndThePowerIsWhatTheUserSays) {
    const auto dir = tempDir("openems-noport");
    // Copying the E dump alone into a directory of its own leaves it without its H partner and
    // without the port's probe files, which is the situation under test.
    copyFile(kFixtures + "E-plane.h5", dir / "E-plane.h5");
    FieldStore store;
    std::string error;
    FieldFileInfo info;
    openEmsOptions() = {};
    ASSERT_TRUE(loadFieldFile(store, (dir / "E-plane.h5").string(), {}, error, &info)) << error;
    EXPECT_FALSE(store.h.loaded);
    EXPECT_EQ(info.amplitudes, "as dumped");
    EXPECT_EQ(info.note, "resampled to 10 mm, values as dumped");
    // Zero stands for a power that is not known: there is no port to compute it from and the
    // options state none.
    EXPECT_EQ(store.power, 0);
    // The dump's own spectral density: 152.33 V/m at 100 W is sqrt(100 / 2.019e-24) times it.
    EXPECT_NEAR(pointAt(store.e, 62, 0).magnitude, 152.3348874 / std::sqrt(100 / 2.01905099e-24),
                1e-16);
    // Here the stated power is only recorded. The magnitude checked after the second load is the
    // same 2.16e-11 as before, whereas with a port the same option scales the field.
    openEmsOptions().power = 25;
    ASSERT_TRUE(loadFieldFile(store, (dir / "E-plane.h5").string(), {}, error, &info)) << error;
    EXPECT_EQ(store.power, 25) << "the power the values stand for, not a scaling";
    EXPECT_NEAR(pointAt(store.e, 62, 0).magnitude, 152.3348874 / std::sqrt(100 / 2.01905099e-24),
                1e-16);
    openEmsOptions() = {};
}

// These two names are not partners of each other, as near_E.h5 would pair with near_H.h5, so both
// must be named. H is passed first on purpose. The probe files are copied along so that the fields
// are scaled to 100 W and the numbers of the example test apply again.
TEST(OpenEmsDump, TwoFilesGivenOpenAsEAndHWhateverTheirOrder) {
    const auto dir = tempDir("openems-two");
    copyFile(kFixtures + "E-plane.h5", dir / "near_E.h5");
    copyFile(kFixtures + "H-plane.h5", dir / "other-H.h5");
    copyFile(kFixtures + "port_ut_1", dir / "port_ut_1");
    copyFile(kFixtures + "port_it_1", dir / "port_it_1");
    FieldStore store;
    std::string error;
    openEmsOptions() = {};
    ASSERT_TRUE(loadFieldFile(store, (dir / "other-H.h5").string(), (dir / "near_E.h5").string(),
                              error, nullptr))
        << error;
    EXPECT_TRUE(store.e.loaded && store.h.loaded);
    EXPECT_NEAR(pointAt(store.h, 2, 0).magnitude, 8.89327358, 1e-5);
    EXPECT_NEAR(pointAt(store.e, 2, 0).magnitude, 5339.933382, 1e-2);
}

// E or H counts when it stands alone or is set off by a dash or underscore, so Et and Hello are
// unknown. The partner swaps that letter, keeps its case and the extension, and leaves the
// directory alone even when it contains an E, as in dir.E. An unknown name has an empty partner.
// These are plain strings; the paths need not exist.
TEST(OpenEmsDump, TheUsualNamesOfEAndH) {
    const struct {
        const char* name;
        DumpQuantity q;
        const char* partner;
    } cases[] = {
        {"/a/E.h5", DumpQuantity::E, "/a/H.h5"},
        {"/a/H.h5", DumpQuantity::H, "/a/E.h5"},
        {"E-plane.h5", DumpQuantity::E, "H-plane.h5"},
        {"dir.E/e_dump.hdf5", DumpQuantity::E, "dir.E/h_dump.hdf5"},
        {"field-E.h5", DumpQuantity::E, "field-H.h5"},
        {"nf2ff_H.h5", DumpQuantity::H, "nf2ff_E.h5"},
        {"Et.h5", DumpQuantity::Unknown, ""},
        {"Hello.h5", DumpQuantity::Unknown, ""},
        {"J.h5", DumpQuantity::Unknown, ""},
        {"x.h5", DumpQuantity::Unknown, ""},
        {".h5", DumpQuantity::Unknown, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quantityOfDumpName(c.name), c.q) << c.name;
        EXPECT_EQ(partnerDumpName(c.name), c.partner) << c.name;
    }
}

// Trilinear interpolation is exact for a field linear in x, y and z: resampled, every point
// gives the linear field at its own coordinates.
TEST(OpenEmsDump, ResamplingIsTrilinearOnTheComplexComponents) {
    OpenEmsDump d;
    d.version = 0.2;
    d.meshNames = {"x", "y", "z"};
    d.lines = {std::vector<double>{-1, -0.5, 0.2, 1}, {0, 0.1, 0.4}, {2, 2.3, 3}};
    d.frequencyDomain = true;
    d.frequencies = {1e9};
    // The dimensions run from slowest to fastest: component, z, y, x. With 3 components and 3 x 3
    // x 4 mesh lines, re and im must hold 108 values each.
    d.dims = {3, 3, 3, 4};
    // Real and imaginary parts are both linear in the coordinates but with different slopes, so
    // amplitude and phase are not linear. Interpolating those two instead of the complex values
    // would miss the expected field.
    auto field = [](int c, double x, double y, double z) {
        return std::complex<double>(1 + c + 2 * x - y + 0.5 * z, -3 * x + c * y + z);
    };
    // The nesting must follow dims, with x innermost; another order would put the values on the
    // wrong mesh lines. The outer loop fills re completely and then im.
    for (bool imag : {false, true})
        for (int c = 0; c < 3; ++c)
            for (double z : d.lines[2])
                for (double y : d.lines[1])
                    for (double x : d.lines[0]) {
                        const auto v = field(c, x, y, z);
                        (imag ? d.im : d.re).push_back(float(imag ? v.imag() : v.real()));
                    }
    ASSERT_EQ(checkOpenEmsDump(d), "");
    DumpGridPlan plan;
    std::string error;
    // A step of 0 leaves the choice to the planner. It takes 0.1 here, which is the smallest gap
    // in these lines, so the spans of 2, 0.4 and 1 become 21, 5 and 11 points.
    ASSERT_TRUE(planDumpGrid(d.lines, 0, plan, error)) << error;
    EXPECT_TRUE(plan.resampled);
    EXPECT_DOUBLE_EQ(plan.step, 0.1);
    EXPECT_EQ(plan.grid.nx, 21);
    EXPECT_EQ(plan.grid.ny, 5);
    EXPECT_EQ(plan.grid.nz, 11);
    PointArray pts;
    Extremes ext;
    // The factor 2 scales the field values, which is why the expected value below is twice the
    // linear field.
    dumpPoints(d, plan, 2.0, pts, ext);
    ASSERT_EQ(pts.size(), std::size_t(21 * 5 * 11));
    double largest = 0;
    for (const FieldPoint& p : pts) {
        const double amp[3] = {p.ampX, p.ampY, p.ampZ}, ph[3] = {p.phaseX, p.phaseY, p.phaseZ};
        double sum = 0;
        for (int c = 0; c < 3; ++c) {
            const std::complex<double> want = 2.0 * field(c, p.x, p.y, p.z);
            // The complex value is rebuilt from amplitude and phase in degrees before comparing.
            // This avoids trouble with phases that wrap at 180 degrees or mean little where a
            // component is close to zero.
            const std::complex<double> got = std::polar(amp[c], ph[c] * std::numbers::pi / 180);
            EXPECT_NEAR(std::abs(got - want), 0, 1e-5) << p.x << " " << p.y << " " << p.z;
            sum += std::norm(want);
        }
        EXPECT_NEAR(p.magnitude, std::sqrt(sum), 1e-5);
        largest = std::max(largest, p.magnitude);
    }
    // Exact equality holds because the maximum must be one of the stored magnitudes, not a value
    // from the original mesh lines.
    EXPECT_EQ(ext.max, largest);

    // A step of the user's: the grid ends on the last line with a step no larger.
    ASSERT_TRUE(planDumpGrid(d.lines, 0.3, plan, error)) << error;
    // The number of steps is rounded up on each axis separately: 2 / 0.3 gives 7 steps, 0.4 / 0.3
    // gives 2 and 1 / 0.3 gives 4, and each axis has one point more than steps.
    EXPECT_EQ(plan.grid.nx, 8); // 2 m in 7 steps of 0.286
    EXPECT_EQ(plan.grid.ny, 3);
    EXPECT_EQ(plan.grid.nz, 5);
    EXPECT_EQ(plan.grid.xStop, 1);
    // NaN is listed because it compares false with everything, so a check for negative steps alone
    // would let it through. Zero is absent because it means an automatic step.
    for (double bad : {-1.0, std::nan(""), double(INFINITY)}) {
        EXPECT_FALSE(planDumpGrid(d.lines, bad, plan, error));
        EXPECT_NE(error.find("positive"), std::string::npos);
    }
    // At 1e-9 the x axis alone needs two thousand million points, and the product over the three
    // axes is about 8e26, more than 64 bits hold. The limit has to be applied without relying on a
    // wrapped product.
    EXPECT_FALSE(planDumpGrid(d.lines, 1e-9, plan, error));
    EXPECT_NE(error.find("too many points"), std::string::npos) << error;
}

TEST(OpenEmsDump, AUniformMeshIsTakenAsItIs) {
    std::array<std::vector<double>, 3> lines;
    for (int i = 0; i <= 200; ++i)
        lines[0].push_back(double(float(-1 + 0.01 * i))); // float32 as in the file
    // An axis with a single line has no gap at all and must not force resampling. The steps also
    // differ between axes, 0.01 in x and 0.2 in z: uniform is judged per axis.
    lines[1] = {0.0};
    lines[2] = {-0.2, 0.0, 0.2};
    DumpGridPlan plan;
    std::string error;
    ASSERT_TRUE(planDumpGrid(lines, 0, plan, error)) << error;
    EXPECT_FALSE(plan.resampled);
    EXPECT_EQ(plan.grid.nx, 201);
    EXPECT_EQ(plan.grid.ny, 1);
    EXPECT_EQ(plan.grid.nz, 3);
    lines[2] = {-0.2, 0.0, 0.21};
    EXPECT_FALSE(uniformLines(lines[2]));
    EXPECT_TRUE(uniformLines(lines[0]));
}

// Each layout or dump that is not an E or H frequency-domain dump on a Cartesian mesh: one
// message that names the file and the fault, and the store as it was.
TEST(OpenEmsDump, WhatItDoesNotKnowIsRefusedWithOneClearMessage) {
    const auto dir = tempDir("openems-bad");
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. Each one spoils
        // a fresh smallDump; the cases with an empty lambda depend on the file name alone.
        void (*change)(DumpSpec&);
        const char* message;
    };
    const Case cases[] = {
        {"E.h5", [](DumpSpec& s) { s.group = "TD"; }, "time-domain dump"},
        {"E.h5", [](DumpSpec& s) { s.version = 0.3; }, "layout (version 0.3)"},
        {"E.h5",
         [](DumpSpec& s) {
             s.axisNames = {"rho", "alpha", "z"};
         },
         "cylindrical"},
        {"E.h5", [](DumpSpec& s) { s.vector = false; }, "not three components"},
        {"E.h5",
         [](DumpSpec& s) {
             s.lines[0] = {0.3f, 0.1f, 0.0f};
         },
         "x lines do not rise"},
        {"E.h5", [](DumpSpec& s) { s.frequencies = {}; }, "names no frequency"},
        {"J.h5", [](DumpSpec&) {}, "another quantity"},
        {"SAR-1g.h5", [](DumpSpec& s) { s.vector = false; }, "another quantity"},
        {"field.h5", [](DumpSpec&) {}, "does not say whether it holds E or H"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The directory is emptied for each case so that a dump left by an earlier one cannot be
        // picked up as a partner.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        DumpSpec s = smallDump();
        c.change(s);
        const std::string path = (dir / c.name).string();
        ASSERT_TRUE(writeDump(path, s));
        FieldStore store;
        // The store is given four known points first, so the checks at the end can tell whether a
        // refused load touched it.
        fillSet(store.e, makeGrid(2, 2, 1), 7);
        std::string error;
        EXPECT_FALSE(loadFieldFile(store, path, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // rfind with position 0 can match only at the start, so the message must begin with the
        // path.
        EXPECT_EQ(error.rfind(path, 0), 0u) << error;
        EXPECT_EQ(store.e.points.size(), 4u);
        EXPECT_EQ(store.e.max, 10);
        EXPECT_FALSE(store.h.loaded);
    }
}

TEST(OpenEmsDump, BrokenFilesAndMismatchedPairsAreRefused) {
    const auto dir = tempDir("openems-broken");
    std::string error;
    FieldStore store;
    // Not HDF5, HDF5 of another program, truncated.
    writeText(dir / "E.h5", "E field, but text\n");
    EXPECT_FALSE(loadFieldFile(store, (dir / "E.h5").string(), error));
    EXPECT_NE(error.find("not an openEMS field dump: not an HDF5 file"), std::string::npos)
        << error;
    {
        // This makes a valid HDF5 file with nothing in it, replacing the text file. It is closed
        // before the load so that the file on disk is complete.
        hid_t f = H5Fcreate((dir / "E.h5").c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
        H5Fclose(f);
    }
    EXPECT_FALSE(loadFieldFile(store, (dir / "E.h5").string(), error));
    EXPECT_NE(error.find("no openEMS_HDF5_version"), std::string::npos) << error;
    copyFile(kFixtures + "E-plane.h5", dir / "E.h5");
    // The sizes go down because the same file is cut in place each time; growing it again would
    // append zeros instead of restoring data.
    for (uintmax_t size : {uintmax_t(20000), uintmax_t(3000), uintmax_t(100)}) {
        std::filesystem::resize_file(dir / "E.h5", size);
        EXPECT_FALSE(loadFieldFile(store, (dir / "E.h5").string(), error)) << size;
        EXPECT_NE(error.find("truncated"), std::string::npos) << size << ": " << error;
    }
    std::filesystem::remove(dir / "E.h5");
    EXPECT_FALSE(store.anyLoaded);

    // E and H on meshes that differ, or of other frequencies.
    DumpSpec e = smallDump(), h = smallDump();
    // The number of lines stays the same and one moves from 0.30 to 0.31, so comparing counts
    // alone would not find the difference.
    h.lines[0][2] = 0.31f;
    ASSERT_TRUE(writeDump((dir / "E.h5").string(), e));
    ASSERT_TRUE(writeDump((dir / "H.h5").string(), h));
    EXPECT_FALSE(loadFieldFile(store, (dir / "E.h5").string(), error));
    EXPECT_NE(error.find("lie on different meshes"), std::string::npos) << error;
    h = smallDump();
    h.frequencies = {6e8};
    ASSERT_TRUE(writeDump((dir / "H.h5").string(), h));
    EXPECT_FALSE(loadFieldFile(store, (dir / "H.h5").string(), error));
    EXPECT_NE(error.find("different frequencies"), std::string::npos) << error;
    // The same file given twice fails on its quantity: two E dumps do not make a pair.
    EXPECT_FALSE(
        loadFieldFile(store, (dir / "E.h5").string(), (dir / "E.h5").string(), error, nullptr));
    EXPECT_NE(error.find("both are E dumps"), std::string::npos) << error;
    EXPECT_FALSE(store.anyLoaded);
}

TEST(OpenEmsDump, ProbeFilesThatDoNotMatchTheDumpAreRefused) {
    const auto dir = tempDir("openems-probes");
    copyFile(kFixtures + "E-plane.h5", dir / "E.h5");
    std::ifstream in(kFixtures + "port_it_1");
    // The whole probe file is read as text, so that one case can pair the real voltage with a
    // shortened current.
    const std::string current{std::istreambuf_iterator<char>(in), {}};
    std::ifstream in2(kFixtures + "port_ut_1");
    const std::string voltage{std::istreambuf_iterator<char>(in2), {}};
    // An empty current means that no current file is written. The shortened current is cut just
    // after a newline, so its lines stay well formed and its length is the fault. Samples 1e-9 s
    // apart reach at most 500 MHz, exactly the dump's frequency, and are refused as too coarse.
    // Samples 1e-11 s apart are fine enough, but all zeros give no power to scale by.
    const struct {
        std::string u, i;
        const char* message;
    } cases[] = {
        {voltage, "", "current probe beside it is missing"},
        {voltage, current.substr(0, current.find('\n', current.size() / 2) + 1),
         "different time steps or lengths"},
        {voltage, "% t/s\tcurrent\n0\t1\n1e-9\t2\n", "different time steps or lengths"},
        {"% t\n0\t0\n1e-9\t1\n2e-9\t0\n", "% t\n0\t0\n1e-9\t1\n2e-9\t0\n",
         "does not resolve the dump's frequency"},
        {"0\t0\n1e-11\t0\n2e-11\t0\n", "0\t0\n1e-11\t0\n2e-11\t0\n", "no power accepted"},
        {voltage, "0 1 2\n1 2\n", "line 1: not a time and a value"},
        {voltage, "0\t1\n2\t3\n3\t3\n", "do not rise in even steps"},
        {voltage, "% nothing\n", "fewer than two samples"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        writeText(dir / "port_ut_1", c.u);
        // The current file of the previous case is removed first; otherwise the case for a missing
        // current would find an old one.
        std::filesystem::remove(dir / "port_it_1");
        if (!c.i.empty())
            writeText(dir / "port_it_1", c.i);
        FieldStore store;
        std::string error;
        // A faulty probe refuses the load; it does not fall back to the values as dumped, which is
        // what happens when there are no probes at all.
        EXPECT_FALSE(loadFieldFile(store, (dir / "E.h5").string(), error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_FALSE(store.anyLoaded);
    }
}

// The simulation's XML beside the dump says what the dump itself does not: its type and mode.
// The element as CSXCAD's Write2XML writes it.
TEST(OpenEmsDump, TheSetupBesideTheDumpRefusesOtherTypesAndModes) {
    const auto dir = tempDir("openems-setup");
    copyFile(kFixtures + "E-plane.h5", dir / "E-plane.h5");
    // Each call returns a complete document with one dump box, and the arguments set its name,
    // dump type and dump mode. Joining two results gives a text with two root elements, which the
    // loader must also cope with.
    auto box = [](const char* name, int type, int mode) {
        return std::string("<ContinuousStructure><Properties>\n        <DumpBox ID=\"0\" Name=\"") +
               name + "\" Number=\"0\" Type=\"0\" Weight=\"1\" NormDir=\"-1\" StartTime=\"0\" " +
               "StopTime=\"0\" DumpType=\"" + std::to_string(type) + "\" DumpMode=\"" +
               std::to_string(mode) + "\" FileType=\"1\" MultiGridLevel=\"0\">\n" +
               "        </DumpBox>\n</Properties></ContinuousStructure>\n";
    };
    // Type 10 with mode 1 is what the E dump needs. In the second case the box named E is a
    // time-domain type, so matching a mere prefix of E-plane would wrongly refuse the dump.
    const struct {
        std::string xml;
        const char* message; // empty: it loads
    } cases[] = {
        {box("E-plane", 10, 1), ""},
        {box("E", 0, 1) + box("Other", 11, 1), ""}, // no element of this dump's name
        {box("E-plane", 10, 0), "mode 0 (raw values half a cell apart)"},
        {box("E-plane", 10, 2), "mode 2 (cell centres)"},
        {box("E-plane", 11, 1), "its name says E but its setup dumps H"},
        {box("E-plane", 12, 1), "current density (dump type 12)"},
        {box("E-plane", 21, 1), "SAR dump (dump type 21)"},
        {box("E-plane", 0, 1), "time-domain dump (dump type 0)"},
        {box("E-plane", 10, -7), "mode -7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        // The setup's file name has nothing in common with the dump's; the link between them is
        // the Name attribute of the box.
        writeText(dir / "sim.xml", c.xml);
        FieldStore store;
        std::string error;
        const bool ok = loadFieldFile(store, (dir / "E-plane.h5").string(), error);
        if (!*c.message) {
            EXPECT_TRUE(ok) << error;
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // The message must name the setup file too, since the contradiction is found there and not
        // in the dump.
        EXPECT_NE(error.find("sim.xml"), std::string::npos) << error;
        EXPECT_FALSE(store.anyLoaded);
    }
}
