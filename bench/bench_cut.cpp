// A vertical cut in the real main window, side by side with the horizontal slice of the same
// size: a 1001 x NY x 101 field (E and H) cut along X–Z (1001 x 101 points a plane, read in
// place at a stride of 1001 x NY records a row), an NY x 1001 x 101 field cut along Y–Z (a
// stride of NY records a point), and a 1001 x 101 field of one level (E and H).
//
//   BM_Build/0  horizontal 1001 x 101 level: the views follow the cut (lists built, frame shown)
//   BM_Build/1  vertical X–Z plane 1001 x 101 of the 1001 x NY x 101 field
//   BM_Build/2  vertical Y–Z plane 1001 x 101 of the NY x 1001 x 101 field
//   BM_Turn/0..2  the same views turned: one mouse move of a drag, until its frame is on screen
//   BM_Step/1..2  the bar of the cut's own axis one step: the next plane, until it is on screen
//
//   LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24"
//       ./bench/bench_cut
//
// NY is 101 unless VIREO_BENCH_CUT_NY says otherwise (1001 for the full 1001 x 1001 x 101
// field: 16 GB of points for E and H, and the same again on disk); the stride between the
// points of a plane is longer than a page either way. A frame counts once Qt has composed the
// window and swapped (QOpenGLWidget::frameSwapped). The files are written once into the
// temporary folder.
#include "application.h"
#include "cutfeature.h"
#include "featurehost.h"
#include "fieldstore.h"
#include "glpanel.h"
#include "grid.h"
#include "vireoform.h"
#include "vrdfile.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTest>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

int sideNY() {
    const char* v = std::getenv("VIREO_BENCH_CUT_NY");
    const int n = v ? std::atoi(v) : 101;
    return n >= 2 ? n : 101;
}

// E and H on nx x ny x nz points over -2 .. 2 x -2 .. 2 x 0 .. 1 m: a hump that narrows with
// the height, H the same over 377 ohm.
std::string fieldFile(int nx, int ny, int nz) {
    const std::filesystem::path p = std::filesystem::temp_directory_path() /
                                    ("vireo-bench-cut-" + std::to_string(nx) + "x" +
                                     std::to_string(ny) + "x" + std::to_string(nz) + ".vrd");
    if (std::filesystem::exists(p))
        return p.string();
    FieldStore s;
    GridSpec g;
    g.fieldKind = 2;
    g.power = 1;
    g.xStart = g.yStart = -2;
    g.xStop = g.yStop = 2;
    g.zStop = nz > 1 ? 1 : 0;
    g.nx = nx;
    g.ny = ny;
    g.nz = nz;
    for (FieldSet* set : {&s.e, &s.h}) {
        const double k = set == &s.e ? 1.0 : 1.0 / 377;
        set->grid = g;
        set->points = PointArray(std::size_t(g.pointTotal()));
        std::size_t i = 0;
        for (int iz = 0; iz < nz; ++iz)
            for (int iy = 0; iy < ny; ++iy)
                for (int ix = 0; ix < nx; ++ix, ++i) {
                    FieldPoint& q = set->points[i];
                    q = FieldPoint{};
                    q.x = axisCoord(g.xStart, g.xStop, nx, ix);
                    q.y = axisCoord(g.yStart, g.yStop, ny, iy);
                    q.z = axisCoord(g.zStart, g.zStop, nz, iz);
                    const double r = std::hypot(q.x, q.y) * (1 + 2 * q.z);
                    q.magnitude =
                        k * (0.02 + 2.0 / (1 + 4 * r * r) * (1.2 + std::cos(6 * r)) / 2.2);
                    q.ampZ = q.magnitude;
                }
        const Extremes x = extremesOf(set->points.span());
        set->max = x.max;
        set->min = x.min;
        set->loaded = true;
    }
    s.anyLoaded = true;
    s.power = 1;
    saveVrdFile(s, p.string());
    return p.string();
}

struct Window {
    std::unique_ptr<TVireoForm> w;
    int frames = 0;
    int kind = 0; // 0 horizontal, 1 X–Z, 2 Y–Z
    explicit Window(int k) : kind(k) {
        fieldStore() = FieldStore{};
        StartupFileName.clear();
        ResultFileName.clear();
        w = std::make_unique<TVireoForm>(QStringList{});
        w->QuietMessages = true;
        QObject::connect(w->VRGLPan, &QOpenGLWidget::frameSwapped, [this] { ++frames; });
        w->show();
        (void)QTest::qWaitForWindowExposed(w.get());
        QTest::qWait(600); // the start's own open
        const int ny = sideNY();
        const std::string file = kind == 0   ? fieldFile(1001, 101, 1)
                                 : kind == 1 ? fieldFile(1001, ny, 101)
                                             : fieldFile(ny, 1001, 101);
        w->OpenDataFile(QString::fromStdString(file));
        if (kind != 0)
            w->feature<CutFeature>()->CutItems[std::size_t(kind)]->trigger();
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
    QPoint centre() const { return w->VRGLPan->rect().center(); }
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, w->VRGLPan->mapToGlobal(at), Qt::LeftButton, buttons,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(w->VRGLPan, &e);
    }
    void label(benchmark::State& state) const {
        const PlaneLayout p = fieldStore().plane();
        const char* names[] = {"horizontal", "X-Z", "Y-Z"};
        state.SetLabel(std::string(names[kind]) + " " + std::to_string(p.cols) + "x" +
                       std::to_string(p.rows) + " of " + std::to_string(fieldStore().e.grid.nx) +
                       "x" + std::to_string(fieldStore().e.grid.ny) + "x" +
                       std::to_string(fieldStore().e.grid.nz) + " E+H");
    }
};

// The views follow the cut: the plane taken from the store, every list built, the frame shown.
void BM_Build(benchmark::State& state) {
    Window win(int(state.range(0)));
    for (auto _ : state) {
        const int before = win.frames;
        win.w->host().showCut();
        if (!win.waitFrame(before)) {
            state.SkipWithError("no frame");
            break;
        }
    }
    win.label(state);
}

// One mouse move of a drag, until its frame is on screen.
void BM_Turn(benchmark::State& state) {
    Window win(int(state.range(0)));
    QPoint at = win.centre();
    win.mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
    int step = 0;
    for (auto _ : state) {
        const int before = win.frames;
        at += QPoint(++step % 40 < 20 ? 3 : -3, 1);
        win.mouse(QEvent::MouseMove, at, Qt::LeftButton);
        if (!win.waitFrame(before)) {
            state.SkipWithError("no frame");
            break;
        }
    }
    win.mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    state.counters["frames_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    win.label(state);
}

// The bar of the cut's own axis one step up or down: the next plane, until it is on screen.
void BM_Step(benchmark::State& state) {
    Window win(int(state.range(0)));
    TTrackBar2* bar = win.w->sliceBar(win.kind == 1 ? 1 : 0);
    int step = 0;
    for (auto _ : state) {
        const int before = win.frames;
        bar->setValue(bar->value() + (++step % 2 ? 1 : -1));
        if (!win.waitFrame(before)) {
            state.SkipWithError("no frame");
            break;
        }
    }
    win.label(state);
}

BENCHMARK(BM_Build)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Turn)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Step)->DenseRange(1, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    VireoApplication app(argc, argv);
    app.quiet = true;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
