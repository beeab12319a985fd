// From a panel pixel back to the scene plane and the grid.
#include "pick.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Pick, PanelPointOfKnownViews) {
    // A square panel of 260 px: the view volume spans -1.3 .. 1.3 both ways.
    struct Case {
        const char* what;
        double elevation, azimuth, zoom;
        ScenePoint p;
        double px, py;
    };
    const Case cases[] = {
        {"centre", 0, 0, 1, {0, 0, 0}, 130, 130},
        {"from above, +x right", 0, 0, 1, {0.5, 0, 0}, 180, 130},
        {"from above, +y up", 0, 0, 1, {0, 0.5, 0.3}, 130, 80},
        {"zoom 2 doubles the distance", 0, 0, 2, {0.5, 0, 0}, 230, 130},
        {"azimuth 90 turns +x up", 0, 90, 1, {0.5, 0, 0}, 130, 80},
        {"elevation 90: height is up", 90, 0, 1, {0, 0, 0.5}, 130, 80},
    };
    for (const Case& c : cases) {
        ViewCamera cam{260, 260, 4.0 / 3.0, c.elevation, c.azimuth, c.zoom};
        const PanelPoint at = panelPointOf(cam, c.p);
        EXPECT_NEAR(at.x, c.px, 1e-5) << c.what;
        EXPECT_NEAR(at.y, c.py, 1e-5) << c.what;
    }
    // A wide panel keeps the scale of the height: 1.3 * aspect across.
    ViewCamera wide{520, 260, 4.0 / 3.0, 0, 0, 1};
    EXPECT_NEAR(panelPointOf(wide, {0.5, 0, 0}).x, 260 + 0.5 / 2.6 * 260, 1e-5);
}

TEST(Pick, ScenePointAtInvertsTheProjection) {
    const ViewCamera cams[] = {
        {553, 392, 4.0 / 3.0, 65, 230, 1.346855},
        {553, 392, 4.0 / 3.0, 0, 0, 0.475},
        {300, 700, 4.0 / 3.0, -30, 17, 2.1},
    };
    const ScenePoint points[] = {{0, 0, -0.5}, {0.5, -0.25, 0.1}, {-0.4, 0.45, 0.5}};
    for (const ViewCamera& cam : cams)
        for (const ScenePoint& p : points) {
            const auto back = scenePointAt(cam, panelPointOf(cam, p), p.z);
            ASSERT_TRUE(back.has_value());
            EXPECT_NEAR(back->x, p.x, 1e-9);
            EXPECT_NEAR(back->y, p.y, 1e-9);
            EXPECT_EQ(back->z, p.z);
        }
    // A horizontal plane seen edge-on, or a panel of no size, has no point under the mouse.
    EXPECT_FALSE(scenePointAt({260, 260, 4.0 / 3.0, 90, 0, 1}, {130, 130}, 0));
    EXPECT_FALSE(scenePointAt({0, 260, 4.0 / 3.0, 0, 0, 1}, {130, 130}, 0));
    EXPECT_FALSE(scenePointAt({260, 260, 4.0 / 3.0, 0, 0, 0}, {130, 130}, 0));
}

TEST(Pick, NearestAxisIndex) {
    struct Case {
        double start, stop;
        int n;
        double c;
        int want; // -1: none
    };
    const Case cases[] = {
        {-1, 1, 5, 0, 2},      {-1, 1, 5, 0.24, 2},  {-1, 1, 5, 0.26, 3}, {-1, 1, 5, -1.24, 0},
        {-1, 1, 5, -1.26, -1}, {-1, 1, 5, 1.249, 4}, {-1, 1, 5, 1.3, -1}, {1, -1, 5, 0.6, 1},
        {0.5, 0.5, 3, 7, 0},   {2, 3, 1, -100, 0},   {0, 1, 0, 0, -1},    {0, 1, 4, NAN, -1},
    };
    for (const Case& c : cases) {
        const auto got = nearestAxisIndex(c.start, c.stop, c.n, c.c);
        EXPECT_EQ(got.value_or(-1), c.want)
            << c.start << ".." << c.stop << " n " << c.n << " at " << c.c;
    }
}
