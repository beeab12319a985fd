/*
 * Keeps the E and H sets together with a selection: which set is shown and the record offset of
 * the chosen plane. installSet fills a set, makeSetCurrent copies its grid and extremes into the
 * current fields, and the select methods then move the offset within it. Readers get their data
 * through currentPoints and its arrangement from plane.
 */
#include "fieldstore.h"

#include <algorithm>
#include <cmath>

double rmsFactor(AmplitudeConvention c) {
    return c == AmplitudeConvention::Peak ? 1 / std::sqrt(2.0) : 1.0;
}

const char* amplitudeConventionName(AmplitudeConvention c) {
    switch (c) {
    case AmplitudeConvention::Peak:
        return "peak";
    case AmplitudeConvention::Rms:
        return "rms";
    case AmplitudeConvention::NotStated:
        break;
    }
    return "not stated";
}

// No points give the starting values, maximum 0 and minimum 1e15. A NaN fails both comparisons and
// leaves no trace.
Extremes extremesOf(std::span<const FieldPoint> points) {
    Extremes x;
    for (const FieldPoint& p : points)
        x.add(p.magnitude);
    return x;
}

std::span<const FieldPoint> FieldStore::currentPoints() const {
    if (!hasCurrent)
        return {};
    std::span<const FieldPoint> all = currentSet().points.span();
    // The offset may come from a set that has since been replaced by a smaller one; subspan beyond
    // the end would be undefined.
    if (currentOffset >= all.size())
        return {};
    return all.subspan(currentOffset);
}

void FieldStore::selectPlane(int32_t iz) {
    const GridSpec& g = currentSet().grid;
    // Negative counts are raised to 0 first, as converting them to size_t would give huge values.
    const std::size_t plane = std::size_t(std::max(g.nx, 0)) * std::size_t(std::max(g.ny, 0));
    const std::size_t size = currentSet().points.size();
    std::size_t offset = plane * std::size_t(std::max(iz, 0));
    // Past the end, the last full plane is taken: with 50 records per plane and 200 in all, iz = 7
    // gives 350 and becomes 150. A set smaller than one plane starts at 0.
    if (plane == 0 || offset >= size)
        offset = size >= plane && plane > 0 ? size - plane : 0;
    currentOffset = offset;
    hasCurrent = currentSet().loaded;
}

void FieldStore::selectCutPlane() {
    if (cut == CutAxis::Z) {
        selectPlane(slice.z);
        return;
    }
    const FieldSet& set = currentSet();
    const int axis = cutAxisNumber(cut);
    // Only the origin is stored. The records of a vertical plane are not contiguous, so
    // currentPoints must be read with the layout from plane().
    currentOffset = planeOrigin(set.grid, cut, sliceIndexOf(slice, axis));
    hasCurrent = set.loaded;
}

PlaneLayout FieldStore::plane() const {
    return planeLayout(currentSet().grid, cut);
}

void FieldStore::copyViewFromCurrentGrid() {
    const GridSpec& g = currentGrid;
    view = ViewExtents{g.xStart, g.xStop, g.yStart, g.yStop, g.zStart, g.zStop, g.nx, g.ny, g.nz};
}

// Does not refresh the current fields. If the replaced set is the one shown, makeSetCurrent has to
// follow, or currentGrid and the extremes still describe the old data.
void installSet(FieldStore& store, bool isH, PointArray&& points, const GridSpec& grid,
                const Extremes& extremes, const FieldMeta& meta) {
    FieldSet& set = isH ? store.h : store.e;
    // Read before the move below, after which points no longer reliably holds the records.
    store.pointCount = int32_t(points.size());
    set.points = std::move(points);
    set.grid = grid;
    set.meta = meta;
    set.max = extremes.max;
    set.min = extremes.min;
    set.loaded = true;
    store.anyLoaded = true;
}

void makeSetCurrent(FieldStore& store, bool isH) {
    // Set first, because currentSet() chooses by this flag.
    store.currentIsH = isH;
    const FieldSet& set = store.currentSet();
    store.hasCurrent = set.loaded;
    // Goes to the first plane whatever slice and cut say; selectCutPlane applies those afterwards.
    store.currentOffset = 0;
    store.currentGrid = set.grid;
    store.currentMax = set.max;
    store.currentMin = set.min;
    store.copyViewFromCurrentGrid();
}

FieldStore& fieldStore() {
    // Constructed on the first call, and the same object for every caller.
    static FieldStore store;
    return store;
}

// Grids, metadata, extremes, view and slice keep their old values, so the loaded flags must be
// consulted before relying on them.
void ResetFieldStore(FieldStore& store) {
    store.e.points = PointArray();
    store.h.points = PointArray();
    store.e.loaded = store.h.loaded = false;
    store.anyLoaded = false;
    store.hasCurrent = false;
    store.currentOffset = 0;
}
