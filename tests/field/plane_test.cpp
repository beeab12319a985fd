#include "csvexport.h"
#include "cutexposure.h"
#include "fieldstore.h"
#include "grid.h"
#include "plane.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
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

// CSV of a vertical line and of a vertical plane: the records worked out by hand on a
// 3 x 4 x 5 set whose magnitudes are their record indices.
TEST(Plane, CsvOfAVerticalLineAndPlane) {
    const GridSpec g = makeGrid(3, 4, 5, 0, 2, 0, 3, 10, 14);
    const FieldStore s = storeOf(g);
    // Up Z through (1, 2): records 1 + 3 * 2 + 12 k = 7, 19, 31, 43, 55; positions z 10 .. 14.
    CsvExport line{false, CsvAlong::Z, 1, 2, 99, 55.0};
    EXPECT_EQ(csvExportProblem(s, line), ""); // IZ is not used by a vertical line
    const std::string text = csvExportText(s, line);
    EXPECT_EQ(text.rfind("position (m),x (m),y (m),z (m),|E| (V/m),dB\n", 0), 0u);
    std::vector<std::string> rows;
    for (std::size_t at = text.find('\n') + 1; at < text.size(); at = text.find('\n', at) + 1)
        rows.push_back(text.substr(at, text.find('\n', at) - at));
    ASSERT_EQ(rows.size(), 5u);
    const char* starts[5] = {"10,1,2,10,7,", "11,1,2,11,19,", "12,1,2,12,31,", "13,1,2,13,43,",
                             "14,1,2,14,55,0"};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(rows[std::size_t(k)].rfind(starts[k], 0), 0u) << rows[std::size_t(k)];

    // The Y–Z plane through X 2: Y fastest, then Z: records 2, 5, 8, 11, 14, ...
    CsvExport plane{false, CsvAlong::Plane, 2, -1, -1, 0, CutAxis::X};
    EXPECT_EQ(csvExportProblem(s, plane), "");
    const std::string p = csvExportText(s, plane);
    std::vector<double> mags;
    for (std::size_t at = p.find('\n') + 1; at < p.size(); at = p.find('\n', at) + 1) {
        const std::string row = p.substr(at, p.find('\n', at) - at);
        std::size_t c = 0;
        for (int f = 0; f < 3; ++f)
            c = row.find(',', c) + 1;
        mags.push_back(std::stod(row.substr(c)));
    }
    ASSERT_EQ(mags.size(), 20u);
    EXPECT_EQ(mags[0], 2);
    EXPECT_EQ(mags[1], 5);
    EXPECT_EQ(mags[3], 11);
    EXPECT_EQ(mags[4], 14); // the next level
    EXPECT_EQ(mags[19], 59);
    // The plane's index is its cut's: X 3 lies outside, IY and IZ do not matter.
    plane.ix = 3;
    EXPECT_NE(csvExportProblem(s, plane), "");
}

// The exposure of a vertical plane, by hand: |E| = 27.7 V/m x (0.5, 1, 1.5) up the three
// levels at X index 0 and a tenth of that elsewhere; the level is 27.7 V/m.
TEST(Plane, ExposureOfAVerticalPlane) {
    const GridSpec g = makeGrid(3, 3, 3, -1, 1, -1, 1, 0, 1);
    FieldStore s = storeOf(g);
    for (int iz = 0; iz < 3; ++iz)
        for (int iy = 0; iy < 3; ++iy)
            for (int ix = 0; ix < 3; ++ix)
                s.e.points[std::size_t(recordIndex(3, 3, ix, iy, iz))].magnitude =
                    27.7 * (0.5 + 0.5 * iz) * (ix == 0 ? 1 : 0.1);
    const ExposureRule rule(s.e.points.span(), {}, 27.7, 0.073, true, false);
    const PlaneLayout yz = planeLayout(g, CutAxis::X);
    const PlaneExposure x = cutExposure(rule, s.e.points.span(), planeOrigin(g, CutAxis::X, 0), yz);
    EXPECT_DOUBLE_EQ(x.maxQ, 2.25); // 1.5 squared, first at y = -1
    EXPECT_EQ(x.maxX, -1);
    EXPECT_EQ(x.maxY, -1);
    EXPECT_EQ(x.maxZ, 1);
    EXPECT_EQ(x.over, 3);  // the top row; Q = 1 is within
    EXPECT_EQ(x.xMin, -1); // along Y
    EXPECT_EQ(x.xMax, 1);
    EXPECT_EQ(x.yMin, 1); // along Z
    EXPECT_EQ(x.yMax, 1);
    // Through X index 1 nothing is over; a level gives planeExposure's answer.
    EXPECT_EQ(cutExposure(rule, s.e.points.span(), planeOrigin(g, CutAxis::X, 1), yz).over, 0);
    const PlaneExposure top = cutExposure(rule, s.e.points.span(), planeOrigin(g, CutAxis::Z, 2),
                                          planeLayout(g, CutAxis::Z));
    const PlaneExposure want = planeExposure(rule, s.e.points.span(), 18, 3, 3);
    EXPECT_EQ(top.over, want.over);
    EXPECT_EQ(top.maxQ, want.maxQ);
    EXPECT_EQ(top.xMax, want.xMax);
}
