/*
 * Folds the quotients of one plane's points into a PlaneExposure, walking a vertical plane row by
 * row and leaving a horizontal one to planeExposure.
 */
#include "cutexposure.h"

#include <algorithm>

PlaneExposure cutExposure(const ExposureRule& rule, std::span<const FieldPoint> grid,
                          std::size_t first, const PlaneLayout& layout) {
    if (!layout.vertical())
        return planeExposure(rule, grid, first, layout.cols, layout.rows);
    PlaneExposure out;
    const std::size_t end = std::min(rule.size(), grid.size());
    for (int32_t r = 0; r < layout.rows; ++r)
        for (int32_t c = 0; c < layout.cols; ++c) {
            const std::size_t k = layout.offset(r, c);
            // Records past the end of either set are left out. k is the offset from `first`, and
            // so is maxIndex.
            if (first + k >= end)
                continue;
            bool fromH = false;
            const double q = rule.quotientAt(first + k, &fromH);
            const FieldPoint& p = grid[first + k];
            out.take(k, q, fromH, p, layout.u(p), layout.v(p));
        }
    return out;
}
