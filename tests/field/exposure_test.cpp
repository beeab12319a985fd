#include "exposure.h"
#include "exposuresetup.h"
#include "necfrequency.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr auto I20 = ExposureStandard::Icnirp2020;
constexpr auto I98 = ExposureStandard::Icnirp1998;
constexpr auto FCC = ExposureStandard::Fcc;
constexpr auto PUB = ExposurePeople::Public;
constexpr auto OCC = ExposurePeople::Occupational;

// Gives the next double above b, the smallest step that can cross a range boundary. The 1e9 only
// sets the direction and must stay above every frequency in the tables.
double up(double b) {
    return std::nextafter(b, 1e9);
}
double down(double b) {
    return std::nextafter(b, 0.0);
}

struct LevelCase {
    ExposureStandard standard;
    ExposurePeople people;
    double mhz;
    double e, h; // by hand from the published tables
};

// The spot values of the reference tables, and every range boundary with one step past it.
const LevelCase kLevels[] = {
    // spot values
    {I20, PUB, 145, 27.7, 0.073},
    {I20, PUB, 900, 41.25, 0.111},
    {I20, OCC, 14, 104.05, 0.35},
    {I98, PUB, 145, 28, 0.073},
    {FCC, PUB, 145, 27.5, 0.073},
    {FCC, PUB, 900, 47.5423, 0.126198},
    // ICNIRP 2020, general public
    {I20, PUB, 0.1, 1503.56, 22},
    {I20, PUB, 30, 27.7419, 0.0733333},
    {I20, PUB, up(30), 27.7, 0.073},
    {I20, PUB, 400, 27.7, 0.073},
    {I20, PUB, up(400), 27.5, 0.074},
    {I20, PUB, 2000, 61.4919, 0.165469},
    {I20, PUB, up(2000), 61.3783, 0.162924},
    {I20, PUB, 300000, 61.3783, 0.162924},
    // ICNIRP 2020, occupational
    {I20, OCC, 0.1, 3307.84, 49},
    {I20, OCC, 30, 61.0322, 0.163333},
    {I20, OCC, up(30), 61, 0.16},
    {I20, OCC, 400, 61, 0.16},
    {I20, OCC, up(400), 60, 0.16},
    {I20, OCC, 2000, 134.164, 0.357771},
    {I20, OCC, up(2000), 137.246, 0.364309},
    // ICNIRP 1998, general public
    {I98, PUB, 0.1, 87, 5},
    {I98, PUB, 0.12, 87, 5},
    {I98, PUB, 0.15, 87, 5}, // the boundary belongs to the lower row
    {I98, PUB, up(0.15), 87, 4.86667},
    {I98, PUB, 1, 87, 0.73},
    {I98, PUB, up(1), 87, 0.73},
    {I98, PUB, 10, 27.5118, 0.073},
    {I98, PUB, up(10), 28, 0.073},
    {I98, PUB, 400, 28, 0.073},
    {I98, PUB, up(400), 27.5, 0.074},
    {I98, PUB, 2000, 61.4919, 0.165469},
    {I98, PUB, up(2000), 61, 0.16},
    {I98, PUB, 300000, 61, 0.16},
    // ICNIRP 1998, occupational
    {I98, OCC, 0.1, 610, 16},
    {I98, OCC, 1, 610, 1.6},
    {I98, OCC, up(1), 610, 1.6},
    {I98, OCC, 10, 61, 0.16},
    {I98, OCC, up(10), 61, 0.16},
    {I98, OCC, 2000, 134.164, 0.357771},
    {I98, OCC, up(2000), 137, 0.36},
    // FCC, general population
    {FCC, PUB, 0.3, 614, 1.63},
    {FCC, PUB, 1.34, 614, 1.63},
    {FCC, PUB, up(1.34), 614.925, 1.63433},
    {FCC, PUB, 30, 27.4667, 0.073},
    {FCC, PUB, up(30), 27.5, 0.073},
    {FCC, PUB, 300, 27.5, 0.073},
    {FCC, PUB, up(300), 27.4492, 0.0728618},
    {FCC, PUB, 1500, 61.3783, 0.162924},
    {FCC, PUB, up(1500), 61.3783, 0.162924},
    {FCC, PUB, 100000, 61.3783, 0.162924},
    // FCC, occupational
    {FCC, OCC, 0.3, 614, 1.63},
    {FCC, OCC, 3, 614, 1.63},
    {FCC, OCC, up(3), 614, 1.63},
    {FCC, OCC, 30, 61.4, 0.163},
    {FCC, OCC, up(30), 61.4, 0.163},
    {FCC, OCC, 300, 61.4, 0.163},
    {FCC, OCC, up(300), 61.3783, 0.162924},
    {FCC, OCC, 1500, 137.246, 0.364309},
    {FCC, OCC, up(1500), 137.246, 0.364309},
};

// A boundary belongs to the range below it: at 30 MHz the ICNIRP 2020 public E level is still
// 27.7419, one step higher it is 27.7. The two are 0.042 apart against a tolerance of about
// 0.0064, so the E check tells the ranges apart.
TEST(ExposureLevels, SpotValuesAndEveryBoundary) {
    for (const LevelCase& c : kLevels) {
        // std::to_string prints six decimals, so a boundary and the step past it show the same
        // frequency in the trace.
        SCOPED_TRACE(std::string(exposureStandardName(c.standard)) + " " +
                     exposurePeopleName(c.people) + " " + std::to_string(c.mhz));
        const auto L = referenceLevels(c.standard, c.people, c.mhz);
        ASSERT_TRUE(L.has_value());
        // 6 significant digits by hand; the spot values of the table have fewer.
        EXPECT_NEAR(L->e, c.e, c.e * 5e-5 + 0.005);
        EXPECT_NEAR(L->h, c.h, c.h * 5e-5 + 0.0005);
    }
}

// The power density of every row of every table, where the row gives one (NaN: it gives none).
TEST(ExposureLevels, PowerDensityOfEveryRow) {
    const double none = NAN;
    const struct {
        ExposureStandard standard;
        ExposurePeople people;
        double mhz, s; // W/m², by hand from the published tables
    } cases[] = {
        {I20, PUB, 14, none}, {I20, PUB, 145, 2},   {I20, PUB, 900, 4.5},  {I20, PUB, 5000, 10},
        {I20, OCC, 14, none}, {I20, OCC, 145, 10},  {I20, OCC, 900, 22.5}, {I20, OCC, 5000, 50},
        {I98, PUB, 5, none},  {I98, PUB, 145, 2},   {I98, PUB, 900, 4.5},  {I98, PUB, 5000, 10},
        {I98, OCC, 5, none},  {I98, OCC, 145, 10},  {I98, OCC, 900, 22.5}, {I98, OCC, 5000, 50},
        {FCC, PUB, 1, 1000},  {FCC, PUB, 10, 18},   {FCC, PUB, 145, 2},    {FCC, PUB, 900, 6},
        {FCC, PUB, 5000, 10}, {FCC, OCC, 1, 1000},  {FCC, OCC, 10, 90},    {FCC, OCC, 145, 10},
        {FCC, OCC, 900, 30},  {FCC, OCC, 5000, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(exposureStandardName(c.standard)) + " " +
                     exposurePeopleName(c.people) + " " + std::to_string(c.mhz));
        const auto L = referenceLevels(c.standard, c.people, c.mhz);
        ASSERT_TRUE(L.has_value());
        if (std::isnan(c.s))
            EXPECT_TRUE(std::isnan(L->s)) << L->s;
        else
            EXPECT_NEAR(L->s, c.s, c.s * 1e-12);
    }
}

TEST(ExposureLevels, NoLevelOutsideTheTable) {
    struct Edge {
        ExposureStandard s;
        ExposurePeople p;
        double low, high;
    };
    const Edge edges[] = {{I20, PUB, 0.1, 300000}, {I20, OCC, 0.1, 300000},
                          {I98, PUB, 0.1, 300000}, {I98, OCC, 0.1, 300000},
                          {FCC, PUB, 0.3, 100000}, {FCC, OCC, 0.3, 100000}};
    for (const Edge& e : edges) {
        EXPECT_TRUE(referenceLevels(e.s, e.p, e.low));
        EXPECT_TRUE(referenceLevels(e.s, e.p, e.high));
        EXPECT_FALSE(referenceLevels(e.s, e.p, down(e.low)));
        EXPECT_FALSE(referenceLevels(e.s, e.p, up(e.high)));
        EXPECT_EQ(standardRange(e.s, e.p).low, e.low);
        EXPECT_EQ(standardRange(e.s, e.p).high, e.high);
        EXPECT_FALSE(exposureRangeError(e.s, e.p, up(e.high)).empty());
        EXPECT_TRUE(exposureRangeError(e.s, e.p, e.high).empty());
    }
    // The frequency refused is shown with every digit it has, not rounded onto the edge.
    const std::string beyond = exposureRangeError(I20, PUB, 300000.0000001);
    EXPECT_NE(beyond.find("at 300000.0000001 MHz (its table covers 0.1 to 300000 MHz)"),
              std::string::npos)
        << beyond;
    for (double bad : {0.0, -5.0, double(NAN), double(INFINITY)})
        EXPECT_FALSE(referenceLevels(I20, PUB, bad));
    // Where only S is given, the power density is kept as well.
    EXPECT_NEAR(referenceLevels(FCC, PUB, 900)->s, 6, 1e-12);
    EXPECT_TRUE(std::isnan(referenceLevels(I20, PUB, 14)->s));
}

TEST(ExposureNames, RoundTripAndRejectOthers) {
    for (ExposureStandard s : {I20, I98, FCC}) {
        ExposureStandard back{};
        ASSERT_TRUE(parseExposureStandard(exposureStandardName(s), back));
        EXPECT_EQ(back, s);
    }
    ExposureStandard s{};
    ExposurePeople p{};
    ExposureFields f{};
    // Names must match in full and in case; icnirp alone could mean either of two standards.
    EXPECT_FALSE(parseExposureStandard("ICNIRP2020", s));
    EXPECT_FALSE(parseExposureStandard("icnirp", s));
    EXPECT_TRUE(parseExposurePeople("occupational", p));
    EXPECT_EQ(p, OCC);
    EXPECT_FALSE(parseExposurePeople("workers", p));
    EXPECT_TRUE(parseExposureFields("eh", f));
    EXPECT_EQ(f, ExposureFields::EH);
    EXPECT_FALSE(parseExposureFields("he", f));
}

TEST(ExposureFrequency, PositiveFiniteNumbersOnly) {
    EXPECT_EQ(parseFrequencyMHz("145"), 145.0);
    EXPECT_EQ(parseFrequencyMHz(" 1.5e3 "), 1500.0);
    EXPECT_EQ(parseFrequencyMHz("+14"), 14.0);
    // These fail for different reasons: 1e400 overflows a double, nan and inf are not finite,
    // 145MHz and 1,5 leave characters after the number.
    for (const char* bad : {"", "0", "-145", "abc", "145MHz", "nan", "inf", "1e400", "1,5"}) {
        EXPECT_FALSE(parseFrequencyMHz(bad)) << bad;
        EXPECT_NE(exposureFrequencyError(bad).find(std::string("\"") + bad + "\""),
                  std::string::npos);
    }
}

std::vector<FieldPoint> line(std::initializer_list<double> magnitudes) {
    std::vector<FieldPoint> v;
    double x = 0;
    for (double m : magnitudes) {
        FieldPoint p;
        p.x = x;
        x += 1;
        p.magnitude = m;
        v.push_back(p);
    }
    return v;
}

TEST(ExposureRule, OneSetOrTheLargerOfBoth) {
    // The quotient is the square of field over level: (20 / 10)² = 4. valueAt gives it in percent,
    // so 10 against a level of 20 is 0.5² = 0.25 and shows as 25.
    EXPECT_DOUBLE_EQ(exposureQuotient(20, 10), 4.0);
    EXPECT_EQ(exposureQuotient(0, 10), 0.0);
    const std::vector<FieldPoint> e = line({10, 20, 0});
    const std::vector<FieldPoint> h = line({0.01, 0.01, 0.03});
    const ExposureRule onlyE(e, {}, 20, 0.02);
    EXPECT_DOUBLE_EQ(onlyE.valueAt(e[0]), 25.0);
    EXPECT_DOUBLE_EQ(onlyE.valueAt(e[1]), 100.0);
    EXPECT_EQ(onlyE.valueAt(e[2]), 0.0);
    const ExposureRule onlyH({}, h, 20, 0.02);
    EXPECT_DOUBLE_EQ(onlyH.valueAt(h[2]), 225.0);
    const ExposureRule both(e, h, 20, 0.02);
    // Starts as true so that the false below proves it was written. At index 0 both quotients are
    // 0.25, since 10 / 20 and 0.01 / 0.02 are equal, and the tie goes to E.
    bool fromH = true;
    EXPECT_DOUBLE_EQ(both.quotientAt(0, &fromH), 0.25);
    EXPECT_FALSE(fromH);
    EXPECT_DOUBLE_EQ(both.quotientAt(2, &fromH), 2.25);
    EXPECT_TRUE(fromH);
    // A point of either set finds its partner at the same index.
    EXPECT_DOUBLE_EQ(both.valueAt(e[2]), 225.0);
    EXPECT_DOUBLE_EQ(both.valueAt(h[0]), 25.0);
    // A set given but not assessed places its points; its own quotient is left out.
    const ExposureRule eOfBoth(e, h, 20, 0.02, true, false);
    // h[0] gives index 0, where the E quotient is 25 percent. At index 2 H would give 2.25, so the
    // 0 below shows that it is left out.
    EXPECT_DOUBLE_EQ(eOfBoth.valueAt(h[0]), 25.0);
    EXPECT_DOUBLE_EQ(eOfBoth.quotientAt(2), 0.0);
    // A point of neither set shows nothing.
    const FieldPoint stray{};
    EXPECT_EQ(both.valueAt(stray), 0.0);
}

TEST(ExposurePlane, LargestQuotientCountAndBox) {
    // 4 x 3 points, x = 0..3, y = 0..2; magnitudes 10 × ix + iy against a level of 20.
    std::vector<FieldPoint> pts;
    for (int iy = 0; iy < 3; ++iy)
        for (int ix = 0; ix < 4; ++ix) {
            FieldPoint p;
            p.x = ix;
            p.y = iy;
            p.z = 0.5;
            p.magnitude = 10.0 * ix + iy;
            pts.push_back(p);
        }
    const ExposureRule rule(pts, {}, 20, 1);
    const PlaneExposure x = planeExposure(rule, pts, 0, 4, 3);
    EXPECT_DOUBLE_EQ(x.maxQ, (32.0 / 20) * (32.0 / 20));
    EXPECT_EQ(x.maxX, 3);
    EXPECT_EQ(x.maxY, 2);
    EXPECT_EQ(x.maxZ, 0.5);
    // Over 20: ix 2 with iy 1, 2 and ix 3 with every iy (exactly 20 is within).
    EXPECT_EQ(x.over, 5);
    EXPECT_EQ(x.xMin, 2);
    EXPECT_EQ(x.xMax, 3);
    EXPECT_EQ(x.yMin, 0);
    EXPECT_EQ(x.yMax, 2);
    // Of equal largest quotients the first in grid order is named, whether it comes from E
    // or from H.
    const struct {
        std::size_t eAt, hAt;
        std::size_t first;
        bool fromH;
    } ties[] = {{2, 9, 2, false}, {9, 2, 2, true}, {5, 5, 5, false}};
    for (const auto& t : ties) {
        std::vector<FieldPoint> e = pts, h = pts;
        for (FieldPoint& p : e)
            p.magnitude = 1;
        for (FieldPoint& p : h)
            p.magnitude = 0.01;
        e[t.eAt].magnitude = 40; // Q 4 against 20 V/m
        h[t.hAt].magnitude = 2;  // Q 4 against 1 A/m
        const PlaneExposure tie = planeExposure(ExposureRule(e, h, 20, 1), pts, 0, 4, 3);
        EXPECT_EQ(tie.maxIndex, t.first) << t.eAt << " " << t.hAt;
        EXPECT_EQ(tie.maxFromH, t.fromH) << t.eAt << " " << t.hAt;
        EXPECT_EQ(tie.maxX, pts[t.first].x);
        EXPECT_EQ(tie.maxY, pts[t.first].y);
        EXPECT_DOUBLE_EQ(tie.maxQ, 4);
    }
    // A field of zeros is within the levels.
    std::vector<FieldPoint> zeros = pts;
    for (FieldPoint& p : zeros)
        p.magnitude = 0;
    const ExposureRule zr(zeros, zeros, 20, 1);
    const PlaneExposure z = planeExposure(zr, zeros, 0, 4, 3);
    EXPECT_EQ(z.maxQ, 0);
    EXPECT_EQ(z.over, 0);
}

TEST(NecReportFrequency, BothLayoutsAndNoLine) {
    EXPECT_EQ(
        necReportFrequencyMHz("x\n  --------- FREQUENCY --------\n"
                              "   FREQUENCY : 1.4500E+02 MHz\n   WAVELENGTH: 2.0676E+00 Mtr\n"),
        145.0);
    EXPECT_EQ(necReportFrequencyMHz(" - - FREQUENCY - -\r\n   FREQUENCY=  2.9979E+02 MHZ\r\n"),
              299.79);
    // A comment that names a frequency is not the frequency line.
    EXPECT_FALSE(necReportFrequencyMHz("  CM Yagi for FREQUENCY 145 MHz\n"));
    EXPECT_FALSE(necReportFrequencyMHz("   FREQUENCY : -1.0E+02 MHz\n"));
    EXPECT_FALSE(necReportFrequencyMHz("   FREQUENCY : 1.0E+02 Mtr\n"));
    EXPECT_FALSE(necReportFrequencyMHz(""));
    // Only under the run's FREQUENCY heading: nec2c echoes comment cards, and a comment
    // "FREQUENCY = 10 MHz" above a 145 MHz run is not its frequency.
    EXPECT_FALSE(necReportFrequencyMHz(" FREQUENCY : 14 MHZ\n FREQUENCY : 21 MHZ"));
    EXPECT_EQ(necReportFrequencyMHz("   ------ COMMENTS ------\n   FREQUENCY = 10 MHz\n\n"
                                    "   --------- FREQUENCY --------\n"
                                    "    FREQUENCY : 1.4500E+02 MHz\n"),
              145.0);
    // The first section counts; a heading with no value near it gives none.
    EXPECT_EQ(necReportFrequencyMHz(" -- FREQUENCY --\n FREQUENCY : 14 MHZ\n -- FREQUENCY --\n"
                                    " FREQUENCY : 21 MHZ"),
              14.0);
    EXPECT_FALSE(necReportFrequencyMHz(" -- FREQUENCY --\n\n\n\n\n\n FREQUENCY : 14 MHZ\n"));
}

} // namespace

// ICNIRP 2020 Table 7 (local exposure) by hand from the published table, with the S-only rows
// turned into field levels as Table 5's are.
TEST(ExposureLevels, LocalLevelsOfTable7) {
    struct Case {
        ExposurePeople people;
        double mhz, e, h;
    };
    const Case cases[] = {
        {PUB, 145, 62, 0.163},
        {PUB, 900, 4.72 * std::pow(900, 0.43), 0.0123 * std::pow(900, 0.43)}, // 87.96, 0.2292
        {PUB, 14, 671 / std::pow(14, 0.7), 4.9 / 14},
        {OCC, 145, 139, 0.36},
        {OCC, 0.1, 1504 / std::pow(0.1, 0.7), 108},
        {PUB, 3000, std::sqrt(40 * 376.73), std::sqrt(40 / 376.73)},
        // Above 6 GHz f is in GHz: 55 / 10^0.177 W/m² at 10 GHz.
        {PUB, 10000, std::sqrt(55 / std::pow(10, 0.177) * 376.73),
         std::sqrt(55 / std::pow(10, 0.177) / 376.73)},
        {OCC, 10000, std::sqrt(275 / std::pow(10, 0.177) * 376.73),
         std::sqrt(275 / std::pow(10, 0.177) / 376.73)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mhz);
        const auto L = localReferenceLevels(c.people, c.mhz);
        ASSERT_TRUE(L);
        EXPECT_NEAR(L->e, c.e, c.e * 1e-12);
        EXPECT_NEAR(L->h, c.h, c.h * 1e-12);
    }
    EXPECT_NEAR(localReferenceLevels(PUB, 900)->e, 87.96, 0.005);
    EXPECT_NEAR(localReferenceLevels(PUB, 900)->h, 0.2292, 0.00005);
    EXPECT_FALSE(localReferenceLevels(PUB, 0.09));
    EXPECT_FALSE(localReferenceLevels(PUB, 300001));
    EXPECT_TRUE(hasLocalLevels(I20));
    EXPECT_FALSE(hasLocalLevels(I98) || hasLocalLevels(FCC));
}

// A set marked peak gives half the quotient of the same numbers marked rms; not stated reads as
// rms; the power and duty scale the field by the square root of the average power.
TEST(ExposureScale, PeakPowerAndDuty) {
    FieldSet set;
    set.meta.valuesPower = 100;
    set.meta.sourcePower = 100;
    struct Case {
        const char* name;
        AmplitudeConvention own;
        ExposureSourceChoice choice;
        double factor; // by hand
        AmplitudeConvention used;
        bool assumed;
        double power;
    };
    const Case cases[] = {
        {"peak",
         AmplitudeConvention::Peak,
         {},
         1 / std::sqrt(2.0),
         AmplitudeConvention::Peak,
         false,
         100},
        {"rms", AmplitudeConvention::Rms, {}, 1, AmplitudeConvention::Rms, false, 100},
        {"not stated",
         AmplitudeConvention::NotStated,
         {},
         1,
         AmplitudeConvention::NotStated,
         true,
         100},
        {"peak at 400 W",
         AmplitudeConvention::Peak,
         {400.0, 1, {}},
         2 / std::sqrt(2.0),
         AmplitudeConvention::Peak,
         false,
         400},
        {"duty 0.25",
         AmplitudeConvention::Rms,
         {{}, 0.25, {}},
         0.5,
         AmplitudeConvention::Rms,
         false,
         100},
        {"overridden",
         AmplitudeConvention::NotStated,
         {{}, 1, AmplitudeConvention::Peak},
         1 / std::sqrt(2.0),
         AmplitudeConvention::Peak,
         false,
         100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set.meta.amplitude = c.own;
        ExposureScale x;
        ASSERT_EQ(exposureScaleOf(set, c.choice, x), "");
        EXPECT_DOUBLE_EQ(x.factor, c.factor);
        EXPECT_EQ(x.convention, c.used);
        EXPECT_EQ(x.conventionAssumed, c.assumed);
        EXPECT_EQ(x.powerW, c.power);
    }
    // Q goes with the square: the peak-marked field's quotient is half the rms one's.
    FieldPoint p{};
    p.magnitude = p.ampX = 27.7;
    const std::span<const FieldPoint> one(&p, 1);
    const ExposureRule rms({ExposureTerm{one, {}, 27.7, 0.073, 1, 1, true, false}});
    const ExposureRule peak(
        {ExposureTerm{one, {}, 27.7, 0.073, 1 / std::sqrt(2.0), 1, true, false}});
    EXPECT_DOUBLE_EQ(rms.quotientAt(0), 1);
    EXPECT_DOUBLE_EQ(peak.quotientAt(0), 0.5);
    // A power for magnitudes of no known power, a bad duty, a bad power.
    FieldSet unknown;
    ExposureScale x;
    EXPECT_NE(exposureScaleOf(unknown, {10.0, 1, {}}, x), "");
    EXPECT_EQ(exposureScaleOf(unknown, {}, x), "");
    EXPECT_EQ(x.powerW, 0);
    EXPECT_NE(exposureScaleOf(set, {{}, 0, {}}, x), "");
    EXPECT_NE(exposureScaleOf(set, {{}, 1.5, {}}, x), "");
    EXPECT_NE(exposureScaleOf(set, {-1.0, 1, {}}, x), "");
    EXPECT_FALSE(parseDuty("0"));
    EXPECT_EQ(parseDuty("1"), 1.0);
    EXPECT_FALSE(parseDuty("1.01"));
    EXPECT_FALSE(parsePowerW("-3"));
    EXPECT_EQ(parsePowerW(" 3100 "), 3100.0);
}

// Two sources whose sum crosses 100 % where neither does: 60 % and 50 % at one point.
TEST(ExposureRule, SourcesAddUp) {
    FieldPoint a{}, b{};
    a.magnitude = 27.7 * std::sqrt(0.6);
    b.magnitude = 61.4 * std::sqrt(0.5); // FCC occupational at 100 MHz, another frequency
    const ExposureRule r({ExposureTerm{{&a, 1}, {}, 27.7, 0.073, 1, 1, true, false},
                          ExposureTerm{{&b, 1}, {}, 61.4, 0.163, 1, 1, true, false}});
    EXPECT_NEAR(r.termQuotientAt(0, 0), 0.6, 1e-12);
    EXPECT_NEAR(r.termQuotientAt(1, 0), 0.5, 1e-12);
    EXPECT_NEAR(r.quotientAt(0), 1.1, 1e-12);
    EXPECT_NEAR(r.valueAt(a), 110, 1e-9);
}

TEST(ExposureRecords, NegativeOrDisagreeingMagnitudesAreRefused) {
    struct Case {
        const char* name;
        FieldPoint p;
        bool refused;
    };
    const Case cases[] = {
        {"consistent", {.ampX = 3, .ampY = 4, .magnitude = 5}, false},
        {"rounded in the last digits", {.ampX = 3, .ampY = 4, .magnitude = 5.0001}, false},
        {"no components", {.magnitude = 5}, false},
        {"negative", {.magnitude = -5}, true},
        {"too small for its components", {.ampX = 3, .ampY = 4, .magnitude = 1}, true},
        {"zero with components", {.ampX = 3, .ampY = 4, .magnitude = 0}, true},
        {"not finite", {.magnitude = double(NAN)}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FieldPoint pts[2] = {{.ampX = 1, .magnitude = 1}, c.p};
        pts[1].x = 0.5;
        const std::string e = exposureRecordsError(pts, "f.vrd");
        EXPECT_EQ(!e.empty(), c.refused) << e;
        if (c.refused) {
            EXPECT_NE(e.find("f.vrd"), std::string::npos) << e;
            EXPECT_NE(e.find("point 2"), std::string::npos) << e;
            EXPECT_NE(e.find("x = 0.5"), std::string::npos) << e;
        }
    }
    // Of several faulty records in a large field, the first in the file's order is named,
    // whichever part of the field is looked at first.
    std::vector<FieldPoint> many(300000, FieldPoint{.ampX = 1, .magnitude = 1});
    for (std::size_t i : {std::size_t(299999), std::size_t(250000), std::size_t(40000)})
        many[i].magnitude = -1;
    EXPECT_NE(exposureRecordsError(many, "f.vrd").find("point 40001 "), std::string::npos);
}

TEST(ExposureZone, BothFieldsWhereTheStandardAsksForBoth) {
    struct Case {
        ExposureStandard s;
        double mhz;
        bool e, h, far, complete;
    };
    const Case cases[] = {
        {I20, 14, true, false, false, false},  {I20, 14, true, false, true, false},
        {I20, 14, true, true, false, true},    {I20, 145, true, false, false, false},
        {I20, 145, true, false, true, true},   {I20, 145, false, true, false, false},
        {I20, 145, true, true, false, true},   {I98, 145, true, false, false, false},
        {FCC, 145, true, false, false, false}, {FCC, 145, true, false, true, true},
        {FCC, 900, true, false, false, true},  {I20, 30, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(exposureStandardName(c.s)) + " " + std::to_string(c.mhz));
        const ExposureZone z = exposureZone(c.s, c.mhz, c.e, c.h, c.far);
        EXPECT_EQ(z.complete, c.complete) << z.rule;
        EXPECT_FALSE(z.rule.empty());
    }
    EXPECT_EQ(exposureVerdict(true, false), ExposureVerdict::Over);
    EXPECT_EQ(exposureVerdict(false, false), ExposureVerdict::Incomplete);
    EXPECT_EQ(exposureVerdict(false, true), ExposureVerdict::Within);
    EXPECT_EQ(int(ExposureVerdict::Incomplete), 3);
}

// A 2 x 1 x 5 grid, z = 0, 0.5, .. 2 m, with Q worked out by hand at each level.
TEST(ExposureBody, TheMeanOfQOverThePersonsHeight) {
    GridSpec g;
    g.nx = 2;
    g.ny = 1;
    g.nz = 5;
    g.xStart = 0;
    g.xStop = 1;
    g.zStart = 0;
    g.zStop = 2;
    // Q at x = 0: 0.5, 1.5, 1.0, 0.4, 9 (the last above the person); at x = 1: 0.1 everywhere.
    const double q0[5] = {0.5, 1.5, 1.0, 0.4, 9};
    std::vector<FieldPoint> pts(10);
    for (int iz = 0; iz < 5; ++iz)
        for (int ix = 0; ix < 2; ++ix) {
            FieldPoint& p = pts[std::size_t(iz * 2 + ix)];
            p.x = ix;
            p.z = 0.5 * iz;
            p.magnitude = 10 * std::sqrt(ix == 0 ? q0[iz] : 0.1);
        }
    const ExposureRule r(pts, {}, 10, 1, true, false);
    BodyAverage b;
    // From 0 to 1.8 m: levels 0, 0.5, 1, 1.5 (four); (0.5 + 1.5 + 1 + 0.4) / 4 = 0.85.
    ASSERT_EQ(bodyAverage(r, g, 0, 1.8, b), "");
    EXPECT_EQ(b.levels, 4);
    EXPECT_EQ(b.firstLevel, 0);
    EXPECT_NEAR(b.q[0], 0.85, 1e-12);
    EXPECT_NEAR(b.q[1], 0.1, 1e-12);
    EXPECT_NEAR(b.maxQ, 0.85, 1e-12);
    EXPECT_EQ(b.over, 0);
    // From 0.5 to 2 m: (1.5 + 1 + 0.4 + 9) / 4 = 2.975, over at x = 0 only.
    ASSERT_EQ(bodyAverage(r, g, 0.5, 1.5, b), "");
    EXPECT_NEAR(b.maxQ, 2.975, 1e-12);
    EXPECT_EQ(b.over, 1);
    EXPECT_EQ(b.xMin, 0);
    EXPECT_EQ(b.xMax, 0);
    // Two levels are not enough.
    const std::string few = bodyAverage(r, g, 0, 0.6, b);
    EXPECT_NE(few.find("2 levels"), std::string::npos) << few;
    double z0 = 0, h = 0;
    EXPECT_TRUE(parseBodySpan("0,1.8", z0, h));
    EXPECT_EQ(h, 1.8);
    EXPECT_FALSE(parseBodySpan("0,-1", z0, h));
    EXPECT_FALSE(parseBodySpan("0", z0, h));
}
