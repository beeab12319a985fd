#pragma once
// The drawing engine: view and scale settings, grid extents, camera, colour table, the 3D
// font and display-list names, and the operations that build lists, draw the 3D frame and
// the 2D profile plot.

#include "drawlist.h"
#include "glcompile.h"
#include "glyphs.h"
#include "isosurface.h"
#include "plane.h"
#include "pointvalue.h"
#include "records.h"
#include "scale.h"
#include "wires.h"

#include <QFont>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

class QImage;
class QOpenGLWidget;
class QOpenGLContext;
class QSurface;
class GLPanel;

struct Rgb {
    double r = 0, g = 0, b = 0;
};

class TVRDRAW {
public:
    TVRDRAW();
    ~TVRDRAW();
    TVRDRAW(const TVRDRAW&) = delete;
    TVRDRAW& operator=(const TVRDRAW&) = delete;

    // --- fields, in the order of the engine's definition ---
    QImage* Canvas = nullptr;           // bitmap of the 2D image, not owned
    QFont PlotFont;                     // font of the 2D plot; the application font until set
    std::vector<ColorValue> ColorTable; // ColorCount entries once InitGL ran
    ColorValue BackGr = 0xFFFFFF;
    ColorValue CordColor = 0xAAAAAA;
    ColorValue XFColor = 0x0000FF;
    ColorValue YFColor = 0xFF0000;
    ColorValue ZFColor = 0x008000;
    ColorValue RFColor = 0xAAAAAA;
    ColorValue XColor = 0xFF0000;
    ColorValue YColor = 0x0000FF;
    int32_t ColorCount = 0;
    int32_t ViewMode = 0;  // 0 "3D Pattern", 1 "2D Pattern", 2 "3D Grid"
    int32_t ScaleMode = 0; // 0 Lin, 1 dB, 2 dBuV/m, 3 dBuA/m
    int32_t FieldAxis = 1; // 1 X/Y/Field, 0 flat plane at the slice height
    int32_t ZSlice = -1;
    bool ShowCord = false;
    bool Normalized = false;
    // What a point shows (pointvalue.h): none for the magnitude. The owner keeps it alive while
    // it is set and rebuilds the lists after a change.
    const PointValueRule* ValueRule = nullptr;
    // The linear scale is centred on 0: from -LinTop to +LinTop, for a signed value (a difference).
    bool CenteredScale = false;
    // The antenna's wires (wires.h) and whether they are drawn; BuildAntenna (also part of
    // BuildLists) makes the list follow a change of either or of the view.
    std::vector<WireLine> Wires;
    bool ShowAntenna = false;
    // The compliance boundary (boundarydraw.h): its corners in metres, each once, and three
    // indices into them a triangle (shared corners are lit once a frame), drawn when shown.
    // SetBoundary replaces them with the triangles given (the next frame draws them).
    std::vector<SurfaceVertex> BoundaryPoints;
    std::vector<uint32_t> BoundaryCorners;
    // A coarser copy drawn while the view moves (ReduceWhileMoving), when there is one.
    std::vector<SurfaceVertex> BoundaryMotionPoints;
    std::vector<uint32_t> BoundaryMotionCorners;
    bool ShowBoundary = false;
    void SetBoundary(SurfaceVertices triangles, SurfaceVertices motion = {});
    // The plane the lists show (plane.h). In a vertical cut the grid fields (NX, XStart, ...)
    // hold the plane's extents, as SetPlane puts them: its first axis in place of X, its second
    // in place of Y and the cut's own axis in place of Z; the points handed to the builders
    // start at the plane's first record and are read with its strides, and the box's titles
    // name the plane's axes. The horizontal level (the default) reads NX x NY records in turn.
    PlaneLayout Plane;
    // The layout the builders read the points with: Plane, or the NX x NY level.
    PlaneLayout plane() const { return Plane.vertical() ? Plane : horizontalLayout(NX, NY); }
    // Grid axis names (plane.h: 0 X, 1 Y, 2 Z) of the scene's X, Y and Z.
    int sceneAxis(int sceneAxisIndex) const;
    bool ShowColScale = false;
    bool ShowRefGrid = false;
    bool ShowPattern = true;
    bool ShowSlices = false;
    bool ShowDigits = true;
    bool PlotAxesDirty = false;
    bool Busy = false;
    uint32_t ListPattern = 0, ListSliceX = 0, ListSliceY = 0, ListCord = 0, ListWallX = 0,
             ListWallY = 0, ListColScale = 0, ListRefGrid = 0, ListArrows = 0, ListDigits = 0;
    uint32_t ListAntenna = 0;
    uint32_t FontBase = 0;
    double Distance = 0;
    double ViewWidth = 0, ViewHeight = 0;
    double Elevation = 0, Azimuth = 0;
    double LinTop = 0;
    double XStart = -5, XStop = 5, YStart = -5, YStop = 5, ZStart = 5, ZStop = 5;
    double Span = 0;
    double DataMin = 0, DataMax = 1.0, DbBottom = -40.0, DbTop = 0, DbuvBottom = 0, DbuvTop = 0,
           DbuvFrac = 0;
    double DbRange = 0; // > 0: the dB scales reach this far below the maximum (Scale > dB range)
    double DbFloor = 0; // > 0, DbRange 0: they reach no further below it (a component's 60 dB)
    QOpenGLContext* RC = nullptr; // the 3D panel's context (owned by the panel)
    QOpenGLWidget* DC = nullptr;  // the 3D panel
    int32_t NX = 20, NY = 20, NZ = 1;
    int32_t PlotTop = 0, PlotLeft = 0, PlotWidth = 0, PlotHeight = 0;
    int32_t FirstGlyph = 0;
    int32_t GlyphCount = 0;
    QString UnitText;
    QFont Font3D;
    double FontSize3D = 0;
    std::array<GlyphMetricsFloat, 256> GlyphMetrics{};

    // --- state of the GL view (additions; see vrdraw_gl.cpp) ---
    enum class GLStatus : uint8_t {
        NoContext, // no context yet, or between two contexts: builders keep their geometry
        Ready,     // RC exists: builders compile at once
        Failed,    // no context could be made: builders and frames do nothing
    };
    GLStatus GLState = GLStatus::NoContext;
    QString GLFailure;     // the message of the failure, when Failed
    double LastZoom = 1.0; // zoom of the last DrawScene; the panel repaints with it
    // Geometry of the scene lists GlyphCount + 1 .. GlyphCount + 14 (index = name - ListPattern),
    // kept so that a new context gets the same lists.
    std::array<DrawList, 14> SceneGeom;
    std::vector<GlyphShape> GlyphShapes; // glyph lists FirstGlyph .. FirstGlyph + GlyphCount - 1
    QString GlyphFamily;                 // face the glyphs came from

    // Slots of SceneGeom.
    enum SceneSlot : int {
        SlotPattern = 0,
        SlotContour = 3, // the 100 % line of the exposure scale (contour.h)
        SlotAntenna = 1,
        SlotSliceX = 4,
        SlotSliceY = 5,
        SlotCord = 7,
        SlotWallX = 8,
        SlotWallY = 9,
        SlotColScale = 10,
        SlotRefGrid = 11,
        SlotArrows = 12,
        SlotDigits = 13,
    };

    // --- grid and scale ---
    void SetGrid(double xstart, double xstop, double ystart, double ystop, double zstart,
                 double zstop, int32_t nx, int32_t ny, int32_t nz);
    // SetGrid with the extents of a cut, and the cut's layout.
    void SetPlane(const PlaneExtents& extents, const PlaneLayout& layout);
    void MakeColorTable();
    Rgb GetColor(int32_t index) const;
    void SetScaleRange(double min, double max);
    ScaleState scaleState() const;

    // --- OpenGL: context, viewport, 3D font ---
    bool InitGL(QOpenGLWidget* panel);
    void SetViewport(int width, int height);
    void InitFont();
    void MakeFontLists();

    // --- display lists and the 3D frame ---
    // `points` starts at the first record of the current Z plane.
    void BuildLists(std::span<const FieldPoint> points, int32_t ix, int32_t iy, int32_t iz,
                    bool valid);
    void BuildCordBox();
    void BuildDigits();
    void BuildColScale();
    void BuildAntenna();
    void BuildSliceLineX(std::span<const FieldPoint> points, int32_t j, int32_t k, bool valid);
    void BuildSliceLineY(std::span<const FieldPoint> points, int32_t i, int32_t k, bool valid);
    void DrawScene(double dElevation, double dAzimuth, double zoom);
    void SetCamera(double distance, double roll, double elevation, double azimuth, double zoom);

    // --- surface builders (called by BuildLists) ---
    void BuildPatternLin(std::span<const FieldPoint> points);
    void BuildPatternDb(std::span<const FieldPoint> points);
    void BuildPatternDbuv(std::span<const FieldPoint> points);
    void BuildFlatPlane(std::span<const FieldPoint> points, int32_t k);

    // --- text in the 3D font ---
    // Glyph bytes (code - FirstGlyph) of `text` and its width (sum of cell increments x);
    // characters outside FirstGlyph .. FirstGlyph + GlyphCount - 1 have no glyph and are left out.
    double TextToGlyphs(const std::string& text, std::vector<uint8_t>& glyphs) const;
    QString ScaleUnitText() const;    // unit title of the value axis
    static QString FormatG(double v); // "%1.4lg"

    // --- GL context binding ---
    // The panel calls these from initializeGL (context current) and when its context goes
    // (context current). They compile or drop every list and glyph list of the context.
    void GLContextCreated(QOpenGLContext* context);
    void GLContextLost();
    // No context could be made: builders and frames do nothing from now on.
    void GLContextFailed(const QString& text);
    // Without a panel (benchmarks, tests): use `context` on `surface` (a QOffscreenSurface with
    // a bound framebuffer object, say); makes it current and compiles everything. False when
    // the context cannot be made current or lacks what the view needs.
    bool AttachContext(QOpenGLContext* context, QSurface* surface);
    // Without Qt's GL at all (the headless export): the caller has made a context of its own
    // current (EGL, say) with a framebuffer of the viewport's size bound, and keeps it current
    // until DetachContext. Compiles everything into it; false when it cannot carry the view.
    // The panel, if any, must not get a context of its own meanwhile (it stays hidden).
    bool AttachCurrentContext();
    void DetachContext();
    bool GLReady() const { return GLState == GLStatus::Ready && (RC != nullptr || m_external); }
    // Draws one frame into the current framebuffer with the current angles and LastZoom
    // (DrawScene without the angle increments). The context must be current.
    void RenderFrame();
    // The stored geometry of a scene list by its name (97 .. 110), or null.
    const DrawList* ListGeometry(uint32_t name) const;
    // The panel is going away: forget it (its context is released by the panel).
    void PanelDestroyed();

    // --- frames while the view moves (see vrdraw_motion.cpp) ---
    // While the view moves (a mouse drag, the zoom bar or a slice bar held), frames draw the
    // surface, its reference grid and the slice lines from reduced lists with at most one cell
    // per two pixels of the box's side; the other lists as always. Once it stops the full lists are
    // drawn again, so a still frame is exactly what it is without this.
    // Starts the motion, or follows a change while moving (data, slices, zoom): the arguments
    // of BuildLists and the zoom of the frames. Cheap when nothing changed since the last call.
    void BeginMotion(std::span<const FieldPoint> points, int32_t ix, int32_t iy, int32_t iz,
                     bool valid, double zoom);
    void EndMotion();
    bool Moving() const { return m_moving; }
    // Whether frames while moving at `zoom` draw reduced lists (the grid has more cells than
    // pixels to show them).
    bool MotionReduces(double zoom) const;
    // The shown values changed while moving (the phase of the cycle turned): the next
    // BeginMotion builds the reduced lists again although its arguments are the same.
    void RefreshMotion() { m_motionBuilt = false; }
    // The reduced geometry of a scene slot while moving (built = false: the full list is drawn).
    const DrawList& MotionGeometry(int slot) const { return m_motionGeom[std::size_t(slot)]; }
    // How many times the full surface lists (surface and reference grid) were built.
    uint64_t SurfaceBuilds() const { return m_surfaceBuilds; }
    bool ReduceWhileMoving = true;   // false: frames while moving draw the full lists
    bool ReuseUnchangedFrame = true; // false: every DrawScene draws the panel's frame anew
    // How many times DrawScene has asked the panel for a paint (a frame it decided to draw).
    uint64_t PaintRequests() const { return m_paintRequests; }
    // True once the panel shows the frame that DrawScene would draw now.
    bool FrameUpToDate() const { return m_shownValid && frameKey() == m_shownKey; }
    // False: the scene lists are not compiled; frames draw their geometry straight from the
    // arrays, to the same picture. For a context that draws a frame or two (the headless
    // export), where compiling a big surface would cost more memory and time than drawing
    // it. Set before the context is attached.
    bool CompileLists = true;
    // With CompileLists false: every list of many vertices (the reduced ones too) goes into
    // vertex buffer objects once when it is built, where the context has them, and the frames
    // draw it from those; a list of few vertices (the box, the texts) is still compiled, which
    // costs nothing and draws its many small pieces at once. Else frames draw from the arrays.
    // The picture is the same either way. For a window whose still frames must follow a new
    // level or a release at once, without the cost of compiling a big display list. Set before
    // the context is attached.
    bool BufferLists = false;

    // --- 2D profile plot ---
    void DrawPlotFrame(double low, double high, double scaleTop, bool alongY, bool isH);
    void RefreshPlotFrame(bool isH);
    void PlotAlongX(QImage* target, std::span<const FieldPoint> slice, int32_t iy, bool isH);
    void PlotAlongY(QImage* target, std::span<const FieldPoint> slice, int32_t ix, bool isH);

    // The panel has drawn a frame (paintGL): what it shows now.
    void FrameShown();

private:
    // Everything a frame depends on; equal keys draw equal frames.
    struct FrameKey {
        double elevation = 0, azimuth = 0, zoom = 0, distance = 0, width = 0, height = 0;
        ColorValue backGr = 0, xColor = 0, yColor = 0;
        int32_t viewMode = 0;
        uint32_t fontBase = 0;
        bool colScale = false, pattern = false, refGrid = false, cord = false, digits = false,
             slices = false, moving = false, boundary = false;
        uint64_t lists = 0;
        bool operator==(const FrameKey&) const = default;
    };
    FrameKey frameKey() const;
    uint64_t m_listGeneration = 1; // changes with every compiled, dropped or reduced list
    uint64_t m_paintRequests = 0;
    bool m_shownValid = false; // the panel shows the frame of m_shownKey
    FrameKey m_shownKey;

    struct MotionKey {
        const FieldPoint* data = nullptr;
        std::size_t size = 0;
        int32_t ix = 0, iy = 0, iz = 0, stepX = 0, stepY = 0;
        bool valid = false;
        uint64_t lists = 0;
        bool operator==(const MotionKey&) const = default;
    };
    bool m_moving = false;
    bool m_motionBuilt = false;
    MotionKey m_motionKey;
    uint64_t m_fullGeneration = 0; // changes with every full list built or dropped
    uint64_t m_surfaceBuilds = 0;
    std::array<DrawList, 14> m_motionGeom;
    // Buffer objects of SceneGeom and m_motionGeom (BufferLists), in the context of the lists.
    bool m_buffersUsable = false;
    std::array<ListBuffers, 14> m_sceneBuffers, m_motionBuffers;
    std::array<bool, 14> m_slotCompiled{}; // with buffers: the slot's list is a display list
    bool usesBuffers() const { return !CompileLists && BufferLists && m_buffersUsable; }
    void uploadMotionBuffers();
    void forgetBuffers(); // the context went with its buffers
    void callScene(int slot) const;
    void motionSteps(double zoom, int32_t& stepX,
                     int32_t& stepY) const; // the reduced list while moving, else the display list

    QPointer<GLPanel> m_panel;
    QSurface* m_surface = nullptr; // bare-context mode
    bool m_external = false;       // a context made current by the caller, no QOpenGLContext
    bool m_inFrame = false;
    uint32_t slotName(int slot) const;
    void storeList(int slot, DrawList&& geometry);
    void dropList(int slot);
    bool makeCurrent();
    bool contextCurrent() const; // the context the lists live in is current
    void contextReady();         // a usable context is current: initial state, compile all
    void compileSlot(int slot);
    void compileGlyphs();
    void releaseGLObjects();
    void applyProjection();
    void buildSurface(std::span<const FieldPoint> points, int rule, int32_t k);
    void buildSliceLine(std::span<const FieldPoint> points, bool alongX, int32_t index, int32_t k,
                        bool valid);
    void detachFromGL(); // destructor: drop the lists of a live context, forget the panel
};

// The one engine of the program, null outside the main window's lifetime.
extern TVRDRAW* VRDraw;
