// The slice lines over the surface and their profiles on the box walls.
#include "drawfixture.h"
#include "geometry.h"

#include <gtest/gtest.h>

namespace {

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
    const Primitive* line(uint32_t name) {
        const DrawList* d = e.ListGeometry(name);
        if (!d || !d->built)
            return nullptr;
        const auto s = d->primsOf(PrimKind::LineStrip);
        return s.empty() ? nullptr : s.front();
    }
};

TEST_F(SliceTest, NoSliceChosenGivesEmptyLists) {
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
    EXPECT_FLOAT_EQ(g.z(5 + 3), x->z(3));
    // No colour inside the lists: the frame sets XColor and YColor.
    for (const DrawOp& op : e.ListGeometry(e.ListSliceX)->ops)
        EXPECT_NE(op.kind, DrawOp::Color);
}

TEST_F(SliceTest, RowZeroCoincidesWithItsWallProfile) {
    e.BuildSliceLineX(pts, 0, 2, true);
    const Primitive* x = line(e.ListSliceX);
    const Primitive* w = line(e.ListWallX);
    ASSERT_EQ(x->xyz, w->xyz);
}

TEST_F(SliceTest, TwoDPatternLiftsTheLineToMinusOneHundredth) {
    e.ViewMode = 1;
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
    e.FieldAxis = 0;
    e.BuildLists(pts, 2, 1, 0, true);
    EXPECT_FLOAT_EQ(line(e.ListSliceX)->z(4), -0.5f);
    EXPECT_FLOAT_EQ(line(e.ListSliceY)->z(0), -0.5f);
}

TEST_F(SliceTest, ZeroMagnitudesOnLogScalesStayFinite) {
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

TEST_F(SliceTest, IndexBeyondTheGridGivesAnEmptyLine) {
    e.BuildSliceLineX(pts, 7, 0, true);
    e.BuildSliceLineY(pts, 9, 0, true);
    EXPECT_EQ(e.ListGeometry(e.ListSliceX)->vertexTotal(), 0u);
    EXPECT_EQ(e.ListGeometry(e.ListSliceY)->vertexTotal(), 0u);
}

} // namespace
