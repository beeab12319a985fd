// The slice lines over the surface and their profiles on the box walls.
#include "drawfixture.h"
#include "geometry.h"

#include <gtest/gtest.h>

namespace {

// A 5 x 3 plane at the middle one of five Z levels. The magnitude 0.2 * (ix + 1) + iy differs at
// every point and runs from 0.2 to 3.0, the same ends as the scale, so a mixed-up row or column
// shows in the heights. X and Y are both divided by the larger extent 4, which puts the box at
// -0.5 .. 0.5 in X and -0.25 .. 0.25 in Y.
struct SliceTest : testing::Test {
    TVRDRAW e;
    std::vector<FieldPoint> pts;
    void SetUp() override {
        setUpEngine(e, -2, 2, 5, -1, 1, 3, 0.5, 2.5, 5);
        pts =
            makePlane(-2, 2, 5, -1, 1, 3, 1.5, [](int ix, int iy) { return 0.2 * (ix + 1) + iy; });
        e.SetScaleRange(0.2, 3.0);
        e.LinTop = 3.0;
    }
    // Gives null for an unknown name, a list that is not built and a built list without a line
    // strip alike. Tests that must tell these apart look at built or vertexTotal. The result
    // points into the engine's list, so fetch it again after each build.
    const Primitive* line(uint32_t name) {
        const DrawList* d = e.ListGeometry(name);
        if (!d || !d->built)
            return nullptr;
        const auto s = d->primsOf(PrimKind::LineStrip);
        return s.empty() ? nullptr : s.front();
    }
};

TEST_F(SliceTest, NoSliceChosenGivesEmptyLists) {
    // Building real lines first shows that the index -1 replaces an old line with nothing, rather
    // than leaving it in place.
    e.BuildLists(pts, 2, 1, 2, true);
    ASSERT_NE(line(e.ListSliceX), nullptr);
    e.BuildSliceLineX(pts, -1, 2, true);
    e.BuildSliceLineY(pts, -1, 2, true);
    EXPECT_EQ(line(e.ListSliceX), nullptr);
    EXPECT_EQ(line(e.ListWallX), nullptr);
    EXPECT_EQ(line(e.ListSliceY), nullptr);
    EXPECT_EQ(line(e.ListWallY), nullptr);
}

TEST_F(SliceTest, InvalidDataDeletesTheLists) {
    e.BuildLists(pts, 2, 1, 2, true);
    e.BuildSliceLineX(pts, 1, 2, false);
    e.BuildSliceLineY(pts, 2, 2, false);
    EXPECT_EQ(line(e.ListSliceX), nullptr);
    EXPECT_EQ(line(e.ListWallY), nullptr);
    // The entry can still be looked up after the deletion; only its built flag is cleared.
    EXPECT_FALSE(e.ListGeometry(e.ListSliceX)->built);
}

TEST_F(SliceTest, LineFollowsTheSurfaceAndTheWall) {
    e.BuildLists(pts, 2, 1, 2, true);
    const Primitive* x = line(e.ListSliceX);
    const Primitive* w = line(e.ListWallX);
    ASSERT_NE(x, nullptr);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(x->vertexCount(), 5u);
    ASSERT_EQ(w->vertexCount(), 5u);
    for (std::size_t c = 0; c < 5; ++c) {
        // Points are stored row by row, so row 1 starts at index 5. Its first magnitude is 1.2,
        // which gives the height 1.2 / 3 - 0.5 = -0.1.
        const double v = pts[5 + c].magnitude;
        EXPECT_NEAR(x->z(c), v / 3.0 - 0.5, 1e-6);
        EXPECT_FLOAT_EQ(x->y(c), 0.0f);   // row 1 of -1 .. 1
        EXPECT_FLOAT_EQ(w->y(c), -0.25f); // the wall at YStart
        EXPECT_FLOAT_EQ(w->z(c), x->z(c));
        EXPECT_FLOAT_EQ(w->x(c), x->x(c));
    }
    const Primitive* y = line(e.ListSliceY);
    const Primitive* wy = line(e.ListWallY);
    ASSERT_EQ(y->vertexCount(), 3u);
    for (std::size_t r = 0; r < 3; ++r) {
        EXPECT_FLOAT_EQ(y->x(r), 0.0f); // column 2 of -2 .. 2
        EXPECT_FLOAT_EQ(wy->x(r), -0.5f);
        EXPECT_NEAR(y->z(r), pts[r * 5 + 2].magnitude / 3.0 - 0.5, 1e-6);
    }
    // The surface has the same heights.
    const Primitive& g = *e.ListGeometry(e.ListPattern)->primsOf(PrimKind::QuadStripRows).front();
    // The vertex 5 + 3 of the surface is row 1, column 3: magnitude 1.8, height 0.1. Line and
    // surface must agree here, or the line would float above the surface or sink into it.
    EXPECT_FLOAT_EQ(g.z(5 + 3), x->z(3));
    // No colour inside the lists: the frame sets XColor and YColor.
    for (const DrawOp& op : e.ListGeometry(e.ListSliceX)->ops)
        EXPECT_NE(op.kind, DrawOp::Color);
}

TEST_F(SliceTest, RowZeroCoincidesWithItsWallProfile) {
    e.BuildSliceLineX(pts, 0, 2, true);
    const Primitive* x = line(e.ListSliceX);
    const Primitive* w = line(e.ListWallX);
    // Row 0 lies at YStart, in the plane of the wall itself, so even the Y values agree and the
    // coordinates can be compared exactly.
    ASSERT_EQ(x->xyz, w->xyz);
}

TEST_F(SliceTest, TwoDPatternLiftsTheLineToMinusOneHundredth) {
    e.ViewMode = 1;
    // In this view the height no longer depends on the magnitude, so the result must be the same
    // on each scale.
    for (int mode = 0; mode < 4; ++mode) {
        e.ScaleMode = mode;
        e.BuildLists(pts, 2, 1, 2, true);
        for (uint32_t name : {e.ListSliceX, e.ListSliceY}) {
            const Primitive* l = line(name);
            ASSERT_NE(l, nullptr);
            for (std::size_t i = 0; i < l->vertexCount(); ++i)
                EXPECT_FLOAT_EQ(l->z(i), -0.01f);
        }
    }
    // Flat kind: the plane's height minus 0.01.
    e.FieldAxis = 0;
    // Level 3 of the five lies at 3 / 4 - 0.5 = 0.25, so the line is expected at 0.24.
    e.BuildLists(pts, 2, 1, 3, true);
    EXPECT_FLOAT_EQ(line(e.ListSliceX)->z(0), float(3.0 / 4 - 0.5 - 0.01));
}

TEST_F(SliceTest, FlatKindHasNoWallProfiles) {
    e.FieldAxis = 0;
    e.BuildLists(pts, 2, 1, 2, true);
    EXPECT_EQ(line(e.ListWallX), nullptr);
    EXPECT_EQ(line(e.ListWallY), nullptr);
    EXPECT_FLOAT_EQ(line(e.ListSliceX)->z(0), 0.0f); // 2 / 4 - 0.5
    setUpEngine(e, -2, 2, 5, -1, 1, 3);              // a single Z level
    // FieldAxis is set again after the engine is set up anew, so the flat kind holds whatever the
    // setup leaves there.
    e.FieldAxis = 0;
    e.BuildLists(pts, 2, 1, 0, true);
    // With one level the divisor nz - 1 is zero, so the plane has to be put at the bottom without
    // dividing.
    EXPECT_FLOAT_EQ(line(e.ListSliceX)->z(4), -0.5f);
    EXPECT_FLOAT_EQ(line(e.ListSliceY)->z(0), -0.5f);
}

TEST_F(SliceTest, ZeroMagnitudesOnLogScalesStayFinite) {
    // Index 6 is row 1, column 1, where the two slices chosen below cross, so both lines pass
    // through the zero.
    pts[6].magnitude = 0;
    e.SetScaleRange(0, 3.0);
    for (int mode = 1; mode < 4; ++mode) {
        e.ScaleMode = mode;
        e.BuildLists(pts, 1, 1, 0, true);
        EXPECT_TRUE(allFinite(*e.ListGeometry(e.ListSliceX)));
        EXPECT_TRUE(allFinite(*e.ListGeometry(e.ListWallY)));
        EXPECT_FLOAT_EQ(line(e.ListSliceX)->z(1), -0.5f);
    }
}

// 41 x 21 on X 0 .. 4, Y -3 .. -1: the lines at the first and the last index of each axis, and
// one past the last.
TEST_F(SliceTest, OffCentreGridAtItsEdges) {
    setUpEngine(e, 0, 4, 41, -3, -1, 21);
    pts = makePlane(0, 4, 41, -3, -1, 21, 0, [](int ix, int iy) { return 0.1 + 0.02 * ix + iy; });
    e.SetScaleRange(0.1, 20.9);
    e.LinTop = 25;
    // The state is taken after the range and LinTop are set; earlier, it would give the heights of
    // the old scale.
    const ScaleState s = e.scaleState();
    for (int iy : {0, 20}) {
        SCOPED_TRACE(iy);
        e.BuildSliceLineX(pts, iy, 0, true);
        const Primitive* x = line(e.ListSliceX);
        const Primitive* w = line(e.ListWallX);
        ASSERT_NE(x, nullptr);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(x->vertexCount(), 41u);
        ASSERT_EQ(w->vertexCount(), 41u);
        for (std::size_t c = 0; c < 41; ++c) {
            const double h = placeMagnitude(s, pts[std::size_t(iy) * 41 + c].magnitude).height;
            // The centre of the grid is moved to the origin before scaling: X runs around 2 and Y
            // around -2, both divided by the X extent of 4. A grid centred on zero would not show
            // a missing shift.
            EXPECT_NEAR(x->x(c), (axisCoord(0, 4, 41, int(c)) - 2) / 4, 1e-6);
            EXPECT_FLOAT_EQ(x->y(c), iy == 0 ? -0.25f : 0.25f);
            EXPECT_NEAR(x->z(c), h, 1e-6);
            EXPECT_FLOAT_EQ(w->x(c), x->x(c));
            EXPECT_FLOAT_EQ(w->y(c), -0.25f); // the wall at YStart
            EXPECT_FLOAT_EQ(w->z(c), x->z(c));
        }
    }
    for (int ix : {0, 40}) {
        SCOPED_TRACE(ix);
        e.BuildSliceLineY(pts, ix, 0, true);
        const Primitive* y = line(e.ListSliceY);
        const Primitive* w = line(e.ListWallY);
        ASSERT_NE(y, nullptr);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(y->vertexCount(), 21u);
        ASSERT_EQ(w->vertexCount(), 21u);
        for (std::size_t r = 0; r < 21; ++r) {
            // A column is read with a stride of 41, one point from each row.
            const double h = placeMagnitude(s, pts[r * 41 + std::size_t(ix)].magnitude).height;
            EXPECT_FLOAT_EQ(y->x(r), ix == 0 ? -0.5f : 0.5f);
            EXPECT_NEAR(y->y(r), (axisCoord(-3, -1, 21, int(r)) + 2) / 4, 1e-6);
            EXPECT_NEAR(y->z(r), h, 1e-6);
            EXPECT_FLOAT_EQ(w->x(r), -0.5f); // the wall at XStart
            EXPECT_FLOAT_EQ(w->y(r), y->y(r));
        }
    }
    // One past the last row and column: no line.
    e.BuildSliceLineX(pts, 21, 0, true);
    // Row 21 would start at index 861, just past the 41 * 21 points. Column 41 is harder to
    // notice: in row 0 it would read index 41, the first point of row 1, so the index must be
    // checked against the column count and not the array size.
    e.BuildSliceLineY(pts, 41, 0, true);
    EXPECT_EQ(e.ListGeometry(e.ListSliceX)->vertexTotal(), 0u);
    EXPECT_EQ(e.ListGeometry(e.ListWallX)->vertexTotal(), 0u);
    EXPECT_EQ(e.ListGeometry(e.ListSliceY)->vertexTotal(), 0u);
    EXPECT_EQ(e.ListGeometry(e.ListWallY)->vertexTotal(), 0u);
    // The same through BuildLists, with the slices at the last row and column.
    e.BuildLists(pts, 40, 20, 0, true);
    // BuildLists takes the column before the row, so 40 selects the line along Y with 21 points
    // and 20 the line along X with 41.
    EXPECT_EQ(e.ListGeometry(e.ListSliceX)->vertexTotal(), 41u);
    EXPECT_EQ(e.ListGeometry(e.ListSliceY)->vertexTotal(), 21u);
}

TEST_F(SliceTest, IndexBeyondTheGridGivesAnEmptyLine) {
    e.BuildSliceLineX(pts, 7, 0, true);
    // Column 9 of 5 still falls inside the 15 points for row 0, so only a check against the grid
    // can reject it.
    e.BuildSliceLineY(pts, 9, 0, true);
    EXPECT_EQ(e.ListGeometry(e.ListSliceX)->vertexTotal(), 0u);
    EXPECT_EQ(e.ListGeometry(e.ListSliceY)->vertexTotal(), 0u);
}

} // namespace
