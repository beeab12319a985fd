// Render tests of the 3D view: a real GLPanel (QOpenGLWidget) under xvfb with Mesa's software
// renderer, a loaded .vrd file, frames read back with grabFramebuffer.
#include "drawfixture.h"
#include "extremes.h"
#include "geometry.h"
#include "glpanel.h"
#include "grid.h"
#include "loadfile.h"
#include "vrdfile.h"

#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr ColorValue kBack = 0x203040; // R 0x40, G 0x30, B 0x20

// A 41 x 21 E set, by default on -2 .. 2 x -1 .. 1 m, whose magnitude rises along X from 0.05
// to 1 (and along Y by `riseY` more).
bool writeRampFile(const std::string& path, double x0 = -2, double x1 = 2, double y0 = -1,
                   double y1 = 1, double riseY = 0) {
    FieldStore s;
    GridSpec g;
    g.fieldKind = 0;
    g.power = 1;
    g.xStart = x0;
    g.xStop = x1;
    g.nx = 41;
    g.yStart = y0;
    g.yStop = y1;
    g.ny = 21;
    g.zStart = 0;
    g.zStop = 0;
    g.nz = 1;
    const std::vector<FieldPoint> plane = makePlane(x0, x1, 41, y0, y1, 21, 0, [&](int ix, int iy) {
        return 0.05 + 0.95 * ix / 40.0 + riseY * iy / 20.0;
    });
    s.e.points = PointArray(plane.size());
    std::copy(plane.begin(), plane.end(), s.e.points.begin());
    s.e.grid = g;
    s.e.loaded = true;
    s.power = 1;
    return saveVrdFile(s, path).status == SaveStatus::Saved;
}

int channelDiff(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

QRgb rgbOf(ColorValue c) {
    return qRgb(redOf(c), greenOf(c), blueOf(c));
}
QRgb rgbOf(const Rgb& c) {
    return qRgb(int(std::lround(c.r * 255)), int(std::lround(c.g * 255)),
                int(std::lround(c.b * 255)));
}

// Pixel of a projection-space point (x in -1.3 * aspect .. , y in -1.3 .. 1.3).
QPoint pixelOf(double x, double y, int w, int h) {
    const double a = 1.3 * w / h, b = double(1.3f);
    return QPoint(int(std::floor((x / a + 1) * 0.5 * w)), int(std::floor((1 - y / b) * 0.5 * h)));
}

struct RenderTest : testing::Test {
    QTemporaryDir dir;
    FieldStore store;
    TVRDRAW e;
    std::unique_ptr<GLPanel> panel;
    QStringList messages;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        const std::string path = dir.filePath("ramp.vrd").toStdString();
        ASSERT_TRUE(writeRampFile(path));
        std::string error;
        ASSERT_TRUE(loadFieldFile(store, path, error)) << error;
        panel = std::make_unique<GLPanel>();
        panel->failureNotifier = [this](const QString& t) { messages << t; };
        panel->resize(400, 300);
        // FormCreate: engine, settings, InitGL, InitFont, Normalized, ScaleMode, SetGrid.
        e.LinTop = 1.0;
        e.DataMax = 1.0;
        e.FontSize3D = 1.0;
        e.Font3D = QFont("DejaVu Sans");
        e.BackGr = kBack;
        e.ShowCord = e.ShowColScale = e.ShowRefGrid = e.ShowSlices = true;
        EXPECT_TRUE(e.InitGL(panel.get()));
        e.InitFont();
        e.UnitText = "V/m";
    }
    // The post-load steps of the main window.
    void afterLoad() {
        UpdateScaleExtremes(store, e, false);
        store.slice = {20, 10, 0};
        const GridSpec& g = store.currentGrid;
        e.SetGrid(g.xStart, g.xStop, g.yStart, g.yStop, g.zStart, g.zStop, g.nx, g.ny, g.nz);
        rebuild();
    }
    void rebuild() {
        e.BuildLists(store.currentPoints(), store.slice.x, store.slice.y, store.slice.z,
                     store.anyLoaded);
    }
    void show() {
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        ASSERT_TRUE(e.GLReady());
    }
    QImage frame(double zoom = 1.0) {
        e.DrawScene(0, 0, zoom);
        return panel->grabFramebuffer();
    }
    GLenum glError() {
        panel->makeCurrent();
        GLenum err = glGetError(), last = GL_NO_ERROR;
        while (err != GL_NO_ERROR) {
            last = err;
            err = glGetError();
        }
        return last;
    }
};

TEST_F(RenderTest, FirstPictureOfALoadedFile) {
    afterLoad(); // before the panel has a context: the lists wait for it
    EXPECT_EQ(e.GLState, TVRDRAW::GLStatus::NoContext);
    show();
    panel->makeCurrent();
    EXPECT_EQ(e.FontBase, 1u); // glyph lists first in the fresh context
    EXPECT_TRUE(glIsList(e.FontBase + 18));
    for (uint32_t name : {e.ListPattern, e.ListSliceX, e.ListSliceY, e.ListCord, e.ListWallX,
                          e.ListWallY, e.ListColScale, e.ListRefGrid, e.ListArrows, e.ListDigits})
        EXPECT_TRUE(glIsList(name)) << name;
    EXPECT_GT(e.GlyphMetrics[18].blackBoxX, 0);
    EXPECT_GT(e.GlyphMetrics[18].blackBoxY, 0);

    const QImage img = frame(1.3468);
    if (qEnvironmentVariableIsSet("VIREO_SAVE_FRAMES"))
        img.save(QString::fromLocal8Bit(qgetenv("VIREO_SAVE_FRAMES")) + "/first.png");
    ASSERT_EQ(img.size(), QSize(400, 300));
    EXPECT_EQ(glError(), GLenum(GL_NO_ERROR));
    // The clear colour.
    EXPECT_LE(channelDiff(img.pixel(2, 2), rgbOf(kBack)), 1);
    EXPECT_LE(channelDiff(img.pixel(397, 297), rgbOf(kBack)), 1);
    EXPECT_EQ(qAlpha(img.pixel(2, 2)), 255); // an opaque picture, whatever the buffer's alpha
    // The colour scale: a bar from x = -1.25 * w / h - 0.05 to -1.25 * w / h, y -1 .. 1, with
    // the bottom colour of the table at the bottom and its top colour at the top.
    const double x0 = -1.25 * 400 / 300;
    const QPoint bottom = pixelOf(x0 - 0.025, -0.97, 400, 300);
    const QPoint top = pixelOf(x0 - 0.025, 0.97, 400, 300);
    EXPECT_LE(channelDiff(img.pixel(bottom), rgbOf(e.GetColor(1))), 24);
    EXPECT_LE(channelDiff(img.pixel(top), rgbOf(e.GetColor(99))), 24);
    // Left of the bar is background.
    EXPECT_LE(channelDiff(img.pixel(pixelOf(x0 - 0.06, 0.5, 400, 300)), rgbOf(kBack)), 1);
    // The surface, box and digits cover part of the middle with colours of the ramp.
    int ramp = 0, other = 0;
    for (int y = 40; y < 260; y += 3)
        for (int x = 100; x < 380; x += 3) {
            const QRgb p = img.pixel(x, y);
            if (channelDiff(p, rgbOf(kBack)) <= 1)
                continue;
            bool fromRamp = false;
            for (int i = 1; i < 100 && !fromRamp; ++i)
                fromRamp = channelDiff(p, rgbOf(e.ColorTable[std::size_t(i)])) <= 6;
            (fromRamp ? ramp : other)++;
        }
    // Multisampled, the mesh lines over the surface blend into more of its pixels.
    EXPECT_GT(ramp, 30);
    EXPECT_GT(other, 20); // box lines, digits, slice lines
}

TEST_F(RenderTest, TopViewShowsTheRampsColours) {
    show();
    afterLoad(); // with the context: compiled at once
    e.ViewMode = 1;
    e.Elevation = 0; // "2D Pattern" turns the camera to look straight down
    e.Azimuth = 0;
    e.ShowCord = e.ShowColScale = e.ShowRefGrid = e.ShowSlices = false;
    rebuild();
    const QImage img = frame(1.0);
    const ScaleState s = e.scaleState();
    const std::span<const FieldPoint> pts = store.currentPoints();
    int checked = 0;
    for (int ix = 1; ix < 40; ++ix) {
        const FieldPoint& p = pts[std::size_t(10 * 41 + ix)]; // row 10, y = 0
        const double x = (p.x - 0.0) / 4.0;                   // X' on a span of 4 m
        const QPoint px = pixelOf(x, 0.0, 400, 300);
        const QRgb got = img.pixel(px);
        // Between the colours of this vertex and its neighbours (smooth shading).
        int best = 255;
        for (int n = ix - 1; n <= ix + 1; ++n) {
            const double v = pts[std::size_t(10 * 41 + n)].magnitude;
            best = std::min(best,
                            channelDiff(got, rgbOf(e.GetColor(placeMagnitude(s, v).colorIndex))));
        }
        EXPECT_LE(best, 20) << "ix " << ix << " pixel " << px.x() << "," << px.y();
        ++checked;
    }
    EXPECT_EQ(checked, 39);
    // The left end is the bottom of the scale (blue), the right end its top.
    EXPECT_GT(qBlue(img.pixel(pixelOf(-0.49, 0, 400, 300))), 200);
    EXPECT_GT(qRed(img.pixel(pixelOf(0.49, 0, 400, 300))), 200);
    // Beyond the surface's Y extent (-0.25 .. 0.25) the background shows (aside from the Y
    // arrow above the middle, whose smoothed edge reaches x = 0).
    EXPECT_LE(channelDiff(img.pixel(pixelOf(0.2, 0.3, 400, 300)), rgbOf(kBack)), 1);
}

// Seen from above, a grid on X 0 .. 4, Y -3 .. -1 lies centred in the view, twice as wide as
// high, X to the right and Y up, each point in its own colour.
TEST_F(RenderTest, TopViewOfAnOffCentreGrid) {
    const std::string path = dir.filePath("offcentre.vrd").toStdString();
    ASSERT_TRUE(writeRampFile(path, 0, 4, -3, -1, 1.0)); // 0.05 .. 2
    std::string error;
    ASSERT_TRUE(loadFieldFile(store, path, error)) << error;
    show();
    afterLoad();
    e.ViewMode = 1;
    e.Elevation = 0;
    e.Azimuth = 0;
    e.ShowCord = e.ShowColScale = e.ShowRefGrid = e.ShowSlices = false;
    rebuild();
    const QImage img = frame(1.0);
    if (qEnvironmentVariableIsSet("VIREO_SAVE_FRAMES"))
        img.save(QString::fromLocal8Bit(qgetenv("VIREO_SAVE_FRAMES")) + "/offcentre.png");
    const ScaleState s = e.scaleState();
    const std::span<const FieldPoint> pts = store.currentPoints();
    auto colourOf = [&](int ix, int iy) {
        return rgbOf(
            e.GetColor(placeMagnitude(s, pts[std::size_t(iy * 41 + ix)].magnitude).colorIndex));
    };
    // Between the colours of a vertex and its neighbours (smooth shading).
    auto near = [&](QRgb got, int ix, int iy, bool alongX) {
        int best = 255;
        for (int n = -1; n <= 1; ++n)
            best = std::min(best,
                            channelDiff(got, alongX ? colourOf(ix + n, iy) : colourOf(ix, iy + n)));
        return best;
    };
    for (int ix = 1; ix < 40; ++ix) { // row 10 (y = -2) runs through the middle
        const QPoint px = pixelOf((axisCoord(0, 4, 41, ix) - 2) / 4, 0.0, 400, 300);
        EXPECT_LE(near(img.pixel(px), ix, 10, true), 20) << "ix " << ix;
    }
    for (int iy = 1; iy < 20; ++iy) { // column 20 (x = 2) from bottom to top
        const QPoint px = pixelOf(0.0, (axisCoord(-3, -1, 21, iy) + 2) / 4, 400, 300);
        EXPECT_LE(near(img.pixel(px), 20, iy, false), 20) << "iy " << iy;
    }
    // The corners of the surface inside, the background just beyond each edge.
    for (auto [x, y] : {std::pair{-0.48, -0.23}, {0.48, -0.23}, {-0.48, 0.23}, {0.48, 0.23}})
        EXPECT_GT(channelDiff(img.pixel(pixelOf(x, y, 400, 300)), rgbOf(kBack)), 30) << x << y;
    for (auto [x, y] : {std::pair{-0.53, 0.0}, {0.53, 0.0}, {0.0, -0.28}, {0.0, 0.28}})
        EXPECT_LE(channelDiff(img.pixel(pixelOf(x, y, 400, 300)), rgbOf(kBack)), 1) << x << y;
}

TEST_F(RenderTest, ProjectionOfAPanelTwiceAsWideAsHigh) {
    panel->resize(400, 200);
    show();
    afterLoad();
    const QImage img = frame();
    panel->makeCurrent();
    GLdouble m[16];
    glGetDoublev(GL_PROJECTION_MATRIX, m);
    // (GL keeps the matrix in single precision.)
    EXPECT_NEAR(1 / m[0], 2.6, 1e-6);
    EXPECT_NEAR(1 / m[5], 1.2999999523162842, 1e-6);
    EXPECT_NEAR(m[10], -0.25, 1e-7); // depth -4 .. 4
    // The colour scale sits at x = -2.5, the view's left edge at -2.6.
    const QPoint bar = pixelOf(-2.5 - 0.025, 0, 400, 200);
    EXPECT_GT(channelDiff(img.pixel(bar), rgbOf(kBack)), 30);
    EXPECT_LE(channelDiff(img.pixel(pixelOf(-2.58, 0, 400, 200)), rgbOf(kBack)), 1);
}

TEST_F(RenderTest, PanelOfHeightZeroDoesNotFail) {
    show();
    afterLoad();
    e.SetViewport(400, 0);
    e.SetViewport(0, 0);
    EXPECT_EQ(glError(), GLenum(GL_NO_ERROR));
    e.DrawScene(0, 0, 1);
    panel->makeCurrent();
    GLdouble m[16];
    glGetDoublev(GL_PROJECTION_MATRIX, m);
    for (double v : m)
        EXPECT_TRUE(std::isfinite(v));
    e.SetViewport(400, 300);
}

TEST_F(RenderTest, BusyDropsTheCallAndAnglesAccumulate) {
    show();
    afterLoad();
    e.Busy = true;
    e.DrawScene(10, 20, 1);
    EXPECT_EQ(e.Elevation, 65);
    EXPECT_EQ(e.Azimuth, 230);
    e.Busy = false;
    const QImage before = frame();
    e.DrawScene(360, 0, 1);
    EXPECT_EQ(e.Elevation, 65 + 360);
    const QImage after = panel->grabFramebuffer();
    int differing = 0;
    for (int y = 0; y < 300; y += 2)
        for (int x = 0; x < 400; x += 2)
            differing += channelDiff(before.pixel(x, y), after.pixel(x, y)) > 40;
    EXPECT_LT(differing, 20); // +360 degrees: the same picture up to rounding at edges
}

TEST_F(RenderTest, EveryViewModeAndSurfaceKindDraws) {
    show();
    afterLoad();
    for (int view = 0; view < 3; ++view)
        for (int kind = 0; kind < 2; ++kind)
            for (int scale = 0; scale < 4; ++scale) {
                e.ViewMode = view;
                e.FieldAxis = kind;
                e.ScaleMode = scale;
                rebuild();
                const QImage img = frame();
                EXPECT_EQ(glError(), GLenum(GL_NO_ERROR));
                int drawn = 0;
                for (int y = 0; y < 300; y += 4)
                    for (int x = 0; x < 400; x += 4)
                        drawn += channelDiff(img.pixel(x, y), rgbOf(kBack)) > 1;
                EXPECT_GT(drawn, 200) << view << kind << scale;
            }
}

TEST_F(RenderTest, NewContextGetsTheListsAgain) {
    show();
    afterLoad();
    const QImage first = frame();
    QOpenGLContext* oldContext = panel->context();
    // Move the panel into another top-level window: Qt gives it a new context.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    window.resize(400, 300);
    GLPanel* raw = panel.get();
    layout->addWidget(raw);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(e.GLReady());
    EXPECT_EQ(e.RC, raw->context());
    (void)oldContext;
    raw->makeCurrent();
    EXPECT_EQ(e.FontBase, 1u);
    EXPECT_TRUE(glIsList(e.ListPattern));
    EXPECT_TRUE(glIsList(e.ListDigits));
    const QImage second = frame();
    ASSERT_EQ(second.size(), first.size());
    // The same picture up to the smoothing of edges: Qt gives the panel moved into another window
    // a framebuffer without multisampling, which changes the lines' edges (about 2 % of the
    // pixels); a missing list takes whole parts away.
    int differing = 0, drawn1 = 0, drawn2 = 0;
    for (int y = 0; y < 300; y += 2)
        for (int x = 0; x < 400; x += 2) {
            differing += channelDiff(first.pixel(x, y), second.pixel(x, y)) > 40;
            drawn1 += channelDiff(first.pixel(x, y), rgbOf(kBack)) > 1;
            drawn2 += channelDiff(second.pixel(x, y), rgbOf(kBack)) > 1;
        }
    EXPECT_LT(differing, 1500);
    EXPECT_GT(drawn2, drawn1 * 2 / 3);
    // Builders keep compiling into the new context.
    e.ScaleMode = 1;
    rebuild();
    EXPECT_EQ(glError(), GLenum(GL_NO_ERROR));
    layout->removeWidget(raw);
    raw->setParent(nullptr); // the fixture owns it
}

TEST_F(RenderTest, NewFontReplacesTheGlyphLists) {
    show();
    afterLoad();
    const float sans = e.GlyphMetrics[18].cellIncX;
    e.Font3D = QFont("DejaVu Sans Mono");
    e.MakeFontLists();
    e.BuildDigits();
    panel->makeCurrent();
    // New names for the glyphs (Mesa hands out names above the scene lists), never 97 .. 110.
    EXPECT_TRUE(e.FontBase + 95 < 97 || e.FontBase > 110) << e.FontBase;
    EXPECT_TRUE(glIsList(e.FontBase));
    EXPECT_TRUE(glIsList(e.FontBase + 95));
    if (e.FontBase != 1) {
        EXPECT_FALSE(glIsList(1)); // the old glyph lists are gone
    }
    EXPECT_EQ(e.ListPattern, 97u);
    EXPECT_NE(e.GlyphMetrics[18].cellIncX, sans);
    EXPECT_EQ(glError(), GLenum(GL_NO_ERROR));
}

TEST_F(RenderTest, ListThatWasNeverBuiltDrawsNothing) {
    show();
    const QImage img = frame(); // no data: only the arrows of no box
    EXPECT_EQ(glError(), GLenum(GL_NO_ERROR));
    EXPECT_LE(channelDiff(img.pixel(200, 150), rgbOf(kBack)), 1);
}

TEST(RenderNoContext, BuildersAndFramesWaitForTheContext) {
    GLPanel panel; // never shown: no context
    TVRDRAW e;
    e.Font3D = QFont("DejaVu Sans");
    e.LinTop = 1;
    EXPECT_TRUE(e.InitGL(&panel));
    e.InitFont();
    EXPECT_GT(e.GlyphMetrics[18].blackBoxY, 0); // metrics need no context
    e.SetGrid(0, 1, 0, 1, 0, 0, 3, 3, 1);
    const auto pts = makePlane(0, 1, 3, 0, 1, 3, 0, [](int, int) { return 0.5; });
    e.BuildLists(pts, 1, 1, 0, true);
    e.SetViewport(100, 0);
    e.DrawScene(1, 2, 1.0);
    EXPECT_EQ(e.Elevation, 66);
    EXPECT_EQ(e.GLState, TVRDRAW::GLStatus::NoContext);
    EXPECT_TRUE(e.ListGeometry(e.ListPattern)->built);
}

TEST(RenderNoContext, FailureIsToldOnceAndStopsTheBuilders) {
    GLPanel panel;
    QStringList messages;
    panel.failureNotifier = [&](const QString& t) { messages << t; };
    TVRDRAW e;
    e.InitGL(&panel);
    e.InitFont();
    panel.reportFailure("ChoosePixelFormat failed");
    panel.reportFailure("SetPixelFormat failed");
    EXPECT_EQ(messages, QStringList{"ChoosePixelFormat failed"});
    EXPECT_EQ(e.GLState, TVRDRAW::GLStatus::Failed);
    EXPECT_FALSE(e.InitGL(&panel));
    e.SetGrid(0, 1, 0, 1, 0, 0, 3, 3, 1);
    const auto pts = makePlane(0, 1, 3, 0, 1, 3, 0, [](int, int) { return 0.5; });
    e.BuildLists(pts, 1, 1, 0, true);
    EXPECT_FALSE(e.ListGeometry(e.ListPattern)->built);
    EXPECT_FALSE(e.ListGeometry(e.ListCord)->built);
    e.DrawScene(0, 0, 1);
    e.MakeFontLists();
}

TEST(RenderOffscreen, BareContextDrawsAtOnce) {
    QSurfaceFormat f = GLPanel::requiredFormat();
    QOpenGLContext ctx;
    ctx.setFormat(f);
    ASSERT_TRUE(ctx.create());
    QOffscreenSurface surface;
    surface.setFormat(ctx.format());
    surface.create();
    ASSERT_TRUE(ctx.makeCurrent(&surface));
    QOpenGLFramebufferObject fbo(200, 100, QOpenGLFramebufferObject::CombinedDepthStencil);
    ASSERT_TRUE(fbo.bind());
    TVRDRAW e;
    e.Font3D = QFont("DejaVu Sans");
    e.InitGL(nullptr);
    e.InitFont();
    e.BackGr = kBack;
    ASSERT_TRUE(e.AttachContext(&ctx, &surface));
    e.SetViewport(200, 100);
    e.SetGrid(0, 1, 0, 1, 0, 0, 3, 3, 1);
    const auto pts = makePlane(0, 1, 3, 0, 1, 3, 0, [](int, int) { return 1.0; });
    e.SetScaleRange(1, 1);
    e.BuildLists(pts, 1, 1, 0, true);
    e.DrawScene(0, 0, 1);
    const QImage img = fbo.toImage();
    EXPECT_LE(channelDiff(img.pixel(1, 1), rgbOf(kBack)), 1);
    int top = 0; // the plane of the maximum, in the top colour of the table
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            top += channelDiff(img.pixel(x, y), rgbOf(e.ColorTable[99])) <= 2;
    EXPECT_GT(top, 500);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    e.DetachContext();
    fbo.release();
}

} // namespace
