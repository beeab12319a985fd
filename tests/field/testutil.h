#pragma once
// Small helpers for building stores and .vrd files in tests.

#include "../common/filebytes.h"
#include "../common/scratchdir.h"
#include "fieldstore.h"
#include "records.h"

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

inline GridSpec makeGrid(int nx, int ny, int nz, double x0 = -1, double x1 = 1, double y0 = -1,
                         double y1 = 1, double z0 = 0, double z1 = 1) {
    GridSpec g;
    g.xStart = x0;
    g.xStop = x1;
    g.nx = nx;
    g.yStart = y0;
    g.yStop = y1;
    g.ny = ny;
    g.zStart = z0;
    g.zStop = z1;
    g.nz = nz;
    return g;
}

// Fills a set with magnitudes base + record index.
inline void fillSet(FieldSet& s, const GridSpec& g, double base) {
    s.grid = g;
    s.points = PointArray(std::size_t(g.pointTotal()));
    for (std::size_t i = 0; i < s.points.size(); ++i) {
        s.points[i] = FieldPoint{};
        s.points[i].x = double(i);
        s.points[i].magnitude = base + double(i);
    }
    const Extremes x = extremesOf(s.points.span());
    s.max = x.max;
    s.min = x.min;
    s.loaded = true;
}

// A fresh empty directory under the system temp dir, removed when the test program ends.
inline std::filesystem::path tempDir(const std::string& name) {
    return scratchDir("test", name);
}
