/*
 * Checks how field magnitudes become heights and colours. A colour ramp is expanded to a table of
 * 100 entries, a minimum and maximum give the ends of the dB and dBuV scales, and placeMagnitude
 * turns a value into a position, a height of position minus 0.5 and a colour index. A ScaleState
 * needs its mode set first, with ends for the logarithmic modes and linTop for the linear one. The
 * engine tests then check that TVRDRAW and a FieldStore hold the same results, with state carried
 * from one call to the next.
 */
#include "extremes.h"
#include "scale.h"
#include "vrdraw.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Channels {
    int r, g, b;
};
Channels channels(ColorValue c) {
    return {redOf(c), greenOf(c), blueOf(c)};
}

} // namespace

TEST(ColorTable, DefaultRampEntries) {
    // A new ramp colour is reached every ten entries, with blends between. Entry 10 is the colour
    // (0, 155, 255) itself; entry 5 lies halfway to it from (0, 0, 255), where 77.5 is cut to 77.
    const auto t = makeColorTable(builtinScaleColors());
    ASSERT_EQ(t.size(), 100u);
    struct Case {
        int index, r, g, b;
    };
    const Case cases[] = {{0, 0, 0, 255},    {1, 0, 15, 255},   {5, 0, 77, 255},
                          {10, 0, 155, 255}, {21, 0, 223, 252}, {25, 0, 237, 238},
                          {50, 220, 255, 0}, {73, 255, 105, 0}, {99, 255, 135, 249}};
    for (const Case& c : cases) {
        const Channels ch = channels(t[std::size_t(c.index)]);
        EXPECT_EQ(ch.r, c.r) << c.index;
        EXPECT_EQ(ch.g, c.g) << c.index;
        EXPECT_EQ(ch.b, c.b) << c.index;
    }
}

TEST(ColorTable, TopColourTouchesOnlyLastSegment) {
    ColorRamp ramp = builtinScaleColors();
    const auto before = makeColorTable(ramp);
    ramp[10] = makeColor(0, 0, 0);
    const auto after = makeColorTable(ramp);
    for (int i = 0; i < 90; ++i)
        EXPECT_EQ(before[std::size_t(i)], after[std::size_t(i)]) << i;
    // Entry 99: nine tenths from colour 9 (255, 0, 200) towards black, truncated toward zero.
    const Channels ch = channels(after[99]);
    // The cut applies to the offset, not to the sum: 9 * -25.5 is -229.5, cut to -229, which
    // leaves 26. Cutting the sum 25.5 would give 25.
    EXPECT_EQ(ch.r, 255 + int(std::trunc(9 * (-255 / 10.0))));
    EXPECT_EQ(ch.b, 200 - 180);
}

TEST(ScaleRange, Ends) {
    struct Case {
        double min, max, dbBottom, dbuvTop, dbuvBottom, dbuvFrac;
    };
    // A zero minimum has no decibel value, so fixed ends stand in for it. Otherwise the span grows
    // to whole tens: 2.5 / 0.01 is 47.96 dB, which gives -50. In dBuV 2.5 is 127.96, raised to a
    // top of 128 with -0.0412 as the fraction, and the bottom is 50 lower at 78. Equal ends span 0
    // dB, yet the dBuV ends stay 1 apart.
    const Case cases[] = {
        {0, 7.5, -40, 20, 0, 0},
        {0.01, 2.5, -50, 128, 78, -0.0412},
        {0.5, 3.0, -20, 130, 110, -0.4576},
        {0.001, 1.0, -60, 120, 60, 0},
        {0.02, 0.3, -30, 110, 80, std::nan("")},
        {2, 2, 0, 127, 126, std::nan("")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max);
        const ScaleEnds e = computeScaleEnds(c.min, c.max);
        EXPECT_EQ(e.dataMin, c.min);
        EXPECT_EQ(e.dataMax, c.max);
        EXPECT_EQ(e.dbTop, 0);
        EXPECT_EQ(e.dbBottom, c.dbBottom);
        EXPECT_EQ(e.dbuvTop, c.dbuvTop);
        EXPECT_EQ(e.dbuvBottom, c.dbuvBottom);
        // NaN marks a case with no expected fraction; the range check below still covers it.
        if (!std::isnan(c.dbuvFrac)) {
            EXPECT_NEAR(e.dbuvFrac, c.dbuvFrac, 5e-5);
        }
        EXPECT_GT(e.dbuvFrac, -1);
        EXPECT_LE(e.dbuvFrac, 0);
    }
}

TEST(ScaleRange, NiceTop) {
    // The result is not simply the next half step: 2.3 gives 2.5 but 2.45 gives 3, and 3.1 gives
    // 3.5 but 3.3 gives 4. The values 1, 5 and 10 are kept.
    const std::pair<double, double> cases[] = {{1.2, 1.5}, {1.6, 2}, {2.3, 2.5}, {2.45, 3},
                                               {3.1, 3.5}, {3.3, 4}, {34.7, 40}, {0.0731, 0.08},
                                               {9.2, 10},  {5, 5},   {10, 10},   {1.0, 1.0}};
    for (auto [in, out] : cases)
        EXPECT_NEAR(NiceTop(in), out, 1e-12 * out) << in;
    EXPECT_EQ(NiceTop(0), 0);
}

TEST(ScalePlace, ModesAndEnds) {
    ScaleState s;
    s.ends = computeScaleEnds(0.01, 2.5);
    s.linTop = 3.0;

    s.mode = 1; // dB
    auto p = placeMagnitude(s, 2.5);
    EXPECT_EQ(p.colorIndex, 99);
    EXPECT_DOUBLE_EQ(p.height, 0.5);
    const double bottom = 2.5 * std::pow(10.0, -50 / 20.0);
    p = placeMagnitude(s, bottom);
    EXPECT_EQ(p.colorIndex, 0);
    EXPECT_NEAR(p.height, -0.5, 1e-12);
    // placeMagnitude reports the plain index 0; raising it to 1 is left to clampColorIndex.
    EXPECT_EQ(clampColorIndex(p.colorIndex, 100), 1);

    s.mode = 0; // linear
    p = placeMagnitude(s, 0);
    EXPECT_EQ(p.colorIndex, 0);
    EXPECT_DOUBLE_EQ(p.height, -0.5);
    p = placeMagnitude(s, 3.0);
    EXPECT_EQ(p.colorIndex, 99); // 100 capped to the last entry
    EXPECT_DOUBLE_EQ(p.height, 0.5);
    p = placeMagnitude(s, 1.5);
    EXPECT_EQ(p.colorIndex, 50);

    s.mode = 2; // dBuV: the maximum is the top less the fraction below it
    p = placeMagnitude(s, 2.5);
    EXPECT_NEAR(p.position, 1.0 - 0.0412 / 50, 1e-5);
    s.mode = 3;
    // The maximum stands at 128 + dbuvFrac, so going down 50 + dbuvFrac dB, about 49.96, lands on
    // the bottom at 78.
    p = placeMagnitude(s, 2.5 * std::pow(10.0, -(128 - 78 + s.ends.dbuvFrac) / 20.0));
    EXPECT_NEAR(p.height, -0.5, 1e-9);
}

TEST(ScalePlace, AlwaysFinite) {
    struct Case {
        const char* name;
        double min, max, v;
        double height; // expected, per mode 1..3
    };
    const Case cases[] = {
        {"zero magnitude", 0, 1, 0, -0.5},        {"zero width at the max", 2, 2, 2, 0.5},
        {"zero width below", 2, 2, 1, -0.5},      {"all zero", 0, 0, 0, -0.5},
        {"negative magnitude", 0.1, 1, -1, -0.5},
    };
    for (const Case& c : cases) {
        for (int mode = 0; mode <= 3; ++mode) {
            SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(mode));
            ScaleState s;
            s.mode = mode;
            s.ends = computeScaleEnds(c.min, c.max);
            s.linTop = NiceTop(c.max);
            const ScalePlace p = placeMagnitude(s, c.v);
            EXPECT_TRUE(std::isfinite(p.height));
            EXPECT_TRUE(std::isfinite(p.position));
            // Turning an infinity or NaN into an integer often yields the lowest int, which this
            // bound catches. Moderately negative indices are allowed, as values below the bottom
            // are not clipped here.
            EXPECT_GE(p.colorIndex, -1000000);
            if (mode == 1) {
                EXPECT_DOUBLE_EQ(p.height, c.height);
            }
        }
    }
    // Linear with a huge value: the index is capped, not overflowed.
    ScaleState s;
    // The quotient 1e300 / 1e-300 exceeds the range of a double and becomes infinite, so the cap
    // must act before the conversion to an integer.
    s.linTop = 1e-300;
    EXPECT_EQ(placeMagnitude(s, 1e300).colorIndex, 99);
}

TEST(ScalePlace, FlatUsesDbRuleInEveryLogMode) {
    ScaleState s;
    s.ends = computeScaleEnds(0.01, 2.5);
    s.mode = 2;
    ScaleState db = s;
    db.mode = 1;
    // For example 0.3 is 18.4 dB below 2.5, position 0.63 on the 50 dB scale, so both sides give
    // index 63.
    for (double v : {0.02, 0.3, 2.0})
        EXPECT_EQ(flatColorIndex(s, v), placeMagnitude(db, v).colorIndex);
    s.mode = 0;
    s.linTop = 2.5;
    EXPECT_EQ(flatColorIndex(s, 1.25), 50);
}

TEST(Engine, SetGridAndColours) {
    TVRDRAW e;
    EXPECT_EQ(e.XStart, -5);
    EXPECT_EQ(e.ZStart, 5);
    EXPECT_EQ(e.NX, 20);
    EXPECT_EQ(e.FieldAxis, 1);
    EXPECT_EQ(e.ZSlice, -1);
    EXPECT_TRUE(e.ShowPattern && e.ShowDigits);
    EXPECT_EQ(e.BackGr, 0xFFFFFFu);
    e.Span = 7;
    e.SetGrid(-2, 2, -1, 3, 1.2, 1.2, 101, 101, 1);
    EXPECT_EQ(e.XStart, -2);
    EXPECT_EQ(e.YStop, 3);
    EXPECT_EQ(e.ZStop, 1.2);
    EXPECT_EQ(e.NY, 101);
    EXPECT_EQ(e.NZ, 1);
    EXPECT_EQ(e.Span, 7);

    // No colour table yet: a lookup gives black instead of failing.
    const Rgb none = e.GetColor(50);
    EXPECT_EQ(none.r + none.g + none.b, 0);
    e.ColorCount = 100;
    e.MakeColorTable();
    // Indices are clamped to 1 .. 99 on lookup, so 500 reads the last entry.
    const Rgb c0 = e.GetColor(0), c1 = e.GetColor(1), top = e.GetColor(500);
    EXPECT_EQ(c0.g, c1.g); // entry 0 is never drawn
    EXPECT_DOUBLE_EQ(c1.g, 15 / 255.0);
    EXPECT_DOUBLE_EQ(top.b, 249 / 255.0);
}

TEST(Engine, UpdateScaleExtremes) {
    TVRDRAW e;
    FieldStore s;
    e.Normalized = false;
    EXPECT_EQ(UpdateScaleExtremes(s, e, false), 1.0); // nothing loaded
    EXPECT_EQ(s.currentMax, 1.0);
    EXPECT_EQ(s.currentMin, 0.0);
    EXPECT_TRUE(e.PlotAxesDirty);
    EXPECT_EQ(e.DbBottom, -40);

    GridSpec g;
    g.nx = 2;
    g.ny = 1;
    g.nz = 2;
    s.e.grid = g;
    s.e.points = PointArray(4);
    const double mags[] = {0.5, 1.2, 2.0, 3.3};
    for (int i = 0; i < 4; ++i)
        s.e.points[std::size_t(i)] = FieldPoint{.magnitude = mags[i]};
    s.e.max = 3.3;
    s.e.min = 0.5;
    s.e.loaded = s.anyLoaded = s.hasCurrent = true;
    s.currentGrid = g;
    // Without normalizing, the maximum 3.3 is rounded up by the NiceTop rule to 4; with it, the
    // maximum is returned as it is.
    EXPECT_DOUBLE_EQ(UpdateScaleExtremes(s, e, false), 4.0);
    EXPECT_EQ(e.DataMin, 0.5);
    e.Normalized = true;
    EXPECT_EQ(UpdateScaleExtremes(s, e, false), 3.3);
    // Selected slice: the plane of the current points only.
    EXPECT_EQ(UpdateScaleExtremes(s, e, true), 1.2);
    EXPECT_EQ(e.DataMin, 0.5);
    // A plane holds nx * ny = 2 points, so plane 1 is the pair 2.0 and 3.3, and the minimum moves
    // with it.
    s.selectPlane(1);
    EXPECT_EQ(UpdateScaleExtremes(s, e, true), 3.3);
    EXPECT_EQ(s.currentMin, 2.0);
}

TEST(ScaleRange, FixedDbRangeSetsTheBottomBelowTheMaximum) {
    struct Case {
        double min, max, range;
        double dbBottom, dbuvTop, dbuvBottom;
    };
    // With a fixed range the dBuV bottom is the exact maximum less the range, taken down to a
    // whole number: 127.96 - 40 is 87.96, which gives 87, not 128 - 40.
    const Case cases[] = {
        {0.01, 2.5, 40, -40, 128, 87}, // the data span 48 dB: the range cuts it
        {0.5, 3.0, 40, -40, 130, 89},  // the data span 16 dB: the scale reaches further down
        {0, 1.0, 30, -30, 120, 90},    // a zero minimum does not matter
        {0.01, 2.5, 0, -50, 128, 78},  // 0: the data's own range, as before
    };
    for (const Case& c : cases) {
        const ScaleEnds e = computeScaleEnds(c.min, c.max, c.range);
        EXPECT_EQ(e.dbBottom, c.dbBottom) << c.min << " " << c.range;
        EXPECT_EQ(e.dbTop, 0);
        EXPECT_EQ(e.dbuvTop, c.dbuvTop) << c.min << " " << c.range;
        EXPECT_EQ(e.dbuvBottom, c.dbuvBottom) << c.min << " " << c.range;
        EXPECT_EQ(e.dataMin, c.min);
    }
    // With no data maximum the rule for an empty scale holds.
    EXPECT_EQ(computeScaleEnds(0, 0, 30).dbBottom, -40);
}

TEST(ScaleRange, ValuesBelowAFixedBottomSitAtTheBottom) {
    ScaleState s;
    s.mode = int32_t(ScaleKind::Db);
    s.ends = computeScaleEnds(0.001, 1.0, 20);
    s.clipBelow = true;
    const ScalePlace below = placeMagnitude(s, 0.001); // 60 dB down
    EXPECT_EQ(below.height, -0.5);
    EXPECT_EQ(below.colorIndex, 0);
    const ScalePlace mid = placeMagnitude(s, 0.1); // 20 dB down: the bottom itself
    EXPECT_NEAR(mid.height, -0.5, 1e-12);
    // The root of 0.1 is 10 dB down, half of the 20 dB range, hence height 0.
    EXPECT_NEAR(placeMagnitude(s, std::sqrt(0.1)).height, 0, 1e-12);
    s.mode = int32_t(ScaleKind::DbuvE);
    EXPECT_EQ(placeMagnitude(s, 1e-6).height, -0.5);
    // Without the clip (the data's own range) the rule leaves values unclipped.
    s.clipBelow = false;
    s.mode = int32_t(ScaleKind::Db);
    // 60 dB down on a 20 dB scale is position 1 - 3 = -2, so height -2.5.
    EXPECT_NEAR(placeMagnitude(s, 0.001).height, -2.5, 1e-12);
}
