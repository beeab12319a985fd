// The coordinate box, arrows, digits, titles, colour scale, unit text; the 3D font's
// metrics (no GL context needed).
#include "drawfixture.h"
#include "geometry.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Builds the engine's draw lists without rendering and compares the recorded texts, colours and
// vertices with places worked out by hand in the unit box. The box tests share a fixture whose
// helpers rebuild a list on each call and return it, so a test changes engine fields first and
// then asks for the list. These helpers reduce a list to its strings in drawing order, which makes
// order and count part of what is compared. The font tests use an engine of their own and check
// the glyph table that the digit positions depend on.
std::vector<std::string> texts(const DrawList& d) {
    std::vector<std::string> out;
    for (const TextItem& t : d.texts)
        out.push_back(t.text);
    return out;
}

// Formats through digitText, so computed digit values can be compared with the same literals as
// the drawn strings.
std::vector<std::string> asTexts(const std::vector<double>& v) {
    std::vector<std::string> out;
    for (double x : v)
        out.push_back(digitText(x));
    return out;
}

using Strings = std::vector<std::string>;

// gtest constructs a new fixture for each test, so engine fields changed in one test do not reach
// the next. The default grid is 4 m by 2 m; divided by the longer side it becomes 1 by 0.5, hence
// the limits ±0.5 in X and ±0.25 in Y throughout.
struct BoxTest : testing::Test {
    TVRDRAW e;
    void SetUp() override {
        setUpEngine(e, -2, 2, 41, -1, 1, 21);
        e.UnitText = "V/m";
    }
    // Rebuilds the box and the digits on each call, so a change to ViewMode, ZSlice or UnitText
    // shows only in a list fetched after it.
    const DrawList& digits() {
        e.BuildCordBox();
        e.BuildDigits();
        return *e.ListGeometry(e.ListDigits);
    }
    const DrawList& colScale() {
        e.BuildColScale();
        return *e.ListGeometry(e.ListColScale);
    }
    // The vertical digits drawn beside the box (each value is drawn twice, at two corners).
    Strings verticalTexts() {
        // The test on x keeps the corner at XStart, where x is -0.5, and drops the second copy and
        // the unit title, which stand at 0.5 or beyond.
        Strings out;
        for (const TextItem& t : digits().texts)
            if (t.color == e.ZFColor && t.rotations.size() == 2 && t.rotations[0].angle == 90 &&
                t.x < 0)
                out.push_back(t.text);
        return out;
    }
    Strings colScaleTexts() {
        Strings all = texts(colScale());
        // With fewer than 11 texts, resize would pad with empty strings, so a missing digit still
        // fails the comparison.
        all.resize(11); // the digits; the title follows
        return all;
    }
};

TEST_F(BoxTest, FloorOfFourByTwoGridHasFiveByFiveCells) {
    e.BuildCordBox();
    EXPECT_DOUBLE_EQ(e.Span, 4.0);
    const DrawList& d = *e.ListGeometry(e.ListCord);
    const auto lines = d.primsOf(PrimKind::Lines);
    ASSERT_EQ(lines.size(), 1u);
    const Primitive& l = *lines.front();
    // Six groups of six lines, two vertices each. Stopping here on a wrong count also keeps the
    // pairwise reads of i and i + 1 below inside the list.
    ASSERT_EQ(l.vertexCount(), 6u * 12u);
    // (The lowest line of each wall lies on a floor edge: count each place once.)
    std::set<float> ys, xs;
    // The ends are compared exactly because -0.5, 0.5 and ±0.25 have exact float values. The sets
    // merge only identical floats, so a wall line that differed from its floor edge by rounding
    // would raise the count above six.
    for (std::size_t i = 0; i < l.vertexCount(); i += 2) {
        const bool onFloor = l.z(i) == -0.5f && l.z(i + 1) == -0.5f;
        if (onFloor && l.x(i) == -0.5f && l.x(i + 1) == 0.5f)
            ys.insert(l.y(i)); // a line along X
        if (onFloor && l.y(i) == -0.25f && l.y(i + 1) == 0.25f)
            xs.insert(l.x(i)); // a line along Y
    }
    const std::vector<float> floorY(ys.begin(), ys.end()), floorX(xs.begin(), xs.end());
    ASSERT_EQ(floorY.size(), 6u);
    ASSERT_EQ(floorX.size(), 6u);
    // Five cells per side whatever its length: 1 / 5 = 0.2 along X and 0.5 / 5 = 0.1 along Y.
    // These steps are not exact in binary, hence the tolerance.
    for (int k = 0; k <= 5; ++k) {
        EXPECT_NEAR(floorY[std::size_t(k)], -0.25 + 0.1 * k, 1e-6);
        EXPECT_NEAR(floorX[std::size_t(k)], -0.5 + 0.2 * k, 1e-6);
    }
    for (std::size_t i = 0; i < l.vertexCount(); ++i) {
        EXPECT_GE(l.z(i), -0.5f);
        EXPECT_LE(l.z(i), 0.5f);
    }
}

// 41 x 21 on X 0 .. 4, Y -3 .. -1: box, arrows, digits and titles in the unit box, where any
// use of one axis's start, centre or half side for the other shows.
TEST_F(BoxTest, OffCentreGridOfUnequalCounts) {
    // Replaces the grid of SetUp. The centre is now (2, -2) and the span 4, so x' = (x - 2) / 4
    // and y' = (y + 2) / 4: X 2.4 lands at 0.1 and Y -1.8 at 0.05, the places expected of those
    // digits below.
    setUpEngine(e, 0, 4, 41, -3, -1, 21);
    e.UnitText = "V/m";
    e.BuildCordBox();
    EXPECT_DOUBLE_EQ(e.Span, 4.0);
    const Primitive& l = *e.ListGeometry(e.ListCord)->primsOf(PrimKind::Lines).front();
    ASSERT_EQ(l.vertexCount(), 6u * 12u);
    for (std::size_t k = 0; k <= 5; ++k) {
        SCOPED_TRACE(k);
        // Each group holds two floor lines, then two lines on each wall, so the offsets 0, 2, 4
        // and 8 reach the first line of each kind. This fixes the drawing order as well as the
        // places.
        const std::size_t v = 12 * k; // floor along X, floor along Y, wall X, wall Y
        const float yk = float(-0.25 + 0.1 * double(k)), xk = float(-0.5 + 0.2 * double(k));
        EXPECT_FLOAT_EQ(l.x(v), -0.5f);
        EXPECT_FLOAT_EQ(l.x(v + 1), 0.5f);
        EXPECT_NEAR(l.y(v), yk, 1e-6);
        EXPECT_NEAR(l.x(v + 2), xk, 1e-6);
        EXPECT_FLOAT_EQ(l.y(v + 2), -0.25f);
        EXPECT_FLOAT_EQ(l.y(v + 3), 0.25f);
        EXPECT_FLOAT_EQ(l.x(v + 4), -0.5f); // the wall at XStart
        EXPECT_NEAR(l.y(v + 4), yk, 1e-6);
        EXPECT_FLOAT_EQ(l.y(v + 8), -0.25f); // the wall at YStart
        EXPECT_NEAR(l.x(v + 8), xk, 1e-6);
    }
    const auto tris = e.ListGeometry(e.ListArrows)->primsOf(PrimKind::Triangles);
    ASSERT_EQ(tris.size(), 2u);
    EXPECT_NEAR(tris[0]->x(1), 0, 1e-6); // Y arrow tip beyond Y'(YStop)
    EXPECT_NEAR(tris[0]->y(1), 0.25 + 0.15, 1e-6);
    EXPECT_NEAR(tris[1]->x(1), 0.5 + 0.15, 1e-6); // X arrow tip beyond X'(XStop)
    EXPECT_NEAR(tris[1]->y(1), 0, 1e-6);

    // r is the expected scale from font units to box units. Entry 18 is the digit "0", since the
    // table starts at code 30, so s * r is the height of a drawn digit.
    const double r = 0.05, s = e.GlyphMetrics[18].blackBoxY;
    for (int view : {0, 1}) {
        SCOPED_TRACE(view);
        e.ViewMode = view;
        e.BuildDigits();
        const DrawList& d = *e.ListGeometry(e.ListDigits);
        Strings xs, ys;
        // An axis title has the colour of its digits, so it is told apart by its text.
        for (const TextItem& t : d.texts) {
            if (t.color == e.XFColor && t.text != "X(m)")
                xs.push_back(t.text);
            if (t.color == e.YFColor && t.text != "Y(m)")
                ys.push_back(t.text);
        }
        EXPECT_EQ(xs, (Strings{"0", "0.8", "1.6", "2.4", "3.2", "4"}));
        EXPECT_EQ(ys, (Strings{"-3", "-2.6", "-2.2", "-1.8", "-1.4", "-1"}));
        const TextItem* x3 = d.findText("2.4");
        const TextItem* y3 = d.findText("-1.8");
        ASSERT_NE(x3, nullptr);
        ASSERT_NE(y3, nullptr);
        if (view == 0) {
            // In the 3D view X digits stand past the YStop edge and Y digits past the XStop edge.
            // The Y digits start a whole text width plus the 0.02 gap away from the box.
            EXPECT_NEAR(x3->x, 0.1, 1e-9);
            EXPECT_NEAR(x3->y, 0.25 + 0.02, 1e-9);
            EXPECT_NEAR(y3->x, 0.5 + y3->width * r + 0.02, 1e-9);
            EXPECT_NEAR(y3->y, 0.05, 1e-9);
        } else {
            // In the top view the digits move to the YStart and XStart edges and are not rotated.
            // Half the width centres an X digit on its grid line, the digit height keeps it below
            // the edge, and the full width makes a Y digit end 0.02 short of the box.
            EXPECT_NEAR(x3->x, 0.1 - x3->width * r * 0.5, 1e-9);
            EXPECT_NEAR(x3->y, -0.25 - s * r - 0.02, 1e-7);
            EXPECT_NEAR(y3->x, -0.5 - y3->width * r - 0.02, 1e-9);
            EXPECT_NEAR(y3->y, 0.05, 1e-9);
        }
        const TextItem* xt = d.findText("X(m)");
        const TextItem* yt = d.findText("Y(m)");
        ASSERT_NE(xt, nullptr);
        ASSERT_NE(yt, nullptr);
        EXPECT_NEAR(xt->x, 0.5 + 0.17, 1e-9);
        EXPECT_NEAR(yt->y, 0.25 + 0.17, 1e-9);
    }
    // The vertical digits at the corners (XStart, YStop) and (XStop, YStart), the unit title
    // above the second.
    e.ViewMode = 0;
    // The loop left the list built for the top view, which has no vertical digits, so it is built
    // again after ViewMode returns to 0.
    e.BuildDigits();
    const DrawList& d = *e.ListGeometry(e.ListDigits);
    std::vector<const TextItem*> vertical;
    for (const TextItem& t : d.texts)
        if (t.color == e.ZFColor && t.text == "1")
            vertical.push_back(&t);
    // The index tells the corners apart: the copy at (XStart, YStop) has to be drawn first.
    ASSERT_EQ(vertical.size(), 2u); // LinTop 1: the top digit
    EXPECT_NEAR(vertical[0]->x, -0.5, 1e-9);
    EXPECT_NEAR(vertical[0]->y, 0.25 + 0.02, 1e-9);
    EXPECT_NEAR(vertical[1]->x, 0.5 + vertical[1]->width * r + 0.02, 1e-9);
    EXPECT_NEAR(vertical[1]->y, -0.25, 1e-9);
    const TextItem* unit = d.findText("V/m");
    ASSERT_NE(unit, nullptr);
    EXPECT_NEAR(unit->x, 0.5, 1e-9);
    EXPECT_NEAR(unit->y, -0.25, 1e-9);
}

TEST_F(BoxTest, ArrowsPointBeyondTheBox) {
    e.BuildCordBox();
    const DrawList& d = *e.ListGeometry(e.ListArrows);
    const auto tris = d.primsOf(PrimKind::Triangles);
    ASSERT_EQ(tris.size(), 2u);
    EXPECT_NEAR(tris[0]->y(1), 0.25 + 0.15, 1e-6); // Y arrow tip
    EXPECT_NEAR(tris[0]->x(0), -0.026, 1e-6);
    EXPECT_NEAR(tris[0]->x(2), 0.025, 1e-6);
    EXPECT_NEAR(tris[1]->x(1), 0.5 + 0.15, 1e-6); // X arrow tip
    // Every vertex of both arrows lies in the floor plane.
    for (const Primitive& p : d.prims)
        for (std::size_t i = 0; i < p.vertexCount(); ++i)
            EXPECT_EQ(p.z(i), -0.5f);
    EXPECT_EQ(d.primsOf(PrimKind::Quads).size(), 2u);
}

TEST_F(BoxTest, XDigitsAlongTheEdge) {
    Strings x;
    for (const TextItem& t : digits().texts)
        if (t.color == e.XFColor && t.text != "X(m)")
            x.push_back(t.text);
    // Six digits mark the ends of the five cells: -2 + 0.8 k, for example -0.4 at k = 2.
    EXPECT_EQ(x, (Strings{"-2", "-1.2", "-0.4", "0.4", "1.2", "2"}));
}

TEST_F(BoxTest, DbDigits) {
    e.ScaleMode = 1;
    // 0.01 against 1.0 is 20 log10(0.01) = -40 dB, the bottom of the scale. The box divides these
    // 40 dB into five steps of 8 and leaves the bottom value out; the colour scale has ten steps
    // of 4 and includes it.
    e.SetScaleRange(0.01, 1.0);
    ASSERT_EQ(e.DbBottom, -40);
    EXPECT_EQ(asTexts(verticalDigitValues(e)), (Strings{"-32", "-24", "-16", "-8", "0"}));
    EXPECT_EQ(verticalTexts(), (Strings{"-32", "-24", "-16", "-8", "0"}));
    EXPECT_EQ(colScaleTexts(),
              (Strings{"-40", "-36", "-32", "-28", "-24", "-20", "-16", "-12", "-8", "-4", "0"}));
    EXPECT_EQ(e.ScaleUnitText(), "dB");
}

TEST_F(BoxTest, DbuvDigits) {
    e.ScaleMode = 2;
    e.UnitText = "dBuV/m";
    // 2.5 V/m is 20 log10(2.5e6) = 127.96 dBuV/m, which gives the top of 128. The bottom lies 50
    // dB lower, so the box steps by 10 and the colour scale by 5.
    e.SetScaleRange(0.01, 2.5);
    ASSERT_EQ(e.DbuvBottom, 78);
    ASSERT_EQ(e.DbuvTop, 128);
    EXPECT_EQ(verticalTexts(), (Strings{"88", "98", "108", "118", "128"}));
    EXPECT_EQ(colScaleTexts(),
              (Strings{"78", "83", "88", "93", "98", "103", "108", "113", "118", "123", "128"}));
    EXPECT_EQ(e.ScaleUnitText(), "dBuV/m");
}

TEST_F(BoxTest, LinearAutomaticTopForty) {
    e.SetScaleRange(1, 34.7);
    // The digits follow LinTop and not the largest value 34.7. The title takes out the power of
    // ten: 40 is written as 4 with "x 10", and the lowest box digit is 40 / 5 / 10 = 0.8.
    e.LinTop = 40;
    EXPECT_EQ(verticalTexts(), (Strings{"0.8", "1.6", "2.4", "3.2", "4"}));
    EXPECT_EQ(colScaleTexts(),
              (Strings{"0", "0.4", "0.8", "1.2", "1.6", "2", "2.4", "2.8", "3.2", "3.6", "4"}));
    EXPECT_EQ(e.ScaleUnitText(), "x 10 V/m");
    EXPECT_NE(digits().findText("x 10 V/m"), nullptr);
    EXPECT_EQ(texts(colScale()).back(), "x 10 V/m");
}

TEST_F(BoxTest, LinearNormalised) {
    e.Normalized = true;
    e.SetScaleRange(0.1, 2.5);
    e.LinTop = 2.5;
    // Normalised digits run up to 1 and the title carries the factor: 0.4 with "x 2.5 V/m" stands
    // for 1 V/m.
    EXPECT_EQ(verticalTexts(), (Strings{"0.2", "0.4", "0.6", "0.8", "1"}));
    EXPECT_EQ(colScaleTexts(),
              (Strings{"0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1"}));
    EXPECT_EQ(e.ScaleUnitText(), "x 2.5 V/m");
}

TEST_F(BoxTest, UnitTitles) {
    struct Case {
        bool normalized;
        double linTop, dataMax;
        const char* text;
    };
    // A linear title shows the power of ten at or below the top: 300 gives 100, and 5 gives 1,
    // which is left out. A normalised title shows the top itself, and a top of 0 leaves the bare
    // unit. The factor 0.01 is written without spaces.
    for (const Case& c : {Case{false, 40, 34.7, "x 10 V/m"}, Case{false, 0.05, 0.04, "x0.01V/m"},
                          Case{true, 2.5, 2.5, "x 2.5 V/m"}, Case{false, 5, 4.2, "V/m"},
                          Case{false, 300, 260, "x 100 V/m"},
                          Case{false, 200000, 190000, "x 1e+05 V/m"}, Case{true, 0, 0, "V/m"}}) {
        e.Normalized = c.normalized;
        e.LinTop = c.linTop;
        e.DataMax = c.dataMax;
        EXPECT_EQ(e.ScaleUnitText(), c.text) << c.linTop;
    }
    // Four significant digits, without trailing zeros and with an exponent for large numbers.
    EXPECT_EQ(TVRDRAW::FormatG(2.5), "2.5");
    EXPECT_EQ(TVRDRAW::FormatG(1234567), "1.235e+06");
    EXPECT_EQ(TVRDRAW::FormatG(0.0731), "0.0731");
}

TEST_F(BoxTest, FlatKindTitlesTheSlice) {
    // Five levels from 0.5 to 2.5 m lie 0.5 m apart, so level 2 is at 1.5 m. With FieldAxis 0 the
    // vertical digits are heights, not field values: 0.5 + 2 k / 5, from 0.9 at k = 1 up to 2.5.
    setUpEngine(e, -2, 2, 5, -1, 1, 5, 0.5, 2.5, 5);
    e.UnitText = "V/m";
    e.FieldAxis = 0;
    e.ZSlice = 2;
    EXPECT_EQ(verticalTexts(), (Strings{"0.9", "1.3", "1.7", "2.1", "2.5"}));
    EXPECT_NE(digits().findText("Z (Slice 1.500 m)"), nullptr);
    e.ZSlice = 4; // the last level
    EXPECT_NE(digits().findText("Z (Slice 2.500 m)"), nullptr);
    e.ZSlice = -1;
    EXPECT_NE(digits().findText("m"), nullptr);
    // One Z level: the title shows that level's Z.
    e.SetGrid(-2, 2, -1, 1, 1.2, 1.2, 5, 5, 1);
    // With one level the start and stop are equal and there are no intervals to divide by; the
    // slice height must still come out as 1.2.
    e.ZSlice = 0;
    EXPECT_NE(digits().findText("Z (Slice 1.200 m)"), nullptr);
}

TEST_F(BoxTest, TwoDPatternHasFlatDigitsAndNoVerticalOnes) {
    e.ViewMode = 1;
    const DrawList& d = digits();
    EXPECT_TRUE(verticalTexts().empty());
    EXPECT_EQ(d.findText("x 1 V/m"), nullptr);
    for (const TextItem& t : d.texts) {
        EXPECT_NE(t.color, e.ZFColor) << t.text; // no vertical digits, no unit title
        EXPECT_TRUE(t.rotations.empty()) << t.text;
    }
    // Six X digits, six Y digits and the two axis titles.
    EXPECT_EQ(d.texts.size(), 6u + 6u + 2u);
}

TEST_F(BoxTest, EmptyUnitTextSuppressesTheTitles) {
    e.UnitText = "";
    // Six digits on each of two axes, five vertical values at two corners, and the titles of X and
    // Y: 24 texts.
    EXPECT_EQ(digits().texts.size(), 6u * 2u + 5u * 2u + 2u); // no unit title
    EXPECT_EQ(colScale().texts.size(), 11u);                  // ScaleUnitText is empty too
    // "dB" does not come from UnitText, so the colour scale gets its title back while the box
    // still has none.
    e.ScaleMode = 1;
    EXPECT_EQ(digits().texts.size(), 6u * 2u + 5u * 2u + 2u);
    EXPECT_EQ(colScale().texts.size(), 12u); // "dB"
}

TEST_F(BoxTest, DigitPlacement) {
    const double r = 0.05, s = e.GlyphMetrics[18].blackBoxY;
    const DrawList& d = digits();
    const TextItem* x0 = d.findText("-2");
    ASSERT_NE(x0, nullptr);
    EXPECT_DOUBLE_EQ(x0->x, -0.5);
    EXPECT_NEAR(x0->y, 0.25 + 0.02, 1e-9);
    // The digits hang one digit height below the floor, while the unit title further down sits
    // half a digit height above the top of the box.
    EXPECT_NEAR(x0->z, -0.5 - s * r, 1e-7);
    ASSERT_EQ(x0->rotations.size(), 2u);
    EXPECT_EQ(x0->rotations[0].angle, 90);
    EXPECT_EQ(x0->rotations[0].y, 1);
    EXPECT_EQ(x0->rotations[1].z, 1);
    EXPECT_DOUBLE_EQ(x0->sx, r);
    EXPECT_FLOAT_EQ(float(x0->sz), 0.02f);
    const TextItem* y0 = d.findText("-1");
    ASSERT_NE(y0, nullptr);
    EXPECT_NEAR(y0->x, 0.5 + y0->width * r + 0.02, 1e-9);
    EXPECT_NEAR(y0->y, -0.25, 1e-9);
    EXPECT_EQ(y0->rotations[0].angle, 180);
    const TextItem* title = d.findText("x 1 V/m");
    EXPECT_EQ(title, nullptr); // LinTop 1: the unit itself
    const TextItem* unit = d.findText("V/m");
    ASSERT_NE(unit, nullptr);
    EXPECT_NEAR(unit->z, s * r * 0.5 + 0.5, 1e-7);
}

TEST_F(BoxTest, ColourScaleBar) {
    const DrawList& d = colScale();
    const auto bars = d.primsOf(PrimKind::QuadStrip);
    ASSERT_EQ(bars.size(), 1u);
    const Primitive& b = *bars.front();
    ASSERT_EQ(b.vertexCount(), 42u);
    // 21 rows of two vertices, left side first. Row i takes colour 5 i at height 0.1 i - 1, so row
    // 10 has colour 50 at height 0.
    for (int i = 0; i <= 20; ++i) {
        const Rgb c = e.GetColor(5 * i);
        for (int side = 0; side < 2; ++side) {
            const std::size_t v = std::size_t(2 * i + side);
            EXPECT_FLOAT_EQ(b.rgb[3 * v], float(c.r)) << i;
            EXPECT_FLOAT_EQ(b.rgb[3 * v + 1], float(c.g)) << i;
            EXPECT_FLOAT_EQ(b.rgb[3 * v + 2], float(c.b)) << i;
            EXPECT_NEAR(b.y(v), i * 0.1 - 1, 1e-6);
            EXPECT_FLOAT_EQ(b.x(v), side == 0 ? -0.05f : 0.0f);
        }
    }
    const auto ticks = d.primsOf(PrimKind::Lines);
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_EQ(ticks.front()->vertexCount(), 22u);
    // Half the height of the first table entry, scaled by 0.1, lowers each digit so that it is
    // centred on its tick. The check that it is above 0 keeps the position test from passing with
    // no shift at all.
    const double g = e.GlyphMetrics[0].blackBoxY * 0.5;
    EXPECT_GT(g, 0);
    ASSERT_GE(d.texts.size(), 11u);
    for (int k = 0; k <= 10; ++k) {
        const TextItem& t = d.texts[std::size_t(k)];
        EXPECT_DOUBLE_EQ(t.x, 0.07);
        EXPECT_NEAR(t.y, 0.2 * k - 1 - g * 0.1, 1e-7);
        EXPECT_DOUBLE_EQ(t.sx, 0.1);
        EXPECT_DOUBLE_EQ(t.sz, 0);
        EXPECT_EQ(t.color, e.CordColor);
    }
    // The scale's digits do not follow FontSize3D.
    e.FontSize3D = 3;
    EXPECT_DOUBLE_EQ(colScale().texts[0].sx, 0.1);
}

TEST(Font3D, GlyphMetricsInEmUnits) {
    TVRDRAW e;
    e.Font3D = QFont("DejaVu Sans");
    e.InitGL(nullptr);
    e.InitFont();
    EXPECT_EQ(e.GlyphShapes.size(), 96u);
    // The index is the character code minus 30, so the 96 shapes cover codes 30 to 125.
    const GlyphMetricsFloat& zero = e.GlyphMetrics[48 - 30];
    EXPECT_GT(zero.blackBoxX, 0.3f);
    EXPECT_LT(zero.blackBoxX, 1.0f);
    EXPECT_GT(zero.blackBoxY, 0.5f); // digits stand about 0.73 em high
    EXPECT_LT(zero.blackBoxY, 1.0f);
    EXPECT_GT(zero.cellIncX, zero.blackBoxX);
    EXPECT_GT(zero.originY, 0.5f);
    EXPECT_FALSE(e.GlyphShapes[18].triangles.empty());
    // A triangle takes six numbers, two coordinates for each of its three corners.
    EXPECT_EQ(e.GlyphShapes[18].triangles.size() % 6, 0u);
    EXPECT_EQ(e.GlyphShapes[18].contours.size(), 2u); // the outer and the inner outline of "0"
    // A space has an increment and no outline.
    const GlyphMetricsFloat& space = e.GlyphMetrics[32 - 30];
    EXPECT_GT(space.cellIncX, 0.1f);
    EXPECT_EQ(space.blackBoxX, 0);
    EXPECT_TRUE(e.GlyphShapes[2].contours.empty());
    // Entries beyond the glyph lists stay empty.
    EXPECT_EQ(e.GlyphMetrics[96].cellIncX, 0);
}

TEST(Font3D, TextToGlyphs) {
    TVRDRAW e;
    e.Font3D = QFont("DejaVu Sans");
    e.InitGL(nullptr);
    e.InitFont();
    std::vector<uint8_t> g;
    // The width is the sum of the cell increments in font units; callers multiply it by the text
    // scale, as the digit positions above do.
    const double w = e.TextToGlyphs("X(m)", g);
    EXPECT_EQ(g, (std::vector<uint8_t>{88 - 30, 40 - 30, 109 - 30, 41 - 30}));
    EXPECT_NEAR(w,
                e.GlyphMetrics[58].cellIncX + e.GlyphMetrics[10].cellIncX +
                    e.GlyphMetrics[79].cellIncX + e.GlyphMetrics[11].cellIncX,
                1e-6);
    // The tilde (126) and codes outside 30 .. 125 have no glyph.
    EXPECT_EQ(e.TextToGlyphs("~\x1d\xb5", g), 0.0);
    // g still held the glyphs of the call before, so this also shows that the output is cleared
    // when nothing can be drawn. The codes tried are 126, just above the range, 29, just below it,
    // and 181.
    EXPECT_TRUE(g.empty());
    // Code 125 is the last one with a glyph and maps to 95, the last of the 96 entries.
    EXPECT_EQ(e.TextToGlyphs("}", g), e.GlyphMetrics[95].cellIncX);
    EXPECT_EQ(g, (std::vector<uint8_t>{95}));
}

TEST(Font3D, UnknownFamilyFallsBack) {
    TVRDRAW e;
    e.Font3D = QFont("No Such Family 3D");
    e.InitGL(nullptr);
    e.InitFont();
    // Digit offsets are multiples of this height, so an unknown family must still give a positive
    // one.
    EXPECT_GT(e.GlyphMetrics[18].blackBoxY, 0); // the platform's fallback face
}

} // namespace
