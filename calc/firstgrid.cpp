/*
 * Builds a starting grid from an antenna's extent and a frequency, with one padding setting both
 * the margin in X and Y and the lift in Z, so the two scale together.
 */
#include "firstgrid.h"

#include <algorithm>
#include <cmath>

namespace {

double paddingOf(const GeometryExtent& e, double mhz) {
    double pad = wavelengthMetres(mhz) / 2;
    if (!(pad > 0)) {
        pad = std::max({e.width(), e.depth(), e.height()}) / 2;
        if (!(pad > 0))
            pad = 1;
    }
    return pad;
}

} // namespace

double firstGridLift(const GeometryExtent& e, double mhz) {
    if (e.empty || e.height() > 0)
        return 0;
    // The padding is half a wavelength, so a fifth of it is a tenth of one: at 10 m, 5 m of
    // padding lift the level by 1 m. The 1 mm minimum keeps a tiny lift from rounding to 0.
    return std::max(0.001, std::round(paddingOf(e, mhz) / 5 * 1000) / 1000);
}

ViewExtents firstGrid(const GeometryExtent& e, double mhz) {
    if (e.empty)
        return ViewExtents{};
    const double pad = paddingOf(e, mhz);
    // The 1e-9 absorbs floating-point error: 1234.9999999999 mm floors to 1235, not 1234.
    auto down = [](double v) { return std::floor(v * 1000 + 1e-9) / 1000; };
    auto up = [](double v) { return std::ceil(v * 1000 - 1e-9) / 1000; };
    auto tidy = [](double v) { return v == 0 ? 0.0 : v; }; // no "-0"
    ViewExtents v;
    v.xStart = tidy(down(e.xMin - pad));
    v.xStop = tidy(up(e.xMax + pad));
    v.yStart = tidy(down(e.yMin - pad));
    v.yStop = tidy(up(e.yMax + pad));
    v.zStart = v.zStop =
        tidy(std::round(((e.zMin + e.zMax) / 2 + firstGridLift(e, mhz)) * 1000) / 1000);
    v.nx = v.ny = kFirstGridSteps + 1;
    v.nz = 1;
    return v;
}
