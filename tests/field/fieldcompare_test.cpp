// Two fields compared: the dB difference of hand-worked pairs, its statistics with undefined
// points left out, the rule the views read, and the message for two different grids.
#include "fieldcompare.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A set of the given magnitudes on a grid of that many points along X.
void setOf(FieldSet& s, const std::vector<double>& magnitudes) {
    fillSet(s, makeGrid(int(magnitudes.size()), 1, 1), 0);
    for (std::size_t i = 0; i < magnitudes.size(); ++i)
        s.points[i].magnitude = magnitudes[i];
    s.loaded = true;
}

} // namespace

TEST(FieldCompare, DbDifferenceOfHandWorkedPairs) {
    const struct {
        double a, b;
        std::optional<double> db;
    } cases[] = {
        {1, 1, 0.0},
        {10, 1, 20.0},
        {1, 10, -20.0},
        {2, 1, 20 * std::log10(2.0)},
        {0, 1, std::nullopt},
        {1, 0, std::nullopt},
        {0, 0, std::nullopt},
        {NAN, 1, std::nullopt},
        {1, INFINITY, std::nullopt},
        {-1, 1, std::nullopt},
        // Neither side zero: a very large or very small dB, not undefined (a / b underflows).
        {5e-324, 1e308, 20 * (std::log10(5e-324) - 308)},
        {1e308, 5e-324, 20 * (308 - std::log10(5e-324))},
        {1e-300, 1e300, -12000.0},
    };
    for (const auto& c : cases) {
        const auto d = dbDifference(c.a, c.b);
        ASSERT_EQ(d.has_value(), c.db.has_value()) << c.a << " " << c.b;
        if (d) {
            EXPECT_NEAR(*d, *c.db, 1e-12) << c.a << " " << c.b;
        }
    }
}

TEST(FieldCompare, StatisticsLeaveUndefinedPointsOut) {
    // Differences: 0, +0.4, -0.9 (about), +2, -6.0206 (1/2), undefined (B zero), undefined (both).
    const double k04 = std::pow(10.0, 0.4 / 20), k09 = std::pow(10.0, -0.9 / 20);
    const double k2 = std::pow(10.0, 2.0 / 20);
    FieldSet a, b;
    setOf(a, {1, k04, k09, k2, 1, 3, 0});
    setOf(b, {1, 1, 1, 1, 2, 0, 0});
    const CompareStats s = compareStats(a.points.span(), b.points.span());
    EXPECT_EQ(s.points, 7u);
    EXPECT_EQ(s.undefined, 2u);
    ASSERT_TRUE(s.largestAt);
    EXPECT_EQ(*s.largestAt, 4u);
    EXPECT_NEAR(s.largest, -20 * std::log10(2.0), 1e-12);
    const double d6 = 20 * std::log10(2.0);
    EXPECT_NEAR(s.rms, std::sqrt((0 + 0.16 + 0.81 + 4 + d6 * d6) / 5), 1e-12);
    EXPECT_DOUBLE_EQ(s.within05, 2.0 / 5); // 0 and 0.4
    EXPECT_DOUBLE_EQ(s.within1, 3.0 / 5);  // and 0.9
    EXPECT_DOUBLE_EQ(s.within3, 4.0 / 5);  // and 2

    // Of equal largest |differences| the first in grid order is named, whatever their signs.
    const struct {
        std::vector<double> a, b;
        std::size_t at;
        double largest;
    } ties[] = {
        {{1, 2, 1, 1, 2}, {1, 1, 1, 2, 1}, 1, d6},
        {{1, 1, 1, 2, 2}, {1, 2, 1, 1, 1}, 1, -d6},
        {{4, 1, 4, 1}, {1, 1, 1, 1}, 0, 2 * d6},
    };
    for (const auto& t : ties) {
        FieldSet ta, tb;
        setOf(ta, t.a);
        setOf(tb, t.b);
        const CompareStats ts = compareStats(ta.points.span(), tb.points.span());
        ASSERT_TRUE(ts.largestAt);
        EXPECT_EQ(*ts.largestAt, t.at);
        EXPECT_NEAR(ts.largest, t.largest, 1e-12);
    }

    // Nothing defined: no largest, zeros.
    FieldSet z;
    setOf(z, {0, 0});
    const CompareStats none = compareStats(z.points.span(), z.points.span());
    EXPECT_EQ(none.undefined, 2u);
    EXPECT_FALSE(none.largestAt);
    EXPECT_EQ(none.rms, 0);
}

TEST(FieldCompare, RuleReadsThePartnerOfTheSameKindAndIndex) {
    FieldStore a, b;
    setOf(a.e, {1, 10, 0, 4, 0});
    setOf(b.e, {1, 1, 2, 0, 0});
    setOf(a.h, {1, 2});
    setOf(b.h, {2, 2});
    CompareRule rule(a, b);
    // What the view draws (dB) and what the scale's ends see at each point of A's E set.
    const struct {
        double db, extreme;
    } drawn[] = {
        {0, 0},        {20, 20}, {-INFINITY, 0}, // A zero
        {INFINITY, 0},                           // B zero
        {0, 0},                                  // both zero: no difference
    };
    for (std::size_t i = 0; i < std::size(drawn); ++i) {
        const double v = rule.valueAt(a.e.points[i]);
        if (std::isinf(drawn[i].db))
            EXPECT_EQ(v, drawn[i].db) << i;
        else
            EXPECT_NEAR(v, drawn[i].db, 1e-12) << i;
        EXPECT_EQ(rule.extremeAt(a.e.points[i]), drawn[i].extreme) << i;
    }
    EXPECT_NEAR(rule.valueAt(a.h.points[0]), -20 * std::log10(2.0), 1e-12);
    EXPECT_EQ(rule.partner(a.h.points[1]), &b.h.points[1]);
    rule.scale = CompareScale::Linear;
    EXPECT_EQ(rule.valueAt(a.e.points[1]), 9.0);
    EXPECT_EQ(rule.valueAt(a.e.points[2]), -2.0);
    EXPECT_EQ(rule.extremeAt(a.e.points[2]), 2.0);
    // A point of neither set.
    const FieldPoint stray{};
    EXPECT_EQ(rule.partner(stray), nullptr);
    EXPECT_EQ(rule.valueAt(stray), 0);
    // B without the kind: no partner.
    b.h = FieldSet{};
    EXPECT_EQ(rule.partner(a.h.points[0]), nullptr);
}

TEST(FieldCompare, GridMismatchSaysHowTheGridsDiffer) {
    const GridSpec g = makeGrid(21, 11, 1, -1, 1, -0.5, 0.5, 0.3, 0.3);
    EXPECT_EQ(gridMismatch(g, g), "");
    GridSpec other = g;
    other.nx = 11;
    EXPECT_EQ(gridMismatch(g, other),
              "X: 21 points from -1 to 1 m here, 11 points from -1 to 1 m there");
    other = g;
    other.yStop = 0.6;
    other.zStart = other.zStop = 0.5;
    other.nz = 1;
    EXPECT_EQ(gridMismatch(g, other),
              "Y: 11 points from -0.5 to 0.5 m here, 11 points from -0.5 to 0.6 m there; "
              "Z: 1 point from 0.3 to 0.3 m here, 1 point from 0.5 to 0.5 m there");
    // Ends 2e-16 m apart: as many digits as tell them apart.
    other = g;
    other.xStop = 1 + 2.220446049250313e-16;
    EXPECT_EQ(gridMismatch(g, other), "X: 21 points from -1 to 1 m here, 21 points from -1 to "
                                      "1.0000000000000002 m there");
}

// A peak field of amplitude sqrt 2 is the same field as an rms one of 1: 0 dB apart.
TEST(CompareRule, PeakAndRmsCompareInRms) {
    FieldStore a, b;
    for (FieldStore* s : {&a, &b}) {
        s->e.points = PointArray(1);
        s->e.loaded = s->anyLoaded = true;
    }
    a.e.points[0].magnitude = std::sqrt(2.0);
    a.e.meta.amplitude = AmplitudeConvention::Peak;
    b.e.points[0].magnitude = 1;
    b.e.meta.amplitude = AmplitudeConvention::Rms;
    CompareRule r(a, b);
    EXPECT_NEAR(r.valueAt(a.e.points[0]), 0, 1e-12);
    r.scale = CompareScale::Linear;
    EXPECT_NEAR(r.valueAt(a.e.points[0]), 0, 1e-12);
    const CompareStats s =
        compareStats(a.e.points.span(), b.e.points.span(), rmsFactor(a.e.meta.amplitude), 1);
    EXPECT_NEAR(s.largest, 0, 1e-12);
    // Without the conventions the same numbers are 3 dB apart.
    a.e.meta.amplitude = AmplitudeConvention::NotStated;
    r.scale = CompareScale::Db;
    EXPECT_NEAR(r.valueAt(a.e.points[0]), 20 * std::log10(std::sqrt(2.0)), 1e-12);
}
