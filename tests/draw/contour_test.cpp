// The exposure scale: the 100 % line on the surface, top view and flat plane, the mark on the
// colour scale and the line on the 2D profile, for a field whose quotient is known.
#include "contour.h"
#include "drawfixture.h"
#include "exposure.h"
#include "geometry.h"
#include "plotlayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kLevel = 27.7; // ICNIRP 2020, general public, 145 MHz

struct ContourTest : testing::Test {
    TVRDRAW e;
    std::vector<FieldPoint> pts;
    std::unique_ptr<ExposureRule> rule;
    void SetUp() override {
        setUpEngine(e, -1, 1, 21, -1, 1, 21);
        // E = level × exp(0.3 - x): Q = exp(0.6 - 2x) is 100 % at x = 0.3, over it for x < 0.3;
        // its dB are linear in x, so the crossing lies exactly there.
        pts = makePlane(-1, 1, 21, -1, 1, 21, 0, [](int ix, int) {
            return kLevel * std::exp(0.3 - axisCoord(-1, 1, 21, ix));
        });
        rule = std::make_unique<ExposureRule>(pts, std::span<const FieldPoint>{}, kLevel, 1.0);
        e.ValueRule = rule.get();
        e.ScaleMode = int32_t(ScaleKind::Exposure);
        // The largest value, 100 × exp(2.6) % = 11.3 dB: the scale runs from 20 dB to -20 dB.
        e.SetScaleRange(0, 100 * std::exp(2.6));
    }
    const Primitive& contour() {
        const DrawList* d = e.ListGeometry(e.ListPattern + TVRDRAW::SlotContour);
        EXPECT_TRUE(d && d->built);
        const auto lines = d->primsOf(PrimKind::Lines);
        EXPECT_EQ(lines.size(), 1u);
        return *lines.front();
    }
};

TEST_F(ContourTest, ScaleEndsAndPlaceOfTheQuotient) {
    EXPECT_EQ(e.DbTop, 20);
    EXPECT_EQ(e.DbBottom, -20);
    EXPECT_DOUBLE_EQ(rule->valueAt(pts[0]), 100 * std::exp(2.6));
    const ScaleState s = e.scaleState();
    EXPECT_NEAR(placeMagnitude(s, 100).height, 0.0, 1e-12); // 0 dB half way
    EXPECT_NEAR(placeMagnitude(s, 1000).height, 0.25, 1e-12);
    EXPECT_EQ(placeMagnitude(s, 0).height, -0.5); // nothing sits at the bottom
    EXPECT_EQ(placeMagnitude(s, 1e-9).height, -0.5);
    // A field far below the levels still has 100 % on its scale (at the top).
    double top = 0, bottom = 0;
    exposureScaleEnds(0.5, 0, top, bottom);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(bottom, -40);
    exposureScaleEnds(1000, 60, top, bottom);
    EXPECT_EQ(top, 10);
    EXPECT_EQ(bottom, -50);
    exposureScaleEnds(1e5, 20, top, bottom); // 30 dB: the bottom still shows 100 %
    EXPECT_EQ(top, 30);
    EXPECT_EQ(bottom, -10);
}

TEST_F(ContourTest, LineAtTheKnownPlaceOnSurfaceTopViewAndFlatPlane) {
    e.BuildLists(pts, 10, 10, 0, true);
    {
        const Primitive& l = contour();
        ASSERT_EQ(l.vertexCount(), 2u * 20); // one segment per row of cells
        for (std::size_t i = 0; i < l.vertexCount(); ++i) {
            EXPECT_NEAR(l.x(i), 0.15, 1e-5); // x = 0.3 m in the unit box of 2 m
            EXPECT_NEAR(l.z(i), 0.0, 1e-6);  // the surface's height at 0 dB
        }
        EXPECT_NEAR(l.y(0), -0.5, 1e-6);
    }
    e.ViewMode = 1; // top view: the line lies on the pattern at -1
    e.BuildLists(pts, 10, 10, 0, true);
    EXPECT_EQ(contour().z(0), -1.0f);
    e.ViewMode = 0;
    e.FieldAxis = 0; // flat plane of the only level
    e.BuildLists(pts, 10, 10, 0, true);
    EXPECT_EQ(contour().z(0), float(flatHeight(0, 1)));
    EXPECT_NEAR(contour().x(0), 0.15, 1e-5);
    // Out of the exposure scale: no line.
    e.FieldAxis = 1;
    e.ScaleMode = int32_t(ScaleKind::Db);
    e.BuildLists(pts, 10, 10, 0, true);
    EXPECT_FALSE(e.ListGeometry(e.ListPattern + TVRDRAW::SlotContour)->built);
}

// While the view moves the line is that of the reduced surface: as coarse as it, still at the
// crossing; where it does not follow the surface's heights the full line is drawn.
TEST_F(ContourTest, MovingViewDrawsTheLineOfTheReducedSurface) {
    e.SetViewport(40, 30); // more cells than pixels: a moving view reduces
    e.BuildLists(pts, 10, 10, 0, true);
    const std::size_t full = contour().vertexCount();
    e.BeginMotion(pts, 10, 10, 0, true, 1.0);
    ASSERT_TRUE(e.MotionReduces(1.0));
    const DrawList& moving = e.MotionGeometry(TVRDRAW::SlotContour);
    ASSERT_TRUE(moving.built);
    const auto lines = moving.primsOf(PrimKind::Lines);
    ASSERT_EQ(lines.size(), 1u);
    const Primitive& l = *lines.front();
    EXPECT_GT(l.vertexCount(), 0u);
    EXPECT_LT(l.vertexCount(), full); // every few rows
    for (std::size_t i = 0; i < l.vertexCount(); ++i) {
        EXPECT_NEAR(l.x(i), 0.15, 1e-5);
        EXPECT_NEAR(l.z(i), 0.0, 1e-6);
    }
    e.EndMotion();
    struct Case {
        int viewMode, fieldAxis, scale;
    } full3d[] = {{1, 1, int32_t(ScaleKind::Exposure)},
                  {0, 0, int32_t(ScaleKind::Exposure)},
                  {0, 1, int32_t(ScaleKind::Db)}};
    for (const Case& c : full3d) {
        e.ViewMode = c.viewMode;
        e.FieldAxis = c.fieldAxis;
        e.ScaleMode = c.scale;
        e.BuildLists(pts, 10, 10, 0, true);
        e.BeginMotion(pts, 10, 10, 0, true, 1.0);
        EXPECT_FALSE(e.MotionGeometry(TVRDRAW::SlotContour).built)
            << c.viewMode << " " << c.fieldAxis << " " << c.scale;
        e.EndMotion();
    }
}

TEST_F(ContourTest, NoLineWhenNothingCrossesAndSaddlesSplit) {
    for (FieldPoint& p : pts)
        p.magnitude = 0; // a field of zeros is within the levels everywhere
    e.SetScaleRange(0, 0);
    e.BuildLists(pts, 10, 10, 0, true);
    EXPECT_EQ(contour().vertexCount(), 0u);
    // A saddle cell: two opposite corners over. Either way two segments, none crossing the cell.
    ContourRow low{{1, 0}, {1, -1}, {0, 1}, {0, 0}}, high{{0, 1}, {-1, 1}, {0, 1}, {1, 1}};
    std::vector<ContourSegment> out;
    contourCells(
        low, high, 0, [](double v) { return v; }, out);
    ASSERT_EQ(out.size(), 2u);
    for (const ContourSegment& c : out)
        EXPECT_DOUBLE_EQ(std::hypot(c.x1 - c.x0, c.y1 - c.y0), std::sqrt(0.5));
}

TEST_F(ContourTest, MarkOnTheColourScaleAndLineOnTheProfile) {
    e.BuildColScale();
    const DrawList* d = e.ListGeometry(e.ListColScale);
    ASSERT_NE(d, nullptr);
    const TextItem* mark = d->findText("100%");
    ASSERT_NE(mark, nullptr);
    EXPECT_NE(d->findText("dB re 100% RL"), nullptr);
    const auto lines = d->primsOf(PrimKind::Lines);
    ASSERT_EQ(lines.size(), 2u);            // the ticks and the mark
    EXPECT_NEAR(lines[1]->y(0), 0.0, 1e-6); // 0 dB half way up the bar from -20 to 20
    const std::vector<double> digits = colScaleDigitValues(e);
    EXPECT_EQ(digits.front(), -20);
    EXPECT_EQ(digits.back(), 20);

    PlotFrameInput in;
    in.scale = e.scaleState();
    const PlotTextMetrics m{[](const std::string& s) { return int(s.size()) * 7; },
                            [](const std::string&) { return 14; }};
    const PlotFrameLayout L = layoutPlotFrame(600, 400, in, m);
    ASSERT_TRUE(L.referenceLine.has_value());
    EXPECT_EQ(L.referenceLine->from.y, L.rect.top + L.rect.height / 2);
    EXPECT_EQ(L.verticalLabels.front().text, "20.0");
    EXPECT_EQ(curveY(in.scale, L.rect, 100 * std::exp(0.6), false),
              L.rect.top + L.rect.height / 2 -
                  int(std::floor(10 * 0.6 / std::log(10) * L.rect.height / 40 + 0.5)));
    in.scale.mode = int32_t(ScaleKind::Db);
    EXPECT_FALSE(layoutPlotFrame(600, 400, in, m).referenceLine.has_value());
}

} // namespace

// The exposure scale's colours: green to yellow up to 100 % (0 dB) and a jump to orange just
// above it, on through red to magenta at the top; ends and missing values held to the scale.
TEST(ExposureColors, HardBreakAtOneHundredPercent) {
    struct Case {
        double db;
        ColorValue want;
    };
    const Case cases[] = {{-40, makeColor(0, 90, 40)},
                          {-1e9, makeColor(0, 90, 40)},
                          {-std::numeric_limits<double>::infinity(), makeColor(0, 90, 40)},
                          {std::nan(""), makeColor(0, 90, 40)},
                          {-18, makeColor(40, 190, 0)},
                          {0, makeColor(235, 225, 0)},
                          {1e-9, makeColor(255, 140, 0)},
                          {10, makeColor(225, 0, 0)},
                          {20, makeColor(220, 0, 220)},
                          {1e9, makeColor(220, 0, 220)}};
    for (const Case& c : cases)
        EXPECT_EQ(exposureColor(c.db, -40, 20), c.want) << c.db;
    // Every colour within has more green than red, or is yellow; every colour over has no more
    // green than orange and is never green-dominated.
    for (double db = -40; db <= 20; db += 0.25) {
        const ColorValue c = exposureColor(db, -40, 20);
        if (db <= 0) {
            EXPECT_GE(greenOf(c) + 10, redOf(c)) << db;
            EXPECT_EQ(blueOf(c) > 40, false) << db;
        } else {
            EXPECT_LE(greenOf(c), 140) << db;
            EXPECT_GT(redOf(c), greenOf(c)) << db;
        }
    }
}
