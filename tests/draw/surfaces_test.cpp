// The geometry of the surface and reference grid (no GL context needed).
#include "drawfixture.h"
#include "geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Gives the pattern list's one strip primitive, which holds the whole surface. The reference
// points into the engine's own list, so the tests call this again after each build.
const Primitive& gridOf(const TVRDRAW& e) {
    const DrawList* d = e.ListGeometry(e.ListPattern);
    EXPECT_NE(d, nullptr);
    const auto rows = d->primsOf(PrimKind::QuadStripRows);
    EXPECT_EQ(rows.size(), 1u);
    return *rows.front();
}

// The order matters to the tests below: first the lines along X, one per chosen row, then the
// lines along Y, one per chosen column.
std::vector<const Primitive*> refLines(const TVRDRAW& e) {
    return e.ListGeometry(e.ListRefGrid)->primsOf(PrimKind::LineStrip);
}

// Smallest coordinate on one axis (0 = X, 1 = Y, 2 = Z), with three floats per vertex in xyz. A
// primitive without vertices gives the largest float, which fails any comparison with a real
// position.
float minOf(const Primitive& p, int axis) {
    float m = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < p.vertexCount(); ++i)
        m = std::min(m, p.xyz[3 * i + std::size_t(axis)]);
    return m;
}
float maxOf(const Primitive& p, int axis) {
    // The start is minus the largest float, because numeric_limits<float>::min() is the smallest
    // positive normal value and would hide a maximum below zero.
    float m = -std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < p.vertexCount(); ++i)
        m = std::max(m, p.xyz[3 * i + std::size_t(axis)]);
    return m;
}

// Holds an engine and the plane it draws. A test calls grid() first, may then change modes or
// scale fields, and calls build() to turn that state into lists; changes made after build() need
// another build().
struct SurfaceTest : testing::Test {
    TVRDRAW e;
    std::vector<FieldPoint> pts;
    // Sets up the engine's grid and the points together so that counts and extents agree, then
    // fits the scale to the magnitudes. The default magnitude depends on the column alone: 0.1,
    // 0.2 and so on along X.
    void grid(
        double xs, double xe, int nx, double ys, double ye, int ny,
        std::function<double(int, int)> f = [](int ix, int) { return 0.1 * (ix + 1); }) {
        setUpEngine(e, xs, xe, nx, ys, ye, ny);
        pts = makePlane(xs, xe, nx, ys, ye, ny, 0, f);
        double mx = 0, mn = 1e15;
        for (const FieldPoint& p : pts) {
            mx = std::max(mx, p.magnitude);
            mn = std::min(mn, p.magnitude);
        }
        e.SetScaleRange(mn, mx);
        // NiceTop may differ from the plain maximum, so tests that need an exact height or colour
        // on the linear scale set LinTop themselves after grid().
        e.LinTop = NiceTop(mx);
    }
    // The default slice indices of -1 name no row or column; tests that look at slice lines pass
    // real ones.
    void build(int ix = -1, int iy = -1, int iz = 0) { e.BuildLists(pts, ix, iy, iz, true); }
};

// Both axes are divided by the larger extent, so proportions are kept: X reaches 2 / 4 = 0.5 from
// the centre and Y only 1 / 4 = 0.25.
TEST_F(SurfaceTest, GridOfFourByTwoMetresSpansHalfAndQuarter) {
    grid(-2, 2, 41, -1, 1, 21);
    build();
    EXPECT_DOUBLE_EQ(e.Span, 4.0);
    const Primitive& g = gridOf(e);
    EXPECT_FLOAT_EQ(minOf(g, 0), -0.5f);
    EXPECT_FLOAT_EQ(maxOf(g, 0), 0.5f);
    EXPECT_FLOAT_EQ(minOf(g, 1), -0.25f);
    EXPECT_FLOAT_EQ(maxOf(g, 1), 0.25f);
}

// X and Y differ in centre, extent and count: a mix-up of the two shows in every vertex.
TEST_F(SurfaceTest, OffCentreGridOfUnequalCounts) {
    grid(0, 4, 41, -3, -1, 21, [](int ix, int iy) { return 0.01 + 0.02 * ix + 0.001 * iy; });
    build();
    EXPECT_DOUBLE_EQ(e.Span, 4.0);
    const Primitive& g = gridOf(e);
    EXPECT_EQ(g.rowLength, 41);
    ASSERT_EQ(g.vertexCount(), 41u * 21u);
    EXPECT_EQ(g.stripCount(), 20u);
    // Taken after build(), so that the expected heights and colours come from the same scale as
    // the vertices.
    const ScaleState s = e.scaleState();
    for (int iy = 0; iy < 21; ++iy)
        for (int ix = 0; ix < 41; ++ix) {
            // Points and vertices share one order, row by row with X running fastest: ix = 3, iy =
            // 2 is number 2 * 41 + 3 = 85.
            const std::size_t i = std::size_t(iy * 41 + ix);
            // The plane's centre is (2, -2) and the span 4, so x = 0 lands at (0 - 2) / 4 = -0.5
            // and y = -3 at (-3 + 2) / 4 = -0.25.
            ASSERT_NEAR(g.x(i), (axisCoord(0, 4, 41, ix) - 2) / 4, 1e-6) << ix << "," << iy;
            ASSERT_NEAR(g.y(i), (axisCoord(-3, -1, 21, iy) + 2) / 4, 1e-6) << ix << "," << iy;
            const ScalePlace place = placeMagnitude(s, pts[i].magnitude);
            ASSERT_NEAR(g.z(i), place.height, 1e-6) << ix << "," << iy;
            ASSERT_FLOAT_EQ(g.rgb[3 * i], float(e.GetColor(place.colorIndex).r));
        }
    EXPECT_FLOAT_EQ(minOf(g, 0), -0.5f);
    EXPECT_FLOAT_EQ(maxOf(g, 0), 0.5f);
    EXPECT_FLOAT_EQ(minOf(g, 1), -0.25f);
    EXPECT_FLOAT_EQ(maxOf(g, 1), 0.25f);

    // Reference grid: every second row (21 / 10 = 2) and every fourth column (41 / 10 = 4).
    const auto lines = refLines(e);
    // Rows 0, 2, ... 20 and columns 0, 4, ... 40 are 11 each, with both edges included. A line
    // still passes through every point along its length, hence 41 and 21 vertices.
    ASSERT_EQ(lines.size(), 11u + 11u);
    for (int i = 0; i < 11; ++i) {
        const Primitive* row = lines[std::size_t(i)];
        ASSERT_EQ(row->vertexCount(), 41u);
        EXPECT_NEAR(row->y(0), (axisCoord(-3, -1, 21, 2 * i) + 2) / 4, 1e-6);
        EXPECT_NEAR(row->y(40), row->y(0), 1e-6);
        EXPECT_FLOAT_EQ(row->x(0), -0.5f);
        EXPECT_FLOAT_EQ(row->x(40), 0.5f);
        const Primitive* col = lines[std::size_t(11 + i)];
        ASSERT_EQ(col->vertexCount(), 21u);
        EXPECT_NEAR(col->x(0), (axisCoord(0, 4, 41, 4 * i) - 2) / 4, 1e-6);
        EXPECT_FLOAT_EQ(col->y(0), -0.25f);
        EXPECT_FLOAT_EQ(col->y(20), 0.25f);
    }
}

// With a rule installed, the surface and the slice lines are those of the points whose
// magnitudes are the rule's values.
TEST_F(SurfaceTest, ARuleOfTheShownValueDrawsItsValues) {
    // The rule reads a field other than the magnitude, so a drawing step that bypasses it gives
    // different vertices.
    struct XAmplitude : PointValueRule {
        double valueAt(const FieldPoint& p) const override { return p.ampX; }
    } rule;
    auto points = makePlane(-1, 1, 5, -1, 1, 4, 0, [](int ix, int iy) { return 0.1 * (ix + iy); });
    // Copied before ampX is filled in: this plane carries the rule's values only as magnitudes, so
    // it has to be drawn with no rule installed.
    auto shown = points;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Gives 0, 0.35, 0.15, 0.5 and so on, a sequence unrelated to the magnitudes 0.1 * (ix +
        // iy).
        points[i].ampX = 0.05 * double((i * 7) % 11);
        shown[i].magnitude = points[i].ampX;
    }
    setUpEngine(e, -1, 1, 5, -1, 1, 4);
    e.FieldAxis = 1; // the slice line follows the surface
    for (const SurfaceRule r : {SurfaceRule::Lin, SurfaceRule::Db, SurfaceRule::Flat}) {
        const SurfaceLists plain = surfaceGeometry(e, shown, r, 0);
        e.ValueRule = &rule;
        const SurfaceLists ruled = surfaceGeometry(e, points, r, 0);
        const SliceLists line = sliceLineGeometry(e, points, true, 2, 0);
        // The engine holds a bare pointer to the local rule. Clearing it here lets the slice line
        // of the plain points below, and the next round's plain surface, use their magnitudes.
        e.ValueRule = nullptr;
        EXPECT_EQ(ruled.pattern.prims[0].xyz, plain.pattern.prims[0].xyz);
        EXPECT_EQ(ruled.pattern.prims[0].rgb, plain.pattern.prims[0].rgb);
        EXPECT_EQ(line.line.prims[0].xyz,
                  sliceLineGeometry(e, shown, true, 2, 0).line.prims[0].xyz);
    }
}

// Vertices are stored once per point, 4 x 7 = 28, and neighbouring strips share a row; so 3 strips
// of 14 vertices refer to 42 vertices in all.
TEST_F(SurfaceTest, StripsJoinNeighbouringRows) {
    grid(0, 1, 7, 0, 3, 4);
    build();
    const Primitive& g = gridOf(e);
    EXPECT_EQ(g.rowLength, 7);
    EXPECT_EQ(g.vertexCount(), 28u);
    EXPECT_EQ(g.stripCount(), 3u);         // NY - 1 strips
    EXPECT_EQ(g.stripVertexCount(), 14u);  // of 2 x NX vertices
    EXPECT_EQ(g.rgb.size(), g.xyz.size()); // a colour per vertex
}

TEST_F(SurfaceTest, ReferenceGridOf101PointsEveryTenthLine) {
    // The step is 101 / 10 = 10, which ends exactly on point 100, so the last line lies on the
    // edge of the plane.
    grid(-5, 5, 101, -5, 5, 101);
    build();
    const auto lines = refLines(e);
    ASSERT_EQ(lines.size(), 22u);
    const UnitFrame f = unitFrame(-5, 5, -5, 5);
    for (int i = 0; i < 11; ++i) {
        // along X through rows 0, 10, ... 100
        ASSERT_EQ(lines[std::size_t(i)]->vertexCount(), 101u);
        EXPECT_FLOAT_EQ(lines[std::size_t(i)]->y(0),
                        float(f.sceneY(axisCoord(-5, 5, 101, 10 * i))));
        // along Y through columns 0, 10, ... 100
        const Primitive* c = lines[std::size_t(11 + i)];
        ASSERT_EQ(c->vertexCount(), 101u);
        EXPECT_FLOAT_EQ(c->x(0), float(f.sceneX(axisCoord(-5, 5, 101, 10 * i))));
    }
}

// With 7 and 5 points the integer division by 10 gives 0, and the step must still be 1. Kinds 0 to
// 3 are the scale modes with FieldAxis 1; kind 4 is the flat plane, FieldAxis 0, in scale mode 1.
TEST_F(SurfaceTest, ReferenceGridBelowTenPointsHasEveryLineInEveryMode) {
    grid(0, 2, 7, 0, 1, 5);
    for (int kind = 0; kind < 5; ++kind) {
        e.FieldAxis = kind == 4 ? 0 : 1;
        e.ScaleMode = kind == 4 ? 1 : kind;
        build();
        const auto lines = refLines(e);
        ASSERT_EQ(lines.size(), 5u + 7u) << "kind " << kind;
        for (int r = 0; r < 5; ++r)
            EXPECT_EQ(lines[std::size_t(r)]->vertexCount(), 7u);
        for (int c = 0; c < 7; ++c)
            EXPECT_EQ(lines[std::size_t(5 + c)]->vertexCount(), 5u);
    }
}

// A strip needs two rows, so there is none here, and a line along Y would have a single vertex, so
// those are left out too. Only the row itself remains, with its 6 points.
TEST_F(SurfaceTest, OneRowGivesNoStripAndOneLineAlongX) {
    grid(0, 1, 6, 0, 0, 1);
    build();
    EXPECT_EQ(gridOf(e).stripCount(), 0u);
    const auto lines = refLines(e);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->vertexCount(), 6u);
    EXPECT_TRUE(allFinite(*e.ListGeometry(e.ListPattern)));
}

TEST_F(SurfaceTest, OneColumnGivesTwoVertexStripsAndOneLineAlongY) {
    grid(0, 0, 1, 0, 1, 6);
    build();
    const Primitive& g = gridOf(e);
    // Six rows of one point give five strips, each with just the two ends of a segment and no
    // area.
    EXPECT_EQ(g.stripCount(), 5u);
    EXPECT_EQ(g.stripVertexCount(), 2u);
    const auto lines = refLines(e);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->vertexCount(), 6u);
    // An axis of zero extent sits at the centre of the box.
    EXPECT_FLOAT_EQ(lines[0]->x(0), 0.0f);
}

// Both extents are 0, so the span is 0 as well, and dividing by it unguarded would put NaN or
// infinity into the vertices.
TEST_F(SurfaceTest, SinglePointGridIsFinite) {
    grid(3, 3, 1, 3, 3, 1);
    build(0, 0, 0);
    EXPECT_EQ(e.Span, 0.0);
    EXPECT_TRUE(allListsFinite(e));
}

// The height is -1 in each scale mode, below the box floor at -0.5, and the reference grid lies at
// the same height as the surface.
TEST_F(SurfaceTest, TwoDPatternLaysTheSurfaceAtMinusOne) {
    grid(0, 1, 5, 0, 1, 5);
    e.ViewMode = 1;
    for (int mode = 0; mode < 4; ++mode) {
        e.ScaleMode = mode;
        build();
        const Primitive& g = gridOf(e);
        EXPECT_FLOAT_EQ(minOf(g, 2), -1.0f);
        EXPECT_FLOAT_EQ(maxOf(g, 2), -1.0f);
        for (const Primitive* l : refLines(e))
            EXPECT_FLOAT_EQ(l->z(0), -1.0f);
    }
}

// With FieldAxis 0 the height comes from the slice index and not from the magnitudes, which vary
// here from 0.1 to 6.1 without moving a vertex.
TEST_F(SurfaceTest, FlatPlaneSitsAtItsSliceHeightInEveryViewMode) {
    setUpEngine(e, 0, 1, 4, 0, 1, 4, 0.5, 2.5, 5);
    pts = makePlane(0, 1, 4, 0, 1, 4, 1.5, [](int ix, int iy) { return 0.1 + ix + iy; });
    e.SetScaleRange(0.1, 6.1);
    e.FieldAxis = 0;
    for (int view = 0; view < 3; ++view) {
        e.ViewMode = view;
        // Slice 2 of the 5 levels, the one at z = 1.5, matching the plane's points.
        e.BuildLists(pts, 1, 1, 2, true);
        const Primitive& g = gridOf(e);
        EXPECT_FLOAT_EQ(minOf(g, 2), 0.0f); // 2 / 4 - 0.5
        EXPECT_FLOAT_EQ(maxOf(g, 2), 0.0f);
        for (const Primitive* l : refLines(e))
            EXPECT_FLOAT_EQ(l->z(0), 0.0f);
    }
    EXPECT_DOUBLE_EQ(flatHeight(0, 5), -0.5);
    EXPECT_DOUBLE_EQ(flatHeight(4, 5), 0.5);
    EXPECT_DOUBLE_EQ(flatHeight(5, 5), 0.5); // one past the last level stays on the top
    // With a single level the divisor NZ - 1 would be 0; the plane then lies on the floor,
    // whatever the index.
    EXPECT_DOUBLE_EQ(flatHeight(0, 1), -0.5);
    EXPECT_DOUBLE_EQ(flatHeight(3, 1), -0.5);
}

TEST_F(SurfaceTest, FlatPlaneColoursFollowTheDbRuleInDbuvMode) {
    // Magnitudes 0.001, 0.01, 0.1, 1 and 10, which are 20 dB apart. The single row makes vertex ix
    // the same as point ix.
    grid(0, 1, 5, 0, 1, 1, [](int ix, int) { return std::pow(10.0, ix) * 1e-3; });
    e.FieldAxis = 0;
    e.ScaleMode = 2;
    build();
    const Primitive& g = gridOf(e);
    ScaleState s = e.scaleState();
    // Changes only the local copy: the engine has drawn in mode 2, and the expected colours are
    // those of mode 1.
    s.mode = 1;
    for (int ix = 0; ix < 5; ++ix) {
        const Rgb c = e.GetColor(placeMagnitude(s, pts[std::size_t(ix)].magnitude).colorIndex);
        EXPECT_FLOAT_EQ(g.rgb[3 * std::size_t(ix)], float(c.r));
        EXPECT_FLOAT_EQ(g.rgb[3 * std::size_t(ix) + 2], float(c.b));
    }
}

// The view mode changes the first operation of the pattern list, which sets how the polygons are
// drawn. Going back to mode 0 must set filling again.
TEST_F(SurfaceTest, ThreeDGridDrawsTheStripsAsLines) {
    grid(0, 1, 5, 0, 1, 5);
    e.ViewMode = 2;
    build();
    const DrawList* d = e.ListGeometry(e.ListPattern);
    ASSERT_FALSE(d->ops.empty());
    EXPECT_EQ(d->ops.front().kind, DrawOp::PolygonLine);
    e.ViewMode = 0;
    build();
    EXPECT_EQ(e.ListGeometry(e.ListPattern)->ops.front().kind, DrawOp::PolygonFill);
}

TEST_F(SurfaceTest, MaximumSitsAtTheTopOfTheScale) {
    grid(0, 1, 5, 0, 1, 3, [](int ix, int iy) { return 0.01 + 0.6 * ix + 0.01 * iy; }); // max 2.43
    // In this mode the scale ends at the data's maximum, so no rounding of the top has to be
    // removed first.
    e.ScaleMode = 1;
    build();
    EXPECT_FLOAT_EQ(maxOf(gridOf(e), 2), 0.5f);
    e.ScaleMode = 0;
    e.Normalized = true;
    // Replaces the value from NiceTop by the exact maximum, 0.01 + 0.6 * 4 + 0.01 * 2 = 2.43, so
    // that the highest point reaches 0.5 on the linear scale.
    e.LinTop = 2.43;
    build();
    EXPECT_FLOAT_EQ(maxOf(gridOf(e), 2), 0.5f);
    e.ScaleMode = 2;
    build();
    // Here the top of the scale is not the maximum itself. DbuvFrac over the scale's width is the
    // offset from the top, and the next check requires it to be negative.
    EXPECT_NEAR(maxOf(gridOf(e), 2), 0.5 + e.DbuvFrac / (e.DbuvTop - e.DbuvBottom), 1e-6);
    EXPECT_LT(maxOf(gridOf(e), 2), 0.5f);
}

TEST_F(SurfaceTest, LinearColoursComeFromTheTable) {
    grid(0, 1, 3, 0, 1, 1, [](int ix, int) { return 0.5 * ix; }); // 0, 0.5, 1
    e.LinTop = 1.0;
    build();
    const Primitive& g = gridOf(e);
    // On a linear scale with top 1, the values 0, 0.5 and 1 take entries 1, 50 and 99. Colours are
    // stored as three floats per vertex, so rgb[3] is the second vertex's red and rgb[7] the
    // third's green.
    const ColorValue first = e.ColorTable[1], mid = e.ColorTable[50], top = e.ColorTable[99];
    EXPECT_FLOAT_EQ(g.rgb[0], redOf(first) / 255.0f);
    EXPECT_FLOAT_EQ(g.rgb[2], blueOf(first) / 255.0f);
    EXPECT_FLOAT_EQ(g.rgb[3], redOf(mid) / 255.0f);
    EXPECT_FLOAT_EQ(g.rgb[7], greenOf(top) / 255.0f);
    EXPECT_FLOAT_EQ(g.z(0), -0.5f);
    EXPECT_FLOAT_EQ(g.z(2), 0.5f);
}

TEST_F(SurfaceTest, ZeroMagnitudesAndZeroWidthScalesStayFinite) {
    // The first column is 0, whose logarithm is minus infinity; on the dB scales it has to be held
    // at the bottom.
    grid(0, 1, 4, 0, 1, 4, [](int ix, int) { return ix == 0 ? 0.0 : 1.0; });
    for (int mode = 0; mode < 4; ++mode) {
        e.ScaleMode = mode;
        build(1, 1, 0);
        EXPECT_TRUE(allListsFinite(e)) << "mode " << mode;
        EXPECT_FLOAT_EQ(minOf(gridOf(e), 2), -0.5f); // 0 sits at the bottom on every scale
    }
    // Equal extremes: a dB scale of width 0.
    grid(0, 1, 4, 0, 1, 4, [](int, int) { return 2.0; });
    EXPECT_EQ(e.DbBottom, 0.0);
    // Starts at 1 because only the dB scales lose their width when minimum and maximum are equal;
    // the linear one still runs from 0 to LinTop.
    for (int mode = 1; mode < 4; ++mode) {
        e.ScaleMode = mode;
        build(1, 1, 0);
        EXPECT_TRUE(allFinite(*e.ListGeometry(e.ListPattern)));
        EXPECT_TRUE(allFinite(*e.ListGeometry(e.ListSliceX)));
    }
    // No data at all: DataMax 0.
    e.SetScaleRange(0, 0);
    // A top of 0 would be the divisor of the linear scale. The points keep their magnitude of 2,
    // so values above an empty scale are covered as well.
    e.LinTop = 0;
    for (int mode = 0; mode < 4; ++mode) {
        e.ScaleMode = mode;
        build(1, 1, 0);
        EXPECT_TRUE(allListsFinite(e));
    }
}

TEST_F(SurfaceTest, BrokenCoordinatesDoNotReachAVertex) {
    grid(0, 1, 3, 0, 1, 3);
    // In this 3 x 3 plane, points 4 and 5 lie in the middle row, which the slice at Y index 1 runs
    // through; point 6 begins the last row.
    pts[4].x = std::numeric_limits<double>::quiet_NaN();
    pts[5].y = std::numeric_limits<double>::infinity();
    // Finite as a double but far beyond the range of float, so it must be limited before it is
    // stored in a vertex.
    pts[6].magnitude = 1e300;
    build(1, 1, 0);
    EXPECT_TRUE(allFinite(*e.ListGeometry(e.ListPattern)));
    EXPECT_TRUE(allFinite(*e.ListGeometry(e.ListRefGrid)));
    EXPECT_TRUE(allFinite(*e.ListGeometry(e.ListSliceX)));
}

TEST_F(SurfaceTest, ShortPointSpanDrawsOnlyCompleteRows) {
    grid(0, 1, 4, 0, 1, 4);
    std::vector<FieldPoint> part(pts.begin(), pts.begin() + 9); // two rows and a bit
    e.BuildLists(part, 1, 3, 0, true);
    // 9 points at 4 per row make two complete rows, 8 vertices and one strip; the ninth point is
    // dropped.
    EXPECT_EQ(gridOf(e).vertexCount(), 8u);
    EXPECT_EQ(gridOf(e).stripCount(), 1u);
    // The Y slice index 3 lies beyond the rows that exist: an empty line.
    EXPECT_EQ(e.ListGeometry(e.ListSliceX)->vertexTotal(), 0u);
}

TEST_F(SurfaceTest, InvalidDataKeepsTheSurfaceAndDropsTheSliceLines) {
    grid(0, 1, 4, 0, 1, 4);
    build(1, 1, 0);
    // Kept as a number, since the second build works on the same list.
    const std::size_t before = gridOf(e).vertexCount();
    ASSERT_TRUE(e.ListGeometry(e.ListSliceX)->built);
    e.XStop = 3; // the box follows, the surface does not
    // The last argument marks the data as invalid although the points are still passed. Span is
    // recomputed from the new box, 3 by 1, while the surface keeps its 16 vertices.
    e.BuildLists(pts, 1, 1, 0, false);
    EXPECT_EQ(gridOf(e).vertexCount(), before);
    EXPECT_DOUBLE_EQ(e.Span, 3.0);
    EXPECT_FALSE(e.ListGeometry(e.ListSliceX)->built);
    EXPECT_FALSE(e.ListGeometry(e.ListSliceY)->built);
    EXPECT_FALSE(e.ListGeometry(e.ListWallX)->built);
    EXPECT_TRUE(e.ListGeometry(e.ListCord)->built);
    EXPECT_TRUE(e.ListGeometry(e.ListDigits)->built);
    EXPECT_TRUE(e.ListGeometry(e.ListColScale)->built);
}

// The 96 glyph lists take the names 1 to 96, so the first scene list is 97. Changing GlyphCount
// would shift every scene name below.
TEST(EngineNames, SceneListNamesFollowTheGlyphLists) {
    TVRDRAW e;
    e.InitGL(nullptr);
    e.InitFont();
    EXPECT_EQ(e.FirstGlyph, 30);
    EXPECT_EQ(e.GlyphCount, 96);
    EXPECT_EQ(e.ListPattern, 97u);
    EXPECT_EQ(e.ListSliceX, 101u);
    EXPECT_EQ(e.ListSliceY, 102u);
    EXPECT_EQ(e.ListCord, 104u);
    EXPECT_EQ(e.ListWallX, 105u);
    EXPECT_EQ(e.ListWallY, 106u);
    EXPECT_EQ(e.ListColScale, 107u);
    EXPECT_EQ(e.ListRefGrid, 108u);
    EXPECT_EQ(e.ListArrows, 109u);
    EXPECT_EQ(e.ListDigits, 110u);
    EXPECT_EQ(e.ColorCount, 100);
    EXPECT_DOUBLE_EQ(e.Distance, 4.0 / 3.0);
    EXPECT_EQ(e.Elevation, 65);
    EXPECT_EQ(e.Azimuth, 230);
}

// The arguments are start and stop for X, Y and Z, then the three counts. Span stays at 7 although
// the extents would give 4; it is BuildLists that works it out.
TEST(EngineNames, SetGridCopiesAndLeavesSpan) {
    TVRDRAW e;
    e.Span = 7;
    e.SetGrid(-2, 2, -1, 3, 1.2, 1.2, 101, 101, 1);
    EXPECT_EQ(e.XStart, -2);
    EXPECT_EQ(e.XStop, 2);
    EXPECT_EQ(e.YStart, -1);
    EXPECT_EQ(e.YStop, 3);
    EXPECT_EQ(e.ZStart, 1.2);
    EXPECT_EQ(e.ZStop, 1.2);
    EXPECT_EQ(e.NX, 101);
    EXPECT_EQ(e.NY, 101);
    EXPECT_EQ(e.NZ, 1);
    EXPECT_EQ(e.Span, 7);
}

} // namespace
