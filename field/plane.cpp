/*
 * Maps flat cuts through a 3D grid onto its one-dimensional array of records, in which x runs
 * fastest, then y, then z. A cut is named by the axis it is perpendicular to. planeOrigin gives
 * the first record of a plane and planeLayout the strides, so a point lies at origin + row *
 * rowStride + column * colStride. Negative counts are treated as zero throughout the index
 * arithmetic.
 */
#include "plane.h"

#include "fieldstore.h"

#include <algorithm>

int cutAxisNumber(CutAxis cut) {
    switch (cut) {
    case CutAxis::X:
        return 0;
    case CutAxis::Y:
        return 1;
    case CutAxis::Z:
        break;
    }
    return 2;
}

const char* axisName(int axis) {
    return axis == 0 ? "X" : axis == 1 ? "Y" : "Z";
}

// Only the exact lower-case letters match, the same ones that cutWord returns.
std::optional<CutAxis> cutFromWord(std::string_view word) {
    if (word == "z")
        return CutAxis::Z;
    if (word == "y")
        return CutAxis::Y;
    if (word == "x")
        return CutAxis::X;
    return std::nullopt;
}

const char* cutWord(CutAxis cut) {
    return cut == CutAxis::X ? "x" : cut == CutAxis::Y ? "y" : "z";
}

int32_t PlaneLayout::rowsWithin(std::size_t records) const {
    if (cols <= 0 || rows <= 0)
        return 0;
    // The last point of row r is first + r * rowStride + (cols - 1) * colStride.
    const std::size_t rowEnd = std::size_t(cols - 1) * colStride;
    // Not even the first row is complete. This also keeps the unsigned subtraction below from
    // wrapping.
    if (records <= rowEnd)
        return 0;
    // All rows then share the same records, and the division below would be by zero.
    if (rowStride == 0)
        return rows;
    // With 4 columns, strides 1 and 4, and 10 records, rowEnd is 3 and (10 - 3 - 1) / 4 + 1 gives
    // 2 whole rows.
    const std::size_t fit = (records - rowEnd - 1) / rowStride + 1;
    return int32_t(std::min<std::size_t>(fit, std::size_t(rows)));
}

PlaneLayout horizontalLayout(int32_t nx, int32_t ny) {
    PlaneLayout p;
    p.cols = std::max(nx, 0);
    p.rows = std::max(ny, 0);
    p.colStride = 1;
    p.rowStride = std::size_t(p.cols);
    return p;
}

PlaneLayout planeLayout(const GridSpec& g, CutAxis cut) {
    // Clamped before the conversion to size_t, where a negative count would become huge.
    const int32_t nx = std::max(g.nx, 0), ny = std::max(g.ny, 0), nz = std::max(g.nz, 0);
    if (cut == CutAxis::Z)
        return horizontalLayout(nx, ny);
    // On a 4 x 3 x 2 grid both vertical cuts have 2 rows 12 records apart; a Y cut has 4 columns
    // with stride 1, an X cut 3 columns with stride 4.
    PlaneLayout p;
    p.cut = cut;
    p.rows = nz;
    p.rowStride = std::size_t(nx) * std::size_t(ny); // one Z level up
    p.vAxis = 2;
    if (cut == CutAxis::Y) { // X–Z: the records of one row of a level
        p.cols = nx;
        p.colStride = 1;
        p.uAxis = 0;
    } else { // Y–Z: one record of each row of a level
        p.cols = ny;
        p.colStride = std::size_t(nx);
        p.uAxis = 1;
    }
    return p;
}

int32_t planeCount(const GridSpec& g, CutAxis cut) {
    return std::max(cut == CutAxis::Z ? g.nz : cut == CutAxis::Y ? g.ny : g.nx, 0);
}

std::size_t planeOrigin(const GridSpec& g, CutAxis cut, int32_t index) {
    const int32_t n = planeCount(g, cut);
    if (n <= 0)
        return 0;
    // An index outside the grid takes the nearest plane. On a 4 x 3 x 2 grid, index 1 starts at
    // record 12 for Z, 4 for Y and 1 for X.
    const std::size_t i = std::size_t(std::clamp(index, 0, n - 1));
    switch (cut) {
    case CutAxis::Z:
        return i * std::size_t(std::max(g.nx, 0)) * std::size_t(std::max(g.ny, 0));
    case CutAxis::Y:
        return i * std::size_t(std::max(g.nx, 0));
    case CutAxis::X:
        break;
    }
    return i;
}

// With a single level a vertical cut would be just one row.
bool verticalCutPossible(const GridSpec& g) {
    return g.nz > 1;
}

int32_t sliceIndexOf(const SliceIndices& s, int axis) {
    return axis == 0 ? s.x : axis == 1 ? s.y : s.z;
}

// The order is across the plane, up the plane, then the plane's own index, matching uAxis and
// vAxis in planeLayout.
PlaneIndices planeIndices(CutAxis cut, const SliceIndices& s) {
    switch (cut) {
    case CutAxis::Y:
        return {s.x, s.z, s.y};
    case CutAxis::X:
        return {s.y, s.z, s.x};
    case CutAxis::Z:
        break;
    }
    return {s.x, s.y, s.z};
}

// Filled by position in the same order as planeIndices: three start and stop pairs, then three
// counts.
PlaneExtents planeExtents(const GridSpec& g, CutAxis cut) {
    switch (cut) {
    case CutAxis::Y:
        return {g.xStart, g.xStop, g.zStart, g.zStop, g.yStart, g.yStop, g.nx, g.nz, g.ny};
    case CutAxis::X:
        return {g.yStart, g.yStop, g.zStart, g.zStop, g.xStart, g.xStop, g.ny, g.nz, g.nx};
    case CutAxis::Z:
        break;
    }
    return {g.xStart, g.xStop, g.yStart, g.yStop, g.zStart, g.zStop, g.nx, g.ny, g.nz};
}
