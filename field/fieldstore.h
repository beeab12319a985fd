#pragma once
// The one store of loaded near-field data: the E and H sets with their grids and extremes,
// the current set and plane, the transmitter power, the view extents and the slice indices.

#include "plane.h"
#include "pointarray.h"
#include "records.h"

#include <algorithm>
#include <cstdint>
#include <span>

// What a set's numbers mean beyond their grid: the amplitude convention, the frequency and the
// feed power the magnitudes stand for. Loaders fill it; anything that compares a field with a
// level or with another field reads it.
struct FieldMeta {
    AmplitudeConvention amplitude = AmplitudeConvention::NotStated;
    double frequencyMHz = 0; // 0: not stated
    double valuesPower = 0;  // W at the feed; 0: not known
    double sourcePower = 0;  // W at the feed of the field as its source gave it; 0: not known
};

// The factor that turns a set's amplitudes into rms values: 1/sqrt 2 for peak, else 1 (a set
// that does not state its convention is taken as rms).
double rmsFactor(AmplitudeConvention c);
const char* amplitudeConventionName(AmplitudeConvention c); // "peak", "rms", "not stated"

struct FieldSet {
    PointArray points; // exactly grid.pointTotal() records while loaded
    GridSpec grid;
    FieldMeta meta;
    double max = 0, min = 0;
    bool loaded = false;
};

struct ViewExtents {
    double xStart = 0, xStop = 0, yStart = 0, yStop = 0, zStart = 0, zStop = 0;
    int32_t nx = 0, ny = 0, nz = 0;
};

struct SliceIndices {
    int32_t x = -1, y = -1, z = -1;
};

// Magnitude extremes as the loaders fold them: the maximum starts at 0, the minimum at 1e15.
struct Extremes {
    double max = 0;
    double min = 1e15;
    void add(double v) {
        if (v > max)
            max = v;
        if (v < min)
            min = v;
    }
    // Both ranges together (an empty one, as constructed, changes nothing).
    void merge(const Extremes& o) {
        max = std::max(max, o.max);
        min = std::min(min, o.min);
    }
};
Extremes extremesOf(std::span<const FieldPoint> points);

struct FieldStore {
    FieldSet e, h;
    bool anyLoaded = false;        // E or H loaded
    bool currentIsH = false;       // which set the views show
    bool hasCurrent = false;       // the current points refer to a set
    std::size_t currentOffset = 0; // first record of the selected Z plane in the current set
    int32_t pointCount = 0;        // records of the last loaded set (each set keeps its own size)
    GridSpec currentGrid;
    double currentMax = 0, currentMin = 0;
    double power = 0; // W
    ViewExtents view;
    SliceIndices slice;
    // The plane the views show: the horizontal level of slice.z, or a vertical plane through
    // slice.y or slice.x. Only a grid of more than one Z level is cut vertically.
    CutAxis cut = CutAxis::Z;

    FieldSet& currentSet() { return currentIsH ? h : e; }
    const FieldSet& currentSet() const { return currentIsH ? h : e; }

    // The current points: from the first record of the selected plane to the end of the
    // current set; empty when no set is current.
    std::span<const FieldPoint> currentPoints() const;

    // Points the current points at plane iz of the current set (clamped to the set).
    void selectPlane(int32_t iz);

    // Points the current points at the plane of the cut through the slice index of the cut's
    // own axis (selectPlane(slice.z) for the horizontal cut).
    void selectCutPlane();
    // How the current points lie: the layout of the cut in the current set.
    PlaneLayout plane() const;

    // View extents from the current grid.
    void copyViewFromCurrentGrid();
};

// Replaces the set of one kind with newly read points (the other set stays as it was).
void installSet(FieldStore& store, bool isH, PointArray&& points, const GridSpec& grid,
                const Extremes& extremes, const FieldMeta& meta = {});

// Makes a loaded set current at its first plane: its grid, extremes and view extents.
void makeSetCurrent(FieldStore& store, bool isH);

// The program-wide store.
FieldStore& fieldStore();

// Frees both sets and clears the loaded flags.
void ResetFieldStore(FieldStore& store);
