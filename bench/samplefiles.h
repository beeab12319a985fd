#pragma once
// Synthetic .vrd files for the benchmarks, written once into the temporary folder (a file of
// the same name already there is taken as it is).
#include "fieldstore.h"
#include "grid.h"
#include "vrdfile.h"

#include <cmath>
#include <filesystem>
#include <string>

// An E set of n x n x nz points on -2 .. 2 x -1.5 .. 1.5 m (Z 0 .. 1 m, or 0 for one level)
// with a peak and ripples that widen with the level.
inline std::string humpFile(const std::string& name, int n, int nz) {
    const std::filesystem::path p = std::filesystem::temp_directory_path() / name;
    if (std::filesystem::exists(p))
        return p.string();
    FieldStore s;
    GridSpec g;
    g.fieldKind = 0;
    g.power = 1;
    g.xStart = -2;
    g.xStop = 2;
    g.yStart = -1.5;
    g.yStop = 1.5;
    g.zStop = nz > 1 ? 1 : 0;
    g.nx = g.ny = n;
    g.nz = nz;
    s.e.grid = g;
    s.e.points = PointArray(std::size_t(g.pointTotal()));
    std::size_t i = 0;
    for (int iz = 0; iz < nz; ++iz)
        for (int iy = 0; iy < n; ++iy)
            for (int ix = 0; ix < n; ++ix, ++i) {
                FieldPoint& q = s.e.points[i];
                q = FieldPoint{};
                q.x = axisCoord(g.xStart, g.xStop, n, ix);
                q.y = axisCoord(g.yStart, g.yStop, n, iy);
                q.z = axisCoord(g.zStart, g.zStop, nz, iz);
                const double r = std::hypot(q.x, q.y) * (1 + 0.2 * iz);
                q.magnitude = 0.02 + 2.0 / (1 + 4 * r * r) * (1.2 + std::cos(6 * r)) / 2.2;
            }
    const Extremes x = extremesOf(s.e.points.span());
    s.e.max = x.max;
    s.e.min = x.min;
    s.e.loaded = true;
    s.anyLoaded = true;
    s.power = 1;
    saveVrdFile(s, p.string());
    return p.string();
}

// An E set of n x n points on -2 .. 2 x -1.5 .. 1.5 m whose polarisation turns from linear to
// circular across the plane, with its components (for the instantaneous field).
inline std::string polarisedFile(const std::string& name, int n) {
    const std::filesystem::path p = std::filesystem::temp_directory_path() / name;
    if (std::filesystem::exists(p))
        return p.string();
    FieldStore s;
    GridSpec g;
    g.power = 1;
    g.xStart = -2;
    g.xStop = 2;
    g.yStart = -1.5;
    g.yStop = 1.5;
    g.nx = g.ny = n;
    g.nz = 1;
    s.e.grid = g;
    s.e.points = PointArray(std::size_t(g.pointTotal()));
    std::size_t i = 0;
    for (int iy = 0; iy < n; ++iy)
        for (int ix = 0; ix < n; ++ix, ++i) {
            FieldPoint& q = s.e.points[i];
            q = FieldPoint{};
            q.x = axisCoord(g.xStart, g.xStop, n, ix);
            q.y = axisCoord(g.yStart, g.yStop, n, iy);
            const double r = std::hypot(q.x, q.y);
            const double a = 2.0 / (1 + 4 * r * r);
            q.ampX = a;
            q.phaseX = -360 * r;
            q.ampY = a * (0.5 + 0.5 * std::cos(3 * q.x));
            q.phaseY = q.phaseX + 90 * q.y;
            q.ampZ = 0.2 * a;
            q.phaseZ = 30;
            q.magnitude = std::sqrt(q.ampX * q.ampX + q.ampY * q.ampY + q.ampZ * q.ampZ);
        }
    const Extremes x = extremesOf(s.e.points.span());
    s.e.max = x.max;
    s.e.min = x.min;
    s.e.loaded = true;
    s.anyLoaded = true;
    s.power = 1;
    saveVrdFile(s, p.string());
    return p.string();
}

// E and H (H = E / 377) on n x n points of one level, -2 .. 2 x -1.5 .. 1.5 m, with a peak of
// 300 V/m in the middle: ICNIRP 2020 at 145 MHz finds a region over the levels.
inline std::string exposureFile(int n) {
    const std::filesystem::path p = std::filesystem::temp_directory_path() /
                                    ("vireo-bench-exposure-" + std::to_string(n) + ".vrd");
    if (std::filesystem::exists(p))
        return p.string();
    FieldStore s;
    GridSpec g;
    g.fieldKind = 2;
    g.power = 1;
    g.xStart = -2;
    g.xStop = 2;
    g.yStart = -1.5;
    g.yStop = 1.5;
    g.nx = g.ny = n;
    g.nz = 1;
    for (FieldSet* set : {&s.e, &s.h}) {
        const double scale = set == &s.h ? 1.0 / 377 : 1.0;
        set->grid = g;
        set->points = PointArray(std::size_t(g.pointTotal()));
        std::size_t i = 0;
        for (int iy = 0; iy < n; ++iy)
            for (int ix = 0; ix < n; ++ix, ++i) {
                FieldPoint& q = set->points[i];
                q = FieldPoint{};
                q.x = axisCoord(g.xStart, g.xStop, n, ix);
                q.y = axisCoord(g.yStart, g.yStop, n, iy);
                const double r = std::hypot(q.x, q.y);
                q.magnitude = scale * 300 / (1 + 4 * r * r) * (1 + 0.1 * std::cos(12 * r));
                q.ampZ = q.magnitude;
            }
        const Extremes x = extremesOf(set->points.span());
        set->max = x.max;
        set->min = x.min;
        set->loaded = true;
    }
    s.anyLoaded = true;
    s.power = 1;
    saveVrdFile(s, p.string());
    return p.string();
}

// E and H sets of 101 x 101 x 101 points on -1 .. 1 m, both 1 / (r + 0.05): 165 MB.
inline std::string cubeFile(const std::string& name) {
    const std::filesystem::path p = std::filesystem::temp_directory_path() / name;
    if (std::filesystem::exists(p))
        return p.string();
    FieldStore s;
    GridSpec g;
    g.fieldKind = 2;
    g.xStart = g.yStart = g.zStart = -1;
    g.xStop = g.yStop = g.zStop = 1;
    g.nx = g.ny = g.nz = 101;
    for (FieldSet* set : {&s.e, &s.h}) {
        set->grid = g;
        set->points = PointArray(std::size_t(g.pointTotal()));
        std::size_t i = 0;
        for (int iz = 0; iz < 101; ++iz)
            for (int iy = 0; iy < 101; ++iy)
                for (int ix = 0; ix < 101; ++ix, ++i) {
                    const double x = -1 + ix * 0.02, y = -1 + iy * 0.02, z = -1 + iz * 0.02;
                    const double r = std::sqrt(x * x + y * y + z * z) + 0.05;
                    set->points[i] = FieldPoint{.x = x, .y = y, .z = z, .magnitude = 1 / r};
                }
        const Extremes e = extremesOf(set->points.span());
        set->max = e.max;
        set->min = e.min;
        set->loaded = true;
    }
    s.anyLoaded = true;
    s.power = 1;
    saveVrdFile(s, p.string());
    return p.string();
}

// E and H (H = E / 377) of a source with a lobe, |E| = 20 (1.5 + cos theta) / r V/m about a
// point off the grid's points, on n x n x n points of -2 .. 2 m: at ICNIRP 2020's general
// public level at 145 MHz (27.7 V/m) its boundary lies well inside the grid.
inline void fillLobeSet(FieldSet& set, int n, double scale) {
    GridSpec g;
    g.fieldKind = 2;
    g.power = 100;
    g.xStart = g.yStart = g.zStart = -2;
    g.xStop = g.yStop = g.zStop = 2;
    g.nx = g.ny = g.nz = n;
    set.grid = g;
    set.points = PointArray(std::size_t(g.pointTotal()));
    std::size_t i = 0;
    for (int iz = 0; iz < n; ++iz)
        for (int iy = 0; iy < n; ++iy)
            for (int ix = 0; ix < n; ++ix, ++i) {
                FieldPoint& p = set.points[i];
                p = FieldPoint{};
                p.x = axisCoord(g.xStart, g.xStop, n, ix);
                p.y = axisCoord(g.yStart, g.yStop, n, iy);
                p.z = axisCoord(g.zStart, g.zStop, n, iz);
                const double dx = p.x - 0.013, dy = p.y + 0.021, dz = p.z - 0.007;
                const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
                p.magnitude = scale * 20 * (1.5 + dx / r) / r;
                p.ampZ = p.magnitude;
            }
    const Extremes x = extremesOf(set.points.span());
    set.max = x.max;
    set.min = x.min;
    set.loaded = true;
}

inline FieldStore lobeStore(int n) {
    FieldStore s;
    fillLobeSet(s.e, n, 1);
    fillLobeSet(s.h, n, 1.0 / 377);
    s.anyLoaded = true;
    s.power = 100;
    return s;
}

// The same as a .vrd file in the temporary folder.
inline std::string lobeFile(int n) {
    const std::filesystem::path p = std::filesystem::temp_directory_path() /
                                    ("vireo-bench-lobe-" + std::to_string(n) + ".vrd");
    if (!std::filesystem::exists(p))
        (void)saveVrdFile(lobeStore(n), p.string());
    return p.string();
}
