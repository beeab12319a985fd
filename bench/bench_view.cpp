// The 3D view in the real main window, as a user meets it: turning a big slice with the mouse,
// a Z slider step (the bar held, or a key), and an idle window that only shows a slice. Each
// case runs twice in one run: "full" draws every frame from the full lists and draws every
// repaint anew (the engine as it was), "reduced" is the engine as it is (reduced lists while
// the view moves, an unchanged frame not drawn again); the key step "at once" against
// "deferred" (see BM_ZStepKey).
//
//   LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24"
//       ./bench/bench_view
//
// A frame counts once Qt has composed the window and swapped (QOpenGLWidget::frameSwapped).
// The idle figure is the CPU of the whole process (all threads, the renderer's too) over
// three seconds of the event loop, in per cent of one core.
#include "application.h"
#include "fieldstore.h"
#include "glpanel.h"
#include "grid.h"
#include "samplefiles.h"
#include "vireoform.h"
#include "widgets.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTest>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

// An E set of n x n x nz points with a peak and ripples.
std::string sampleFile(int n, int nz) {
    return humpFile("vireo-bench-view-" + std::to_string(n) + "x" + std::to_string(nz) + ".vrd", n,
                    nz);
}

// The main window with one file open and its first frames drawn.
struct Window {
    std::unique_ptr<TVireoForm> w;
    int frames = 0;
    explicit Window(const std::string& file, bool reduced) {
        fieldStore() = FieldStore{};
        StartupFileName.clear();
        ResultFileName.clear();
        w = std::make_unique<TVireoForm>(QStringList{});
        w->QuietMessages = true;
        w->Engine->ReduceWhileMoving = reduced;
        w->Engine->ReuseUnchangedFrame = reduced;
        QObject::connect(w->VRGLPan, &QOpenGLWidget::frameSwapped, [this] { ++frames; });
        w->show();
        (void)QTest::qWaitForWindowExposed(w.get());
        w->OpenDataFile(QString::fromStdString(file));
        QTest::qWait(300); // the deferred redraws of the open
    }
    ~Window() {
        w->close();
        w.reset();
        fieldStore() = FieldStore{};
    }
    // Runs the event loop until the panel has shown one more frame.
    bool waitFrame(int before) {
        QElapsedTimer t;
        t.start();
        while (frames == before && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return frames != before;
    }
    QPoint centre() const { return w->VRGLPan->rect().center(); }
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, w->VRGLPan->mapToGlobal(at), Qt::LeftButton, buttons,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(w->VRGLPan, &e);
    }
};

void label(benchmark::State& state, const Window& win, bool reduced) {
    state.SetLabel(std::string(reduced ? "reduced" : "full") + ", panel " +
                   std::to_string(win.w->VRGLPan->width()) + "x" +
                   std::to_string(win.w->VRGLPan->height()));
}

// One mouse move of a drag in the panel, until its frame is on screen.
void BM_Drag(benchmark::State& state) {
    const int n = int(state.range(0));
    const bool reduced = state.range(1) != 0;
    Window win(sampleFile(n, 1), reduced);
    QPoint at = win.centre();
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
    state.counters["frames_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    label(state, win, reduced);
}

// A step of the Z slider held with the mouse (one level up or down), until its frame is on
// screen: "full" draws the frames of the held bar from the full lists.
void BM_ZStepHeld(benchmark::State& state) {
    const int n = int(state.range(0));
    const bool reduced = state.range(1) != 0;
    Window win(sampleFile(n, 6), reduced);
    TTrackBar2* bar = win.w->ZSliceTB;
    bar->setSliderDown(true);
    int z = 0;
    for (auto _ : state) {
        z = z == 5 ? 0 : z + 1;
        const int before = win.frames;
        bar->setValue(z);
        if (!win.waitFrame(before)) {
            state.SkipWithError("no frame");
            break;
        }
    }
    bar->setSliderDown(false);
    win.waitFrame(win.frames);
    label(state, win, reduced);
}

// A key press on the Z slider (arrow right or left, one level): the time to the first frame on
// screen and to the still frame of the full lists. "at once" builds the full lists in the key's
// handler (ReduceWhileMoving = false), as every step not held did before; "deferred" shows the
// reduced level first and builds the full lists after the pause.
void BM_ZStepKey(benchmark::State& state) {
    const int n = int(state.range(0));
    const bool deferred = state.range(1) != 0;
    Window win(sampleFile(n, 6), true);
    win.w->Engine->ReduceWhileMoving = deferred;
    bool stillShown = false; // the last frame shown was drawn from the full lists
    QObject::connect(win.w->VRGLPan, &QOpenGLWidget::frameSwapped,
                     [&] { stillShown = !win.w->Engine->Moving(); });
    TTrackBar2* bar = win.w->ZSliceTB;
    bar->setFocus();
    double firstSum = 0, stillSum = 0;
    bool up = true;
    for (auto _ : state) {
        if (bar->value() == bar->maximum() || bar->value() == bar->minimum())
            up = bar->value() == bar->minimum();
        const int before = win.frames;
        stillShown = false;
        QElapsedTimer t;
        t.start();
        QTest::keyClick(bar, up ? Qt::Key_Right : Qt::Key_Left);
        if (!win.waitFrame(before)) {
            state.SkipWithError("no frame");
            break;
        }
        const double first = double(t.nsecsElapsed()) * 1e-6;
        while (!stillShown && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double still = double(t.nsecsElapsed()) * 1e-6;
        if (!stillShown) {
            state.SkipWithError("no still frame");
            break;
        }
        state.SetIterationTime(still * 1e-3);
        firstSum += first;
        stillSum += still;
    }
    const double runs = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["first_frame_ms"] = firstSum / runs;
    state.counters["still_frame_ms"] = stillSum / runs;
    state.counters["settle_delay_ms"] = deferred ? TVireoForm::kSettleDelayMs : 0;
    state.SetLabel(std::string(deferred ? "deferred" : "at once") + ", panel " +
                   std::to_string(win.w->VRGLPan->width()) + "x" +
                   std::to_string(win.w->VRGLPan->height()));
}

// An arrow key held on the Z slider: a step every 33 ms (the keyboard's repeat), twelve steps
// through the levels (up, then down at the top), then the pause. Per step: the time from the key to
// its frame on screen (a step that finds the one before still running waits for it); per run: how
// often the full surface lists were built.
void BM_ZStepKeyRepeat(benchmark::State& state) {
    const int n = int(state.range(0));
    const bool deferred = state.range(1) != 0;
    Window win(sampleFile(n, 6), true);
    win.w->Engine->ReduceWhileMoving = deferred;
    TTrackBar2* bar = win.w->ZSliceTB;
    bar->setFocus();
    double stepSum = 0, steps = 0, builds = 0;
    bool stillShown = false; // the last frame shown was drawn from the full lists
    QObject::connect(win.w->VRGLPan, &QOpenGLWidget::frameSwapped,
                     [&] { stillShown = !win.w->Engine->Moving(); });
    bool up = true;
    for (auto _ : state) {
        const uint64_t builds0 = win.w->Engine->SurfaceBuilds();
        QElapsedTimer run;
        run.start();
        for (int i = 0; i < 12; ++i) {
            const int before = win.frames;
            stillShown = false;
            QElapsedTimer t;
            t.start();
            if (bar->value() == bar->maximum() || bar->value() == bar->minimum())
                up = bar->value() == bar->minimum();
            QTest::keyClick(bar, up ? Qt::Key_Right : Qt::Key_Left);
            if (!win.waitFrame(before)) {
                state.SkipWithError("no frame");
                return;
            }
            stepSum += double(t.nsecsElapsed()) * 1e-6;
            ++steps;
            while (t.elapsed() < 33)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        }
        while (!stillShown && run.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.SetIterationTime(double(run.nsecsElapsed()) * 1e-9);
        builds += double(win.w->Engine->SurfaceBuilds() - builds0);
    }
    state.counters["step_frame_ms"] = stepSum / std::max(1.0, steps);
    state.counters["full_builds"] =
        builds / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.SetLabel(std::string(deferred ? "deferred" : "at once") + ", 12 steps");
}

double processCpuSeconds() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
}

// The window only shows the slice: three seconds of the event loop (six repaint ticks).
void BM_Idle(benchmark::State& state) {
    const int n = int(state.range(0));
    const bool reduced = state.range(1) != 0;
    Window win(sampleFile(n, 1), reduced);
    QTest::qWait(600);
    double share = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const double c0 = processCpuSeconds();
        QTest::qWait(3000);
        const double cpu = processCpuSeconds() - c0;
        const double wall = double(t.nsecsElapsed()) * 1e-9;
        state.SetIterationTime(wall);
        share = 100 * cpu / wall;
    }
    state.counters["cpu_pct_of_core"] = share;
    label(state, win, reduced);
}

BENCHMARK(BM_Drag)
    ->ArgsProduct({{1001, 2001}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_ZStepHeld)
    ->ArgsProduct({{501}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_ZStepKey)
    ->ArgsProduct({{501, 1001}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(12);
BENCHMARK(BM_ZStepKeyRepeat)
    ->ArgsProduct({{501}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(BM_Idle)
    ->ArgsProduct({{501, 1001}, {0, 1}})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    VireoApplication app(argc, argv);
    app.quiet = true;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
