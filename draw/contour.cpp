/*
 * Traces the line where a grid of values crosses a level, by marching squares, and turns it into a
 * draw list. Rows are loaded two at a time into ContourRow buffers, either from field points
 * through the value rule or from the vertices of an already built surface, and contourCells()
 * appends the segments of the cells between them. contourGeometry() and movingContourGeometry()
 * pick the source and the height, then contourList() writes the segments as one Lines primitive at
 * that height. The mark on the colour scale is worked out separately, from the decibel range
 * alone.
 */
#include "contour.h"

#include "geometry.h"
#include "vrdraw.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kLevelPercent = 100.0;

// `over` is kept apart from `pos`: it decides which edges are crossed, while the position only
// says where on the edge.
struct Corner {
    bool over;
    double pos, x, y;
};

// The crossing on the edge a-b (one over, one not), interpolated in the scale position.
void crossing(const Corner& a, const Corner& b, double level, double& x, double& y) {
    // The midpoint stands in when both ends have the same position or their difference is infinite
    // or NaN, so no division by zero reaches the coordinates.
    double t = 0.5;
    const double d = b.pos - a.pos;
    if (d != 0 && std::isfinite(d))
        t = std::clamp((level - a.pos) / d, 0.0, 1.0);
    // With positions 0.2 and 0.6 and level 0.5, t is 0.3 / 0.4 = 0.75, three quarters of the way
    // from a to b.
    x = a.x + t * (b.x - a.x);
    y = a.y + t * (b.y - a.y);
}

bool isExposure(const TVRDRAW& e) {
    return e.ScaleMode == int32_t(ScaleKind::Exposure) && e.ValueRule != nullptr;
}

} // namespace

// Walks the cells between two adjacent rows. Only the length of `over` is checked, so the other
// arrays of a row must be at least as long.
void contourCells(const ContourRow& low, const ContourRow& high, double level,
                  const std::function<double(double)>& place, std::vector<ContourSegment>& out) {
    const std::size_t n = std::min(low.over.size(), high.over.size());
    // Written as c + 1 < n because n - 1 would wrap round for an empty row.
    for (std::size_t c = 0; c + 1 < n; ++c) {
        // Corners counter-clockwise: a (c, r), b (c + 1, r), cc (c + 1, r + 1), d (c, r + 1).
        const int inside = low.over[c] + low.over[c + 1] + high.over[c + 1] + high.over[c];
        if (inside == 0 || inside == 4)
            continue;
        const Corner k[4] = {
            {low.over[c] != 0, place(low.value[c]), low.x[c], low.y[c]},
            {low.over[c + 1] != 0, place(low.value[c + 1]), low.x[c + 1], low.y[c + 1]},
            {high.over[c + 1] != 0, place(high.value[c + 1]), high.x[c + 1], high.y[c + 1]},
            {high.over[c] != 0, place(high.value[c]), high.x[c], high.y[c]}};
        double px[4], py[4];
        int edge[4];
        int m = 0;
        // Edge i runs from corner i to the next one round the cell. Going round, `over` changes an
        // even number of times, so a mixed cell yields two or four crossings, stored in edge
        // order.
        for (int i = 0; i < 4; ++i) {
            const Corner& a = k[i];
            const Corner& b = k[(i + 1) % 4];
            if (a.over != b.over) {
                crossing(a, b, level, px[m], py[m]);
                edge[m++] = i;
            }
        }
        if (m == 2) {
            out.push_back({px[0], py[0], px[1], py[1]});
        } else if (m == 4) {
            // A saddle: the mean of the corners decides whether the over corners join.
            const double mean = (k[0].pos + k[1].pos + k[2].pos + k[3].pos) / 4;
            // Corners at 0.9, 0.2, 0.8 and 0.3 with level 0.5 have the mean 0.55: the centre is
            // over, as a is, so a and c join and b and d are cut off.
            const bool centreOver = mean > level;
            (void)edge;
            if (centreOver == k[0].over) {
                // a's region runs through the centre: cut off b (edges 0, 1) and d (2, 3).
                out.push_back({px[0], py[0], px[1], py[1]});
                out.push_back({px[2], py[2], px[3], py[3]});
            } else {
                // cut off a (edges 3, 0) and c (1, 2).
                out.push_back({px[3], py[3], px[0], py[0]});
                out.push_back({px[1], py[1], px[2], py[2]});
            }
        }
    }
}

std::vector<ContourSegment> contourSegments(const TVRDRAW& e, std::span<const FieldPoint> points,
                                            double percent) {
    std::vector<ContourSegment> out;
    const int32_t nx = std::max(e.NX, 0);
    if (nx < 2 || e.NY < 2)
        return out;
    const PlaneLayout pl = e.plane();
    const int32_t rows = pl.rowsWithin(points.size());
    const ScaleState s = e.scaleState();
    const UnitFrame f = unitFrame(e.XStart, e.XStop, e.YStart, e.YStop);
    // The level goes through the same placement as the corner values, because crossing()
    // interpolates between positions, not percentages.
    const double level = placeMagnitude(s, percent).position;
    auto fill = [&](ContourRow& row, int32_t r) {
        row.over.resize(std::size_t(nx));
        row.value.resize(std::size_t(nx));
        row.x.resize(std::size_t(nx));
        row.y.resize(std::size_t(nx));
        for (int32_t c = 0; c < nx; ++c) {
            const FieldPoint& p = points[pl.offset(r, c)];
            const double v = shownValue(s.valueRule, p);
            // Decided on the value itself, not its position; a NaN compares false and counts as
            // not over.
            row.over[std::size_t(c)] = v > percent;
            row.value[std::size_t(c)] = v;
            row.x[std::size_t(c)] = f.sceneX(pl.u(p));
            row.y[std::size_t(c)] = f.sceneY(pl.v(p));
        }
    };
    const std::function<double(double)> place = [&s](double v) {
        return placeMagnitude(s, v).position;
    };
    ContourRow low, high;
    if (rows < 2)
        return out;
    fill(low, 0);
    for (int32_t r = 1; r < rows; ++r) {
        fill(high, r);
        contourCells(low, high, level, place, out);
        // The upper row becomes the next lower one, so each row is evaluated once and the buffers
        // are reused.
        std::swap(low, high);
    }
    return out;
}

std::vector<ContourSegment> surfaceContourSegments(const Primitive& grid, double height) {
    std::vector<ContourSegment> out;
    const std::size_t cols = grid.rowLength > 0 ? std::size_t(grid.rowLength) : 0;
    if (grid.kind != PrimKind::QuadStripRows || cols < 2)
        return out;
    // Integer division drops an incomplete last row.
    const std::size_t rows = grid.vertexCount() / cols;
    // Rounded to float like the stored heights, so a vertex whose height equals the rounded level
    // is not over it.
    const float level = float(height);
    auto fill = [&](ContourRow& row, std::size_t r) {
        row.over.resize(cols);
        row.value.resize(cols);
        row.x.resize(cols);
        row.y.resize(cols);
        for (std::size_t c = 0; c < cols; ++c) {
            const std::size_t i = r * cols + c;
            row.over[c] = grid.z(i) > level;
            row.value[c] = grid.z(i);
            row.x[c] = grid.x(i);
            row.y[c] = grid.y(i);
        }
    };
    // Heights serve directly as interpolation positions here.
    const std::function<double(double)> same = [](double v) { return v; };
    ContourRow low, high;
    if (rows < 2)
        return out;
    fill(low, 0);
    for (std::size_t r = 1; r < rows; ++r) {
        fill(high, r);
        contourCells(low, high, double(level), same, out);
        std::swap(low, high);
    }
    return out;
}

namespace {

// The line's list from its segments at height z.
DrawList contourList(const std::vector<ContourSegment>& segs, double z) {
    DrawList d;
    // Set even when there are no segments: an empty line still gives a built list, unlike the
    // default list the callers return when no line applies.
    d.built = true;
    d.lineWidth(kContourWidth);
    d.color(kContourColor);
    // The reference points into the list's own primitives, so no further primitive may be added
    // while it is in use.
    Primitive& l = d.prim(PrimKind::Lines);
    l.xyz.reserve(6 * segs.size());
    const float zf = vertexCoord(z);
    for (const ContourSegment& c : segs) {
        l.xyz.insert(l.xyz.end(), {vertexCoord(c.x0), vertexCoord(c.y0), zf, vertexCoord(c.x1),
                                   vertexCoord(c.y1), zf});
    }
    // Line width is state that outlasts the list, so it is put back to 1 for whatever is drawn
    // next.
    d.lineWidth(1);
    return d;
}

} // namespace

DrawList movingContourGeometry(const TVRDRAW& e, const DrawList& reduced) {
    if (!isExposure(e) || e.FieldAxis == 0 || e.ViewMode == 1 || !reduced.built)
        return {};
    const auto rows = reduced.primsOf(PrimKind::QuadStripRows);
    if (rows.size() != 1)
        return {};
    // The same height both cuts the surface and places the line, so the line lies on the surface.
    const double z = placeMagnitude(e.scaleState(), kLevelPercent).height;
    return contourList(surfaceContourSegments(*rows.front(), z), z);
}

DrawList contourGeometry(const TVRDRAW& e, std::span<const FieldPoint> points, int32_t zSlice,
                         const DrawList* surface) {
    DrawList d;
    if (!isExposure(e))
        return d;
    const ScaleState s = e.scaleState();
    double z;
    // The flat plane is tested first, so it takes its slice height whatever the view mode.
    if (e.FieldAxis == 0)
        z = flatHeight(zSlice, e.NZ);
    else if (e.ViewMode == 1)
        z = -1.0;
    else
        z = placeMagnitude(s, kLevelPercent).height;
    // The 3D surface's heights grow with the value: its vertices give the line at once.
    const Primitive* grid = nullptr;
    if (surface && e.FieldAxis != 0 && e.ViewMode != 1) {
        const auto rows = surface->primsOf(PrimKind::QuadStripRows);
        // A surface whose rows are not NX points long is not the full grid; the line is then
        // computed from the points instead.
        if (rows.size() == 1 && rows.front()->rowLength == e.NX)
            grid = rows.front();
    }
    const std::vector<ContourSegment> segs =
        grid ? surfaceContourSegments(*grid, z) : contourSegments(e, points, kLevelPercent);
    return contourList(segs, z);
}

// Unlike the line itself, the mark needs no value rule, only the exposure scale and a range that
// contains 0 dB, the level of 100 %.
void addReferenceMark(DrawList& d, const TVRDRAW& e, double g) {
    if (e.ScaleMode != int32_t(ScaleKind::Exposure))
        return;
    const double width = e.DbTop - e.DbBottom;
    // The negated test also turns away a NaN width; a range that ends exactly at 0 still gets its
    // mark, at the end of the bar.
    if (!(width > 0) || 0 < e.DbBottom || 0 > e.DbTop)
        return;
    // The bar runs from -1 (bottom) to 1 (top).
    const double y = -1 + 2 * (0 - e.DbBottom) / width;
    d.color(kContourColor);
    d.lineWidth(3);
    Primitive& l = d.prim(PrimKind::Lines);
    l.xyz.insert(l.xyz.end(), {vertexCoord(-0.07), vertexCoord(y), 0.0f, vertexCoord(0.06),
                               vertexCoord(y), 0.0f});
    d.lineWidth(1);
    TextItem t;
    t.text = "100%";
    // The call also fills the glyphs, so it has to come before the item is moved into the list.
    t.width = e.TextToGlyphs(t.text, t.glyphs);
    t.color = kContourColor;
    t.x = 0.32; // right of the digits: the bar sits at the view's left edge
    // Lowered by half the glyph height at the text's scale of 0.1, which centres the text on the
    // mark.
    t.y = placeCoord(y - g * 0.1);
    t.sx = t.sy = 0.1;
    t.sz = 0;
    d.text(std::move(t));
}
