// The exposure scale against the dB scale on a 1001 x 1001 slice with E and H, in the real main
// window as a user meets it: building the lists (what a change of scale, slice or option costs,
// up to the frame on screen) and turning the view with the mouse (one move of a drag, up to its
// frame). The exposure scale reads both sets through its rule while the lists are built; no copy
// of the points is made.
//
//   LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24"
//       ./bench/bench_exposure
//
// A frame counts once Qt has composed the window and swapped (QOpenGLWidget::frameSwapped).
#include "application.h"
#include "contour.h"
#include "exposure.h"
#include "exposurefeature.h"
#include "fieldstore.h"
#include "geometry.h"
#include "glpanel.h"
#include "grid.h"
#include "loadfile.h"
#include "samplefiles.h"
#include "vireoform.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTest>
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string fieldFile(int n) {
    return exposureFile(n);
}

struct Window {
    std::unique_ptr<TVireoForm> w;
    int frames = 0;
    Window(const std::string& file, bool exposure) {
        fieldStore() = FieldStore{};
        StartupFileName.clear();
        ResultFileName.clear();
        w = std::make_unique<TVireoForm>(QStringList{});
        w->QuietMessages = true;
        QObject::connect(w->VRGLPan, &QOpenGLWidget::frameSwapped, [this] { ++frames; });
        w->show();
        (void)QTest::qWaitForWindowExposed(w.get());
        w->OpenDataFile(QString::fromStdString(file));
        if (exposure) {
            ExposureSetup x; // ICNIRP 2020, general public, 145 MHz, E and H
            w->feature<ExposureFeature>()->setExposure(x);
        }
        QTest::qWait(300);
    }
    ~Window() {
        w->close();
        w.reset();
        fieldStore() = FieldStore{};
    }
    bool waitFrame(int before) {
        QElapsedTimer t;
        t.start();
        while (frames == before && t.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return frames != before;
    }
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, w->VRGLPan->mapToGlobal(at), Qt::LeftButton, buttons,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(w->VRGLPan, &e);
    }
};

const char* scaleName(bool exposure) {
    return exposure ? "exposure" : "dB";
}

// Every list built anew (surface, reference grid, slice lines, colour scale, and in the
// exposure scale the 100 % line), up to the frame on screen.
void BM_Build(benchmark::State& state) {
    const bool exposure = state.range(1) != 0;
    Window win(fieldFile(int(state.range(0))), exposure);
    for (auto _ : state) {
        const int before = win.frames;
        QElapsedTimer t;
        t.start();
        win.w->rebuildLists();
        win.w->RedrawView();
        if (!win.waitFrame(before)) {
            state.SkipWithError("no frame");
            break;
        }
        state.SetIterationTime(double(t.nsecsElapsed()) * 1e-9);
    }
    state.SetLabel(scaleName(exposure));
}

// One mouse move of a drag, up to its frame.
void BM_Turn(benchmark::State& state) {
    const bool exposure = state.range(1) != 0;
    Window win(fieldFile(int(state.range(0))), exposure);
    QPoint at = win.w->VRGLPan->rect().center();
    win.mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
    int step = 0;
    for (auto _ : state) {
        at += QPoint(++step % 40 < 20 ? 3 : -3, 1);
        const int before = win.frames;
        win.mouse(QEvent::MouseMove, at, Qt::LeftButton);
        if (!win.waitFrame(before)) {
            state.SkipWithError("no frame");
            break;
        }
    }
    win.mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    state.SetLabel(scaleName(exposure));
}

// The geometry alone (no GL, no window): the surface, and in the exposure scale the 100 % line,
// of the E set of the same file; one thread, CPU time.
void BM_Geometry(benchmark::State& state) {
    const bool exposure = state.range(1) != 0;
    const int what = int(state.range(2)); // 0 surface, 1 and 2 the 100 % line
    FieldStore s;
    std::string error;
    if (!loadFieldFile(s, fieldFile(int(state.range(0))), error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    TVRDRAW e;
    e.InitGL(nullptr);
    e.InitFont();
    const GridSpec& g = s.e.grid;
    e.SetGrid(g.xStart, g.xStop, g.yStart, g.yStop, 0, 0, g.nx, g.ny, 1);
    e.ColorCount = 100;
    e.MakeColorTable();
    const ExposureRule rule(s.e.points.span(), s.h.points.span(), 27.7, 0.073);
    if (exposure) {
        e.ValueRule = &rule;
        e.ScaleMode = int32_t(ScaleKind::Exposure);
        e.SetScaleRange(0, 100 * std::pow(300 / (377 * 0.073), 2));
    } else {
        e.ScaleMode = 1;
        e.SetScaleRange(s.e.min, s.e.max);
    }
    const DrawList surface = surfaceGeometry(e, s.e.points.span(), SurfaceRule::Db, 0).pattern;
    std::size_t n = 0;
    for (auto _ : state) {
        if (what == 0)
            n += surfaceGeometry(e, s.e.points.span(), SurfaceRule::Db, 0).pattern.vertexTotal();
        else if (what == 1)
            n += contourGeometry(e, s.e.points.span(), 0).vertexTotal();
        else
            n += contourGeometry(e, s.e.points.span(), 0, &surface).vertexTotal();
        benchmark::DoNotOptimize(n);
    }
    const char* part[] = {", surface", ", 100 % line from the values",
                          ", 100 % line from the surface"};
    state.SetLabel(std::string(scaleName(exposure)) + part[what]);
}

BENCHMARK(BM_Geometry)
    ->Args({1001, 0, 0})
    ->Args({1001, 1, 0})
    ->Args({1001, 1, 1})
    ->Args({1001, 1, 2})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Build)
    ->ArgsProduct({{1001}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(7)
    ->Repetitions(3)
    ->ReportAggregatesOnly(false);
BENCHMARK(BM_Turn)
    ->ArgsProduct({{1001}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0)
    ->Repetitions(3);

} // namespace

int main(int argc, char** argv) {
    VireoApplication app(argc, argv);
    app.quiet = true;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
