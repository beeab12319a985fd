#include "cutexposure.h"

#include <algorithm>

PlaneExposure cutExposure(const ExposureRule& rule, std::span<const FieldPoint> grid,
                          std::size_t first, const PlaneLayout& layout) {
    if (!layout.vertical())
        return planeExposure(rule, grid, first, layout.cols, layout.rows);
    PlaneExposure out;
    bool any = false;
    const std::size_t end = std::min(rule.size(), grid.size());
    for (int32_t r = 0; r < layout.rows; ++r)
        for (int32_t c = 0; c < layout.cols; ++c) {
            const std::size_t k = layout.offset(r, c);
            if (first + k >= end)
                continue;
            bool fromH = false;
            const double q = rule.quotientAt(first + k, &fromH);
            const FieldPoint& p = grid[first + k];
            if (!any || q > out.maxQ) {
                any = true;
                out.maxQ = q;
                out.maxIndex = k;
                out.maxFromH = fromH;
                out.maxX = p.x;
                out.maxY = p.y;
                out.maxZ = p.z;
            }
            if (q > 1) {
                const double u = layout.u(p), v = layout.v(p);
                if (out.over == 0) {
                    out.xMin = out.xMax = u;
                    out.yMin = out.yMax = v;
                } else {
                    out.xMin = std::min(out.xMin, u);
                    out.xMax = std::max(out.xMax, u);
                    out.yMin = std::min(out.yMin, v);
                    out.yMax = std::max(out.yMax, v);
                }
                ++out.over;
            }
        }
    return out;
}
