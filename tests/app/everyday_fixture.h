#pragma once
// A small E set with real coordinates for the everyday-use tests.

#include "apptest.h"

#include "grid.h"

// 5 x 4 x 2 points: X -1 .. 1, Y -0.6 .. 0.6, Z 0 .. 0.5; magnitude 1 + record index, the
// components amp = 0.1 * magnitude with phases 10, 20, 30 degrees.
inline GridSpec everydayGrid() {
    GridSpec g;
    g.xStart = -1;
    g.xStop = 1;
    g.nx = 5;
    g.yStart = -0.6;
    g.yStop = 0.6;
    g.ny = 4;
    g.zStart = 0;
    g.zStop = 0.5;
    g.nz = 2;
    return g;
}

inline void fillEverydaySet(FieldSet& set, const GridSpec& g, double scale) {
    set.grid = g;
    set.points = PointArray(std::size_t(g.pointTotal()));
    for (int iz = 0; iz < g.nz; ++iz)
        for (int iy = 0; iy < g.ny; ++iy)
            for (int ix = 0; ix < g.nx; ++ix) {
                const auto i = std::size_t(recordIndex(g.nx, g.ny, ix, iy, iz));
                const double m = scale * double(1 + i);
                set.points[i] = FieldPoint{axisCoord(g.xStart, g.xStop, g.nx, ix),
                                           axisCoord(g.yStart, g.yStop, g.ny, iy),
                                           axisCoord(g.zStart, g.zStop, g.nz, iz),
                                           0.1 * m,
                                           10,
                                           0.2 * m,
                                           20,
                                           0.3 * m,
                                           30,
                                           m};
            }
    const Extremes x = extremesOf(set.points.span());
    set.max = x.max;
    set.min = x.min;
    set.loaded = true;
}

// The same set with the whole magnitude in X: records an exposure assessment takes as they
// are (it refuses a magnitude that is not the length of its components).
inline void fillExposureSet(FieldSet& set, const GridSpec& g, double scale) {
    fillEverydaySet(set, g, scale);
    for (FieldPoint& p : set.points) {
        p.ampX = p.magnitude;
        p.ampY = p.ampZ = 0;
    }
}

// Writes the set (E, and H = E / 377 when `withH`) to `path`; `forExposure`: fillExposureSet's.
inline void writeEverydayVrd(const std::string& path, bool withH = false,
                             bool forExposure = false) {
    FieldStore s;
    (forExposure ? fillExposureSet : fillEverydaySet)(s.e, everydayGrid(), 1.0);
    if (withH)
        (forExposure ? fillExposureSet : fillEverydaySet)(s.h, everydayGrid(), 1.0 / 377);
    s.anyLoaded = true;
    s.power = 100;
    if (saveVrdFile(s, path).status != SaveStatus::Saved)
        ADD_FAILURE() << "cannot write " << path;
}
