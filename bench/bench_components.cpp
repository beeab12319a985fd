// The animation of the instantaneous field in the real main window, side by side with turning
// the same slice (501 x 501 points, elliptically polarised, with components):
//
//   BM_Frame/0  turn: one mouse move of a drag, until its frame is on screen
//   BM_Frame/1  phase: one step of the animation (10 degrees), until its frame is on screen
//   BM_Paced/0  turn: a mouse move every 40 ms (the animation's pace) for three seconds
//   BM_Paced/1  phase: Play for three seconds
//
//   LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24"
//       ./bench/bench_components
//
// A frame counts once Qt has composed the window and swapped (QOpenGLWidget::frameSwapped).
// The paced cases give the frames per second a user sees, the CPU of the whole process in per
// cent of one core, and how much the peak resident memory grew while it ran (no second copy of
// the points: a copy of this slice would be 20 MB).
#include "application.h"
#include "componentsfeature.h"
#include "fieldstore.h"
#include "glpanel.h"
#include "samplefiles.h"
#include "vireoform.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kSide = 501;

std::string sampleFile() {
    return polarisedFile("vireo-bench-components-501.vrd", kSide);
}

struct Window {
    std::unique_ptr<TVireoForm> w;
    int frames = 0;
    Window() {
        fieldStore() = FieldStore{};
        StartupFileName.clear();
        ResultFileName.clear();
        w = std::make_unique<TVireoForm>(QStringList{});
        w->QuietMessages = true;
        QObject::connect(w->VRGLPan, &QOpenGLWidget::frameSwapped, [this] { ++frames; });
        w->show();
        (void)QTest::qWaitForWindowExposed(w.get());
        QTest::qWait(600); // the start's own open
        w->OpenDataFile(QString::fromStdString(sampleFile()));
        w->feature<ComponentsFeature>()->CompInst1->trigger();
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

double processCpuSeconds() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
}

double peakRssMb() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_maxrss) / 1024.0;
}

void label(benchmark::State& state, const Window& win, bool phase) {
    state.SetLabel(std::string(phase ? "phase" : "turn") + ", " + std::to_string(kSide) + "x" +
                   std::to_string(kSide) + ", panel " + std::to_string(win.w->VRGLPan->width()) +
                   "x" + std::to_string(win.w->VRGLPan->height()));
}

// One frame as fast as the window can show it.
void BM_Frame(benchmark::State& state) {
    const bool phase = state.range(0) != 0;
    Window win;
    QPoint at = win.centre();
    if (!phase)
        win.mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
    else {
        win.w->feature<ComponentsFeature>()->setPlaying(
            true); // playing, with the steps driven here
        win.w->feature<ComponentsFeature>()->PlayTimer->stop();
    }
    int step = 0;
    for (auto _ : state) {
        const int before = win.frames;
        if (phase) {
            win.w->feature<ComponentsFeature>()->playStep();
        } else {
            at += QPoint(++step % 40 < 20 ? 3 : -3, 1);
            win.mouse(QEvent::MouseMove, at, Qt::LeftButton);
        }
        if (!win.waitFrame(before)) {
            state.SkipWithError("no frame");
            break;
        }
    }
    if (phase)
        win.w->feature<ComponentsFeature>()->setPlaying(false);
    else
        win.mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    state.counters["frames_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    label(state, win, phase);
}

// Three seconds at the animation's pace: what a user sees.
void BM_Paced(benchmark::State& state) {
    const bool phase = state.range(0) != 0;
    Window win;
    const double rss0 = peakRssMb();
    double fps = 0, cpu = 0;
    for (auto _ : state) {
        QPoint at = win.centre();
        int step = 0;
        QTimer mover;
        mover.setTimerType(Qt::PreciseTimer);
        mover.setInterval(ComponentsFeature::kPlayIntervalMs);
        QObject::connect(&mover, &QTimer::timeout, [&] {
            at += QPoint(++step % 40 < 20 ? 3 : -3, 1);
            win.mouse(QEvent::MouseMove, at, Qt::LeftButton);
        });
        const int f0 = win.frames;
        const double c0 = processCpuSeconds();
        QElapsedTimer t;
        t.start();
        if (phase) {
            QTest::mouseClick(win.w->feature<ComponentsFeature>()->PlayBtn, Qt::LeftButton);
        } else {
            win.mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
            mover.start();
        }
        while (t.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double wall = double(t.nsecsElapsed()) * 1e-9;
        const int frames = win.frames - f0;
        cpu = 100 * (processCpuSeconds() - c0) / wall;
        if (phase) {
            QTest::mouseClick(win.w->feature<ComponentsFeature>()->PlayBtn, Qt::LeftButton);
        } else {
            mover.stop();
            win.mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
        }
        state.SetIterationTime(wall);
        fps = frames / wall;
        QTest::qWait(300); // the still frame
    }
    state.counters["frames_per_s"] = fps;
    state.counters["cpu_pct_of_core"] = cpu;
    state.counters["peak_rss_growth_MB"] = peakRssMb() - rss0;
    label(state, win, phase);
}

BENCHMARK(BM_Frame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Paced)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    VireoApplication app(argc, argv);
    app.quiet = true;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
