/*
 * Checks the arithmetic between a sampled field grid and what a user sees of it: sample
 * coordinates, record order, the setup of the slice controls, extremes and number text. The slice
 * tests go from makeGrid to computeSliceControls and compare whole axis setups. The extremes tests
 * fill a FieldStore by hand, so they set its current grid and flag before they select a plane.
 */
#include "grid.h"
#include "numfmt.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <clocale>

TEST(Grid, CoordinatesAndRecords) {
    EXPECT_DOUBLE_EQ(axisCoord(-2, 2, 101, 50), 0.0);
    EXPECT_DOUBLE_EQ(axisCoord(-2, 2, 5, 4), 2.0);
    // A single sample has no interval to divide by; the start is returned and the stop of 3 plays
    // no part.
    EXPECT_EQ(axisCoord(0.5, 3, 1, 0), 0.5);
    // X runs fastest, then Y, then Z: the index here is 1 + 4 * (2 + 3) = 21.
    EXPECT_EQ(recordIndex(4, 3, 1, 2, 1), 1 + 4 * (2 + 3 * 1));
}

TEST(SliceControls, AxisCases) {
    struct Case {
        int n;
        double start, stop;
        int barMax, position, tick;
        bool enabled;
        const char* label;
    };
    // The bar ends at n - 1 and X starts at half of that, rounded down: 100 samples give 99 / 2 =
    // 49 and -2 + 49 * 4 / 99 = -0.020. Counts 25 and 26 sit on the two sides of the change in
    // tick spacing from 1 to 5.
    const Case cases[] = {
        {101, -2, 2, 100, 50, 5, true, "X = 0.000 m"},
        {100, -2, 2, 99, 49, 5, true, "X = -0.020 m"},
        {25, 0, 24, 24, 12, 1, true, "X = 12.000 m"},
        {26, 0, 25, 25, 12, 5, true, "X = 12.000 m"},
        {1, 0.5, 0.5, 0, 0, 1, false, "X = 0.500 m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        const auto s = computeSliceControls(makeGrid(c.n, 3, 2, c.start, c.stop));
        const auto& x = s.axis[0];
        EXPECT_EQ(x.barMax, c.barMax);
        EXPECT_EQ(x.position, c.position);
        EXPECT_EQ(x.tickFrequency, c.tick);
        EXPECT_EQ(x.enabled, c.enabled);
        EXPECT_EQ(x.label, c.label);
        EXPECT_EQ(x.minusMax, c.barMax);
        EXPECT_EQ(x.plusMax, c.barMax);
    }
}

TEST(SliceControls, ZAxisAndLabels) {
    // With 4 samples Y stands at index 3 / 2 = 1, which is -1 + 2 / 3 = -0.333. A single Z level
    // turns off both the Z axis and flatEnabled.
    auto s = computeSliceControls(makeGrid(4, 4, 1, 0.1234567, 2, -1, 1, 1.2, 1.2));
    EXPECT_EQ(s.axis[2].label, "Z = 1.200 m");
    EXPECT_FALSE(s.axis[2].enabled);
    EXPECT_EQ(s.axis[2].barMax, 0);
    EXPECT_FALSE(s.flatEnabled);
    EXPECT_EQ(s.axis[0].minLabel, "0.123457");
    EXPECT_EQ(s.axis[0].maxLabel, "2");
    EXPECT_EQ(s.axis[1].label, "Y = -0.333 m");

    s = computeSliceControls(makeGrid(4, 4, 30, 0, 1, 0, 1, -3, 3));
    EXPECT_EQ(s.axis[2].position, 0);
    EXPECT_EQ(s.axis[2].barMax, 29);
    EXPECT_EQ(s.axis[2].plusMax, 30); // the plus step button reaches one beyond
    EXPECT_EQ(s.axis[2].tickFrequency, 5);
    EXPECT_EQ(s.axis[2].label, "Z = -3.000 m");
    EXPECT_TRUE(s.flatEnabled);
}

TEST(SliceControls, OffCentreGridOfUnequalCounts) {
    // 41 x 21 x 3 on X 0 .. 4, Y -3 .. -1, Z 0.5 .. 1.5: every axis differs from the others.
    const auto s = computeSliceControls(makeGrid(41, 21, 3, 0, 4, -3, -1, 0.5, 1.5));
    struct Axis {
        int barMax, position, tick, plusMax;
        const char *label, *minLabel, *maxLabel;
    };
    // X and Y start at barMax / 2 but Z at 0, so X shows 0 + 20 * 0.1 = 2 and Z shows its first
    // level.
    const Axis want[3] = {
        {40, 20, 5, 40, "X = 2.000 m", "0", "4"},
        {20, 10, 1, 20, "Y = -2.000 m", "-3", "-1"},
        {2, 0, 1, 3, "Z = 0.500 m", "0.5", "1.5"},
    };
    for (int a = 0; a < 3; ++a) {
        SCOPED_TRACE(a);
        const SliceAxisSetup& x = s.axis[std::size_t(a)];
        EXPECT_EQ(x.barMax, want[a].barMax);
        EXPECT_EQ(x.position, want[a].position);
        EXPECT_EQ(x.tickFrequency, want[a].tick);
        EXPECT_TRUE(x.enabled);
        EXPECT_EQ(x.label, want[a].label);
        EXPECT_EQ(x.minLabel, want[a].minLabel);
        EXPECT_EQ(x.maxLabel, want[a].maxLabel);
        EXPECT_EQ(x.minusMax, want[a].barMax);
        EXPECT_EQ(x.plusMax, want[a].plusMax);
    }
    EXPECT_TRUE(s.flatEnabled);
    // The labels at the last index of each axis.
    const GridSpec g = makeGrid(41, 21, 3, 0, 4, -3, -1, 0.5, 1.5);
    EXPECT_EQ(sliceLabel(0, g, 40), "X = 4.000 m");
    EXPECT_EQ(sliceLabel(1, g, 20), "Y = -1.000 m");
    EXPECT_EQ(sliceLabel(2, g, 2), "Z = 1.500 m");
    // Counts of 1 and 2 on Y: 1 disables the axis, 2 puts the slice at index 0.
    EXPECT_FALSE(computeSliceControls(makeGrid(41, 1, 3, 0, 4, -3, -3)).axis[1].enabled);
    const auto two = computeSliceControls(makeGrid(41, 2, 3, 0, 4, -3, -1));
    EXPECT_TRUE(two.axis[1].enabled);
    EXPECT_EQ(two.axis[1].barMax, 1);
    EXPECT_EQ(two.axis[1].position, 0);
    EXPECT_EQ(two.axis[1].label, "Y = -3.000 m");
}

TEST(SliceControls, LabelsIgnoreLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The text setlocale returns may be overwritten by the next call, so it is copied before the
    // locale changes.
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale here";
    EXPECT_EQ(sliceLabel(0, makeGrid(3, 1, 1, 0, 1), 1), "X = 0.500 m");
    EXPECT_EQ(formatGeneral(0.25), "0.25");
    // The locale belongs to the whole process; left German, it would reach the tests that run
    // later.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(PlaneExtremes, OnlyTheSelectedPlane) {
    FieldStore s;
    fillSet(s.e, makeGrid(2, 2, 3), 0.0); // magnitudes 0 .. 11
    s.currentGrid = s.e.grid;
    s.hasCurrent = true;
    s.selectPlane(2);
    const auto x = planeExtremes(s);
    EXPECT_EQ(x.min, 8.0);
    EXPECT_EQ(x.max, 11.0);
    s.selectPlane(99); // clamped to the last plane
    EXPECT_EQ(s.currentPoints().size(), 4u);

    // NX differs from NY: a plane is NX x NY records (3 x 2), the last one included.
    FieldStore t;
    fillSet(t.e, makeGrid(3, 2, 3), 0.0); // planes 0 .. 5, 6 .. 11, 12 .. 17
    t.currentGrid = t.e.grid;
    t.hasCurrent = true;
    // Plane 1 begins at record 1 * 3 * 2 = 6; a stride of NX * NX or NY * NY would begin it at 9
    // or 4.
    t.selectPlane(1);
    EXPECT_EQ(t.currentPoints()[0].magnitude, 6.0);
    EXPECT_EQ(planeExtremes(t).min, 6.0);
    EXPECT_EQ(planeExtremes(t).max, 11.0);
    t.selectPlane(2);
    EXPECT_EQ(planeExtremes(t).min, 12.0);
    EXPECT_EQ(planeExtremes(t).max, 17.0);
}

// A rule that shows another value is what the extremes are taken from, plane and set alike.
TEST(PlaneExtremes, FollowTheRuleOfTheShownValue) {
    // The two methods disagree, which shows the one the extremes use: plane 1 holds magnitudes 4
    // to 7, and extremeAt turns them into 100 - 7 = 93 up to 100 - 4 = 96, where valueAt would
    // give -7 to -4.
    struct Negated : PointValueRule {
        double valueAt(const FieldPoint& p) const override { return -p.magnitude; }
        double extremeAt(const FieldPoint& p) const override { return 100 - p.magnitude; }
    } rule;
    FieldStore s;
    fillSet(s.e, makeGrid(2, 2, 3), 0.0); // magnitudes 0 .. 11
    s.currentGrid = s.e.grid;
    s.hasCurrent = true;
    s.selectPlane(1);
    EXPECT_EQ(planeExtremes(s, &rule).min, 93.0);
    EXPECT_EQ(planeExtremes(s, &rule).max, 96.0);
    EXPECT_EQ(setExtremes(s, &rule).min, 89.0);
    EXPECT_EQ(setExtremes(s, &rule).max, 100.0);
    EXPECT_EQ(setExtremes(s, nullptr).max, 11.0);
}

TEST(NumberFormat, General) {
    struct Case {
        double v;
        const char* text;
    };
    // The table pins where the exponent form takes over: 0.00001 and a number of 15 digits stay
    // plain, 1.5E-6 and 1E15 do not. The sum 0.1 + 0.2 is stored slightly above 0.3, and the text
    // drops that tail.
    const Case cases[] = {
        {0, "0"},           {1, "1"},
        {-2.5, "-2.5"},     {0.1234567, "0.1234567"},
        {100, "100"},       {1e-5, "0.00001"},
        {1.5e-6, "1.5E-6"}, {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},     {2e20, "2E20"},
        {0.1 + 0.2, "0.3"}, {250, "250"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatGeneral(c.v), c.text) << c.v;
    EXPECT_EQ(formatGeneral(roundTo(0.1234567, 6)), "0.123457");
    EXPECT_EQ(formatC("%.4f|%1.1e|%0.4g", 1.5, 12345.0, 0.000123456), "1.5000|1.2e+04|0.0001235");
}

TEST(NumberFormat, Parse) {
    double v = 0;
    EXPECT_TRUE(parseDouble(" 100 ", v));
    EXPECT_EQ(v, 100);
    EXPECT_TRUE(parseDouble("-1.5E-3", v));
    EXPECT_EQ(v, -1.5e-3);
    EXPECT_TRUE(parseDouble("+2", v));
    // From here on the input must be refused: a decimal comma, no text, letters, two signs, and
    // the word for infinity.
    EXPECT_FALSE(parseDouble("1,5", v));
    EXPECT_FALSE(parseDouble("", v));
    EXPECT_FALSE(parseDouble("abc", v));
    EXPECT_FALSE(parseDouble("+-2", v));
    EXPECT_FALSE(parseDouble("inf", v));
}
