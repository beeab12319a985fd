// The linear scale centred on 0, for a signed value (a difference): the surface heights and
// colours, the digits of the colour scale and of the box, and the 2D plot's axis.
#include "drawfixture.h"
#include "geometry.h"
#include "plotlayout.h"

#include <gtest/gtest.h>

TEST(CenteredScale, PlacesMinusTopAtTheBottomAndZeroInTheMiddle) {
    ScaleState s;
    s.mode = int32_t(ScaleKind::Linear);
    s.linTop = 4;
    s.ends.dataMax = 4;
    s.centered = true;
    const struct {
        double v, height;
        int32_t index;
    } cases[] = {{-4, -0.5, 0}, {0, 0, 50},        {4, 0.5, 99},
                 {2, 0.25, 75}, {-1e300, -0.5, 0}, {9, 0.5, 99}};
    for (const auto& c : cases) {
        const ScalePlace p = placeMagnitude(s, c.v);
        EXPECT_NEAR(p.height, c.height, 1e-12) << c.v;
        EXPECT_EQ(clampColorIndex(p.colorIndex, 100), std::max(c.index, 1)) << c.v;
    }
    // Infinite values (a zero on one side of a dB difference) sit at the ends.
    EXPECT_EQ(placeMagnitude(s, HUGE_VAL).colorIndex, 99);
    EXPECT_LE(placeMagnitude(s, -HUGE_VAL).colorIndex, 1);
    EXPECT_TRUE(std::isfinite(placeMagnitude(s, -HUGE_VAL).height));
}

TEST(CenteredScale, DigitsRunFromMinusTopToTop) {
    TVRDRAW e;
    setUpEngine(e, -1, 1, 5, -1, 1, 5);
    e.LinTop = 4;
    e.DataMax = 4;
    e.ScaleMode = 0;
    e.CenteredScale = true;
    const std::vector<double> col = colScaleDigitValues(e);
    ASSERT_EQ(col.size(), 11u);
    EXPECT_DOUBLE_EQ(col.front(), -4);
    EXPECT_DOUBLE_EQ(col[5], 0);
    EXPECT_DOUBLE_EQ(col.back(), 4);
    const std::vector<double> box = verticalDigitValues(e); // at 1/5 .. 5/5 of the height
    EXPECT_EQ(box, (std::vector<double>{-2.4, -0.8, 0.8, 2.4, 4}));
    e.CenteredScale = false;
    EXPECT_DOUBLE_EQ(colScaleDigitValues(e).front(), 0);

    ScaleState s = e.scaleState();
    s.centered = true;
    const VerticalAxis a = verticalAxis(s, false, 4);
    EXPECT_EQ(a.labels.front(), "4.00");
    EXPECT_EQ(a.labels[5], "0.00");
    EXPECT_EQ(a.labels.back(), "-4.00");
    EXPECT_EQ(verticalTitle(s, false, false, "", "dB"), "dB");
    PlotRect r{0, 0, 100, 100};
    EXPECT_EQ(curveY(s, r, 0, false), 50);
    EXPECT_EQ(curveY(s, r, 4, false), 0);
    EXPECT_EQ(curveY(s, r, -4, false), 100);
}
