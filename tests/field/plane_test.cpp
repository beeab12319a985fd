#include "fieldstore.h"
#include "grid.h"
#include "plane.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace {

// A 3 x 4 x 5 set whose records carry their own grid coordinates and index.
FieldStore storeOf(const GridSpec& g) {
    FieldStore s;
    s.e.grid = g;
    s.e.points = PointArray(std::size_t(g.pointTotal()));
    for (int iz = 0; iz < g.nz; ++iz)
        for (int iy = 0; iy < g.ny; ++iy)
            for (int ix = 0; ix < g.nx; ++ix) {
                FieldPoint& p = s.e.points[std::size_t(recordIndex(g.nx, g.ny, ix, iy, iz))];
                p.x = axisCoord(g.xStart, g.xStop, g.nx, ix);
                p.y = axisCoord(g.yStart, g.yStop, g.ny, iy);
                p.z = axisCoord(g.zStart, g.zStop, g.nz, iz);
                p.magnitude = double(recordIndex(g.nx, g.ny, ix, iy, iz));
            }
    s.e.loaded = s.anyLoaded = true;
    makeSetCurrent(s, false);
    return s;
}

} // namespace

// Each cut reads the records of its plane in place: the point at (row, column) is the grid
// point the plane's two axes and the cut's index name.
TEST(Plane, EachCutReadsItsOwnRecords) {
    const GridSpec g = makeGrid(3, 4, 5, 0, 2, 0, 3, 10, 14);
    FieldStore s = storeOf(g);
    s.slice = {2, 1, 3};
    struct Case {
        CutAxis cut;
        int cols, rows, uAxis, vAxis;
        // grid indices (ix, iy, iz) of (row r, column c)
        std::function<std::array<int, 3>(int, int)> at;
    };
    const Case cases[] = {
        {CutAxis::Z, 3, 4, 0, 1,
         [](int r, int c) {
             return std::array{c, r, 3};
         }},
        {CutAxis::Y, 3, 5, 0, 2,
         [](int r, int c) {
             return std::array{c, 1, r};
         }},
        {CutAxis::X, 4, 5, 1, 2,
         [](int r, int c) {
             return std::array{2, c, r};
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(cutWord(k.cut));
        s.cut = k.cut;
        s.selectCutPlane();
        const PlaneLayout p = s.plane();
        EXPECT_EQ(p.cols, k.cols);
        EXPECT_EQ(p.rows, k.rows);
        EXPECT_EQ(p.uAxis, k.uAxis);
        EXPECT_EQ(p.vAxis, k.vAxis);
        const auto pts = s.currentPoints();
        EXPECT_EQ(p.rowsWithin(pts.size()), k.rows);
        int seen = 0;
        forEachPlanePoint(pts, p, [&](int32_t r, int32_t c, const FieldPoint& pt) {
            const auto i = k.at(r, c);
            EXPECT_EQ(pt.magnitude, double(recordIndex(3, 4, i[0], i[1], i[2])));
            ++seen;
        });
        EXPECT_EQ(seen, k.cols * k.rows);
        // u and v are the plane's coordinates: the column's and the row's.
        const FieldPoint& last = pts[p.offset(k.rows - 1, k.cols - 1)];
        const PlaneExtents x = planeExtents(g, k.cut);
        EXPECT_DOUBLE_EQ(p.u(last), x.uStop);
        EXPECT_DOUBLE_EQ(p.v(last), x.vStop);
        EXPECT_EQ(x.nu, k.cols);
        EXPECT_EQ(x.nv, k.rows);
    }
}

TEST(Plane, IndicesExtremesAndEdges) {
    const SliceIndices si{7, 8, 9};
    EXPECT_EQ(planeIndices(CutAxis::Z, si).level, 9);
    const PlaneIndices y = planeIndices(CutAxis::Y, si), x = planeIndices(CutAxis::X, si);
    EXPECT_EQ((std::array{y.col, y.row, y.level}), (std::array{7, 9, 8}));
    EXPECT_EQ((std::array{x.col, x.row, x.level}), (std::array{8, 9, 7}));

    // "Selected slice" extremes of a vertical plane: its own records only.
    const GridSpec g = makeGrid(3, 4, 5);
    FieldStore s = storeOf(g);
    s.slice = {0, 2, 0};
    s.cut = CutAxis::Y;
    s.selectCutPlane();
    const PlaneExtremes e = planeExtremes(s);
    EXPECT_EQ(e.min, double(recordIndex(3, 4, 0, 2, 0)));
    EXPECT_EQ(e.max, double(recordIndex(3, 4, 2, 2, 4)));
    // The horizontal plane is unchanged: the level's NX x NY records.
    s.cut = CutAxis::Z;
    s.slice.z = 4;
    s.selectCutPlane();
    EXPECT_EQ(planeExtremes(s).min, 48.0);
    EXPECT_EQ(planeExtremes(s).max, 59.0);

    // An index off the grid is clamped; a short span gives the rows it holds.
    EXPECT_EQ(planeOrigin(g, CutAxis::X, 99), 2u);
    EXPECT_EQ(planeOrigin(g, CutAxis::Y, -3), 0u);
    const PlaneLayout yz = planeLayout(g, CutAxis::X);
    EXPECT_EQ(yz.rowsWithin(0), 0);
    EXPECT_EQ(yz.rowsWithin(yz.offset(1, 3)), 1);     // the last point of row 1 is missing
    EXPECT_EQ(yz.rowsWithin(yz.offset(1, 3) + 1), 2); // ... and now there
    EXPECT_EQ(horizontalLayout(3, 4).rowsWithin(7), 2);

    EXPECT_FALSE(verticalCutPossible(makeGrid(3, 4, 1)));
    EXPECT_TRUE(verticalCutPossible(makeGrid(3, 4, 2)));
    for (const char* w : {"z", "y", "x"})
        EXPECT_STREQ(cutWord(*cutFromWord(w)), w);
    EXPECT_FALSE(cutFromWord("Z") || cutFromWord("xz") || cutFromWord(""));
}
