// The 3D view: BuildLists (geometry + display-list compile) and one DrawScene frame on slices
// of 101 x 101 and 501 x 501 points, with Mesa's software renderer.
//
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x1024x24" ./bench/bench_draw3d
//
// The frame is drawn into an 800 x 600 framebuffer object of an offscreen context (what a
// GLPanel of that size renders into); glFinish ends every frame, so the figures include the
// rasterisation. Dragging a slice slider costs BuildLists plus one frame (< 16 ms wanted).
#include "glpanel.h"
#include "grid.h"
#include "vrdraw.h"

#include <QApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct GLFixture {
    QOpenGLContext context;
    QOffscreenSurface surface;
    std::unique_ptr<QOpenGLFramebufferObject> fbo;
    bool ok = false;
    GLFixture() {
        context.setFormat(GLPanel::requiredFormat());
        if (!context.create())
            return;
        surface.setFormat(context.format());
        surface.create();
        if (!context.makeCurrent(&surface))
            return;
        fbo = std::make_unique<QOpenGLFramebufferObject>(
            800, 600, QOpenGLFramebufferObject::CombinedDepthStencil);
        ok = fbo->bind();
    }
};

GLFixture* gl = nullptr;

// A field with a peak in the middle and ripples: every colour of the ramp occurs.
std::vector<FieldPoint> slice(int n) {
    std::vector<FieldPoint> pts(std::size_t(n) * std::size_t(n));
    for (int iy = 0; iy < n; ++iy)
        for (int ix = 0; ix < n; ++ix) {
            FieldPoint& p = pts[std::size_t(iy) * std::size_t(n) + std::size_t(ix)];
            p.x = axisCoord(-2, 2, n, ix);
            p.y = axisCoord(-1.5, 1.5, n, iy);
            const double r = std::hypot(p.x, p.y);
            p.magnitude = 0.02 + 2.0 / (1 + 4 * r * r) * (1.2 + std::cos(6 * r)) / 2.2;
        }
    return pts;
}

struct Scene {
    TVRDRAW e;
    std::vector<FieldPoint> pts;
    int n;
    Scene(int count, int scaleMode, bool attach = true) : n(count) {
        e.LinTop = 1.0;
        e.DataMax = 1.0;
        e.FontSize3D = 1.0;
        e.Font3D = QFont("DejaVu Sans");
        e.ShowCord = e.ShowColScale = e.ShowRefGrid = e.ShowSlices = true;
        e.UnitText = "V/m";
        e.InitGL(nullptr);
        e.InitFont();
        if (attach)
            e.AttachContext(&gl->context, &gl->surface);
        e.SetViewport(800, 600);
        pts = slice(n);
        double mx = 0, mn = 1e15;
        for (const FieldPoint& p : pts) {
            mx = std::max(mx, p.magnitude);
            mn = std::min(mn, p.magnitude);
        }
        e.SetScaleRange(mn, mx);
        e.LinTop = NiceTop(mx);
        e.ScaleMode = scaleMode;
        e.SetGrid(-2, 2, -1.5, 1.5, 0, 0, n, n, 1);
        build();
    }
    ~Scene() { e.DetachContext(); }
    void build() { e.BuildLists(pts, n / 2, n / 2, 0, true); }
};

void BM_BuildLists(benchmark::State& state) {
    Scene s(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        s.build();
        glFinish();
    }
    state.counters["points"] = double(s.pts.size());
}

// The geometry alone (no context: nothing is compiled).
void BM_Geometry(benchmark::State& state) {
    Scene s(int(state.range(0)), int(state.range(1)), false);
    for (auto _ : state)
        s.build();
}

void BM_DrawScene(benchmark::State& state) {
    Scene s(int(state.range(0)), int(state.range(1)));
    for (auto _ : state)
        s.e.DrawScene(0, 0.5, 1.3468); // a mouse drag: turn a little each frame
}

// A slice slider move in Z: all lists rebuilt, then one frame.
void BM_BuildListsAndFrame(benchmark::State& state) {
    Scene s(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        s.build();
        s.e.DrawScene(0, 0, 1.3468);
    }
}

// An X or Y slider move: the two slice lines rebuilt, then one frame.
void BM_SliceLinesAndFrame(benchmark::State& state) {
    Scene s(int(state.range(0)), int(state.range(1)));
    int j = 0;
    for (auto _ : state) {
        j = (j + 1) % s.n;
        s.e.BuildSliceLineX(s.pts, j, 0, true);
        s.e.BuildSliceLineY(s.pts, j, 0, true);
        s.e.DrawScene(0, 0, 1.3468);
    }
}

void BM_MakeFontLists(benchmark::State& state) {
    Scene s(11, 0);
    for (auto _ : state) {
        s.e.MakeFontLists();
        glFinish();
    }
}

// Arguments: points per side, scale mode (0 linear, 1 dB).
#define SIZES                                                                                      \
    ->Args({101, 0})->Args({101, 1})->Args({501, 0})->Args({501, 1})->Unit(benchmark::kMillisecond)
BENCHMARK(BM_BuildLists) SIZES;
BENCHMARK(BM_Geometry) SIZES;
BENCHMARK(BM_DrawScene) SIZES;
BENCHMARK(BM_BuildListsAndFrame) SIZES;
BENCHMARK(BM_SliceLinesAndFrame) SIZES;
BENCHMARK(BM_MakeFontLists)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QSurfaceFormat::setDefaultFormat(GLPanel::requiredFormat());
    QApplication app(argc, argv);
    GLFixture fixture;
    if (!fixture.ok) {
        std::fprintf(stderr, "bench_draw3d: no OpenGL context (run under xvfb-run)\n");
        return 1;
    }
    gl = &fixture;
    std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gl = nullptr;
    return 0;
}
