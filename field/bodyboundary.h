#pragma once
// The compliance boundary of the whole-body average (exposuresetup.h's bodyAverage): where a
// person standing at x, y from z0 to z0 + height gets an averaged quotient over the level. The
// average is one number a column, so its region is a prism: the averaged map's region over the
// level, swept over the person's span. Its surface is the map's level curve swept from the foot
// of the span to its top (the walls), closed by the region itself at both ends. Its extent
// along x and y, and the cylinder's radius, say how far from the feed a person may stand and be
// over the level; along z it is the span. No toolkit here.

#include "isosurface.h"

#include <span>

// The heights the prism is swept over: the span [z0, z0 + height] within the grid's Z range.
struct BodySpan {
    double zLow = 0, zHigh = 0;
};
BodySpan bodySpanOnGrid(const GridSpec& grid, double z0, double height);

// The prism of `average` (nx × ny averaged quotients, X fastest) at `level` over `span`. The
// level curve is that of the map cut into triangles along the same diagonal as the 3-D
// extraction's cells, linear on each; a value that is not a number counts as over. The region
// reaching a side of the grid in x or y leaves the surface open there.
Isosurface extractBodyBoundary(const GridSpec& grid, std::span<const double> average, double level,
                               const BodySpan& span);
