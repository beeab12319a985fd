/*
 * Checks where a line plot puts its frame, grid, labels and curves, in whole pixels and without a
 * window or a font. A stub text measurer of fixed sizes goes into the layout calls, so expected
 * positions can be worked out by hand. Small builders make the linear and logarithmic scale
 * states, which the tests pass to the axis, title and curve functions directly or inside a frame
 * input. The tests share no mutable state and can run in any order.
 */
#include "plotlayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

// Every text is 13 high and 5 pixels per character plus 1 wide: "Y(m) " is 26.
PlotTextMetrics fakeMetrics() {
    return {[](const std::string& s) { return int(s.size()) * 5 + 1; },
            [](const std::string&) { return 13; }};
}

// Joining the labels lets one table entry state a whole axis, and a mismatch prints all eleven
// labels in order.
std::string joined(const std::array<std::string, 11>& labels) {
    std::string out;
    for (const auto& l : labels)
        out += (out.empty() ? "" : " ") + l;
    return out;
}

// The axis top and the data maximum are set apart, so a case can have an axis that ends above its
// data (top 150, maximum 140) or data with no positive maximum.
ScaleState linear(double top, double dataMax = 1.0) {
    ScaleState s;
    s.mode = int32_t(ScaleKind::Linear);
    s.linTop = top;
    s.ends.dataMax = dataMax;
    return s;
}

ScaleState logScale(ScaleKind kind, double min, double max) {
    ScaleState s;
    s.mode = int32_t(kind);
    s.ends = computeScaleEnds(min, max);
    return s;
}

// The rectangle the example canvas of 537 x 374 yields. Its bottom edge is 19 + 320 = 339 and its
// right edge 50 + 460 = 510, the bases of the curve positions expected below.
const PlotRect kRect{50, 19, 460, 320};

} // namespace

TEST(PlotLayout, ExampleCanvas) {
    PlotFrameInput in;
    in.low = -5;
    in.high = 5;
    in.scale = linear(1.0);
    const PlotFrameLayout L = layoutPlotFrame(537, 374, in, fakeMetrics());
    EXPECT_EQ(L.rect.left, 50);
    EXPECT_EQ(L.rect.top, 19);
    EXPECT_EQ(L.rect.width, 460);
    EXPECT_EQ(L.rect.height, 320);
    EXPECT_EQ(L.cellWidth, 46);
    EXPECT_EQ(L.cellHeight, 32);
    // A frame 2 pixels wide whose inner edge lies one pixel outside the plot rectangle: the
    // inner ring runs from (49, 18) to (510, 339), the outer one reaches (511, 340).
    EXPECT_EQ(L.frameOuter.left, 48);
    EXPECT_EQ(L.frameOuter.top, 17);
    // Left plus width is one past the last pixel, hence the -1. The outer frame is 464 x 324, two
    // pixels more than the plot on every side.
    EXPECT_EQ(L.frameOuter.left + L.frameOuter.width - 1, 511);
    EXPECT_EQ(L.frameOuter.top + L.frameOuter.height - 1, 340);

    // Nine dotted lines each way on the cell borders, inside the rectangle.
    ASSERT_EQ(L.gridLines.size(), 18u);
    // Horizontal lines come first, top to bottom, then the vertical ones from left to right. Both
    // ends are inclusive, so a line across stops at 50 + 460 - 1 = 509.
    EXPECT_EQ(L.gridLines[0].from, (PlotPoint{50, 51}));
    EXPECT_EQ(L.gridLines[0].to, (PlotPoint{509, 51}));
    EXPECT_EQ(L.gridLines[8].from.y, 19 + 9 * 32);
    EXPECT_EQ(L.gridLines[9].from, (PlotPoint{96, 19}));
    EXPECT_EQ(L.gridLines[9].to, (PlotPoint{96, 338}));

    // Vertical labels end 5 pixels left of the frame: top one hangs below its line, bottom
    // one sits on it, the others are centred.
    ASSERT_EQ(L.verticalLabels.size(), 11u);
    EXPECT_EQ(L.verticalLabels[0].text, "1.00");
    // "1.00" is 4 * 5 + 1 = 21 wide, so it starts at 24 and ends 5 pixels before the plot.
    EXPECT_EQ(L.verticalLabels[0].x, 50 - 21 - 5);
    EXPECT_EQ(L.verticalLabels[0].y, 19);
    // Half of the height 13 is 6 in integer division, which puts this label at 109.
    EXPECT_EQ(L.verticalLabels[3].y, 19 + 3 * 32 - 6);
    EXPECT_EQ(L.verticalLabels[10].y, 339 - 13);

    // Horizontal labels centred under their lines, 3 pixels below the rectangle.
    ASSERT_EQ(L.horizontalLabels.size(), 11u);
    EXPECT_EQ(L.horizontalLabels[0].text, "-5");
    // "-5" is 11 wide and its half truncates to 5, giving 45. Label 4 is "-1", equally wide, so
    // the same offset holds there.
    EXPECT_EQ(L.horizontalLabels[0].x, 50 - 11 / 2);
    EXPECT_EQ(L.horizontalLabels[4].x, 50 + 4 * 46 - 11 / 2);
    EXPECT_EQ(L.horizontalLabels[4].y, 342);

    EXPECT_EQ(L.horizontalTitle.text, "X(m)");
    // Three pixels right of the plot: 50 + 460 + 3.
    EXPECT_EQ(L.horizontalTitle.x, 513);
    EXPECT_EQ(L.horizontalTitle.y, 339 - 13);
    EXPECT_EQ(L.verticalTitle.text, "V/m");
    EXPECT_EQ(L.verticalTitle.x, 50 - 3 - 16);
    EXPECT_EQ(L.verticalTitle.y, 19 - 3 - 13);
    EXPECT_FALSE(L.maxLine); // linear, not normalised

    const PlotLabel pos = positionLabel(L.rect, true, 0.12344, fakeMetrics());
    EXPECT_EQ(pos.text, "X = 0.1234 m");
    // The offset is the width of a fixed text plus 30, not that of the title in use ("V/m" here),
    // so the position readout stays put when the axis title changes.
    EXPECT_EQ(pos.x, 56 + 30); // width of "H/(max H)dB"
    EXPECT_EQ(pos.y, 19 - 13 - 3);
    EXPECT_EQ(positionLabel(L.rect, false, -2.5, fakeMetrics()).text, "Y = -2.5000 m");
}

TEST(PlotLayout, RectangleIsWholeCellsAndNeverNegative) {
    const struct {
        int w, h;
        PlotRect expected;
    } cases[] = {
        {537, 374, {50, 19, 460, 320}},
        {545, 383, {50, 19, 460, 330}},
        {800, 600, {50, 19, 720, 540}},
        {60, 30, {50, 19, 0, 0}}, // too small: an empty rectangle, not a negative one
        {0, 0, {50, 19, 0, 0}},
    };
    // Sizes are rounded down to ten equal cells. Going from 537 to 545 wide adds too little for
    // another pixel per cell, so the width stays 460, while 374 to 383 high is enough to go from
    // 320 to 330.
    for (const auto& c : cases) {
        const PlotRect r = plotRect(c.w, c.h, fakeMetrics());
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.width, c.expected.width);
        EXPECT_EQ(r.height, c.expected.height);
    }
}

TEST(PlotLayout, VerticalAxisCases) {
    const struct {
        const char* name;
        ScaleState scale;
        bool normalized, isH;
        // Larger tops get fewer decimals: 150 has none, 15 has one and 1.5 has two.
        int decimals;
        const char* labels;
        // Small tops are split into mantissa and power: 0.05 is labelled 5.00 with a factor of
        // 1.0e-02. The trailing space belongs to the multiplier, so the title can append the unit
        // directly.
        const char* multiplier;
        const char* title;
        // Expected for normalised and logarithmic axes, where the labels alone don't give the
        // absolute field strength; a plain linear axis has no such line.
        bool maxLine;
    } cases[] = {
        {"normalised E", linear(2.5, 2.5), true, false, 2,
         "1.00 0.90 0.80 0.70 0.60 0.50 0.40 0.30 0.20 0.10 0.00", "", "E/(max E)", true},
        {"normalised H", linear(2.5, 2.5), true, true, 2,
         "1.00 0.90 0.80 0.70 0.60 0.50 0.40 0.30 0.20 0.10 0.00", "", "H/(max H)", true},
        {"top 150", linear(150, 140), false, false, 0, "150 135 120 105 90 75 60 45 30 15 0", "",
         "V/m", false},
        {"top 15", linear(15, 14), false, true, 1,
         "15.0 13.5 12.0 10.5 9.0 7.5 6.0 4.5 3.0 1.5 0.0", "", "A/m", false},
        {"top 1.5", linear(1.5, 1.2), false, false, 2,
         "1.50 1.35 1.20 1.05 0.90 0.75 0.60 0.45 0.30 0.15 0.00", "", "V/m", false},
        {"top 0.05", linear(0.05, 0.0431), false, false, 2,
         "5.00 4.50 4.00 3.50 3.00 2.50 2.00 1.50 1.00 0.50 0.00", "*1.0e-02 ", "*1.0e-02 V/m",
         false},
        {"top 0.05 H", linear(0.05, 0.0431), false, true, 2,
         "5.00 4.50 4.00 3.50 3.00 2.50 2.00 1.50 1.00 0.50 0.00", "*1.0e-02 ", "*1.0e-02 A/m",
         false},
        {"top 0: axis 0..1", linear(0, 0), false, false, 2,
         "1.00 0.90 0.80 0.70 0.60 0.50 0.40 0.30 0.20 0.10 0.00", "", "V/m", false},
        {"dB down to -40", logScale(ScaleKind::Db, 0.02, 2.0), false, false, 1,
         "0.0 -4.0 -8.0 -12.0 -16.0 -20.0 -24.0 -28.0 -32.0 -36.0 -40.0", "", "E/(max E) dB", true},
        {"dB H", logScale(ScaleKind::Db, 0.5, 3.0), false, true, 1,
         "0.0 -2.0 -4.0 -6.0 -8.0 -10.0 -12.0 -14.0 -16.0 -18.0 -20.0", "", "H/(max H) dB", true},
        {"dBuV 128..78", logScale(ScaleKind::DbuvE, 0.01, 2.5), false, false, 1,
         "128.0 123.0 118.0 113.0 108.0 103.0 98.0 93.0 88.0 83.0 78.0", "", "dBuV/m", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const VerticalAxis a = verticalAxis(c.scale, c.normalized, c.scale.linTop);
        EXPECT_EQ(a.decimals, c.decimals);
        EXPECT_EQ(joined(a.labels), c.labels);
        EXPECT_EQ(a.multiplier, c.multiplier);
        // The unit text shows up only in the dBuV title. Relative dB and linear titles are built
        // from the scale, the normalised flag and the field kind.
        EXPECT_EQ(verticalTitle(c.scale, c.normalized, c.isH, a.multiplier, "dBuV/m"), c.title);
        EXPECT_EQ(maxLineText(c.scale, c.normalized, c.isH).has_value(), c.maxLine);
    }
}

TEST(PlotLayout, MaxLineAndTitlePlacement) {
    PlotFrameInput in;
    in.scale = logScale(ScaleKind::DbuvH, 0.01, 2.5);
    in.isH = true;
    in.unitText = "dBuA/m";
    PlotFrameLayout L = layoutPlotFrame(537, 374, in, fakeMetrics());
    ASSERT_TRUE(L.maxLine);
    EXPECT_EQ(L.maxLine->text, "Max H = 2.5 A/m = 128.0 dBuA/m");
    EXPECT_EQ(L.maxLine->x, 50);
    EXPECT_EQ(L.maxLine->y, 374 - 13 - 5);
    EXPECT_EQ(L.verticalTitle.text, "dBuA/m");
    EXPECT_EQ(L.verticalTitle.x, 50 - 3 - 31);

    in.isH = false;
    in.scale = logScale(ScaleKind::Db, 0.001, 0.012346);
    L = layoutPlotFrame(537, 374, in, fakeMetrics());
    ASSERT_TRUE(L.maxLine);
    // The value keeps four significant digits. The level is absolute even though the axis is
    // relative: 20 * log10(0.012346e6) = 81.8. Its unit follows isH, as unitText still holds
    // "dBuA/m" here.
    EXPECT_EQ(L.maxLine->text, "Max E = 0.01235 V/m = 81.8 dBuV/m");

    // No maximum line without a positive maximum; a long title stops 2 pixels from the edge.
    in.scale = linear(0.05, 0);
    in.scaleTop = 0.05;
    in.normalized = true;
    // Normalised axes otherwise carry this line, so it is the data maximum of 0 that drops it.
    EXPECT_FALSE(layoutPlotFrame(537, 374, in, fakeMetrics()).maxLine);
    in.normalized = false;
    in.isH = true;
    in.alongY = true;
    L = layoutPlotFrame(537, 374, in, fakeMetrics());
    EXPECT_EQ(L.verticalTitle.text, "*1.0e-02 A/m");
    // The title has 12 characters and is 61 wide; ending 3 pixels left of the plot would start it
    // at 50 - 3 - 61 = -14, off the canvas.
    EXPECT_EQ(L.verticalTitle.x, 2);
    EXPECT_EQ(L.horizontalTitle.text, "Y(m)");
}

TEST(PlotLayout, HorizontalLabels) {
    PlotFrameInput in;
    in.scale = linear(1.0);
    auto labels = [&](double low, double high) {
        in.low = low;
        in.high = high;
        std::string out;
        for (const auto& l : layoutPlotFrame(537, 374, in, fakeMetrics()).horizontalLabels)
            out += (out.empty() ? "" : " ") + l.text;
        return out;
    };
    EXPECT_EQ(labels(-5, 5), "-5 -4 -3 -2 -1 0 1 2 3 4 5");
    // -0.3 + 5 * 0.06 is not exactly 0, and 0.24 carries round-off in its last digit.
    EXPECT_EQ(labels(-0.3, 0.3), "-0.3 -0.24 -0.18 -0.12 -0.06 0 0.06 0.12 0.18 0.24 0.3");
    EXPECT_EQ(labels(0.1, 1.2), "0.1 0.21 0.32 0.43 0.54 0.65 0.76 0.87 0.98 1.09 1.2");
    EXPECT_EQ(horizontalLabel(2e-17), "0");
    // Values this near zero collapse to a plain "0", without a minus sign or an exponent.
    EXPECT_EQ(horizontalLabel(-9e-6), "0");
    EXPECT_EQ(horizontalLabel(0.1234567), "0.123457");
}

TEST(PlotLayout, CurveRowsOnEachScale) {
    const ScaleState db = logScale(ScaleKind::Db, 0.02, 2.0);      // -40 .. 0 dB
    const ScaleState dbuv = logScale(ScaleKind::DbuvE, 0.01, 2.5); // 78 .. 128 dBuV/m
    // Equal minimum and maximum leave no range to divide by: the maximum goes on the top edge and
    // anything lower is clipped below.
    const ScaleState flatDb = logScale(ScaleKind::Db, 2.0, 2.0);   // width 0
    // Clipped values land a fixed distance outside the frame, so extreme, zero or NaN input still
    // gives a bounded row.
    const int32_t bottom = 19 + 320, below = bottom + kCurveOvershoot;
    const struct {
        const char* name;
        ScaleState scale;
        double v;
        // The direction changes the rounding of a linear scale: 0.999 * 320 = 319.68 becomes 319
        // along X (row 20) but 320 along Y (row 19).
        bool alongY;
        // Rows grow downwards and may leave the frame: -50 dB on a 40 dB axis is 320 * 50 / 40 =
        // 400 pixels below the top, 80 under the bottom edge.
        int32_t y;
    } cases[] = {
        {"lin at the top", linear(1.0), 1.0, false, 19},
        {"lin zero on the bottom edge", linear(1.0), 0.0, true, bottom},
        {"lin along X truncates", linear(1.0), 0.999, false, 20},
        {"lin along Y rounds", linear(1.0), 0.999, true, 19},
        {"lin above the top", linear(1.0), 1.5, false, 19 - 160},
        {"lin far above is pulled in", linear(1.0), 1e300, false, 19 - kCurveOvershoot},
        {"lin top 0 counts as 1", linear(0.0), 0.5, false, 179},
        {"dB maximum on the top edge", db, 2.0, false, 19},
        {"dB -40 on the bottom edge", db, 0.02, false, bottom},
        {"dB -20 halfway", db, 0.2, true, 179},
        {"dB -50 below the frame", db, 2.0 * std::pow(10.0, -2.5), false, bottom + 80},
        {"dB zero clipped below", db, 0.0, false, below},
        {"dB NaN clipped below", db, std::nan(""), false, below},
        {"dB width 0, maximum", flatDb, 2.0, false, 19},
        {"dB width 0, below it", flatDb, 1.0, false, below},
        {"dBuV maximum on the top edge", dbuv, 2.5, false, 19},
        {"dBuV bottom edge", dbuv, std::pow(10.0, 78.0 / 20) * 1e-6, false, bottom},
        {"dBuV zero clipped below", dbuv, 0.0, true, below},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(curveY(c.scale, kRect, c.v, c.alongY), c.y);
    }
}

TEST(PlotLayout, CurvePointsAlongEachAxis) {
    // 4 x 3 plane, magnitude = ix + 10 iy on a linear scale of top 40: 8 pixels per unit.
    const int32_t nx = 4, ny = 3;
    std::vector<FieldPoint> plane(std::size_t(nx * ny));
    // X runs fastest in the plane. Each magnitude spells its own column and row, so a swapped or
    // shifted index shows up as a wrong height.
    for (int32_t iy = 0; iy < ny; ++iy)
        for (int32_t ix = 0; ix < nx; ++ix)
            plane[std::size_t(iy * nx + ix)].magnitude = ix + 10.0 * iy;
    const ScaleState s = linear(40.0);
    const PlotRect r = kRect;

    // Along X the index selects a row: row 2 holds 20 to 23, drawn 160 to 184 pixels above the
    // bottom edge at 339.
    const auto alongX = curvePoints(s, r, plane, nx, ny, 2, false);
    ASSERT_EQ(alongX.size(), 4u);
    EXPECT_EQ(alongX[0], (PlotPoint{50, 339 - 160}));
    EXPECT_EQ(alongX[1], (PlotPoint{50 + 153, 339 - 168})); // 460 / 3 = 153.3
    EXPECT_EQ(alongX[3], (PlotPoint{510, 339 - 184}));

    // Along Y it selects a column: column 1 holds 1, 11 and 21, spaced 460 / 2 = 230 pixels apart.
    const auto alongY = curvePoints(s, r, plane, nx, ny, 1, true);
    ASSERT_EQ(alongY.size(), 3u);
    EXPECT_EQ(alongY[0], (PlotPoint{50, 339 - 8}));
    EXPECT_EQ(alongY[1], (PlotPoint{280, 339 - 88}));
    EXPECT_EQ(alongY[2], (PlotPoint{510, 339 - 168}));

    // The last column (the last row is index 2 above), then one past the last row and column.
    const auto lastColumn = curvePoints(s, r, plane, nx, ny, nx - 1, true);
    ASSERT_EQ(lastColumn.size(), 3u);
    EXPECT_EQ(lastColumn[2], (PlotPoint{510, 339 - 184}));
    // An index outside the plane gives an empty curve rather than the nearest valid line.
    EXPECT_TRUE(curvePoints(s, r, plane, nx, ny, -1, false).empty());
    EXPECT_TRUE(curvePoints(s, r, plane, nx, ny, ny, false).empty()); // no such row
    EXPECT_TRUE(curvePoints(s, r, plane, nx, ny, nx, true).empty());  // no such column

    // A plane cut short: the curve stops at its end instead of reading past it.
    const std::span<const FieldPoint> shortPlane(plane.data(), plane.size() - 1);
    // Eleven of twelve points remain. Column 3 loses its entry in the last row, index 11, and row
    // 2 keeps indices 8 to 10.
    EXPECT_EQ(curvePoints(s, r, shortPlane, nx, ny, 3, true).size(), 2u);
    EXPECT_EQ(curvePoints(s, r, shortPlane, nx, ny, 2, false).size(), 3u);
}

TEST(PlotLayout, SinglePointLineIsShortMarkAtLeftEdge) {
    std::vector<FieldPoint> plane(3);
    plane[1].magnitude = 0.5;
    // One X position, three Y rows: the curve along X at row 1 has one point.
    const auto pts = curvePoints(linear(1.0), kRect, plane, 1, 3, 1, false);
    // A lone point would make a line of no length, so a second one at the same height is added to
    // make it visible.
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(pts[0], (PlotPoint{50, 179}));
    EXPECT_EQ(pts[1], (PlotPoint{50 + kSinglePointMark, 179}));
    // Without data there is no mark either, although the grid still claims one column.
    EXPECT_TRUE(curvePoints(linear(1.0), kRect, {}, 1, 3, 1, false).empty());
}
