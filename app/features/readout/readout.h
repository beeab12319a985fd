#pragma once
// Texts of the status-bar readout. Plain functions over the store: no widgets.

#include "fieldstore.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The record of the largest magnitude (the first of equals); none for no points.
std::optional<std::size_t> maxRecord(std::span<const FieldPoint> points);

// The words of the readout, in the chosen language (UTF-8).
struct ReadoutWords {
    std::string slice = "Slice";
    std::string max = "max";
    std::string at = "at";
};

// One grid point: its position (x, y, z), its magnitude in V/m (A/m for H) and in dBuV/m
// (dBuA/m), and in dB below `dataMax` (the top of the scale) when that is positive. Short
// enough for the status bar of the default window.
//   "(0.1, -0.2, 0) m  |E| 1.234 V/m, 121.8 dBuV/m, -3.2 dB"
std::string pointReadout(const FieldPoint& p, bool isH, double dataMax);

// The slice position and the shown set's maximum with its position, for the views in which
// the mouse points at no grid point; `maxIndex` is maxRecord of the current set's points
// (kept by the caller, as it changes only with the data). Empty when nothing is loaded.
//   "Slice (0.5, 0.2, 0) m  max |E| 40 V/m, 152.0 dBuV/m at (1, 0.6, 0.5) m"
std::string sliceReadout(const FieldStore& store, std::optional<std::size_t> maxIndex,
                         const ReadoutWords& words = {});

// The point (column ix, row iy) of the current plane, if the plane holds it: (ix, iy) of the Z
// level, or in a vertical cut (ix, iz) or (iy, iz).
const FieldPoint* planePoint(const FieldStore& store, int32_t ix, int32_t iy);
