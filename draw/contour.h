#pragma once
// The 100 % line of the exposure scale: where the shown value crosses the reference level,
// as a line on the surface, the top view and the flat plane, and the mark on the colour scale.

#include "drawlist.h"
#include "records.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class TVRDRAW;

struct ContourSegment {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// One row of the grid at a time: `over[c]` whether point c of the row is over the level,
// `value[c]` its shown value, `x[c]` and `y[c]` its place. The segments of marching squares
// between rows r and r + 1, appended; a crossing is interpolated in `place(value)` (the scale
// position), which is asked only at the corners of the cells that cross.
struct ContourRow {
    std::vector<uint8_t> over;
    std::vector<double> value, x, y;
};
void contourCells(const ContourRow& low, const ContourRow& high, double level,
                  const std::function<double(double)>& place, std::vector<ContourSegment>& out);

// The segments where the shown value of the nx × rows points crosses `percent` (over:
// strictly above it) in the engine's scene coordinates.
std::vector<ContourSegment> contourSegments(const TVRDRAW& e, std::span<const FieldPoint> points,
                                            double percent);

// The colour of the line and the mark.
constexpr ColorValue kContourColor = 0x000000;
// Its width in pixels: bold, the one line a verdict is read from.
constexpr int kContourWidth = 3;

// The same over the vertices of a surface (a QuadStripRows primitive) whose heights grow with
// the shown value: where the height crosses `height`, in the vertices' own coordinates.
std::vector<ContourSegment> surfaceContourSegments(const Primitive& grid, double height);

// The contour list: the 100 % line at the height the surface, the top view or the flat plane
// (slice `zSlice`) has there. Built only in the exposure scale with a rule set; otherwise an
// empty (not built) list. `surface`, the pattern just built from the same points, lets the 3D
// surface take the line from its heights instead of asking the rule again.
DrawList contourGeometry(const TVRDRAW& e, std::span<const FieldPoint> points, int32_t zSlice,
                         const DrawList* surface = nullptr);

// The contour list of a moving view: the line over the vertices of `reduced`, the surface of a
// moving view (every few rows and columns), as coarse as it; not built where the line does not
// follow the surface's heights (the top view, the flat plane) or outside the exposure scale.
DrawList movingContourGeometry(const TVRDRAW& e, const DrawList& reduced);

// The 100 % mark on the colour scale (exposure scale only): a line across the bar and "100%".
// `g` is half the digits' glyph height, as the colour scale places its texts.
void addReferenceMark(DrawList& d, const TVRDRAW& e, double g);
