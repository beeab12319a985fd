/*
 * Derives the starting state of the three slice bars from a grid and folds field records into a
 * minimum and maximum. computeSliceControls reads each axis through axisOf, picks a start index
 * and builds the label from that same index, so bar and text agree. planeExtremes and setExtremes
 * fold the values that extremeValue gives under the rule, over one plane or the whole set.
 */
#include "grid.h"

#include "numfmt.h"

#include <algorithm>

namespace {

struct Axis {
    double start, stop;
    int32_t n;
};

Axis axisOf(const GridSpec& g, int a) {
    switch (a) {
    case 0:
        return {g.xStart, g.xStop, g.nx};
    case 1:
        return {g.yStart, g.yStop, g.ny};
    default:
        return {g.zStart, g.zStop, g.nz};
    }
}

} // namespace

std::string sliceLabel(int axis, const GridSpec& grid, int32_t i) {
    static const char* fmts[] = {"X = %.3f m", "Y = %.3f m", "Z = %.3f m"};
    const Axis ax = axisOf(grid, axis);
    return formatC(fmts[std::clamp(axis, 0, 2)], axisCoord(ax.start, ax.stop, ax.n, i));
}

std::string axisEndLabel(double v) {
    return formatGeneral(roundTo(v, 6));
}

SliceControlsSetup computeSliceControls(const GridSpec& g) {
    SliceControlsSetup s;
    for (int a = 0; a < 3; ++a) {
        const Axis ax = axisOf(g, a);
        SliceAxisSetup& out = s.axis[std::size_t(a)];
        out.barMax = std::max(ax.n - 1, 0);
        // X and Y start at the middle index, rounded down, Z at its first plane: 10 points give
        // barMax 9 and position 4.
        out.position = a == 2 ? 0 : out.barMax / 2;
        out.tickFrequency = ax.n < 26 ? 1 : 5;
        out.enabled = ax.n > 1;
        out.label = sliceLabel(a, g, out.position);
        out.minLabel = axisEndLabel(ax.start);
        out.maxLabel = axisEndLabel(ax.stop);
        out.minusMax = out.barMax;
        out.plusMax = a == 2 ? std::max(ax.n, 0) : out.barMax;
    }
    s.flatEnabled = g.nz != 1;
    return s;
}

namespace {

PlaneExtremes extremesOf(std::span<const FieldPoint> pts, const PointValueRule* rule) {
    PlaneExtremes x;
    for (const FieldPoint& p : pts) {
        const double v = extremeValue(rule, p);
        // NaN fails both comparisons and is skipped; without records max stays -1e18, below min.
        if (v > x.max)
            x.max = v;
        if (v < x.min)
            x.min = v;
    }
    return x;
}

} // namespace

PlaneExtremes planeExtremes(const FieldStore& store, const PointValueRule* rule) {
    const auto pts = store.currentPoints();
    if (store.cut != CutAxis::Z) {
        PlaneExtremes x;
        forEachPlanePoint(pts, store.plane(), [&](int32_t, int32_t, const FieldPoint& p) {
            const double v = extremeValue(rule, p);
            x.max = std::max(x.max, v);
            x.min = std::min(x.min, v);
        });
        return x;
    }
    const GridSpec& g = store.currentGrid;
    const std::size_t plane = std::size_t(std::max(g.nx, 0)) * std::size_t(std::max(g.ny, 0));
    // With X fastest, then Y, a Z plane is one contiguous run; the min keeps first() within the
    // span, as a larger count is undefined behaviour.
    return extremesOf(pts.first(std::min(plane, pts.size())), rule);
}

PlaneExtremes setExtremes(const FieldStore& store, const PointValueRule* rule) {
    return extremesOf(store.currentSet().points.span(), rule);
}
