/*
 * Builds the readout strings from a field store and looks up single points of its current plane.
 * pointReadout and sliceReadout share the helpers for position and magnitude, so both read alike.
 * The caller gets the maximum's index from maxRecord and passes it to sliceReadout, which spares a
 * scan per call. Two blanks separate the parts, because readoutLines splits the text there.
 */
#include "readout.h"

#include "grid.h"
#include "numfmt.h"

#include <cmath>

namespace {

std::string fieldName(bool isH) {
    return isH ? "|H|" : "|E|";
}

std::string magnitudeText(double v, bool isH) {
    std::string s = formatC("%.4g", v) + (isH ? " A/m" : " V/m");
    // The factor 1e6 refers the level to 1 uV/m (1 uA/m): 1 V/m gives 120.0. Zero has no
    // logarithm, so it gets no level.
    if (v > 0 && std::isfinite(v))
        s += formatC(", %.1f", 20.0 * std::log10(v * 1e6)) + (isH ? " dBuA/m" : " dBuV/m");
    return s;
}

std::string positionText(double x, double y, double z) {
    return formatC("(%.4g, %.4g, %.4g) m", x, y, z);
}

} // namespace

std::optional<std::size_t> maxRecord(std::span<const FieldPoint> points) {
    if (points.empty())
        return std::nullopt;
    std::size_t best = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        if (points[i].magnitude > points[best].magnitude)
            best = i;
    return best;
}

std::string pointReadout(const FieldPoint& p, bool isH, double dataMax) {
    std::string s =
        positionText(p.x, p.y, p.z) + "  " + fieldName(isH) + " " + magnitudeText(p.magnitude, isH);
    // Half of dataMax reads -6.0 dB; a caller passes 0 to leave this part out.
    if (dataMax > 0 && p.magnitude > 0 && std::isfinite(dataMax))
        s += formatC(", %.1f dB", 20.0 * std::log10(p.magnitude / dataMax));
    return s;
}

std::string sliceReadout(const FieldStore& store, std::optional<std::size_t> maxIndex,
                         const ReadoutWords& words) {
    if (!store.anyLoaded || !store.hasCurrent)
        return {};
    const GridSpec& g = store.currentGrid;
    std::string s = words.slice + " " +
                    positionText(axisCoord(g.xStart, g.xStop, g.nx, store.slice.x),
                                 axisCoord(g.yStart, g.yStop, g.ny, store.slice.y),
                                 axisCoord(g.zStart, g.zStop, g.nz, store.slice.z));
    const FieldSet& set = store.currentSet();
    // An index beyond the set drops the maximum but keeps the slice position.
    if (maxIndex && *maxIndex < set.points.size()) {
        const FieldPoint& p = set.points[*maxIndex];
        s += "  " + words.max + " " + fieldName(store.currentIsH) + " " +
             magnitudeText(p.magnitude, store.currentIsH) + " " + words.at + " " +
             positionText(p.x, p.y, p.z);
    }
    return s;
}

const FieldPoint* planePoint(const FieldStore& store, int32_t ix, int32_t iy) {
    const PlaneLayout layout = store.plane();
    if (ix < 0 || iy < 0 || ix >= layout.cols || iy >= layout.rows)
        return nullptr;
    const std::span<const FieldPoint> plane = store.currentPoints();
    // offset takes the row first. The pointer returned refers to the plane's own data, so it must
    // not outlive it.
    const std::size_t i = layout.offset(iy, ix);
    return i < plane.size() ? &plane[i] : nullptr;
}
