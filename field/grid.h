#pragma once
// Grid arithmetic and the default slice selection after a load.

#include "fieldstore.h"
#include "pointvalue.h"
#include "records.h"

#include <array>
#include <cstdint>
#include <string>

// Coordinate of index i on an axis of n points; the start for n <= 1.
inline double axisCoord(double start, double stop, int32_t n, int32_t i) {
    if (n <= 1)
        return start;
    return start + (stop - start) * i / (n - 1);
}

// Record of point (ix, iy, iz) in a set's array (X fastest, then Y, then Z).
inline int64_t recordIndex(int32_t nx, int32_t ny, int32_t ix, int32_t iy, int32_t iz) {
    return ix + int64_t{nx} * (iy + int64_t{ny} * iz);
}

// The numbers and texts that the slice bars, labels and step buttons of one axis get.
struct SliceAxisSetup {
    int32_t barMax = 0;
    int32_t position = 0; // also the slice index
    int32_t tickFrequency = 1;
    bool enabled = false; // bar, panel and step buttons
    std::string label;    // "X = %.3f m"
    std::string minLabel, maxLabel;
    int32_t minusMax = 0, plusMax = 0; // maxima of the minus and plus step buttons
};

struct SliceControlsSetup {
    std::array<SliceAxisSetup, 3> axis; // X, Y, Z
    bool flatEnabled = true;            // false for a single Z plane: "X/Y/Field" forced
};

SliceControlsSetup computeSliceControls(const GridSpec& grid);

// The slice label of an axis (0 X, 1 Y, 2 Z) at index i: "X = 0.000 m".
std::string sliceLabel(int axis, const GridSpec& grid, int32_t i);

// Axis-end label: rounded to 6 decimals in the general number format.
std::string axisEndLabel(double v);

// Extremes of the NX x NY records of the current plane ("Selected slice"); the fold starts at
// -1e18 / +1e18.
struct PlaneExtremes {
    double max = -1e18, min = 1e18;
};
PlaneExtremes planeExtremes(const FieldStore& store, const PointValueRule* rule = nullptr);
// The same over every record of the current set.
PlaneExtremes setExtremes(const FieldStore& store, const PointValueRule* rule);
