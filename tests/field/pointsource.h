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
