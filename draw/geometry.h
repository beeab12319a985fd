#pragma once
// Geometry of the 3D view's display lists, computed from the engine's
// fields as plain arrays. The engine's builders store the results and compile them (vrdraw_gl).
// Every coordinate is finite: magnitudes go through placeMagnitude, and a grid of no extent
// is drawn as if its span were 1.

#include "drawlist.h"
#include "records.h"

#include <span>
#include <string>
#include <vector>

class TVRDRAW;

// Centre and span of the unit box: the longer horizontal side of the grid maps to 1.
struct UnitFrame {
    double span = 1; // as stored in the engine's Span (may be 0 for a grid of no extent)
    double cx = 0, cy = 0;
    double divisor() const; // span, or 1 when the span is 0 or not finite
    double sceneX(double x) const;
    double sceneY(double y) const;
};
UnitFrame unitFrame(double xStart, double xStop, double yStart, double yStop);

// A double as a vertex coordinate: finite, within +-1e6.
float vertexCoord(double v);
// The same for a translation (kept in double precision).
double placeCoord(double v);

enum class SurfaceRule { Lin, Db, Dbuv, Flat };

struct SurfaceLists {
    DrawList pattern; // ListPattern
    DrawList refGrid; // ListRefGrid
    double span = 0;  // the Span the builder stores
};

// The surface and reference grid of the NX x NY points. `zSlice` is used by the
// flat rule only. Rows beyond the end of `points` are not drawn.
SurfaceLists surfaceGeometry(const TVRDRAW& e, std::span<const FieldPoint> points, SurfaceRule rule,
                             int32_t zSlice);

// The rows and columns of a reduced list (for frames while the view moves), ascending.
struct GridPick {
    std::vector<int32_t> rows, cols;
};
// Every step-th row and column, the last ones, those of the reference grid (every NX / 10-th
// and NY / 10-th) and the slices' (sliceX a column, sliceY a row; -1 for none).
GridPick reducedPick(int32_t nx, int32_t ny, int32_t stepX, int32_t stepY, int32_t sliceX,
                     int32_t sliceY);
// The step that leaves at most `maxCells` cells of the `count` points of an axis (1: all).
int32_t reductionStep(int32_t count, double maxCells);
// Lowers the budgets (cells along X and along Y, as reductionStep takes them) of a reduced
// surface of an nx x ny grid so that it keeps about `cap` cells at most, both sides alike.
void limitCells(int32_t nx, int32_t ny, double cap, double& budgetX, double& budgetY);
// surfaceGeometry through the picked rows and columns only.
SurfaceLists reducedSurfaceGeometry(const TVRDRAW& e, std::span<const FieldPoint> points,
                                    SurfaceRule rule, int32_t zSlice, const GridPick& pick);

// Height of the flat kind's plane for Z slice k: k / (NZ - 1) - 0.5, or -0.5 with one level.
double flatHeight(int32_t k, int32_t nz);

// Coordinate box (ListCord) and the axis arrows (ListArrows); uses the span of
// the extents, not the stored Span.
DrawList cordBoxGeometry(const TVRDRAW& e);
DrawList arrowsGeometry(const TVRDRAW& e);

// Digits and titles on the box (ListDigits); uses the stored Span and the glyph metrics.
DrawList digitsGeometry(const TVRDRAW& e);

// Colour scale with its ticks, digits and title (ListColScale).
DrawList colScaleGeometry(const TVRDRAW& e);

// The vertical-axis digit values and the colour-scale digit values (as drawn, before text).
std::vector<double> verticalDigitValues(const TVRDRAW& e); // k = 1 .. 5
std::vector<double> colScaleDigitValues(const TVRDRAW& e); // k = 0 .. 10

// 10 ^ floor(log10(LinTop)), or 1 when LinTop is not positive.
double linDecade(double linTop);

struct SliceLists {
    DrawList line; // ListSliceX / ListSliceY
    DrawList wall; // ListWallX / ListWallY (not built in the flat kind)
};

// The slice line through row `index` (alongX) or column `index`, for a chosen
// index and valid data; `k` is the Z slice index.
SliceLists sliceLineGeometry(const TVRDRAW& e, std::span<const FieldPoint> points, bool alongX,
                             int32_t index, int32_t k);

// sliceLineGeometry through the picked columns (alongX) or rows only.
SliceLists reducedSliceLineGeometry(const TVRDRAW& e, std::span<const FieldPoint> points,
                                    bool alongX, int32_t index, int32_t k, const GridPick& pick);

// Text of a number in the digits: the general number format.
std::string digitText(double v);
