// Frames while the view moves, and frames that need not be drawn at all.
//
// A surface of a million points costs the software renderer a quarter of a second a frame,
// far more than a drag can wait for, while a moving picture shows no more detail than the
// pixels it covers. So while the view moves the surface, its reference grid and the slice
// lines are drawn from reduced copies (every few rows and columns, keeping the rows and
// columns that lines run along), straight from arrays (or from buffer objects made of them
// once at the start); the full lists stay as they are and draw every still frame.
//
// The panel keeps the framebuffer of its last frame: a DrawScene that would draw the same
// frame again (the repaint timer of an idle window) asks for no paint.
#include "vrdraw.h"

#include "surfacefile.h"

#include "contour.h"
#include "geometry.h"
#include "glcompile.h"

#include <GL/gl.h>

#include <cmath>

namespace {

// Pixels of the view per cell of a reduced list along each side. Two: a moving surface shows
// no more detail than that, and it costs the software renderer a quarter of the triangles of
// one cell per pixel (a big window turns twice as fast).
constexpr double kPixelsPerMovingCell = 2.0;

// Cells of a reduced surface at most, whatever the window's size and zoom: in a big window or
// zoomed in, a moving frame's surface would otherwise cost the software renderer more than a
// frame may (at 1173 x 924 pixels it kept 43 000 cells). The default window at the default
// zoom stays below it.
constexpr double kMaxMovingCells = 10000;

// Cells of a reduced list along a side that is `fraction` of the box's unit side: no more
// than the pixels that side covers at `zoom`, nor than the view has pixels across, over
// kPixelsPerMovingCell.
double cellBudget(double viewWidth, double viewHeight, double zoom, double fraction) {
    if (!(viewWidth > 0) || !(viewHeight > 0) || !std::isfinite(zoom) || !(zoom > 0))
        return 0;
    const double perUnit = zoom * viewHeight / (2 * 1.3); // the projection spans +-1.3 high
    return std::min(perUnit, viewWidth) * fraction / kPixelsPerMovingCell;
}

} // namespace

void TVRDRAW::BeginMotion(std::span<const FieldPoint> points, int32_t ix, int32_t iy, int32_t iz,
                          bool valid, double zoom) {
    m_moving = true;
    if (GLState == GLStatus::Failed)
        return;
    MotionKey key;
    key.data = points.data();
    key.size = points.size();
    key.ix = ix;
    key.iy = iy;
    key.iz = iz;
    key.valid = valid;
    key.lists = m_fullGeneration;
    motionSteps(zoom, key.stepX, key.stepY);
    if (m_motionBuilt && key == m_motionKey)
        return;
    m_motionKey = key;
    m_motionBuilt = true;
    ++m_listGeneration;
    for (DrawList& d : m_motionGeom)
        d = DrawList{};
    if (key.stepX <= 1 && key.stepY <= 1) {
        uploadMotionBuffers();
        return; // few enough cells: the full lists are drawn
    }
    const GridPick pick = reducedPick(NX, NY, key.stepX, key.stepY, ix, iy);
    if (valid && !points.empty()) {
        const SurfaceRule rule = FieldAxis == 0   ? SurfaceRule::Flat
                                 : ScaleMode == 0 ? SurfaceRule::Lin
                                 : ScaleMode == 1 ? SurfaceRule::Db
                                                  : SurfaceRule::Dbuv;
        SurfaceLists s = reducedSurfaceGeometry(*this, points, rule, iz, pick);
        // The 100 % line as coarse as the moving surface: the full one is thousands of bold
        // segments, as many a frame as the reduced surface's triangles.
        m_motionGeom[SlotContour] = movingContourGeometry(*this, s.pattern);
        m_motionGeom[SlotPattern] = std::move(s.pattern);
        m_motionGeom[SlotRefGrid] = std::move(s.refGrid);
    }
    // Slice lines as their builders make them: none without a slice or without data.
    if (valid && !points.empty()) {
        if (iy >= 0) {
            SliceLists x = reducedSliceLineGeometry(*this, points, true, iy, iz, pick);
            m_motionGeom[SlotSliceX] = std::move(x.line);
            m_motionGeom[SlotWallX] = std::move(x.wall);
        }
        if (ix >= 0) {
            SliceLists y = reducedSliceLineGeometry(*this, points, false, ix, iz, pick);
            m_motionGeom[SlotSliceY] = std::move(y.line);
            m_motionGeom[SlotWallY] = std::move(y.wall);
        }
    }
    uploadMotionBuffers();
}

void TVRDRAW::uploadMotionBuffers() {
    if (!GLReady() || !usesBuffers() || !makeCurrent())
        return;
    for (std::size_t slot = 0; slot < m_motionGeom.size(); ++slot)
        m_motionBuffers[slot].upload(m_motionGeom[slot]);
}

void TVRDRAW::motionSteps(double zoom, int32_t& stepX, int32_t& stepY) const {
    stepX = stepY = 1;
    if (!ReduceWhileMoving)
        return;
    const double div = unitFrame(XStart, XStop, YStart, YStop).divisor();
    double bx = cellBudget(ViewWidth, ViewHeight, zoom, std::fabs(XStop - XStart) / div);
    double by = cellBudget(ViewWidth, ViewHeight, zoom, std::fabs(YStop - YStart) / div);
    limitCells(NX, NY, kMaxMovingCells, bx, by);
    stepX = reductionStep(NX, bx);
    stepY = reductionStep(NY, by);
}

bool TVRDRAW::MotionReduces(double zoom) const {
    int32_t sx = 1, sy = 1;
    motionSteps(zoom, sx, sy);
    return GLState != GLStatus::Failed && (sx > 1 || sy > 1);
}

void TVRDRAW::EndMotion() {
    m_moving = false;
}

void TVRDRAW::callScene(int slot) const {
    const std::size_t i = std::size_t(slot);
    const bool buffers = usesBuffers();
    if (m_moving && m_motionGeom[i].built)
        drawDrawList(m_motionGeom[i], buffers ? &m_motionBuffers[i] : nullptr);
    else if (CompileLists || m_slotCompiled[i])
        glCallList(slotName(slot));
    else
        drawDrawList(SceneGeom[i], buffers ? &m_sceneBuffers[i] : nullptr);
}

TVRDRAW::FrameKey TVRDRAW::frameKey() const {
    FrameKey k;
    k.elevation = Elevation;
    k.azimuth = Azimuth;
    k.zoom = LastZoom;
    k.distance = Distance;
    k.width = ViewWidth;
    k.height = ViewHeight;
    k.backGr = BackGr;
    k.xColor = XColor;
    k.yColor = YColor;
    k.viewMode = ViewMode;
    k.fontBase = FontBase;
    k.colScale = ShowColScale;
    k.pattern = ShowPattern;
    k.refGrid = ShowRefGrid;
    k.cord = ShowCord;
    k.digits = ShowDigits;
    k.slices = ShowSlices;
    k.moving = m_moving;
    k.boundary = ShowBoundary;
    k.lists = m_listGeneration;
    return k;
}

void TVRDRAW::FrameShown() {
    m_shownKey = frameKey();
    m_shownValid = true;
}

void TVRDRAW::SetBoundary(SurfaceVertices triangles, SurfaceVertices motion) {
    auto index = [](SurfaceVertices&& t, std::vector<SurfaceVertex>& points,
                    std::vector<uint32_t>& corners) {
        Isosurface s;
        s.vertices = std::move(t);
        IndexedSurface m = indexSurface(s);
        points = std::move(m.points);
        corners = std::move(m.corners);
    };
    index(std::move(triangles), BoundaryPoints, BoundaryCorners);
    index(std::move(motion), BoundaryMotionPoints, BoundaryMotionCorners);
    ++m_listGeneration;
}
