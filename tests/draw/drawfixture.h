#pragma once
// Helpers of the 3D-view tests: an engine set up as FormCreate does (without a panel) and
// slices of points.

#include "grid.h"
#include "vrdraw.h"

#include <functional>
#include <vector>

// Points of one Z level, X fastest; magnitude given by f(ix, iy).
inline std::vector<FieldPoint> makePlane(double xs, double xe, int32_t nx, double ys, double ye,
                                         int32_t ny, double z,
                                         const std::function<double(int, int)>& f) {
    std::vector<FieldPoint> pts(std::size_t(nx) * std::size_t(ny));
    for (int iy = 0; iy < ny; ++iy)
        for (int ix = 0; ix < nx; ++ix) {
            FieldPoint& p = pts[std::size_t(iy) * std::size_t(nx) + std::size_t(ix)];
            p.x = axisCoord(xs, xe, nx, ix);
            p.y = axisCoord(ys, ye, ny, iy);
            p.z = z;
            p.magnitude = f(ix, iy);
        }
    return pts;
}

// The engine after construction, InitGL (no panel) and InitFont, with the main window's start
// values and a grid.
inline void setUpEngine(TVRDRAW& e, double xs, double xe, int32_t nx, double ys, double ye,
                        int32_t ny, double zs = 0, double ze = 0, int32_t nz = 1) {
    e.LinTop = 1.0;
    e.DataMax = 1.0;
    e.FontSize3D = 1.0;
    e.Font3D = QFont("DejaVu Sans");
    e.InitGL(nullptr);
    e.InitFont();
    e.SetGrid(xs, xe, ys, ye, zs, ze, nx, ny, nz);
}

inline bool allFinite(const DrawList& d) {
    for (const Primitive& p : d.prims) {
        for (float v : p.xyz)
            if (!std::isfinite(v))
                return false;
        for (float v : p.rgb)
            if (!std::isfinite(v))
                return false;
    }
    for (const TextItem& t : d.texts)
        if (!std::isfinite(t.x) || !std::isfinite(t.y) || !std::isfinite(t.z))
            return false;
    return true;
}

inline bool allListsFinite(const TVRDRAW& e) {
    for (const DrawList& d : e.SceneGeom)
        if (!allFinite(d))
            return false;
    return true;
}
