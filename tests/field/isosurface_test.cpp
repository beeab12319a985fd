// The boundary surface and its extent against a point source worked out by hand: |E| = k / r
// reaches the level L on the sphere of radius k / L.
#include "isosurface.h"
#include "pointsource.h"
#include "surfacefile.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>

namespace {

// Off the grid's points, so that no point lies at r = 0 and the sphere is not symmetric about
// the grid.
const PointSource kSource{1.0, 0.013, -0.021, 0.007};
constexpr double kLevel = 2.5; // V/m: the sphere of radius 0.4 m
constexpr double kRadius = 0.4;
constexpr double kStep = 0.05; // 41 points from -1 to 1

GridSpec cube(int n = 41, double lo = -1, double hi = 1) {
    return makeGrid(n, n, n, lo, hi, lo, hi, lo, hi);
}

double distanceFromSource(const SurfaceVertex& v) {
    return std::hypot(v.x - kSource.cx, v.y - kSource.cy, v.z - kSource.cz);
}

} // namespace

TEST(Isosurface, PointSourceGivesTheSphereOfRadiusKOverLevel) {
    const GridSpec g = cube();
    const FieldSet set = pointSourceSet(g, kSource);
    const MagnitudeValues values(set.points.span());
    const Isosurface s = extractIsosurface(g, values, kLevel);
    ASSERT_TRUE(s.anyOver);
    EXPECT_TRUE(s.closed());
    ASSERT_GT(s.triangles(), 1000u);

    double area = 0;
    for (std::size_t t = 0; t < s.triangles(); ++t) {
        const SurfaceVertex* v = &s.vertices[3 * t];
        double centroid[3] = {0, 0, 0};
        for (int q = 0; q < 3; ++q) {
            // Every corner on the sphere (linear interpolation between grid points is far
            // better than a step), its normal pointing away from the source.
            EXPECT_NEAR(distanceFromSource(v[q]), kRadius, 0.1 * kStep);
            const double out = (v[q].x - kSource.cx) * v[q].nx + (v[q].y - kSource.cy) * v[q].ny +
                               (v[q].z - kSource.cz) * v[q].nz;
            EXPECT_GT(out / distanceFromSource(v[q]), 0.95);
            centroid[0] += v[q].x / 3;
            centroid[1] += v[q].y / 3;
            centroid[2] += v[q].z / 3;
        }
        const double u[3] = {v[1].x - v[0].x, v[1].y - v[0].y, v[1].z - v[0].z};
        const double w[3] = {v[2].x - v[0].x, v[2].y - v[0].y, v[2].z - v[0].z};
        const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                             u[0] * w[1] - u[1] * w[0]};
        area += std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) / 2;
        // Wound counter-clockwise seen from outside.
        EXPECT_GT(n[0] * (centroid[0] - kSource.cx) + n[1] * (centroid[1] - kSource.cy) +
                      n[2] * (centroid[2] - kSource.cz),
                  0);
    }
    EXPECT_NEAR(area, 4 * M_PI * kRadius * kRadius, 0.02 * 4 * M_PI * kRadius * kRadius);

    // Closed: every edge of the shared-corner mesh belongs to exactly two triangles, once in
    // each direction.
    const IndexedSurface m = indexSurface(s);
    std::map<std::pair<uint32_t, uint32_t>, int> edges;
    for (std::size_t t = 0; t < m.corners.size(); t += 3)
        for (int q = 0; q < 3; ++q)
            ++edges[{m.corners[t + std::size_t(q)], m.corners[t + std::size_t((q + 1) % 3)]}];
    for (const auto& [e, n] : edges) {
        EXPECT_EQ(n, 1);
        EXPECT_EQ(edges.count({e.second, e.first}), 1u);
    }
    // Euler's characteristic of a sphere.
    EXPECT_EQ(int64_t(m.points.size()) - int64_t(edges.size() / 2) + int64_t(m.corners.size() / 3),
              2);
}

TEST(Isosurface, ExtentAndCylinderAboutTheFeedWithinOneGridStep) {
    const GridSpec g = cube();
    const FieldSet set = pointSourceSet(g, kSource);
    const MagnitudeValues values(set.points.span());
    const Isosurface s = extractIsosurface(g, values, kLevel);
    const BoundaryExtent x = boundaryExtent(s, g, kSource.cx, kSource.cy, kSource.cz);
    for (std::size_t q = 0; q < 6; ++q) {
        EXPECT_NEAR(x.reach[q], kRadius, kStep) << gridSideName(GridSide(q));
        EXPECT_FALSE(x.atLeast[q]);
    }
    const double c[3] = {kSource.cx, kSource.cy, kSource.cz};
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(x.boxMin[a], c[a] - kRadius, kStep);
        EXPECT_NEAR(x.boxMax[a], c[a] + kRadius, kStep);
    }
    EXPECT_NEAR(x.radius, kRadius, kStep);
    EXPECT_FALSE(x.radiusAtLeast);
    EXPECT_NEAR(x.zMin, kSource.cz - kRadius, kStep);
    EXPECT_NEAR(x.zMax, kSource.cz + kRadius, kStep);

    // About another centre: the distances are measured from it.
    const BoundaryExtent off = boundaryExtent(s, g, 0.3, 0, 0);
    EXPECT_NEAR(off.reach[0], kSource.cx + kRadius - 0.3, kStep);
    EXPECT_NEAR(off.reach[1], 0.3 - (kSource.cx - kRadius), kStep);
    EXPECT_NEAR(off.radius, std::hypot(0.3 - kSource.cx, kSource.cy) + kRadius, kStep);
}

TEST(Isosurface, ExposureQuotientAtOneHundredPercentIsTheSphereAtTheLevel) {
    // Q = (|E| / E_RL)², at 100 % where |E| = E_RL: radius k / E_RL.
    const GridSpec g = cube();
    const double eLevel = 27.7;
    const PointSource src{eLevel * kRadius, kSource.cx, kSource.cy, kSource.cz};
    const FieldSet set = pointSourceSet(g, src);
    const ExposureRule rule(set.points.span(), {}, eLevel, 0.073);
    const QuotientValues values(rule);
    const Isosurface s = extractIsosurface(g, values, 1.0);
    const BoundaryExtent x = boundaryExtent(s, g, src.cx, src.cy, src.cz);
    EXPECT_TRUE(s.closed());
    for (std::size_t q = 0; q < 6; ++q)
        EXPECT_NEAR(x.reach[q], kRadius, kStep);
    // At 25 %: |E| = E_RL / 2, twice as far.
    const BoundaryExtent quarter =
        boundaryExtent(extractIsosurface(g, values, 0.25), g, src.cx, src.cy, src.cz);
    EXPECT_NEAR(quarter.radius, 2 * kRadius, kStep);
}

TEST(Isosurface, TheSameSurfaceOnOneThreadAsOnMany) {
    const GridSpec g = cube(33);
    const FieldSet set = pointSourceSet(g, kSource);
    const MagnitudeValues values(set.points.span());
    const Isosurface one = extractIsosurface(g, values, kLevel, 1);
    const Isosurface many = extractIsosurface(g, values, kLevel, 7);
    ASSERT_EQ(one.vertices.size(), many.vertices.size());
    for (std::size_t i = 0; i < one.vertices.size(); ++i) {
        EXPECT_EQ(one.vertices[i].x, many.vertices[i].x);
        EXPECT_EQ(one.vertices[i].nz, many.vertices[i].nz);
    }
}

// A grid that cuts the sphere on one side: the region over the level reaches that side, which
// is named; the distance there is the grid's edge, flagged as a lower bound, and no distance
// is shorter than the region reaches on the grid.
TEST(Isosurface, OpenRegionNamesTheSideAndNeverShortensTheDistance) {
    struct Case {
        const char* side;
        GridSpec grid;
    };
    const double r = kRadius, cx = kSource.cx, cy = kSource.cy, cz = kSource.cz;
    // Each grid ends 0.2 m from the source on one side (the sphere reaches 0.4 m).
    const Case cases[] = {
        {"+x", makeGrid(41, 41, 41, cx - 1, cx + 0.2, -1, 1, -1, 1)},
        {"-x", makeGrid(41, 41, 41, cx - 0.2, cx + 1, -1, 1, -1, 1)},
        {"+y", makeGrid(41, 41, 41, -1, 1, cy - 1, cy + 0.2, -1, 1)},
        {"-y", makeGrid(41, 41, 41, -1, 1, cy - 0.2, cy + 1, -1, 1)},
        {"+z", makeGrid(41, 41, 41, -1, 1, -1, 1, cz - 1, cz + 0.2)},
        {"-z", makeGrid(41, 41, 41, -1, 1, -1, 1, cz - 0.2, cz + 1)},
        // An axis that runs downwards: its first point is its largest x.
        {"+x", makeGrid(41, 41, 41, cx + 0.2, cx - 1, -1, 1, -1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        const FieldSet set = pointSourceSet(c.grid, kSource);
        const MagnitudeValues values(set.points.span());
        const Isosurface s = extractIsosurface(c.grid, values, kLevel);
        EXPECT_FALSE(s.closed());
        EXPECT_EQ(openBoundaryMessage(s, "100 %"),
                  std::string("the region over 100 % reaches the grid's ") + c.side +
                      " side: compute a larger grid");
        const BoundaryExtent x = boundaryExtent(s, c.grid, cx, cy, cz);
        for (std::size_t q = 0; q < 6; ++q) {
            const bool open = gridSideName(GridSide(q)) == std::string(c.side);
            EXPECT_EQ(x.atLeast[q], open);
            // The open side's distance is the grid's edge, 0.2 m; the others the sphere's.
            EXPECT_NEAR(x.reach[q], open ? 0.2 : r, open ? 1e-9 : kStep);
            EXPECT_GE(x.reach[q], open ? 0.2 - 1e-9 : r - kStep);
        }
        EXPECT_TRUE(x.radiusAtLeast == (c.side[1] != 'z'));
        EXPECT_GE(x.radius, 0.2);
    }
    // Several sides at once are named together.
    const GridSpec corner = makeGrid(31, 31, 31, -1, cx + 0.2, cy - 0.2, 1, -1, 1);
    const FieldSet set = pointSourceSet(corner, kSource);
    const MagnitudeValues values(set.points.span());
    EXPECT_EQ(openBoundaryMessage(extractIsosurface(corner, values, kLevel), "2.5 V/m"),
              "the region over 2.5 V/m reaches the grid's +x and -y sides: compute a larger grid");
}

TEST(Isosurface, NothingOverNotANumberAndFlatGrids) {
    const GridSpec g = cube(9);
    FieldSet set = pointSourceSet(g, kSource);
    const MagnitudeValues values(set.points.span());
    // The largest value lies below the level: no boundary at all.
    const Isosurface none = extractIsosurface(g, values, set.max * 1.01);
    EXPECT_FALSE(none.anyOver);
    EXPECT_EQ(none.triangles(), 0u);
    EXPECT_TRUE(none.closed());
    // A value that is not a number counts as over the level, never as within it.
    set.points[std::size_t(recordIndex(9, 9, 2, 2, 2))].magnitude = std::nan("");
    const Isosurface nan = extractIsosurface(g, values, set.max * 1.01);
    EXPECT_TRUE(nan.anyOver);
    EXPECT_GT(nan.triangles(), 0u);
    for (const SurfaceVertex& v : nan.vertices)
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.nx));
    // One plane: no 3-D boundary.
    EXPECT_EQ(boundaryGridError(makeGrid(10, 10, 1)),
              "the field has 10 x 10 x 1 points: a boundary needs a 3-D grid of at least 2 points "
              "on every axis");
    EXPECT_EQ(extractIsosurface(makeGrid(10, 10, 1), values, 1).triangles(), 0u);
    EXPECT_TRUE(boundaryGridError(g).empty());
}

TEST(Isosurface, EveryFewPointsGiveACoarseCopyOfTheSameSphere) {
    const GridSpec g = cube(); // 41 points, 0.05 m
    const GridSpec coarse = subsampledGrid(g, 3);
    EXPECT_EQ(coarse.nx, 14);
    EXPECT_DOUBLE_EQ(coarse.xStop, -1 + 13 * 3 * kStep); // the last point on the step
    EXPECT_EQ(subsampledGrid(makeGrid(5, 5, 1), 2).nz, 1);
    const FieldSet set = pointSourceSet(g, kSource);
    const MagnitudeValues values(set.points.span());
    const SubsampledValues every3(values, g, 3);
    // The coarse grid's point (1, 2, 3) is the full grid's (3, 6, 9).
    EXPECT_EQ(every3.at(std::size_t(recordIndex(14, 14, 1, 2, 3))),
              values.at(std::size_t(recordIndex(41, 41, 3, 6, 9))));
    const Isosurface full = extractIsosurface(g, values, kLevel);
    const Isosurface s = extractIsosurface(coarse, every3, kLevel);
    EXPECT_TRUE(s.closed());
    EXPECT_LT(s.triangles() * 5, full.triangles());
    for (const SurfaceVertex& v : s.vertices)
        EXPECT_NEAR(distanceFromSource(v), kRadius, 3 * kStep);
}
