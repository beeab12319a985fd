#include "exposure.h"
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
    {I98, PUB, 0.15, 87, 4.86667},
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

TEST(ExposureLevels, SpotValuesAndEveryBoundary) {
    for (const LevelCase& c : kLevels) {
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
    const Edge edges[] = {{I20, PUB, 0.1, 300000},  {I20, OCC, 0.1, 300000},
                          {I98, PUB, 0.15, 300000}, {I98, OCC, 0.1, 300000},
                          {FCC, PUB, 0.3, 100000},  {FCC, OCC, 0.3, 100000}};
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
