/*
 * Turns the engine's fields and a span of grid points into draw lists, which are plain arrays of
 * vertices, colours and text items that make no graphics calls. The grid extents are first mapped
 * into a box whose longer horizontal side is 1, and the box, arrows, digits, surface and slice
 * lines are then placed in that frame. The surface and the slice lines each have one template
 * body, run through an index object that yields either the full rows and columns or a picked
 * subset. Point values reach heights and colours through the engine's scale state, so a slice line
 * meets the surface it belongs to. The last functions choose which rows and columns a reduced list
 * keeps.
 */
#include "geometry.h"

#include "contour.h"
#include "numfmt.h"
#include "parallel.h"
#include "vrdraw.h"

#include <algorithm>
#include <cmath>

// --- DrawList ---

std::size_t Primitive::stripCount() const {
    if (kind != PrimKind::QuadStripRows || rowLength <= 0)
        return 0;
    // The division drops an unfinished last row. Four rows of 5 points give 3 strips, and the test
    // for more than one row keeps the unsigned subtraction from wrapping.
    const std::size_t rows = vertexCount() / std::size_t(rowLength);
    return rows > 1 ? rows - 1 : 0;
}

void DrawList::color(ColorValue c) {
    color(float(redOf(c)) / 255.0f, float(greenOf(c)) / 255.0f, float(blueOf(c)) / 255.0f);
}

Primitive& DrawList::prim(PrimKind kind) {
    // The index is read before the push, so the op points at the primitive added next. The
    // builders here finish one primitive before asking the same list for another, since growth of
    // the list may move the element behind the returned reference.
    ops.push_back(DrawOp{DrawOp::Prim, {0, 0, 0}, uint32_t(prims.size())});
    prims.push_back(Primitive{kind, 0, {}, {}});
    return prims.back();
}

void DrawList::text(TextItem t) {
    ops.push_back(DrawOp{DrawOp::Text, {0, 0, 0}, uint32_t(texts.size())});
    texts.push_back(std::move(t));
}

std::vector<const Primitive*> DrawList::primsOf(PrimKind kind) const {
    // The result points into this list, so it holds only as long as the list lives and gains no
    // primitives.
    std::vector<const Primitive*> out;
    for (const Primitive& p : prims)
        if (p.kind == kind)
            out.push_back(&p);
    return out;
}

const TextItem* DrawList::findText(const std::string& s) const {
    for (const TextItem& t : texts)
        if (t.text == s)
            return &t;
    return nullptr;
}

std::size_t DrawList::vertexTotal() const {
    std::size_t n = 0;
    for (const Primitive& p : prims)
        n += p.vertexCount();
    return n;
}

// --- helpers ---

namespace {

void vertex(Primitive& p, double x, double y, double z) {
    // Going through vertexCoord keeps NaN and infinity out of the arrays whatever the caller
    // computed.
    p.xyz.push_back(vertexCoord(x));
    p.xyz.push_back(vertexCoord(y));
    p.xyz.push_back(vertexCoord(z));
}

void rgb(Primitive& p, const Rgb& c) {
    // Called once per vertex, so that rgb and xyz stay the same length. The drawing code uses the
    // colours only when the two sizes match.
    p.rgb.push_back(float(c.r));
    p.rgb.push_back(float(c.g));
    p.rgb.push_back(float(c.b));
}

// Rows of points that are really there: NY, or fewer when the span ends early.
int32_t rowsAvailable(const TVRDRAW& e, std::span<const FieldPoint> points) {
    if (e.NX <= 0 || e.NY <= 0)
        return 0;
    return e.plane().rowsWithin(points.size());
}

// The 3D text helper: glyphs and width of `s`, placed as given.
TextItem makeText(const TVRDRAW& e, std::string s, ColorValue color, double x, double y, double z,
                  std::vector<Rotation> rot, double sx, double sy, double sz) {
    TextItem t;
    // The text is measured before the next line moves it away.
    t.width = e.TextToGlyphs(s, t.glyphs);
    t.text = std::move(s);
    t.color = color;
    t.x = x;
    t.y = y;
    t.z = z;
    t.rotations = std::move(rot);
    t.sx = sx;
    t.sy = sy;
    t.sz = sz;
    return t;
}

double glyphHeight(const TVRDRAW& e, int code) {
    // A code outside the glyph table has height 0, so text that is centred by this height simply
    // stays at its anchor.
    const int i = code - e.FirstGlyph;
    if (i < 0 || i >= e.GlyphCount || i >= int(e.GlyphMetrics.size()))
        return 0;
    const double h = e.GlyphMetrics[std::size_t(i)].blackBoxY;
    return std::isfinite(h) ? h : 0;
}

// floor(v * 1000 + 0.5) * 0.001: the digits' rounding to 3 decimals.
double milli(double v) {
    // 1.23456 becomes floor(1235.06) * 0.001 = 1.235. Halves go up for negative values too,
    // because floor works towards minus infinity.
    return std::floor(v * 1000 + 0.5) * 0.001;
}

} // namespace

float vertexCoord(double v) {
    // This test must come before the clamp: NaN compares false with both limits and would pass
    // through it unchanged.
    if (!std::isfinite(v))
        return 0.0f;
    return float(std::clamp(v, -1e6, 1e6));
}

double placeCoord(double v) {
    return std::isfinite(v) ? std::clamp(v, -1e6, 1e6) : 0.0;
}

double UnitFrame::divisor() const {
    // A grid of no extent has span 0; dividing by 1 instead puts its points at the centre rather
    // than at infinity.
    return span > 0 && std::isfinite(span) ? span : 1.0;
}
double UnitFrame::sceneX(double x) const {
    return (x - cx) / divisor();
}
double UnitFrame::sceneY(double y) const {
    return (y - cy) / divisor();
}

UnitFrame unitFrame(double xStart, double xStop, double yStart, double yStop) {
    UnitFrame f;
    // With X from 0 to 4 and Y from 0 to 2 the span is 4 and the centre (2, 1), so X maps to -0.5
    // .. 0.5 and Y to -0.25 .. 0.25. The absolute values let an axis run downwards; it is then
    // mirrored.
    f.span = std::max(std::fabs(xStop - xStart), std::fabs(yStop - yStart));
    if (!std::isfinite(f.span))
        f.span = 0;
    f.cx = xStart + (xStop - xStart) * 0.5;
    f.cy = yStart + (yStop - yStart) * 0.5;
    if (!std::isfinite(f.cx))
        f.cx = 0;
    if (!std::isfinite(f.cy))
        f.cy = 0;
    return f;
}

double flatHeight(int32_t k, int32_t nz) {
    // A single level has no step to divide by.
    if (nz <= 1)
        return -0.5;
    // Level 1 of 5 lies at 1 / 4 - 0.5 = -0.25. The clamp puts a slice index of -1, meaning none
    // chosen, on the lowest plane.
    return double(std::clamp(k, 0, nz - 1)) / (nz - 1) - 0.5;
}

double linDecade(double linTop) {
    // Written as a negated comparison so that NaN is caught as well as zero and negative values.
    if (!(linTop > 0) || !std::isfinite(linTop))
        return 1.0;
    // 250 gives 10^2 = 100, and 0.03 gives 10^-2 = 0.01, because floor takes the logarithm -1.52
    // down to -2.
    return std::pow(10.0, std::floor(std::log10(linTop)));
}

std::string digitText(double v) {
    // Rounding to 6 decimals first removes the binary remainder that a product such as 1235 *
    // 0.001 can leave.
    return formatGeneral(roundTo(v, 6));
}

// --- surfaces ---

namespace {

// The rows and columns a list is drawn through: all of them, or those of a reduced list.
struct AllIndices {
    int32_t n;
    int32_t count() const { return n; }
    int32_t operator[](int32_t i) const { return i; }
};
// Holds a pointer, not a copy, so the vector must outlive the body that reads through it.
struct PickedIndices {
    const std::vector<int32_t>* v;
    int32_t count() const { return int32_t(v->size()); }
    int32_t operator[](int32_t i) const { return (*v)[std::size_t(i)]; }
};

// Shared by the full and the reduced surface. The index objects must yield only rows present in
// `points` and columns below NX, since the points are read without a bounds check; both callers
// see to that.
template <class Rows, class Cols>
SurfaceLists surfaceBody(const TVRDRAW& e, std::span<const FieldPoint> points, SurfaceRule rule,
                         int32_t zSlice, Rows rowsAt, Cols colsAt) {
    SurfaceLists out;
    const UnitFrame f = unitFrame(e.XStart, e.XStop, e.YStart, e.YStop);
    // The span is handed back rather than stored because the engine is const here, and the digits
    // later read it from the engine.
    out.span = f.span;
    const ScaleState s = e.scaleState();
    const int32_t nx = std::max(e.NX, 0);
    const int32_t rows = rowsAt.count(), cols = colsAt.count();
    const bool flat = rule == SurfaceRule::Flat;
    const double plane = flatHeight(zSlice, e.NZ);
    // In this view only the colours show the value; the flat rule keeps its own plane even then.
    const bool below = !flat && e.ViewMode == 1; // "2D Pattern": the pattern lies at -1

    // One vertex and colour per point; the strips are rows r and r + 1 (QuadStripRows).
    DrawList& p = out.pattern;
    // Marks the list as made even if it ends up without vertices; a list that is not built has its
    // display list deleted instead of compiled.
    p.built = true;
    p.op(e.ViewMode == 2 ? DrawOp::PolygonLine : DrawOp::PolygonFill);
    p.lineWidth(1);
    // This list gets no second primitive, so the reference stays good while the reference grid
    // copies vertices out of it below.
    Primitive& grid = p.prim(PrimKind::QuadStripRows);
    grid.rowLength = cols;
    const std::size_t n = std::size_t(cols) * std::size_t(rows);
    // The arrays get their full size before the threads start, so each row can write its own
    // stretch without any growth or locking.
    grid.xyz.resize(3 * n);
    grid.rgb.resize(3 * n);
    const double div = f.divisor();
    // Rows are independent: a few threads share them (a Z step waits for this).
    const PlaneLayout pl = e.plane();
    // The plane's two coordinates of a record, looked up once for every point.
    double FieldPoint::*const mu = PlaneLayout::member(pl.uAxis);
    double FieldPoint::*const mv = PlaneLayout::member(pl.vAxis);
    // The exposure scale has colours of its own (scale.h), the other scales the colour table.
    const bool exposure = s.mode == int32_t(ScaleKind::Exposure);
    auto exposureRgb = [&s](double v) {
        const ColorValue c = exposureColor(exposureDb(v), s.ends.dbBottom, s.ends.dbTop);
        return Rgb{redOf(c) / 255.0, greenOf(c) / 255.0, blueOf(c) / 255.0};
    };
    // Runs for several rows at once. It may write only the entries of row r, and whatever it calls
    // on the engine or the scale must not change shared state.
    auto fillRow = [&](std::size_t r) {
        // The source row follows the pick while the output is packed. If the third picked row is
        // grid row 20, with a row stride of 101 and 11 picked columns, reading starts at point
        // 2020 and writing at vertex 22.
        const std::size_t rowStart = std::size_t(rowsAt[int32_t(r)]) * pl.rowStride;
        std::size_t i = r * std::size_t(cols);
        for (int32_t c = 0; c < cols; ++c, ++i) {
            const FieldPoint& pt = points[rowStart + std::size_t(colsAt[c]) * pl.colStride];
            int32_t index;
            double z;
            const double v = shownValue(s.valueRule, pt);
            // The flat rule shows the value by colour alone. The other rules share one path,
            // because the scale state already decides how a value is placed.
            if (flat) {
                index = flatColorIndex(s, v);
                z = plane;
            } else {
                const ScalePlace place = placeMagnitude(s, v);
                index = place.colorIndex;
                z = below ? -1.0 : place.height;
            }
            const Rgb c3 = exposure ? exposureRgb(v) : e.GetColor(index);
            grid.xyz[3 * i] = vertexCoord((pt.*mu - f.cx) / div);
            grid.xyz[3 * i + 1] = vertexCoord((pt.*mv - f.cy) / div);
            grid.xyz[3 * i + 2] = vertexCoord(z);
            grid.rgb[3 * i] = float(c3.r);
            grid.rgb[3 * i + 1] = float(c3.g);
            grid.rgb[3 * i + 2] = float(c3.b);
        }
    };
    constexpr std::size_t kPointsPerThread = 16384;
    const std::size_t rowCount = std::size_t(std::max(rows, 0));
    // Below 32768 points one thread does the work. A 200 x 200 grid has 40000 points, and 40000 /
    // 16384 asks threadsFor for 2.
    runJobs(rowCount, n < 2 * kPointsPerThread ? 1u : threadsFor(n / kPointsPerThread), fillRow);

    // Reference grid: every NY / 10-th row and NX / 10-th column, at the surface's vertices.
    DrawList& g = out.refGrid;
    g.built = true;
    g.lineWidth(1);
    g.color(e.RFColor);
    auto at = [&](int32_t r, int32_t c, Primitive& strip) {
        const std::size_t k = std::size_t(r) * std::size_t(cols) + std::size_t(c);
        strip.xyz.insert(strip.xyz.end(), &grid.xyz[3 * k], &grid.xyz[3 * k] + 3);
    };
    // With NY = 101 the step is 10 and rows 0, 10 .. 100 get a line. Under 10 rows the quotient is
    // 0, which would break the modulo below, so the step is held at 1.
    const int32_t sr = std::max(1, e.NY / 10);
    const int32_t sc = std::max(1, e.NX / 10);
    // A line needs two points, so a single column gives no row lines; the column lines below ask
    // for two rows in the same way.
    if (nx >= 2)
        for (int32_t r = 0; r < rows; ++r) {
            // Tests the grid's row number, not the position in the list, so a reduced surface
            // shows the same lines as the full one.
            if (rowsAt[r] % sr != 0)
                continue;
            Primitive& strip = g.prim(PrimKind::LineStrip);
            strip.xyz.reserve(3 * std::size_t(cols));
            for (int32_t c = 0; c < cols; ++c)
                at(r, c, strip);
        }
    if (rows >= 2)
        for (int32_t c = 0; c < cols; ++c) {
            if (colsAt[c] % sc != 0)
                continue;
            Primitive& strip = g.prim(PrimKind::LineStrip);
            strip.xyz.reserve(3 * std::size_t(rows));
            for (int32_t r = 0; r < rows; ++r)
                at(r, c, strip);
        }
    return out;
}

} // namespace

SurfaceLists surfaceGeometry(const TVRDRAW& e, std::span<const FieldPoint> points, SurfaceRule rule,
                             int32_t zSlice) {
    // Only rows that lie wholly inside `points` are counted, which keeps the unchecked reads in
    // range.
    return surfaceBody(e, points, rule, zSlice, AllIndices{rowsAvailable(e, points)},
                       AllIndices{std::max(e.NX, 0)});
}

SurfaceLists reducedSurfaceGeometry(const TVRDRAW& e, std::span<const FieldPoint> points,
                                    SurfaceRule rule, int32_t zSlice, const GridPick& pick) {
    // The pick may name rows or columns that the current points do not have. They are dropped
    // here, and the order of the rest is kept.
    const int32_t rows = rowsAvailable(e, points);
    std::vector<int32_t> r;
    for (int32_t v : pick.rows)
        if (v >= 0 && v < rows)
            r.push_back(v);
    std::vector<int32_t> c;
    for (int32_t v : pick.cols)
        if (v >= 0 && v < e.NX)
            c.push_back(v);
    // The index objects point at the two local vectors, which is sound because the body has
    // finished reading them when it returns.
    return surfaceBody(e, points, rule, zSlice, PickedIndices{&r}, PickedIndices{&c});
}

// --- box, arrows, digits, colour scale ---

DrawList cordBoxGeometry(const TVRDRAW& e) {
    const UnitFrame f = unitFrame(e.XStart, e.XStop, e.YStart, e.YStop);
    // Each side is cut into five cells of its own extent, so the cells are square only when both
    // extents are equal.
    const double dx = (e.XStop - e.XStart) * 0.2, dy = (e.YStop - e.YStart) * 0.2;
    const double x0 = f.sceneX(e.XStart), x1 = f.sceneX(e.XStop);
    const double y0 = f.sceneY(e.YStart), y1 = f.sceneY(e.YStop);
    DrawList d;
    d.built = true;
    d.color(e.CordColor);
    d.lineWidth(1);
    Primitive& l = d.prim(PrimKind::Lines);
    // Six passes of six lines each: two on the floor and two on each of the two walls. The heights
    // run from -0.5 at k = 0 to 0.5 at k = 5.
    for (int k = 0; k <= 5; ++k) {
        const double yk = f.sceneY(e.YStart + k * dy), xk = f.sceneX(e.XStart + k * dx);
        const double hk = -0.5 + 0.2 * k;
        // floor
        vertex(l, x0, yk, -0.5);
        vertex(l, x1, yk, -0.5);
        vertex(l, xk, y0, -0.5);
        vertex(l, xk, y1, -0.5);
        // wall at XStart
        vertex(l, x0, yk, -0.5);
        vertex(l, x0, yk, 0.5);
        vertex(l, x0, y0, hk);
        vertex(l, x0, y1, hk);
        // wall at YStart
        vertex(l, xk, y0, 0.5);
        vertex(l, xk, y0, -0.5);
        vertex(l, x0, y0, hk);
        vertex(l, x1, y0, hk);
    }
    return d;
}

DrawList arrowsGeometry(const TVRDRAW& e) {
    const UnitFrame f = unitFrame(e.XStart, e.XStop, e.YStart, e.YStop);
    // The scene coordinates of the far edges. The offsets added to them are in scene units, so the
    // arrows keep their size whatever the grid measures.
    const double m = f.sceneY(e.YStop), l = f.sceneX(e.XStop);
    const double z = -0.5;
    DrawList d;
    d.built = true;
    d.op(DrawOp::PushMatrix);
    // The surface may have left the polygon mode at lines, which would reduce the arrows to
    // outlines.
    d.op(DrawOp::PolygonFill);
    d.color(e.YFColor);
    {
        // The shaft reaches from 0.05 to 0.1 beyond the edge and the head ends at 0.15, just short
        // of the axis title, which is anchored at 0.17.
        Primitive& q = d.prim(PrimKind::Quads);
        vertex(q, -0.01f, m + 0.05f, z);
        vertex(q, -0.01f, m + 0.1f, z);
        vertex(q, 0.01f, m + 0.1f, z);
        vertex(q, 0.01f, m + 0.05f, z);
        Primitive& t = d.prim(PrimKind::Triangles);
        vertex(t, -0.026f, m + 0.1f, z);
        vertex(t, 0, m + 0.15f, z);
        vertex(t, 0.025f, m + 0.1f, z);
    }
    d.color(e.XFColor);
    {
        Primitive& q = d.prim(PrimKind::Quads);
        vertex(q, l + 0.05f, -0.01f, z);
        vertex(q, l + 0.1f, -0.01f, z);
        vertex(q, l + 0.1f, 0.01f, z);
        vertex(q, l + 0.05f, 0.01f, z);
        Primitive& t = d.prim(PrimKind::Triangles);
        vertex(t, l + 0.1f, -0.026f, z);
        vertex(t, l + 0.15f, 0, z);
        vertex(t, l + 0.1f, 0.025f, z);
    }
    d.op(DrawOp::PopMatrix);
    return d;
}

std::vector<double> verticalDigitValues(const TVRDRAW& e) {
    double v, b;
    // The vertical axis shows the field when it is the field axis or there is just one Z level;
    // otherwise it shows the Z coordinate, counted from ZStart.
    if (e.FieldAxis == 1 || e.NZ <= 1) {
        // The digits are given without their power of ten: LinTop = 250 has the decade 100, so v =
        // 250 / 500 = 0.5 and the digits run from 0.5 to 2.5.
        v = e.Normalized ? 0.2 : e.LinTop / (linDecade(e.LinTop) * 5);
        b = 0;
    } else {
        v = (e.ZStop - e.ZStart) * 0.2;
        b = e.ZStart;
    }
    std::vector<double> out;
    for (int k = 1; k <= 5; ++k) {
        double value;
        if (e.ScaleMode == int32_t(ScaleKind::Exposure) && e.FieldAxis == 1) {
            // From -30 to 10 the digits are -22, -14, -6, 2 and 10.
            value = roundTo(e.DbBottom + milli(k * (e.DbTop - e.DbBottom) * 0.2), 6);
        } else if (e.ScaleMode != 0 && e.FieldAxis == 1) {
            // With DbBottom = -40 mode 1 gives -32 at k = 1 and 0 at k = 5. The remaining mode
            // measures down from DbuvTop, so k = 5 lands on DbuvTop itself.
            if (e.ScaleMode == 1)
                value = e.DbBottom - milli(k * e.DbBottom * 0.2);
            else
                value = e.DbuvTop + milli((e.DbuvBottom - e.DbuvTop) * (5 - k) * 0.2);
            value = roundTo(value, 6);
        } else {
            // A centred scale spans -5v to 5v over the same five steps, so the factors are -3, -1,
            // 1, 3 and 5. With v = 0.5 that gives -1.5 up to 2.5.
            const bool centered = e.CenteredScale && (e.FieldAxis == 1 || e.NZ <= 1);
            value = milli((centered ? 2 * k - 5 : k) * v + b);
        }
        out.push_back(std::isfinite(value) ? value : 0);
    }
    return out;
}

DrawList digitsGeometry(const TVRDRAW& e) {
    // The centre is worked out from the extents here without a check for finite values; the pass
    // over the texts at the end makes up for that.
    const UnitFrame f{e.Span, e.XStart + (e.XStop - e.XStart) * 0.5,
                      e.YStart + (e.YStop - e.YStart) * 0.5};
    const double div = f.divisor();
    const double dx = (e.XStop - e.XStart) * 0.2, dy = (e.YStop - e.YStart) * 0.2;
    // Half the box's sides in scene units. The box is centred on the origin, so its edges lie at
    // plus and minus these.
    const double hx = (e.XStop - e.XStart) / (2 * div), hy = (e.YStop - e.YStart) / (2 * div);
    const double r = e.FontSize3D * 0.05;
    // Height of a digit before scaling; s * r below is its height in the scene.
    const double s = glyphHeight(e, '0');
    const bool is3D = e.ViewMode != 1;
    const float rs = 0.02f;

    DrawList d;
    d.built = true;
    d.op(DrawOp::PushMatrix);
    d.op(DrawOp::PolygonFill);
    // The item is first made at the origin, because its width is known only once its glyphs have
    // been looked up; `place` then sets the position from that width.
    auto add = [&](std::string text, ColorValue c, auto place, std::vector<Rotation> rot) {
        TextItem t = makeText(e, std::move(text), c, 0, 0, 0, std::move(rot), r, r, rs);
        place(t); // the position may depend on the width
        d.text(std::move(t));
    };

    // Base and top of the vertical axis, for the unit title of the flat kind.
    double b = 0, t = 1;
    if (!(e.FieldAxis == 1 || e.NZ <= 1)) {
        b = e.ZStart;
        t = e.ZStop;
    }
    const std::vector<double> vertical = verticalDigitValues(e);
    // The rotations are issued in this order, and OpenGL applies the last one to the glyphs first.
    // Swapping the entries would turn the text another way.
    const std::vector<Rotation> rotX3D = {{90, 0, 1, 0}, {90, 0, 0, 1}};
    const std::vector<Rotation> rotY3D = {{180, 0, 0, 1}, {90, 1, 0, 0}};

    for (int k = 0; k <= 5; ++k) {
        const double xk = e.XStart + k * dx, yk = e.YStart + k * dy;
        add(
            digitText(milli(xk)), e.XFColor,
            [&](TextItem& it) {
                // In 3D the digits stand upright with their tops at floor level. Seen flat they
                // lie below the box, moved left by half their width to centre on the grid line.
                if (is3D) {
                    it.x = f.sceneX(xk);
                    it.y = hy + 0.02;
                    it.z = -0.5 - s * r;
                } else {
                    it.x = f.sceneX(xk) - it.width * r * 0.5;
                    it.y = -hy - s * r - 0.02;
                    it.z = -0.5;
                }
            },
            is3D ? rotX3D : std::vector<Rotation>{});
        add(
            digitText(milli(yk)), e.YFColor,
            [&](TextItem& it) {
                if (is3D) {
                    // This text runs towards negative X, so it starts a full width outside the box
                    // and ends 0.02 away from it.
                    it.x = hx + it.width * r + 0.02;
                    it.y = f.sceneY(yk);
                    it.z = -0.5 - s * r;
                } else {
                    it.x = -hx - it.width * r - 0.02;
                    it.y = f.sceneY(yk);
                    it.z = -0.5;
                }
            },
            is3D ? rotY3D : std::vector<Rotation>{});
        // The value at the foot of the axis gets no digit, hence k starts at 1 and the list of
        // five is read at k - 1. Each digit is drawn at two opposite corners of the box.
        if (k >= 1 && is3D) {
            const std::string text = digitText(vertical[std::size_t(k - 1)]);
            // Lowered by half a digit so that its middle meets the wall line at -0.5 + 0.2 * k.
            const double zk = -0.5 + 0.2 * k - s * r * 0.5;
            add(
                text, e.ZFColor,
                [&](TextItem& it) {
                    it.x = -hx;
                    it.y = hy + 0.02;
                    it.z = zk;
                },
                rotX3D);
            add(
                text, e.ZFColor,
                [&](TextItem& it) {
                    it.x = hx + it.width * r + 0.02;
                    it.y = -hy;
                    it.z = zk;
                },
                rotY3D);
        }
    }

    if (is3D && !e.UnitText.isEmpty()) {
        std::string title;
        // The title follows what the vertical axis shows: the scale's unit for the field, plain
        // metres when no slice is chosen, or else the position of the slice.
        if (e.FieldAxis == 1)
            title = e.ScaleUnitText().toLatin1().toStdString();
        else if (e.ZSlice < 0)
            title = "m";
        else {
            // With one Z level there is no step: the title shows the Z of that level.
            const double z = e.NZ > 1 ? b + (t - b) * e.ZSlice / (e.NZ - 1) : e.ZStart;
            // With Z from 0 to 2 in 5 levels, slice 1 lies at 0 + 2 * 1 / 4 and is shown as 0.500.
            title =
                formatC("%s (Slice %.3f m)", axisName(e.sceneAxis(2)), std::isfinite(z) ? z : 0.0);
        }
        add(
            title, e.ZFColor,
            [&](TextItem& it) {
                it.x = hx;
                it.y = -hy;
                it.z = s * r * 0.5 + 0.5;
            },
            rotY3D);
    }

    const double xe = f.sceneX(e.XStop), ye = f.sceneY(e.YStop);
    add(
        std::string(axisName(e.sceneAxis(0))) + "(m)", e.XFColor,
        [&](TextItem& it) {
            it.x = xe + 0.17;
            it.y = is3D ? -it.width * r * 0.5 : -s * r * 0.5;
            it.z = is3D ? -0.5 - s * r * 0.5 : -0.5;
        },
        is3D ? std::vector<Rotation>{{90, 1, 0, 0}, {90, 0, 1, 0}} : std::vector<Rotation>{});
    add(
        std::string(axisName(e.sceneAxis(1))) + "(m)", e.YFColor,
        [&](TextItem& it) {
            it.x = is3D ? it.width * r * 0.5 : -it.width * r * 0.5;
            it.y = ye + 0.17;
            it.z = -0.5 - r * s * 0.5;
        },
        is3D ? std::vector<Rotation>{{180, 0, 1, 0}, {-90, 1, 0, 0}} : std::vector<Rotation>{});
    d.op(DrawOp::PopMatrix);
    // No NaN in a placement either.
    for (TextItem& it : d.texts) {
        it.x = placeCoord(it.x);
        it.y = placeCoord(it.y);
        it.z = placeCoord(it.z);
    }
    return d;
}

std::vector<double> colScaleDigitValues(const TVRDRAW& e) {
    double step;
    if (e.ScaleMode == 0)
        step = e.Normalized ? 0.1 : e.LinTop / (linDecade(e.LinTop) * 10);
    else if (e.ScaleMode == 1)
        step = 0.1 * e.DbBottom;
    else
        step = (e.DbuvTop - e.DbuvBottom) * 0.1;
    // Must follow the choice above, since exposure also passes through it and its step has to
    // replace the one set there.
    if (e.ScaleMode == int32_t(ScaleKind::Exposure))
        step = (e.DbTop - e.DbBottom) * 0.1;
    std::vector<double> out;
    for (int k = 0; k <= 10; ++k) {
        double v;
        // The branches mirror those for the step. In mode 0 a LinTop of 250 has the step 0.25 and
        // runs from 0 to 2.5, or from -2.5 to 2.5 when centred, where each digit moves on by two
        // steps.
        if (e.ScaleMode == int32_t(ScaleKind::Exposure))
            v = milli(k * step) + e.DbBottom;
        else if (e.ScaleMode == 0)
            v = milli(e.CenteredScale ? (2 * k - 10) * step : k * step);
        else if (e.ScaleMode == 1)
            v = e.DbBottom - milli(k * step);
        else
            v = milli(k * step) + e.DbuvBottom;
        v = roundTo(v, 6);
        out.push_back(std::isfinite(v) ? v : 0);
    }
    return out;
}

DrawList colScaleGeometry(const TVRDRAW& e) {
    DrawList d;
    d.built = true;
    d.op(DrawOp::PolygonFill);
    Primitive& bar = d.prim(PrimKind::QuadStrip);
    // Adds one pair of vertices across the bar, each with its colour. Two neighbouring pairs bound
    // one quad, so equal colours on both give a plain stretch and different ones a blend.
    auto step = [&bar](double y, const Rgb& c) {
        rgb(bar, c);
        vertex(bar, -0.05, y, 0);
        rgb(bar, c);
        vertex(bar, 0, y, 0);
    };
    const double width = e.DbTop - e.DbBottom;
    if (e.ScaleMode == int32_t(ScaleKind::Exposure) && width > 0) {
        // Its own colours, and the break at 100 % as sharp on the bar as on the surface: the
        // step there is drawn twice, once in each colour.
        auto at = [&](double db) {
            const ColorValue c = exposureColor(db, e.DbBottom, e.DbTop);
            return Rgb{redOf(c) / 255.0, greenOf(c) / 255.0, blueOf(c) / 255.0};
        };
        // The height of 0 dB on a bar from -1 to 1: with -30 to 10 it is -1 + 2 * 30 / 40 = 0.5.
        const double yBreak = -1 + 2 * (0 - e.DbBottom) / width;
        bool broken = false;
        for (int i = 0; i <= 20; ++i) {
            const double y = i * 0.1 - 1;
            // Two pairs at the same height make a quad of no area, so the colours change at once
            // instead of blending. The tiny positive value selects the colour just above the
            // break.
            if (!broken && y >= yBreak) {
                step(yBreak, at(0));
                step(yBreak, at(1e-9));
                broken = true;
            }
            // After the break the value is held just above 0, so a rounding error at that height
            // cannot bring back the lower colour.
            const double db = e.DbBottom + (y + 1) / 2 * width;
            step(y, at(broken ? std::max(db, 1e-9) : db));
        }
    } else {
        // Index i * ColorCount / 20, rounded down: with 200 colours, i = 5 at height -0.5 takes
        // index 50.
        for (int i = 0; i <= 20; ++i)
            step(i * 0.1 - 1, e.GetColor(int32_t(std::trunc(i * 0.1 * e.ColorCount * 0.5))));
    }
    d.color(e.CordColor);
    d.lineWidth(1);
    Primitive& ticks = d.prim(PrimKind::Lines);
    for (int k = 0; k <= 10; ++k) {
        vertex(ticks, 0, 0.2 * k - 1, 0);
        vertex(ticks, 0.05, 0.2 * k - 1, 0);
    }
    // Half a glyph's height; multiplied by the text scale 0.1 it centres each digit on its tick.
    const double g = glyphHeight(e, e.FirstGlyph) * 0.5;
    const std::vector<double> values = colScaleDigitValues(e);
    // Digit k shares the height 0.2 * k - 1 with tick k, so the values must keep the order and
    // count of the ticks.
    for (int k = 0; k <= 10; ++k)
        d.text(makeText(e, digitText(values[std::size_t(k)]), e.CordColor, 0.07,
                        0.2 * k - 1 - g * 0.1, 0, {}, 0.1, 0.1, 0));
    const std::string title = e.ScaleUnitText().toLatin1().toStdString();
    if (!title.empty())
        d.text(makeText(e, title, e.CordColor, -0.05, 1 + 2 * g * 0.1, 0, {}, 0.1, 0.1, 0));
    addReferenceMark(d, e, g);
    return d;
}

// --- slice lines ---

namespace {

// Shared by the full and the reduced slice line. `along` yields the positions on the running axis
// and must stay inside the grid; `index` fixes the other axis and must be 0 or more, as only its
// upper end is tested.
template <class Along>
SliceLists sliceBody(const TVRDRAW& e, std::span<const FieldPoint> points, bool alongX,
                     int32_t index, int32_t k, Along along) {
    SliceLists out;
    const UnitFrame f = unitFrame(e.XStart, e.XStop, e.YStart, e.YStop);
    const ScaleState s = e.scaleState();
    const double hz = flatHeight(k, e.NZ);
    // Moves the line slightly off height 0 in the "2D Pattern" view, still well above the pattern
    // at -1.
    const double o = e.ViewMode == 1 ? -0.01 : 0.0;
    const int32_t nx = std::max(e.NX, 0);
    const int32_t rows = rowsAvailable(e, points);
    const PlaneLayout pl = e.plane();

    out.line.built = true;
    Primitive& line = out.line.prim(PrimKind::LineStrip);
    // Stays null when the vertical axis is not the field; the wall list then counts as not built
    // and any earlier one is removed.
    Primitive* wall = nullptr;
    if (e.FieldAxis == 1) {
        out.wall.built = true;
        wall = &out.wall.prim(PrimKind::LineStrip);
    }
    const bool valid = alongX ? index < rows : index < nx;
    // The lists are already marked as built, so an empty line replaces the one drawn before.
    if (!valid)
        return out; // a slice outside the grid: empty lists
    const int32_t count = along.count();
    const double wallY = f.sceneY(e.YStart), wallX = f.sceneX(e.XStart);
    line.xyz.reserve(3 * std::size_t(count));
    if (wall)
        wall->xyz.reserve(3 * std::size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        const std::size_t c = std::size_t(along[i]);
        const FieldPoint& pt =
            alongX ? points[pl.offset(index, int32_t(c))] : points[pl.offset(int32_t(c), index)];
        // The height comes from the same value rule and placement as the surface, so in the 3D
        // views the line lies on it.
        double h;
        if (e.FieldAxis == 1)
            h = e.ViewMode == 1 ? 0.0 : placeMagnitude(s, shownValue(s.valueRule, pt)).height;
        else
            h = hz;
        const double x = f.sceneX(pl.u(pt)), y = f.sceneY(pl.v(pt));
        vertex(line, x, y, h + o);
        if (wall) {
            // The wall copy keeps the running coordinate and the height and swaps the other for
            // the wall's, which projects the curve onto the box side at YStart or XStart.
            if (alongX)
                vertex(*wall, x, wallY, h);
            else
                vertex(*wall, wallX, y, h);
        }
    }
    return out;
}

} // namespace

SliceLists sliceLineGeometry(const TVRDRAW& e, std::span<const FieldPoint> points, bool alongX,
                             int32_t index, int32_t k) {
    const int32_t count = alongX ? std::max(e.NX, 0) : rowsAvailable(e, points);
    return sliceBody(e, points, alongX, index, k, AllIndices{count});
}

SliceLists reducedSliceLineGeometry(const TVRDRAW& e, std::span<const FieldPoint> points,
                                    bool alongX, int32_t index, int32_t k, const GridPick& pick) {
    const int32_t count = alongX ? std::max(e.NX, 0) : rowsAvailable(e, points);
    // Checked against the present grid for the same reason as the picks of the surface.
    std::vector<int32_t> along;
    for (int32_t v : alongX ? pick.cols : pick.rows)
        if (v >= 0 && v < count)
            along.push_back(v);
    return sliceBody(e, points, alongX, index, k, PickedIndices{&along});
}

GridPick reducedPick(int32_t nx, int32_t ny, int32_t stepX, int32_t stepY, int32_t sliceX,
                     int32_t sliceY) {
    // Each index is tested once, so the result is ascending and free of duplicates however many
    // reasons there are to keep it. With n = 101, step 7, every 10 and extra 33 it begins 0, 7,
    // 10, 14, 20, 21. An extra of -1 matches nothing.
    auto kept = [](int32_t n, int32_t step, int32_t every, int32_t extra) {
        std::vector<int32_t> v;
        step = std::max(step, 1);
        for (int32_t i = 0; i < n; ++i)
            if (i % step == 0 || i % every == 0 || i == n - 1 || i == extra)
                v.push_back(i);
        return v;
    };
    GridPick p;
    // The reference grid's rows and columns and the slices stay, so that their lines lie on
    // the reduced surface as they lie on the full one.
    p.cols = kept(nx, stepX, std::max(1, nx / 10), sliceX);
    p.rows = kept(ny, stepY, std::max(1, ny / 10), sliceY);
    return p;
}

int32_t reductionStep(int32_t count, double maxCells) {
    if (count <= 2 || !std::isfinite(maxCells))
        return 1;
    maxCells = std::max(maxCells, 1.0);
    // The count is in cells, one fewer than the points: 101 points with at most 30 cells give
    // ceil(100 / 30) = 4, which leaves 25. Rounding down to 3 would leave more than 30.
    const double cells = double(count - 1);
    if (cells <= maxCells)
        return 1;
    return int32_t(std::min(std::ceil(cells / maxCells), double(count - 1)));
}

void limitCells(int32_t nx, int32_t ny, double cap, double& budgetX, double& budgetY) {
    // The cells each side would keep; when there are more than `cap`, both sides give up alike.
    const double cx = std::min(budgetX, std::max(1.0, double(nx) - 1));
    const double cy = std::min(budgetY, std::max(1.0, double(ny) - 1));
    // The negated tests also catch NaN. On this path the budgets stay exactly as the caller gave
    // them.
    if (!(cx > 0) || !(cy > 0) || !(cx * cy > cap) || !std::isfinite(cx * cy))
        return;
    // Scaling both sides by the square root brings their product to the cap: 800 x 500 cells with
    // a cap of 100000 give s = 0.5, so 400 x 250.
    const double s = std::sqrt(cap / (cx * cy));
    budgetX = cx * s;
    budgetY = cy * s;
    // For 1000 x 2 cells and a cap of 100, Y would fall to about 0.45; it is set to 1 and X gets
    // all 100.
    if (budgetX < 1) { // a side keeps one cell at least: the other gives up the rest
        budgetX = 1;
        budgetY = cap;
    } else if (budgetY < 1) {
        budgetY = 1;
        budgetX = cap;
    }
}
