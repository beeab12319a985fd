/*
 * Recovers a regular grid from a plain list of points ordered X fastest, then Y, then Z.
 * deriveRowGrid reads the counts and steps from where the coordinates of the first row come back
 * or change; it only guesses, so checkRowGrid must then compare every row with that guess before
 * the counts can be relied on. applyRowGrid copies the result into a GridSpec.
 */
#include "rowgrid.h"

#include "numfmt.h"

#include <cmath>

// Needs at least one row, since the first is read unconditionally. Twelve rows with x = 0, 1, 2
// repeating, y = 0 then 1 per line, and z changing at row 6 give nx = 3, ny = 2 and nz = 12 / 6 =
// 2.
RowGrid deriveRowGrid(std::span<const FieldPoint> rows) {
    const std::size_t n = rows.size();
    const FieldPoint& first = rows[0];
    RowGrid g;

    std::size_t nx = 1;
    while (nx < n && rows[nx].x != first.x)
        ++nx;
    // The mean step over the first line, whereas dz below is just the first step between layers.
    g.dx = nx > 1 ? (rows[nx - 1].x - first.x) / double(nx - 1) : 0;

    // Only as many lines as the rows can fill.
    const std::size_t lines = n / nx;
    std::size_t ny = 1;
    while (ny < lines && rows[ny * nx].y != first.y)
        ++ny;
    g.dy = ny > 1 ? (rows[(ny - 1) * nx].y - first.y) / double(ny - 1) : 0;

    std::size_t layer = 1;
    while (layer < n && rows[layer].z == first.z)
        ++layer;
    // Whole division drops an incomplete last layer; checkRowGrid reports its rows.
    const std::size_t nz = n / layer;
    g.dz = layer < n ? rows[layer].z - first.z : 0;

    g.nx = int32_t(nx);
    g.ny = int32_t(ny);
    g.nz = int32_t(nz);
    g.xStart = first.x;
    g.xStop = first.x + double(nx - 1) * g.dx;
    // Rounding here cannot make checkRowGrid refuse a row: it compares the rows with one another
    // and takes only the counts from g.
    g.yStart = roundHalfEven6(first.y);
    g.yStop = first.y + double(ny - 1) * g.dy;
    g.zStart = first.z;
    g.zStop = first.z + double(nz - 1) * g.dz;
    return g;
}

namespace {

std::string point(double x, double y, double z) {
    return "(" + formatGeneral(x) + ", " + formatGeneral(y) + ", " + formatGeneral(z) + ")";
}

std::string gridText(const RowGrid& g) {
    return std::to_string(g.nx) + " x " + std::to_string(g.ny) + " x " + std::to_string(g.nz);
}

// True when `v` continues the run from `prev` in the direction of `dir` (+1 or -1).
bool continues(double prev, double v, double dir) {
    return (v - prev) * dir > 0;
}

double direction(double a, double b) {
    return b > a ? 1.0 : -1.0;
}

} // namespace

// On success the row count is exactly nx * ny * nz, and row and what are left untouched. On
// failure row is the zero-based index of the first offending row. Uneven spacing passes, as only
// order and repetition are tested.
bool checkRowGrid(std::span<const FieldPoint> rows, const RowGrid& g, std::size_t& row,
                  std::string& what) {
    const std::size_t n = rows.size();
    const std::size_t nx = std::size_t(g.nx), ny = std::size_t(g.ny), nz = std::size_t(g.nz);
    const std::size_t plane = nx * ny;
    const double dirX = nx > 1 ? direction(rows[0].x, rows[1].x) : 1;
    const double dirY = ny > 1 ? direction(rows[0].y, rows[nx].y) : 1;
    // nz comes from the run of equal z, not from nx * ny, so a row at index plane may not exist.
    const double dirZ = nz > 1 && plane < n ? direction(rows[0].z, rows[plane].z) : 1;

    std::size_t ix = 0, iy = 0, iz = 0;
    for (std::size_t r = 0; r < n; ++r) {
        const FieldPoint& p = rows[r];
        if (iz >= nz) {
            // nz counts the whole layers only; the rest cannot complete another one.
            row = r;
            what = (n - r == 1 ? std::string("the last row does not")
                               : "the last " + std::to_string(n - r) + " rows do not") +
                   " fill a Z layer of the " + gridText(g) +
                   " grid that the first rows give (X fastest, then Y, then Z)";
            return false;
        }
        const char* axis = nullptr;
        double v = 0;
        // Only rows that introduce a new axis value are tested for direction: the first line for
        // X, the line starts of the first layer for Y, the layer starts for Z. An equal value
        // fails too, so duplicates are caught.
        if (iy == 0 && iz == 0 && ix > 0 && !continues(rows[ix - 1].x, p.x, dirX))
            axis = "X", v = p.x;
        else if (ix == 0 && iz == 0 && iy > 0 && !continues(rows[(iy - 1) * nx].y, p.y, dirY))
            axis = "Y", v = p.y;
        else if (ix == 0 && iy == 0 && iz > 0 && !continues(rows[(iz - 1) * plane].z, p.z, dirZ))
            axis = "Z", v = p.z;
        if (axis) {
            row = r;
            what = std::string(axis) + " = " + formatGeneral(v) + " does not continue the " + axis +
                   " values of the rows before it in one direction";
            return false;
        }
        // These reference rows are never later than r, so the indices stay in range. The
        // comparison is exact, and a NaN coordinate fails even against itself.
        const double ex = rows[ix].x, ey = rows[iy * nx].y, ez = rows[iz * plane].z;
        if (p.x != ex || p.y != ey || p.z != ez) {
            row = r;
            what = "the point " + point(p.x, p.y, p.z) + " breaks the " + gridText(g) +
                   " grid that the first rows give (X fastest, then Y, then Z); expected " +
                   point(ex, ey, ez);
            return false;
        }
        if (++ix == nx) {
            ix = 0;
            if (++iy == ny) {
                iy = 0;
                ++iz;
            }
        }
    }
    return true;
}

// The field kind and power of s keep their values.
void applyRowGrid(GridSpec& s, const RowGrid& g) {
    s.xStart = g.xStart;
    s.xStop = g.xStop;
    s.nx = g.nx;
    s.yStart = g.yStart;
    s.yStop = g.yStop;
    s.ny = g.ny;
    s.zStart = g.zStart;
    s.zStop = g.zStop;
    s.nz = g.nz;
}

double roundHalfEven6(double x) {
    const double scaled = x * 1e6;
    // Beyond 2^52 every double is already a whole number of millionths.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 4503599627370496.0)
        return x;
    // Under the default rounding mode ties go to the even neighbour: a scaled 2.5 becomes 2, and
    // 3.5 becomes 4.
    return std::nearbyint(scaled) / 1e6;
}
