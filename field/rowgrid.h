#pragma once
// The sampling grid of a table of points in file order (X fastest, then Y, then Z), as the
// report and CSV importers derive it from the rows.

#include "records.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

struct RowGrid {
    int32_t nx = 0, ny = 0, nz = 0;
    double dx = 0, dy = 0, dz = 0;
    double xStart = 0, xStop = 0;
    double yStart = 0,
           yStop = 0; // the start rounded to 6 decimals, the stop from the unrounded start
    double zStart = 0, zStop = 0;
};

// Derives the grid from the first row and the rows where X, Y and Z first return to or leave
// their starting values; coordinates are compared exactly. `rows` must not be empty and must
// hold fewer than 2^31 points.
RowGrid deriveRowGrid(std::span<const FieldPoint> rows);

// Checks that `rows` are exactly the NX x NY x NZ points of `grid`, X fastest: every row has
// the X of its column, the Y of its line and the Z of its layer as the first occurrences give
// them, and those coordinates run strictly one way along each axis. On failure returns false,
// `row` is the index of the first row that does not fit and `what` says why.
bool checkRowGrid(std::span<const FieldPoint> rows, const RowGrid& grid, std::size_t& row,
                  std::string& what);

// Writes the axes of `grid` into `out`; its kind and power stay as they are.
void applyRowGrid(GridSpec& out, const RowGrid& grid);

// x rounded to 6 decimal places, ties to even.
double roundHalfEven6(double x);
