// Where the boundary's metres land in the box: the grid's corners on the box's corners, in a
// horizontal level and in a vertical cut (the plane's own axes along the scene's X and Y).
#include "boundarydraw.h"
#include "drawfixture.h"
#include "plane.h"

#include <gtest/gtest.h>

namespace {

// Scene coordinates of a point in metres.
std::array<double, 3> scene(const BoundaryPlacement& p, double x, double y, double z) {
    const double m[3] = {x, y, z};
    std::array<double, 3> s{};
    for (int i = 0; i < 3; ++i)
        s[std::size_t(i)] = p.scale[i] * m[p.axis[i]] + p.offset[i];
    return s;
}

void expectNear(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(a[i], b[i], 1e-12) << i;
}

} // namespace

TEST(BoundaryPlacement, GridCornersOnTheBoxInALevelAndInAVerticalCut) {
    GridSpec g;
    g.xStart = -2;
    g.xStop = 2; // the longer side: 4 m over the box's 1
    g.nx = 5;
    g.yStart = -1;
    g.yStop = 1;
    g.ny = 3;
    g.zStart = 0;
    g.zStop = 3;
    g.nz = 4;
    TVRDRAW e;
    setUpEngine(e, -2, 2, 5, -1, 1, 3, 0, 3, 4);
    e.SetGrid(-2, 2, -1, 1, 0, 3, 5, 3, 4);
    const BoundaryPlacement level = boundaryPlacement(e);
    expectNear(scene(level, -2, -1, 0), {-0.5, -0.25, -0.5});
    expectNear(scene(level, 2, 1, 3), {0.5, 0.25, 0.5});

    // The X–Z cut through Y: the scene's X is x, its Y is z, its height is y.
    e.SetPlane(planeExtents(g, CutAxis::Y), planeLayout(g, CutAxis::Y));
    const BoundaryPlacement cut = boundaryPlacement(e);
    EXPECT_EQ(cut.axis[0], 0);
    EXPECT_EQ(cut.axis[1], 2);
    EXPECT_EQ(cut.axis[2], 1);
    expectNear(scene(cut, -2, -1, 0), {-0.5, -0.375, -0.5});
    expectNear(scene(cut, 2, 1, 3), {0.5, 0.375, 0.5});

    // One level: no height to spread over, everything on the floor.
    setUpEngine(e, -2, 2, 5, -1, 1, 3);
    e.SetGrid(-2, 2, -1, 1, 0, 0, 5, 3, 1);
    const BoundaryPlacement flat = boundaryPlacement(e);
    EXPECT_NEAR(scene(flat, 0, 0, 7)[2], -0.5, 1e-12);
}
