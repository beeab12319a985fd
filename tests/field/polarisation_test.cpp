#include "grid.h"
#include "polarisation.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

FieldPoint point(double ax, double px, double ay, double py, double az = 0, double pz = 0) {
    FieldPoint p;
    p.ampX = ax;
    p.phaseX = px;
    p.ampY = ay;
    p.phaseY = py;
    p.ampZ = az;
    p.phaseZ = pz;
    p.magnitude = std::sqrt(ax * ax + ay * ay + az * az);
    return p;
}

} // namespace

// Worked by hand: with P = A cos(phi), Q = A sin(phi) the squared semi-axes are
// (PP + QQ) / 2 +- sqrt(((PP - QQ) / 2)^2 + (PQ)^2).
TEST(Polarisation, EllipsesWorkedByHand) {
    struct Case {
        const char* name;
        FieldPoint p;
        double major, minor, ratio, majorPhase;
    };
    const Case cases[] = {
        {"linear along X", point(3, 40, 0, 0), 3, 0, 0, 140},
        {"linear, tilted (X and Y in phase)", point(3, 0, 4, 0), 5, 0, 0, 0},
        {"linear, X and Y in opposite phase", point(1, 0, 1, 180), std::sqrt(2.0), 0, 0, 0},
        {"circular in XY", point(1, 0, 1, 90), 1, 1, 1, 0},
        {"circular, other hand, in YZ", point(0, 0, 2, 30, 2, -60), 2, 2, 1, 0},
        {"elliptical, axes along X and Y", point(2, 0, 1, 90), 2, 1, 0.5, 0},
        // P = (1, 0.7071), Q = (0, 0.7071): PP = 1.5, QQ = 0.5, PQ = 0.5; the major axis is
        // reached at wt = 157.5 degrees, where both components are cos(157.5) = -0.9239.
        {"elliptical, tilted", point(1, 0, 1, 45), 1.3065630, 0.5411961, 0.4142136, 157.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PolarisationEllipse e = polarisationEllipse(c.p);
        EXPECT_NEAR(e.major, c.major, 1e-6);
        EXPECT_NEAR(e.minor, c.minor, 1e-6);
        ASSERT_TRUE(e.axialRatio);
        EXPECT_NEAR(*e.axialRatio, c.ratio, 1e-6);
        if (c.ratio < 1) { // a circle has no longest phase
            EXPECT_NEAR(e.majorPhaseDeg, c.majorPhase, 1e-6);
        }
        // The instantaneous length never leaves the ellipse's axes and reaches both of them.
        double lo = 1e9, hi = 0;
        for (int t = 0; t < 3600; ++t) {
            const double v = instantaneousLength(c.p, t * 0.1);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        EXPECT_NEAR(hi, c.major, 1e-5);
        EXPECT_NEAR(lo, c.minor, 1e-5);
        EXPECT_NEAR(instantaneousLength(c.p, e.majorPhaseDeg), e.major, 1e-9);
    }
    EXPECT_FALSE(polarisationEllipse(point(0, 10, 0, 20)).axialRatio); // no field, no ratio
}

TEST(Polarisation, InstantaneousLengthAtPhases) {
    // Elliptical: (2 cos wt, cos(wt + 90)) = (2 cos wt, -sin wt).
    const FieldPoint e = point(2, 0, 1, 90);
    EXPECT_NEAR(instantaneousLength(e, 0), 2, 1e-12);
    EXPECT_NEAR(instantaneousLength(e, 90), 1, 1e-12);
    EXPECT_NEAR(instantaneousLength(e, 45), std::sqrt(2.5), 1e-12);
    EXPECT_NEAR(instantaneousLength(e, 360 + 45), std::sqrt(2.5), 1e-12);
    // Linear: |cos(wt + 30)| times the amplitude, zero a quarter cycle after the peak.
    const FieldPoint l = point(0, 0, 0, 0, 5, 30);
    EXPECT_NEAR(instantaneousLength(l, 60), 0, 1e-12);
    EXPECT_NEAR(instantaneousLength(l, 150), 5, 1e-12);
    // Circular: the same length at every phase.
    const FieldPoint c = point(1.5, 10, 1.5, 100);
    for (int t = 0; t <= 360; t += 5)
        EXPECT_NEAR(instantaneousLength(c, t), 1.5, 1e-12) << t;
}

// Huge phases are reduced modulo 360 before they are added: the components' own phases count,
// and the vector never outgrows the ellipse's major semi-axis.
TEST(Polarisation, HugePhasesAreReducedFirst) {
    const FieldPoint e = point(2, 0, 1, 90); // major 2 at 0 degrees, minor 1 at 90
    struct Case {
        double phase;
        double length;
    } cases[] = {
        {1e20, instantaneousLength(e, std::fmod(1e20, 360.0))},
        {-1e20, instantaneousLength(e, std::fmod(-1e20, 360.0))},
        {720 + 90, 1},
        {3600, 2},
        {-360 * 1000.0 + 90, 1},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(instantaneousLength(e, c.phase), c.length, 1e-12) << c.phase;
        EXPECT_LE(instantaneousLength(e, c.phase), 2 + 1e-12) << c.phase;
    }
    // 10^20 = 280 modulo 360 (0 modulo 40, 1 modulo 9): 2 cos 280 and cos 370 by hand.
    EXPECT_NEAR(instantaneousLength(e, 1e20),
                std::hypot(2 * std::cos(280 * std::numbers::pi / 180),
                           std::cos(10 * std::numbers::pi / 180)),
                1e-12);
    // The components' own huge phases too.
    EXPECT_NEAR(instantaneousLength(point(2, 1e20, 0, 0), 0),
                2 * std::fabs(std::cos(280 * std::numbers::pi / 180)), 1e-12);
    EXPECT_NEAR(polarisationEllipse(point(2, 0, 1, 90 + 360.0 * 1099511627776.0)).minor, 1, 1e-12);
    // Amplitudes whose squares would underflow or overflow: the same ellipse, scaled.
    for (double a : {1e-200, 1e200}) {
        const PolarisationEllipse big = polarisationEllipse(point(2 * a, 0, a, 90));
        EXPECT_NEAR(big.major / a, 2, 1e-12) << a;
        EXPECT_NEAR(big.minor / a, 1, 1e-12) << a;
        EXPECT_NEAR(instantaneousLength(point(2 * a, 0, a, 90), 0) / a, 2, 1e-12) << a;
    }
    for (double ok : {0.0, -1e6, 1e6, 359.5})
        EXPECT_TRUE(phaseAccepted(ok)) << ok;
    for (double no : {1e6 + 1, 1e20, -1e300, std::nan(""), HUGE_VAL})
        EXPECT_FALSE(phaseAccepted(no)) << no;
}

TEST(Polarisation, ComponentRuleValuesAndScaleEnds) {
    const FieldPoint p = point(2, 0, 1, 90, 0.5, 10);
    ComponentRule r;
    const std::pair<FieldComponent, double> amplitudes[] = {
        {FieldComponent::Magnitude, p.magnitude},
        {FieldComponent::X, 2},
        {FieldComponent::Y, 1},
        {FieldComponent::Z, 0.5}};
    for (const auto& [c, v] : amplitudes) {
        r.component = c;
        EXPECT_EQ(r.valueAt(p), v);
        EXPECT_EQ(r.extremeAt(p), v);
    }
    r.component = FieldComponent::Instantaneous;
    const double major = polarisationEllipse(p).major;
    for (double phase : {0.0, 35.0, 90.0, 270.0}) {
        r.phaseDeg = phase;
        EXPECT_DOUBLE_EQ(r.valueAt(p), instantaneousLength(p, phase));
        EXPECT_DOUBLE_EQ(r.extremeAt(p), major); // steady while the phase turns
    }
}

TEST(Polarisation, ScaleEndsOverTheCycle) {
    // A plane of two points: a linear one peaking at wt = 0 and a circular one. At wt = 90 the
    // linear one is 0, yet the top of the scale stays at its amplitude.
    FieldStore s;
    s.e.grid = makeGrid(2, 1, 1, 0, 1);
    s.e.points = PointArray(2);
    s.e.points[0] = point(3, 0, 0, 0);
    s.e.points[1] = point(1, 0, 1, 90);
    s.e.loaded = true;
    s.currentGrid = s.e.grid;
    s.anyLoaded = s.hasCurrent = true;
    s.selectPlane(0);
    ComponentRule r;
    r.component = FieldComponent::Instantaneous;
    for (double phase : {0.0, 90.0}) {
        r.phaseDeg = phase;
        const PlaneExtremes x = planeExtremes(s, &r);
        EXPECT_NEAR(x.max, 3, 1e-12);
        EXPECT_NEAR(x.min, 1, 1e-12);
    }
    EXPECT_NEAR(r.valueAt(s.e.points[0]), 0, 1e-12);
}

TEST(Polarisation, NamesAndPointsWithoutComponents) {
    EXPECT_EQ(componentFromName("mag"), FieldComponent::Magnitude);
    EXPECT_EQ(componentFromName("X"), FieldComponent::X);
    EXPECT_EQ(componentFromName("z"), FieldComponent::Z);
    EXPECT_EQ(componentFromName("Inst"), FieldComponent::Instantaneous);
    EXPECT_FALSE(componentFromName("phase"));
    EXPECT_FALSE(componentFromName(""));
    std::vector<FieldPoint> pts(3);
    for (FieldPoint& p : pts)
        p.magnitude = 1;
    EXPECT_FALSE(hasComponents(pts));
    pts[2].ampZ = 1e-9;
    EXPECT_TRUE(hasComponents(pts));
    EXPECT_FALSE(hasComponents({}));
}
