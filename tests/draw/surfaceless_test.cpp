// The engine in a context of the caller's (surfaceless EGL), against Qt's own GL; and 3D glyph
// outlines that do not depend on text drawn before.
#include "drawfixture.h"
#include "glpanel.h"
#include "surfacelessgl.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QPainter>
#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <GL/gl.h>

#include <thread>

namespace {

constexpr int kW = 240, kH = 160;

// An engine over a 21 x 11 plane whose magnitude rises along X, all switches on.
void setUpRamp(TVRDRAW& e, std::vector<FieldPoint>& pts) {
    setUpEngine(e, -2, 2, 21, -1, 1, 11);
    e.ShowCord = e.ShowColScale = e.ShowRefGrid = e.ShowSlices = true;
    e.UnitText = "V/m";
    e.BackGr = 0x203040;
    pts = makePlane(-2, 2, 21, -1, 1, 11, 0, [](int ix, int) { return 0.05 + 0.95 * ix / 20.0; });
    e.SetScaleRange(0.05, 1);
    e.LinTop = 1;
    e.SetViewport(kW, kH);
    e.BuildLists(pts, 10, 5, 0, true);
}

void releaseQtContext() {
    if (QOpenGLContext* c = QOpenGLContext::currentContext())
        c->doneCurrent();
}

} // namespace

TEST(SurfacelessGL, EngineDrawsTheSamePixelsAsInQtsContext) {
    TVRDRAW e;
    std::vector<FieldPoint> pts;
    setUpRamp(e, pts);

    QOpenGLContext ctx;
    ctx.setFormat(GLPanel::requiredFormat());
    ASSERT_TRUE(ctx.create());
    QOffscreenSurface surface;
    surface.setFormat(ctx.format());
    surface.create();
    ASSERT_TRUE(ctx.makeCurrent(&surface));
    QImage qt;
    {
        // Multisampled as the surfaceless framebuffer is (toImage resolves the samples).
        QOpenGLFramebufferObjectFormat format;
        format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
        format.setSamples(kViewSamples);
        QOpenGLFramebufferObject fbo(kW, kH, format);
        ASSERT_TRUE(fbo.bind());
        ASSERT_TRUE(e.AttachContext(&ctx, &surface));
        e.DrawScene(0, 0, 1.2);
        qt = fbo.toImage().convertToFormat(QImage::Format_RGB32);
        e.DetachContext();
    }
    ctx.doneCurrent();

    SurfacelessGL gl;
    std::string error;
    ASSERT_TRUE(gl.create(kW, kH, error)) << error;
    EXPECT_EQ(gl.samples(), kViewSamples); // Mesa's renderers have them
    ASSERT_TRUE(e.AttachCurrentContext()) << e.GLFailure.toStdString();
    EXPECT_TRUE(e.GLReady());
    EXPECT_EQ(e.RC, nullptr);
    e.DrawScene(0, 0, 1.2);
    const QImage first = gl.readPixels();
    e.DrawScene(0, 0, 1.2);
    const QImage second = gl.readPixels();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    e.DetachContext();
    EXPECT_FALSE(e.GLReady());

    ASSERT_EQ(first.size(), QSize(kW, kH));
    EXPECT_EQ(first.pixel(1, 1), qRgb(0x40, 0x30, 0x20)); // the background, top left
    EXPECT_EQ(first, second); // a frame does not depend on the frame before it
    EXPECT_EQ(first, qt);
}

TEST(SurfacelessGL, ListsBuiltWhileAttachedAndRebuilt) {
    TVRDRAW e;
    std::vector<FieldPoint> pts;
    setUpRamp(e, pts);
    SurfacelessGL gl;
    std::string error;
    ASSERT_TRUE(gl.create(kW, kH, error)) << error;
    ASSERT_TRUE(e.AttachCurrentContext());
    e.DrawScene(0, 0, 1);
    const QImage pattern = gl.readPixels();
    e.ViewMode = 2; // "3D Grid", built while the context is attached
    e.BuildLists(pts, 10, 5, 0, true);
    e.DrawScene(0, 0, 1);
    const QImage grid = gl.readPixels();
    EXPECT_NE(pattern, grid);
    e.ViewMode = 0;
    e.BuildLists(pts, 10, 5, 0, true);
    e.DrawScene(0, 0, 1);
    EXPECT_EQ(gl.readPixels(), pattern);
    e.DetachContext();
}

// A picture's context may be made on a thread of its own while its data are got ready.
TEST(SurfacelessGL, ContextMadeOnAnotherThreadDrawsTheSamePixels) {
    TVRDRAW e;
    std::vector<FieldPoint> pts;
    setUpRamp(e, pts);
    std::string error;
    QImage here;
    {
        SurfacelessGL gl;
        ASSERT_TRUE(gl.create(kW, kH, error)) << error;
        ASSERT_TRUE(e.AttachCurrentContext());
        e.DrawScene(0, 0, 1.2);
        here = gl.readPixels();
        e.DetachContext();
    }
    SurfacelessGL gl;
    EXPECT_FALSE(gl.makeCurrent(error)); // nothing made yet
    bool made = false;
    std::string threadError;
    std::thread([&] { made = gl.create(kW, kH, threadError) && gl.release(threadError); }).join();
    ASSERT_TRUE(made) << threadError;
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT); // not current here before it is taken
    ASSERT_TRUE(gl.makeCurrent(error)) << error;
    ASSERT_TRUE(e.AttachCurrentContext());
    e.DrawScene(0, 0, 1.2);
    EXPECT_EQ(gl.readPixels(), here);
    e.DetachContext();
}

TEST(SurfacelessGL, NoCurrentContextIsAFailure) {
    releaseQtContext();
    TVRDRAW e;
    std::vector<FieldPoint> pts;
    setUpRamp(e, pts);
    EXPECT_FALSE(e.AttachCurrentContext());
    EXPECT_EQ(e.GLState, TVRDRAW::GLStatus::Failed);
    EXPECT_FALSE(e.GLFailure.isEmpty());
    e.DrawScene(0, 0, 1); // does nothing, and does not fail
}

TEST(SurfacelessGL, SizesBeyondTheRendererAreRefused) {
    SurfacelessGL gl;
    std::string error;
    EXPECT_FALSE(gl.create(1 << 20, 10, error));
    EXPECT_NE(error.find("larger than"), std::string::npos) << error;
    EXPECT_TRUE(gl.readPixels().isNull());
    EXPECT_FALSE(gl.create(0, 10, error));
    ASSERT_TRUE(gl.create(1, 1, error)) << error;
    EXPECT_EQ(gl.readPixels().size(), QSize(1, 1));
}

// Qt shares one FreeType face between all engines of a font file, and text drawn at subpixel
// positions leaves its offset in that face; the outlines must not pick it up.
TEST(Glyphs, OutlinesDoNotDependOnTextDrawnBefore) {
    const GlyphSet before = buildGlyphSet("DejaVu Sans", 30, 96);
    TVRDRAW e;
    setUpEngine(e, -1, 1, 5, -1, 1, 5);
    e.PlotFont = QFont("DejaVu Sans", 8);
    e.UnitText = "V/m";
    QImage img(333, 217, QImage::Format_RGB32);
    const auto pts = makePlane(-1, 1, 5, -1, 1, 5, 0, [](int ix, int) { return 1.0 + ix; });
    e.SetScaleRange(1, 5);
    e.PlotAlongX(&img, pts, 2, false);
    e.ScaleMode = 1;
    e.PlotAlongY(&img, pts, 3, false);
    const GlyphSet after = buildGlyphSet("DejaVu Sans", 30, 96);
    ASSERT_EQ(before.shapes.size(), after.shapes.size());
    for (std::size_t i = 0; i < before.shapes.size(); ++i) {
        EXPECT_EQ(before.shapes[i].contours, after.shapes[i].contours) << i;
        EXPECT_EQ(before.shapes[i].triangles, after.shapes[i].triangles) << i;
    }
}
