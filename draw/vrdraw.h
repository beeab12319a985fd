#pragma once
// The drawing engine: view and scale settings, grid extents, camera, colour table, the 3D
// font and display-list names, and the operations that build lists, draw the 3D frame and
// the 2D profile plot.

#include "records.h"
#include "scale.h"

#include <QFont>
#include <QString>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

class QImage;
class QOpenGLWidget;
class QOpenGLContext;

struct GlyphMetricsFloat {
    float blackBoxX = 0, blackBoxY = 0;
    float originX = 0, originY = 0; // upper left corner of the black box
    float cellIncX = 0, cellIncY = 0;
};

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
    QImage* Canvas = nullptr; // bitmap of the 2D image, not owned
    QFont PlotFont;           // font of the 2D plot; the application font until set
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
    bool ShowColScale = false;
    bool ShowRefGrid = false;
    bool ShowPattern = true;
    bool ShowSlices = false;
    bool ShowDigits = true;
    bool PlotAxesDirty = false;
    bool Busy = false;
    uint32_t ListPattern = 0, ListSliceX = 0, ListSliceY = 0, ListCord = 0, ListWallX = 0,
             ListWallY = 0, ListColScale = 0, ListRefGrid = 0, ListArrows = 0, ListDigits = 0;
    uint32_t FontBase = 0;
    double Distance = 0;
    double ViewWidth = 0, ViewHeight = 0;
    double Elevation = 0, Azimuth = 0;
    double LinTop = 0;
    double XStart = -5, XStop = 5, YStart = -5, YStop = 5, ZStart = 5, ZStop = 5;
    double Span = 0;
    double DataMin = 0, DataMax = 1.0, DbBottom = -40.0, DbTop = 0, DbuvBottom = 0, DbuvTop = 0,
           DbuvFrac = 0;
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

    // --- grid and scale ---
    void SetGrid(double xstart, double xstop, double ystart, double ystop, double zstart,
                 double zstop, int32_t nx, int32_t ny, int32_t nz);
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
    void BuildSliceLineX(std::span<const FieldPoint> points, int32_t j, int32_t k, bool valid);
    void BuildSliceLineY(std::span<const FieldPoint> points, int32_t i, int32_t k, bool valid);
    void DrawScene(double dElevation, double dAzimuth, double zoom);
    void SetCamera(double distance, double roll, double elevation, double azimuth, double zoom);

    // --- 2D profile plot ---
    void DrawPlotFrame(double low, double high, double scaleTop, bool alongY, bool isH);
    void RefreshPlotFrame(bool isH);
    void PlotAlongX(QImage* target, std::span<const FieldPoint> slice, int32_t iy, bool isH);
    void PlotAlongY(QImage* target, std::span<const FieldPoint> slice, int32_t ix, bool isH);
};

// The one engine of the program, null outside the main window's lifetime.
extern TVRDRAW* VRDraw;
