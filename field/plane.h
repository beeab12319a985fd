#pragma once
// A plane of the grid as the views show it: a horizontal Z level, or a vertical X–Z plane
// (through one Y index) or Y–Z plane (through one X index). The plane's records are read in
// place from the set (X fastest, then Y, then Z) with a stride along each of its two axes, so
// a vertical plane is never copied out.

#include "records.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct SliceIndices;

// The axis the plane is held fixed on: Z the horizontal level, Y the X–Z plane, X the Y–Z one.
enum class CutAxis : int32_t { Z = 0, Y = 1, X = 2 };

// Grid axes by number: 0 X, 1 Y, 2 Z.
int cutAxisNumber(CutAxis cut);
// "X", "Y" or "Z".
const char* axisName(int axis);

// "z", "y" or "x" (the command line's words) to a cut; none for anything else.
std::optional<CutAxis> cutFromWord(std::string_view word);
const char* cutWord(CutAxis cut);

// How the records of one plane lie in a set. The plane has `cols` points along its first
// axis (u, the columns: X, or Y for the Y–Z plane) and `rows` along its second (v, the rows:
// Y, or Z for a vertical plane); point (row r, column c) is record
// first + r * rowStride + c * colStride.
struct PlaneLayout {
    CutAxis cut = CutAxis::Z;
    int32_t cols = 0, rows = 0;
    std::size_t colStride = 1, rowStride = 0;
    int uAxis = 0, vAxis = 1; // grid axes of the columns and the rows

    bool vertical() const { return cut != CutAxis::Z; }
    std::size_t offset(int32_t r, int32_t c) const {
        return std::size_t(r) * rowStride + std::size_t(c) * colStride;
    }
    // The coordinates of a record along the plane's two axes.
    double u(const FieldPoint& p) const { return p.*member(uAxis); }
    double v(const FieldPoint& p) const { return p.*member(vAxis); }
    // The rows whose every point lies within `records` records from the plane's first one.
    int32_t rowsWithin(std::size_t records) const;

    static double FieldPoint::*member(int axis) {
        return axis == 0 ? &FieldPoint::x : axis == 1 ? &FieldPoint::y : &FieldPoint::z;
    }
};

// The horizontal plane of an nx × ny level: columns along X, rows along Y, one record apart
// and nx records apart.
PlaneLayout horizontalLayout(int32_t nx, int32_t ny);
// The layout of a cut of grid `g`.
PlaneLayout planeLayout(const GridSpec& g, CutAxis cut);
// The first record of plane `index` of a cut (clamped to the grid).
std::size_t planeOrigin(const GridSpec& g, CutAxis cut, int32_t index);
// Points along the cut's own axis (the number of planes of the cut).
int32_t planeCount(const GridSpec& g, CutAxis cut);
// A grid can be cut vertically when it has more than one Z level.
bool verticalCutPossible(const GridSpec& g);

// The slice indices as the plane sees them: the column and row of the two profile lines and
// the index of the plane along the cut's axis.
struct PlaneIndices {
    int32_t col = -1, row = -1, level = -1;
};
PlaneIndices planeIndices(CutAxis cut, const SliceIndices& s);
// The slice index of grid axis `axis` (0 X, 1 Y, 2 Z).
int32_t sliceIndexOf(const SliceIndices& s, int axis);

// Extents of a cut as the views lay the plane out: the plane's u axis in place of X, its v
// axis in place of Y and the cut's own axis in place of Z.
struct PlaneExtents {
    double uStart = 0, uStop = 0, vStart = 0, vStop = 0, wStart = 0, wStop = 0;
    int32_t nu = 0, nv = 0, nw = 0;
};
PlaneExtents planeExtents(const GridSpec& g, CutAxis cut);

// Calls fn(row, col, point) for every point of the plane that starts at `points[0]`, row by
// row; rows beyond the end of `points` are left out.
template <class Fn>
void forEachPlanePoint(std::span<const FieldPoint> points, const PlaneLayout& p, Fn&& fn) {
    const int32_t rows = p.rowsWithin(points.size());
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < p.cols; ++c)
            fn(r, c, points[p.offset(r, c)]);
}
