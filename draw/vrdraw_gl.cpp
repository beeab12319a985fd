// OpenGL half of the engine: context binding, viewport, 3D font, display lists and the frame.
//
// The geometry of every list is computed as plain arrays (geometry.cpp, glyphs.cpp) and kept
// in the engine; it is compiled into the panel's context (or a context of the caller's) at once
// when that context exists, and again whenever the panel gets a new one. So the builders may run
// before the panel was ever shown, and a list is never called in a context other than the one it
// was compiled in.
#include "vrdraw.h"

#include "boundarydraw.h"
#include "contour.h"
#include "geometry.h"
#include "glcompile.h"
#include "glpanel.h"

#include <QOpenGLContext>
#include <QSurface>

#include <GL/gl.h>

#include <cmath>

namespace {

// Aspect ratio of the panel; 1 for a panel of no width or height.
double aspectOf(double w, double h) {
    if (!(w > 0) || !(h > 0) || !std::isfinite(w / h))
        return 1.0;
    return w / h;
}

} // namespace

// --- context ---

bool TVRDRAW::InitGL(QOpenGLWidget* panel) {
    DC = panel;
    m_panel = qobject_cast<GLPanel*>(panel);
    if (m_panel)
        m_panel->engine = this;
    Distance = 4.0 / 3.0;
    Elevation = 65;
    Azimuth = 230;
    ColorCount = 100;
    MakeColorTable();
    // A QOpenGLWidget has its context only once it is shown; the panel then calls
    // GLContextCreated from initializeGL. Take a context that exists already.
    if (m_panel) {
        if (m_panel->contextFailed())
            GLContextFailed(m_panel->failureText());
        else if (m_panel->isValid() && m_panel->context()) {
            m_panel->makeCurrent();
            GLContextCreated(m_panel->context());
        }
    }
    return GLState != GLStatus::Failed;
}

void TVRDRAW::GLContextCreated(QOpenGLContext* context) {
    if (GLState == GLStatus::Failed || m_external)
        return;
    QString why;
    if (!contextUsable(context, m_surface != nullptr, why)) {
        GLContextFailed(why);
        return;
    }
    RC = context;
    contextReady();
}

void TVRDRAW::contextReady() {
    GLState = GLStatus::Ready;
    m_shownValid = false;
    forgetBuffers();
    m_buffersUsable = !CompileLists && BufferLists && buffersAvailable();
    glClearIndex(0);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    // Glyph lists first, so that a fresh context gives them the names 1 .. 96.
    FontBase = 0;
    compileGlyphs();
    for (int slot = 0; slot < int(SceneGeom.size()); ++slot)
        if (SceneGeom[std::size_t(slot)].built)
            compileSlot(slot);
    uploadMotionBuffers();
    applyProjection();
}

void TVRDRAW::GLContextLost() {
    if (m_external)
        return; // the lists live in the caller's context
    if (GLReady() && makeCurrent())
        releaseGLObjects();
    forgetBuffers();
    RC = nullptr;
    FontBase = 0;
    m_shownValid = false;
    if (GLState == GLStatus::Ready)
        GLState = GLStatus::NoContext;
}

void TVRDRAW::GLContextFailed(const QString& text) {
    GLState = GLStatus::Failed;
    GLFailure = text;
    forgetBuffers();
    RC = nullptr;
    FontBase = 0;
}

bool TVRDRAW::AttachContext(QOpenGLContext* context, QSurface* surface) {
    m_external = false;
    m_surface = surface;
    if (!context || !surface || !context->makeCurrent(surface)) {
        GLContextFailed(QStringLiteral("SetPixelFormat failed"));
        return false;
    }
    GLContextCreated(context);
    return GLReady();
}

bool TVRDRAW::AttachCurrentContext() {
    if (GLState == GLStatus::Failed)
        return false;
    QString why;
    if (!currentContextUsable(why)) {
        GLContextFailed(why);
        return false;
    }
    RC = nullptr;
    m_surface = nullptr;
    m_external = true;
    contextReady();
    return true;
}

void TVRDRAW::DetachContext() {
    if (GLReady() && makeCurrent())
        releaseGLObjects();
    forgetBuffers();
    RC = nullptr;
    FontBase = 0;
    m_surface = nullptr;
    m_external = false;
    if (GLState == GLStatus::Ready)
        GLState = GLStatus::NoContext;
}

void TVRDRAW::PanelDestroyed() {
    m_panel = nullptr;
    DC = nullptr;
    if (m_external)
        return;
    forgetBuffers();
    RC = nullptr;
    FontBase = 0;
    if (GLState == GLStatus::Ready)
        GLState = GLStatus::NoContext;
}

void TVRDRAW::detachFromGL() {
    if (GLReady() && makeCurrent())
        releaseGLObjects();
    forgetBuffers();
    if (m_panel)
        m_panel->engine = nullptr;
    m_panel = nullptr;
    DC = nullptr;
    RC = nullptr;
}

bool TVRDRAW::makeCurrent() {
    if (m_external)
        return true; // the caller keeps it current
    if (!RC)
        return false;
    if (QOpenGLContext::currentContext() == RC)
        return true;
    if (m_panel) {
        if (m_panel->context() != RC)
            return false;
        m_panel->makeCurrent();
        return QOpenGLContext::currentContext() == RC;
    }
    if (m_surface)
        return RC->makeCurrent(m_surface);
    return false;
}

bool TVRDRAW::contextCurrent() const {
    return m_external || (RC != nullptr && QOpenGLContext::currentContext() == RC);
}

void TVRDRAW::releaseGLObjects() {
    if (FontBase != 0 && GlyphCount > 0)
        glDeleteLists(FontBase, GlyphCount);
    FontBase = 0;
    if (ListPattern != 0)
        glDeleteLists(ListPattern, GLsizei(SceneGeom.size()));
    for (ListBuffers& b : m_sceneBuffers)
        b.release();
    for (ListBuffers& b : m_motionBuffers)
        b.release();
}

void TVRDRAW::forgetBuffers() {
    m_slotCompiled.fill(false);
    for (ListBuffers& b : m_sceneBuffers)
        b.forget();
    for (ListBuffers& b : m_motionBuffers)
        b.forget();
    m_buffersUsable = false;
}

uint32_t TVRDRAW::slotName(int slot) const {
    switch (slot) {
    case SlotPattern:
        return ListPattern;
    case SlotContour:
        return ListPattern != 0 ? ListPattern + SlotContour : 0;
    case SlotSliceX:
        return ListSliceX;
    case SlotSliceY:
        return ListSliceY;
    case SlotCord:
        return ListCord;
    case SlotWallX:
        return ListWallX;
    case SlotWallY:
        return ListWallY;
    case SlotColScale:
        return ListColScale;
    case SlotRefGrid:
        return ListRefGrid;
    case SlotArrows:
        return ListArrows;
    case SlotDigits:
        return ListDigits;
    case SlotAntenna:
        return ListAntenna;
    default:
        return 0;
    }
}

const DrawList* TVRDRAW::ListGeometry(uint32_t name) const {
    for (int slot = 0; slot < int(SceneGeom.size()); ++slot)
        if (name != 0 && slotName(slot) == name)
            return &SceneGeom[std::size_t(slot)];
    return nullptr;
}

void TVRDRAW::compileSlot(int slot) {
    if (!GLReady() || !(CompileLists || usesBuffers()) || !makeCurrent())
        return;
    const std::size_t i = std::size_t(slot);
    const DrawList& list = SceneGeom[i];
    // A small list compiles in no time; a big one goes into buffers, its list name emptied.
    constexpr std::size_t kCompiledVertices = 16384;
    m_slotCompiled[i] = CompileLists || list.vertexTotal() < kCompiledVertices;
    if (m_slotCompiled[i]) {
        m_sceneBuffers[i].release();
        compileDrawList(slotName(slot), list);
    } else {
        m_sceneBuffers[i].upload(list);
        if (slotName(slot) != 0)
            glDeleteLists(slotName(slot), 1);
    }
}

void TVRDRAW::storeList(int slot, DrawList&& geometry) {
    ++m_listGeneration;
    ++m_fullGeneration;
    SceneGeom[std::size_t(slot)] = std::move(geometry);
    compileSlot(slot);
}

void TVRDRAW::dropList(int slot) {
    ++m_listGeneration;
    ++m_fullGeneration;
    SceneGeom[std::size_t(slot)] = DrawList{};
    compileSlot(slot);
}

// --- viewport and projection ---

void TVRDRAW::SetViewport(int width, int height) {
    ViewWidth = width;
    ViewHeight = height;
    if (GLReady() && makeCurrent())
        applyProjection();
}

void TVRDRAW::applyProjection() {
    // With a panel Qt sets the viewport to its framebuffer before paintGL; a bare context
    // draws into a framebuffer of the viewport's size.
    if ((m_external || !m_panel) && ViewWidth > 0 && ViewHeight > 0)
        glViewport(0, 0, GLsizei(ViewWidth), GLsizei(ViewHeight));
    const double a = 1.3 * aspectOf(ViewWidth, ViewHeight);
    const double b = double(1.3f);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-a, a, -b, b, -4, 4);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// --- 3D font ---

void TVRDRAW::InitFont() {
    FirstGlyph = 30;
    GlyphCount = 96;
    MakeFontLists();
    ListPattern = uint32_t(GlyphCount) + 1;
    ListAntenna = uint32_t(GlyphCount) + 2;
    ListSliceX = uint32_t(GlyphCount) + 5;
    ListSliceY = uint32_t(GlyphCount) + 6;
    ListCord = uint32_t(GlyphCount) + 8;
    ListWallX = uint32_t(GlyphCount) + 9;
    ListWallY = uint32_t(GlyphCount) + 10;
    ListColScale = uint32_t(GlyphCount) + 11;
    ListRefGrid = uint32_t(GlyphCount) + 12;
    ListArrows = uint32_t(GlyphCount) + 13;
    ListDigits = uint32_t(GlyphCount) + 14;
}

void TVRDRAW::MakeFontLists() {
    if (GLState == GLStatus::Failed)
        return;
    const int count = std::clamp(GlyphCount, 0, int(GlyphMetrics.size()));
    // Only the face counts: the outlines are size-independent and drawn upright at normal
    // weight; FontSize3D scales the text when it is drawn.
    GlyphSet set = buildGlyphSet(Font3D.family(), FirstGlyph, count);
    GlyphShapes = std::move(set.shapes);
    GlyphFamily = set.resolvedFamily;
    GlyphMetrics.fill(GlyphMetricsFloat{});
    for (std::size_t i = 0; i < set.metrics.size() && i < GlyphMetrics.size(); ++i)
        GlyphMetrics[i] = set.metrics[i];
    if (GLReady() && makeCurrent())
        compileGlyphs();
}

void TVRDRAW::compileGlyphs() {
    ++m_listGeneration;
    if (FontBase != 0 && GlyphCount > 0)
        glDeleteLists(FontBase, GlyphCount);
    FontBase = 0;
    if (GlyphShapes.empty())
        return;
    FontBase = glGenLists(GLsizei(GlyphShapes.size()));
    if (FontBase == 0)
        return;
    for (std::size_t i = 0; i < GlyphShapes.size(); ++i)
        compileGlyph(FontBase + uint32_t(i), GlyphShapes[i]);
    glListBase(FontBase);
}

// --- display lists ---

void TVRDRAW::BuildLists(std::span<const FieldPoint> points, int32_t ix, int32_t iy, int32_t iz,
                         bool valid) {
    ZSlice = iz;
    if (GLState == GLStatus::Failed)
        return;
    if (valid) {
        if (FieldAxis == 0)
            BuildFlatPlane(points, iz);
        else if (ScaleMode == 0)
            BuildPatternLin(points);
        else if (ScaleMode == 1)
            BuildPatternDb(points);
        else
            BuildPatternDbuv(points);
    }
    BuildCordBox();
    BuildDigits();
    BuildColScale();
    BuildSliceLineX(points, iy, iz, valid);
    BuildSliceLineY(points, ix, iz, valid);
    BuildAntenna();
}

void TVRDRAW::buildSurface(std::span<const FieldPoint> points, int rule, int32_t k) {
    if (GLState == GLStatus::Failed)
        return;
    SurfaceLists s = surfaceGeometry(*this, points, SurfaceRule(rule), k);
    ++m_surfaceBuilds;
    Span = s.span;
    DrawList contour = contourGeometry(*this, points, k, &s.pattern);
    storeList(SlotPattern, std::move(s.pattern));
    storeList(SlotRefGrid, std::move(s.refGrid));
    storeList(SlotContour, std::move(contour));
}

void TVRDRAW::BuildPatternLin(std::span<const FieldPoint> points) {
    buildSurface(points, int(SurfaceRule::Lin), ZSlice);
}
void TVRDRAW::BuildPatternDb(std::span<const FieldPoint> points) {
    buildSurface(points, int(SurfaceRule::Db), ZSlice);
}
void TVRDRAW::BuildPatternDbuv(std::span<const FieldPoint> points) {
    buildSurface(points, int(SurfaceRule::Dbuv), ZSlice);
}
void TVRDRAW::BuildFlatPlane(std::span<const FieldPoint> points, int32_t k) {
    buildSurface(points, int(SurfaceRule::Flat), k);
}

void TVRDRAW::BuildCordBox() {
    if (GLState == GLStatus::Failed)
        return;
    Span = unitFrame(XStart, XStop, YStart, YStop).span;
    storeList(SlotCord, cordBoxGeometry(*this));
    storeList(SlotArrows, arrowsGeometry(*this));
}

void TVRDRAW::BuildDigits() {
    if (GLState == GLStatus::Failed)
        return;
    storeList(SlotDigits, digitsGeometry(*this));
}

void TVRDRAW::BuildColScale() {
    if (GLState == GLStatus::Failed)
        return;
    storeList(SlotColScale, colScaleGeometry(*this));
}

void TVRDRAW::BuildAntenna() {
    if (GLState == GLStatus::Failed)
        return;
    if (ShowAntenna && !Wires.empty())
        storeList(SlotAntenna, wiresGeometry(*this, Wires));
    else if (SceneGeom[std::size_t(SlotAntenna)].built)
        dropList(SlotAntenna);
}

void TVRDRAW::buildSliceLine(std::span<const FieldPoint> points, bool alongX, int32_t index,
                             int32_t k, bool valid) {
    if (GLState == GLStatus::Failed)
        return;
    const int lineSlot = alongX ? SlotSliceX : SlotSliceY;
    const int wallSlot = alongX ? SlotWallX : SlotWallY;
    if (points.empty() || index < 0 || !valid) {
        dropList(lineSlot);
        dropList(wallSlot);
        return;
    }
    SliceLists s = sliceLineGeometry(*this, points, alongX, index, k);
    storeList(lineSlot, std::move(s.line));
    storeList(wallSlot, std::move(s.wall));
}

void TVRDRAW::BuildSliceLineX(std::span<const FieldPoint> points, int32_t j, int32_t k,
                              bool valid) {
    buildSliceLine(points, true, j, k, valid);
}

void TVRDRAW::BuildSliceLineY(std::span<const FieldPoint> points, int32_t i, int32_t k,
                              bool valid) {
    buildSliceLine(points, false, i, k, valid);
}

// --- the frame ---

void TVRDRAW::DrawScene(double dElevation, double dAzimuth, double zoom) {
    if (Busy)
        return; // the frame is dropped, increments included
    Busy = true;
    if (std::isfinite(dElevation))
        Elevation += dElevation;
    if (std::isfinite(dAzimuth))
        Azimuth += dAzimuth;
    LastZoom = std::isfinite(zoom) ? zoom : 1.0;
    if (GLReady()) {
        if (m_panel && !m_external) {
            // A QOpenGLWidget shows only what paintGL drew into its framebuffer, composed
            // by Qt at the next paint: ask for that paint (paintGL calls RenderFrame). The
            // widget keeps that framebuffer, so when nothing changed since the frame it shows
            // (the repaint timer of an idle window) there is nothing to draw.
            if (!(ReuseUnchangedFrame && FrameUpToDate())) {
                m_panel->update();
                ++m_paintRequests;
            }
        } else if (makeCurrent()) {
            RenderFrame();
            if (!m_external && m_surface && m_surface->surfaceClass() == QSurface::Window)
                RC->swapBuffers(m_surface);
        }
    }
    Busy = false;
}

namespace {
constexpr double kLineDepthLead = 1.0 / 1024;
} // namespace

void TVRDRAW::RenderFrame() {
    if (!GLReady() || !contextCurrent() || m_inFrame)
        return;
    m_inFrame = true;
    applyProjection();
    glEnable(GL_DEPTH_TEST);
    glClearDepth(1.0);
    glListBase(FontBase);
    glClearColor(float(redOf(BackGr)) / 255.0f, float(greenOf(BackGr)) / 255.0f,
                 float(blueOf(BackGr)) / 255.0f, 1.0f); // opaque, also where the buffer has alpha
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The offset below stays on from one frame to the next; on from the start, the first frame
    // of a context draws the colour scale as every later frame does.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2, 2);
    glPushMatrix();
    if (ShowColScale) {
        // In projection coordinates: fixed near the left edge whatever the camera does.
        glPushMatrix();
        glTranslated(-1.25 * aspectOf(ViewWidth, ViewHeight), 0, 0);
        callScene(SlotColScale);
        glPopMatrix();
    }
    SetCamera(Distance, 0, Elevation, Azimuth, LastZoom);
    glLineWidth(1);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2, 2);
    if (ShowPattern) {
        callScene(SlotPattern);
        // The 100 % line lies on the surface as the slice lines do: single-sampled and a hair
        // nearer than the surface, else the surface's own triangles cut it into faint dashes.
        glDisable(GL_MULTISAMPLE);
        glDepthRange(0, 1 - kLineDepthLead);
        callScene(SlotContour);
        glDepthRange(0, 1);
        glEnable(GL_MULTISAMPLE);
    }
    // Lines lying on the surface are drawn single-sampled: multisampled, a line of one pixel's
    // width over a dense grid keeps only a few of its samples and comes out broken and faint.
    // The text keeps its samples (its thin strokes need them).
    glDisable(GL_MULTISAMPLE);
    if (ShowRefGrid && ViewMode != 2)
        callScene(SlotRefGrid);
    glEnable(GL_MULTISAMPLE);
    auto color = [](ColorValue c) { glColor3ub(redOf(c), greenOf(c), blueOf(c)); };
    if (ShowCord) {
        glLineWidth(1);
        callScene(SlotCord);
        if (ShowDigits)
            callScene(SlotDigits);
        if (ViewMode != 1 && ShowSlices) {
            glDisable(GL_MULTISAMPLE);
            glLineWidth(2);
            color(XColor);
            callScene(SlotWallX);
            color(YColor);
            callScene(SlotWallY);
            glEnable(GL_MULTISAMPLE);
        }
    }
    callScene(SlotArrows);
    glLineWidth(2);
    if (ShowSlices) {
        // Lying on the surface, the line is drawn a hair (a thousandth of the depth range, a
        // hundredth of the box) nearer than it: both halves of its width show where the
        // surface rises beside it, and the hill in front still hides it.
        glDisable(GL_MULTISAMPLE);
        glDepthRange(0, 1 - kLineDepthLead);
        color(XColor);
        callScene(SlotSliceX);
        color(YColor);
        callScene(SlotSliceY);
        glDepthRange(0, 1);
        glEnable(GL_MULTISAMPLE);
    }
    if (SceneGeom[std::size_t(SlotAntenna)].built) {
        const bool overlay = wiresOverlay(*this);
        if (overlay)
            glDisable(GL_DEPTH_TEST);
        callScene(SlotAntenna);
        if (overlay)
            glEnable(GL_DEPTH_TEST);
        glLineWidth(1);
    }
    drawBoundary(*this);
    glPopMatrix();
    glFinish();
    m_inFrame = false;
}

void TVRDRAW::SetCamera(double distance, double roll, double elevation, double azimuth,
                        double zoom) {
    if (!GLReady() || !contextCurrent())
        return;
    glTranslated(0, 0, -distance);
    glRotated(-roll, 0, 0, 1);
    glRotated(-elevation, 1, 0, 0);
    glRotated(azimuth, 0, 0, 1);
    glScaled(zoom, zoom, zoom);
}
