/*
 * Checks that the shape of a regular grid is read back from a flat list of field points, and that
 * rows which leave this shape are reported. A test builds its rows, lets deriveRowGrid work out
 * counts, starts and stops, then gives the same rows and the derived grid to checkRowGrid. That
 * second call returns the verdict and fills in a row index and a message. A grid comes back for
 * faulty rows too, so only the second call tells whether they fit it.
 */
#include "rowgrid.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// Takes the rows one by one, for layouts that gridRows cannot produce, such as a last line cut
// short. All values after the position are zero.
std::vector<FieldPoint> rowsOf(std::initializer_list<std::array<double, 3>> xyz) {
    std::vector<FieldPoint> rows;
    for (const auto& p : xyz)
        rows.push_back(FieldPoint{p[0], p[1], p[2], 0, 0, 0, 0, 0, 0, 0});
    return rows;
}

// Rows of a grid with the given axis values, X fastest.
std::vector<FieldPoint> gridRows(const std::vector<double>& xs, const std::vector<double>& ys,
                                 const std::vector<double>& zs) {
    std::vector<FieldPoint> rows;
    for (double z : zs)
        for (double y : ys)
            for (double x : xs)
                rows.push_back(FieldPoint{x, y, z, 0, 0, 0, 0, 0, 0, 0});
    return rows;
}

struct GridCase {
    const char* name;
    std::vector<FieldPoint> rows;
    std::array<int32_t, 3> counts;
    std::array<double, 6> axes; // X, Y, Z start and stop
};

TEST(RowGrid, DerivesCountsStartsAndStops) {
    // A stop is the start plus (count - 1) first steps. For Z values 0, 0.5 and 1.5 that gives 0 +
    // 2 * 0.5 = 1, although the last layer lies at 1.5. An axis with one value has equal start and
    // stop.
    const GridCase cases[] = {
        {"3x2x1", gridRows({-1, 0, 1}, {-1, 1}, {0.5}), {3, 2, 1}, {-1, 1, -1, 1, 0.5, 0.5}},
        {"single row", rowsOf({{0.5, -0.25, 1.2}}), {1, 1, 1}, {0.5, 0.5, -0.25, -0.25, 1.2, 1.2}},
        {"one line",
         rowsOf({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}),
         {4, 1, 1},
         {0, 3, 0, 0, 0, 0}},
        {"descending", gridRows({1, 0.5}, {2, 0}, {3, 2, 1}), {2, 2, 3}, {1, 0.5, 2, 0, 3, 1}},
        // The Z stop comes from the first step, whatever the later layers hold.
        {"uneven layers", gridRows({0, 1}, {0}, {0, 0.5, 1.5}), {2, 1, 3}, {0, 1, 0, 0, 0, 1}},
        // The Y start is rounded to 6 decimals, the stop comes from the unrounded start.
        {"y rounded",
         gridRows({0}, {0.1234567, 0.2234567}, {0}),
         {1, 2, 1},
         {0, 0, 0.123457, 0.2234567, 0, 0}},
    };
    for (const GridCase& c : cases) {
        const RowGrid g = deriveRowGrid(c.rows);
        EXPECT_EQ((std::array{g.nx, g.ny, g.nz}), c.counts) << c.name;
        const std::array<double, 6> axes{g.xStart, g.xStop, g.yStart, g.yStop, g.zStart, g.zStop};
        for (std::size_t i = 0; i < 6; ++i)
            EXPECT_DOUBLE_EQ(axes[i], c.axes[i]) << c.name << " axis value " << i;
        std::size_t row = 0;
        std::string what;
        // The uneven layers and the rounded Y start must pass as well: the check does not demand
        // equal steps in Z.
        EXPECT_TRUE(checkRowGrid(c.rows, g, row, what)) << c.name << ": " << what;
    }
}

TEST(RowGrid, TheYWalkStopsAtTheRowsThatCanFillALine) {
    // Five rows, two a line: only two lines can be filled, so the Y walk stops after row 2.
    const auto rows = rowsOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 2, 0}});
    const RowGrid g = deriveRowGrid(rows);
    EXPECT_EQ((std::array{g.nx, g.ny, g.nz}), (std::array{2, 2, 1}));
    std::size_t row = 0;
    std::string what;
    EXPECT_FALSE(checkRowGrid(rows, g, row, what));
    // The 2 x 2 x 1 grid takes rows 0 to 3, so the fifth row, index 4, is left over.
    EXPECT_EQ(row, 4u);
    EXPECT_NE(what.find("the last row does not fill a Z layer"), std::string::npos) << what;
}

TEST(RowGrid, RowsOffTheGridAreFoundAtTheFirstFault) {
    struct Case {
        const char* name;
        std::vector<FieldPoint> rows;
        // Counted from 0. In the first case row 3 has X = 1.5 where row 1, at the same place in
        // its line, has 1.
        std::size_t badRow;
        const char* what;
    } cases[] = {
        {"x of a later line", rowsOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1.5, 1, 0}}), 3, "breaks"},
        {"y inside a line", rowsOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 2, 0}}), 3, "breaks"},
        {"x turns back", rowsOf({{0, 0, 0}, {2, 0, 0}, {1, 0, 0}}), 2, "X = 1 does not continue"},
        {"z changes in a layer", rowsOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}}), 3, "breaks"},
        {"z turns back", gridRows({0}, {0}, {0, 1, 0.5}), 2, "Z = 0.5 does not continue"},
        {"missing row", rowsOf({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}), 2,
         "the last row does not fill a Z layer"},
    };
    for (const Case& c : cases) {
        const RowGrid g = deriveRowGrid(c.rows);
        std::size_t row = 0;
        std::string what;
        EXPECT_FALSE(checkRowGrid(c.rows, g, row, what)) << c.name;
        EXPECT_EQ(row, c.badRow) << c.name << ": " << what;
        EXPECT_NE(what.find(c.what), std::string::npos) << c.name << ": " << what;
    }
}

} // namespace
