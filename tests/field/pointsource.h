#pragma once
// The field of a point source, |E| = k / r about (cx, cy, cz), on a regular grid: its boundary
// at the level L is the sphere of radius k / L, worked out by hand.

#include "fieldstore.h"
#include "grid.h"

#include <cmath>

struct PointSource {
    double k = 1, cx = 0, cy = 0, cz = 0;
};

inline FieldSet pointSourceSet(const GridSpec& g, const PointSource& s) {
    FieldSet set;
    set.grid = g;
    set.points = PointArray(std::size_t(g.pointTotal()));
    for (int32_t iz = 0; iz < g.nz; ++iz)
        for (int32_t iy = 0; iy < g.ny; ++iy)
            for (int32_t ix = 0; ix < g.nx; ++ix) {
                FieldPoint p{};
                p.x = axisCoord(g.xStart, g.xStop, g.nx, ix);
                p.y = axisCoord(g.yStart, g.yStop, g.ny, iy);
                p.z = axisCoord(g.zStart, g.zStop, g.nz, iz);
                const double r = std::hypot(p.x - s.cx, p.y - s.cy, p.z - s.cz);
                p.magnitude = s.k / r;
                p.ampZ = p.magnitude;
                set.points[std::size_t(recordIndex(g.nx, g.ny, ix, iy, iz))] = p;
            }
    const Extremes x = extremesOf(set.points.span());
    set.max = x.max;
    set.min = x.min;
    set.loaded = true;
    return set;
}

// E only, Q = (|E| / 27.7)² = c p(z) / (rho² + eps) about (cx, cy) with p = z² on 0 .. 2 m and
// 3 elsewhere: with the levels 0, 0.5, 1, 1.5 and 2 in a person's span 0 .. 2 m, the mean of p
// there is 1.5 and the averaged quotient at ICNIRP 2020's general public level at 145 MHz
// (27.7 V/m) reaches 1 at rho² = 1.5 c - eps, worked out by hand; point by point (p = 4 at
// z = 2) at rho² = 4 c - eps.
struct ColumnProfile {
    double cx = 0.013, cy = -0.021, c = 0.5, eps = 0.01;
};
inline FieldSet columnProfileSet(const GridSpec& g, const ColumnProfile& s) {
    FieldSet set;
    set.grid = g;
    set.points = PointArray(std::size_t(g.pointTotal()));
    std::size_t i = 0;
    for (int32_t iz = 0; iz < g.nz; ++iz)
        for (int32_t iy = 0; iy < g.ny; ++iy)
            for (int32_t ix = 0; ix < g.nx; ++ix, ++i) {
                FieldPoint p{};
                p.x = axisCoord(g.xStart, g.xStop, g.nx, ix);
                p.y = axisCoord(g.yStart, g.yStop, g.ny, iy);
                p.z = axisCoord(g.zStart, g.zStop, g.nz, iz);
                const double pz = p.z >= 0 && p.z <= 2 ? p.z * p.z : 3;
                const double rho2 = (p.x - s.cx) * (p.x - s.cx) + (p.y - s.cy) * (p.y - s.cy);
                p.magnitude = p.ampZ = 27.7 * std::sqrt(s.c * pz / (rho2 + s.eps));
                set.points[i] = p;
            }
    const Extremes x = extremesOf(set.points.span());
    set.max = x.max;
    set.min = x.min;
    set.loaded = true;
    return set;
}

// A store holding that E set on the grid of X, Y -2 .. 2 m in 41 points and Z -1 .. 3 m in 9
// levels (0.5 m apart), at 100 W.
inline FieldStore columnProfileStore(const ColumnProfile& profile = {}) {
    GridSpec g;
    g.xStart = g.yStart = -2;
    g.xStop = g.yStop = 2;
    g.nx = g.ny = 41;
    g.zStart = -1;
    g.zStop = 3;
    g.nz = 9;
    FieldStore s;
    s.e = columnProfileSet(g, profile);
    s.anyLoaded = true;
    s.power = 100;
    return s;
}
