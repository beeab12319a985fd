// The 3D view in the real main window, as a user meets it: real X input (the XTest extension,
// so the events come from the X server as a mouse's and a keyboard's do), each figure from
// the moment the event is sent to the buffer swap that shows its frame
// (QOpenGLWidget::frameSwapped: the window composed and swapBuffers returned).
//
//   LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24"
//       ./bench/bench_view
//
// Cases, each at the window's default size and at 1280 x 1024, each twice side by side:
// "lists" is the engine as it was (still frames from compiled display lists), "buffers" the
// engine as the window runs it now (still frames from vertex buffer objects, nothing compiled).
//   BM_Drag          a mouse drag in the panel: every move until its frame is shown
//   BM_Release       a short drag, then the release until the full-detail frame is shown
//   BM_ZStepKey      an arrow key on the Z slider until the still frame of the new level
//   BM_ScaleDrag     the drag of BM_Drag on a 1001^2 slice with E and H, in the dB scale (0) and
//                    in the exposure scale (1, ICNIRP 2020, general public, 145 MHz), the two
//                    cases taking turns three times
// Each reports the median and the quartiles (and the lowest and highest) over
// VIREO_BENCH_EVENTS events (50 unless set). BM_Idle: the CPU of the whole process while
// the window only shows a slice.
#include "application.h"
#include "exposurefeature.h"
#include "fieldstore.h"
#include "glpanel.h"
#include "grid.h"
#include "samplefiles.h"
#include "settings.h"
#include "vireoform.h"
#include "widgets.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// Xlib last: its macros (None, Bool, KeyPress, ...) clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

int eventCount() {
    const char* v = std::getenv("VIREO_BENCH_EVENTS");
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : 50;
}

// Input through the X server, as a device gives it.
struct XInput {
    Display* d = XOpenDisplay(nullptr);
    ~XInput() {
        if (d)
            XCloseDisplay(d);
    }
    bool ok() const { return d != nullptr; }
    void move(QPoint global) {
        XTestFakeMotionEvent(d, -1, global.x(), global.y(), 0);
        XFlush(d);
    }
    void button(bool down) {
        XTestFakeButtonEvent(d, 1, down ? 1 : 0, 0);
        XFlush(d);
    }
    void key(KeySym sym) {
        const KeyCode k = XKeysymToKeycode(d, sym);
        XTestFakeKeyEvent(d, k, 1, 0);
        XTestFakeKeyEvent(d, k, 0, 0);
        XFlush(d);
    }
    void focus(unsigned long window) {
        XSetInputFocus(d, ::Window(window), RevertToParent, 0);
        XFlush(d);
    }
};

XInput* input = nullptr;

// An E set of n x n x nz points with a peak and ripples.
std::string sampleFile(int n, int nz) {
    return humpFile("vireo-bench-view-" + std::to_string(n) + "x" + std::to_string(nz) + ".vrd", n,
                    nz);
}

struct Stats {
    double median = 0, q1 = 0, q3 = 0, low = 0, high = 0;
};

double quantile(const std::vector<double>& sorted, double q) {
    if (sorted.empty())
        return 0;
    const double at = q * double(sorted.size() - 1);
    const std::size_t i = std::size_t(at);
    const double f = at - double(i);
    return i + 1 < sorted.size() ? sorted[i] * (1 - f) + sorted[i + 1] * f : sorted[i];
}

Stats statsOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    Stats s;
    if (v.empty())
        return s;
    s.median = quantile(v, 0.5);
    s.q1 = quantile(v, 0.25);
    s.q3 = quantile(v, 0.75);
    s.low = v.front();
    s.high = v.back();
    return s;
}

// The main window with one file open and its first frames drawn; `lists`: still frames from
// display lists (the engine as it was).
struct ViewWindow {
    std::unique_ptr<TVireoForm> w;
    int frames = 0;
    int stillFrames = 0; // frames shown of the still picture (the view not moving)
    ViewWindow(const std::string& file, bool lists, bool large) {
        fieldStore() = FieldStore{};
        StartupFileName.clear();
        ResultFileName.clear();
        w = std::make_unique<TVireoForm>(QStringList{});
        w->QuietMessages = true;
        if (lists) {
            w->Engine->CompileLists = true;
            w->Engine->BufferLists = false;
        }
        QObject::connect(w->VRGLPan, &QOpenGLWidget::frameSwapped, [this] {
            ++frames;
            if (!w->Engine->Moving())
                ++stillFrames;
        });
        if (large)
            w->resize(1280, 1024);
        w->move(0, 0);
        w->show();
        (void)QTest::qWaitForWindowExposed(w.get());
        w->OpenDataFile(QString::fromStdString(file));
        QTest::qWait(300); // the deferred redraws of the open
        settle();
    }
    ~ViewWindow() {
        w->close();
        w.reset();
        fieldStore() = FieldStore{};
    }
    // Lets everything that is on its way arrive.
    void settle() {
        int before = -1;
        while (before != frames) {
            before = frames;
            QTest::qWait(150);
        }
    }
    // Runs the event loop until `count` has moved on from `before`; the milliseconds since
    // `t` started, or a negative number after 20 s.
    double waitFor(const int& count, int before, const QElapsedTimer& t) {
        while (count == before && t.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        return count == before ? -1 : double(t.nsecsElapsed()) * 1e-6;
    }
    QPoint panelCentre() const { return w->VRGLPan->mapToGlobal(w->VRGLPan->rect().center()); }
    std::string size() const {
        return "window " + std::to_string(w->width()) + "x" + std::to_string(w->height()) +
               ", panel " + std::to_string(w->VRGLPan->width()) + "x" +
               std::to_string(w->VRGLPan->height());
    }
};

void report(benchmark::State& state, const std::vector<double>& ms, const std::string& label) {
    const Stats s = statsOf(ms);
    state.SetIterationTime(s.median * 1e-3);
    state.counters["median_ms"] = s.median;
    state.counters["q1_ms"] = s.q1;
    state.counters["q3_ms"] = s.q3;
    state.counters["low_ms"] = s.low;
    state.counters["high_ms"] = s.high;
    state.counters["events"] = double(ms.size());
    state.SetLabel(label);
}

std::string pathName(bool lists) {
    return lists ? "lists" : "buffers";
}

// Arguments: points per side, 0 buffers / 1 lists, 0 default size / 1 1280 x 1024.
void BM_Drag(benchmark::State& state) {
    const int n = int(state.range(0));
    const bool lists = state.range(1) != 0, large = state.range(2) != 0;
    ViewWindow win(sampleFile(n, 1), lists, large);
    std::vector<double> ms;
    for (auto _ : state) {
        QPoint at = win.panelCentre();
        input->move(at);
        input->button(true);
        win.settle();
        const int events = eventCount();
        for (int i = 0; i < events; ++i) {
            at += QPoint(i % 40 < 20 ? 3 : -3, 1);
            const int before = win.frames;
            QElapsedTimer t;
            t.start();
            input->move(at);
            const double shown = win.waitFor(win.frames, before, t);
            if (shown < 0) {
                state.SkipWithError("no frame");
                break;
            }
            ms.push_back(shown);
        }
        input->button(false);
        win.settle();
        double total = 0;
        for (double m : ms)
            total += m;
        state.counters["frames_per_s"] = total > 0 ? 1000.0 * double(ms.size()) / total : 0;
        report(state, ms, pathName(lists) + ", " + std::to_string(n) + "^2, " + win.size());
    }
}

// The same drag in the dB or the exposure scale (argument 1: 0 or 1) on the same slice.
void BM_ScaleDrag(benchmark::State& state) {
    const int n = int(state.range(0));
    const bool exposure = state.range(1) != 0;
    ViewWindow win(exposureFile(n), false, false);
    if (exposure) {
        ExposureSetup x; // ICNIRP 2020, general public, 145 MHz, E and H
        win.w->feature<ExposureFeature>()->setExposure(x);
        win.settle();
    }
    std::vector<double> ms;
    for (auto _ : state) {
        QPoint at = win.panelCentre();
        input->move(at);
        input->button(true);
        win.settle();
        const int events = eventCount();
        for (int i = 0; i < events; ++i) {
            at += QPoint(i % 40 < 20 ? 3 : -3, 1);
            const int before = win.frames;
            QElapsedTimer t;
            t.start();
            input->move(at);
            const double shown = win.waitFor(win.frames, before, t);
            if (shown < 0) {
                state.SkipWithError("no frame");
                break;
            }
            ms.push_back(shown);
        }
        input->button(false);
        win.settle();
        double total = 0;
        for (double m : ms)
            total += m;
        state.counters["frames_per_s"] = total > 0 ? 1000.0 * double(ms.size()) / total : 0;
        report(state, ms,
               std::string(exposure ? "exposure" : "dB") + ", " + std::to_string(n) + "^2, " +
                   win.size());
    }
}

void BM_Release(benchmark::State& state) {
    const int n = int(state.range(0));
    const bool lists = state.range(1) != 0, large = state.range(2) != 0;
    ViewWindow win(sampleFile(n, 1), lists, large);
    std::vector<double> ms;
    for (auto _ : state) {
        const int events = eventCount();
        for (int i = 0; i < events; ++i) {
            QPoint at = win.panelCentre();
            input->move(at);
            input->button(true);
            for (int k = 0; k < 2; ++k) {
                at += QPoint(i % 2 ? 4 : -4, 1);
                QElapsedTimer t;
                t.start();
                const int before = win.frames;
                input->move(at);
                win.waitFor(win.frames, before, t);
            }
            win.settle();
            const int before = win.stillFrames;
            QElapsedTimer t;
            t.start();
            input->button(false);
            const double shown = win.waitFor(win.stillFrames, before, t);
            if (shown < 0) {
                state.SkipWithError("no still frame");
                break;
            }
            ms.push_back(shown);
        }
        report(state, ms, pathName(lists) + ", " + std::to_string(n) + "^2, " + win.size());
    }
}

void BM_ZStepKey(benchmark::State& state) {
    const int n = int(state.range(0));
    const bool lists = state.range(1) != 0, large = state.range(2) != 0;
    ViewWindow win(sampleFile(n, 6), lists, large);
    TTrackBar2* bar = win.w->ZSliceTB;
    input->move(bar->mapToGlobal(bar->rect().center()));
    input->focus(win.w->winId());
    win.w->activateWindow();
    bar->setFocus();
    win.settle();
    std::vector<double> ms;
    for (auto _ : state) {
        bool up = true;
        const int events = eventCount();
        for (int i = 0; i < events; ++i) {
            if (bar->value() == bar->maximum() || bar->value() == bar->minimum())
                up = bar->value() == bar->minimum();
            const int level = bar->value();
            const int before = win.stillFrames;
            QElapsedTimer t;
            t.start();
            input->key(up ? XK_Right : XK_Left);
            const double shown = win.waitFor(win.stillFrames, before, t);
            if (shown < 0 || bar->value() == level) {
                state.SkipWithError("no still frame of a new level");
                break;
            }
            ms.push_back(shown);
            win.settle();
        }
        report(state, ms, pathName(lists) + ", " + std::to_string(n) + "^2 x 6, " + win.size());
    }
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
    const bool lists = state.range(1) != 0;
    ViewWindow win(sampleFile(n, 1), lists, false);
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
    state.SetLabel(pathName(lists) + ", " + std::to_string(n) + "^2, " + win.size());
}

// Each case once per figure: the events are counted inside.
BENCHMARK(BM_Drag)
    ->ArgsProduct({{101, 1001, 2001}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK(BM_ScaleDrag)
    ->Args({1001, 0})
    ->Args({1001, 1})
    ->Args({1001, 0})
    ->Args({1001, 1})
    ->Args({1001, 0})
    ->Args({1001, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK(BM_Release)
    ->ArgsProduct({{1001, 2001}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK(BM_ZStepKey)
    ->ArgsProduct({{501, 1001}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK(BM_Idle)
    ->ArgsProduct({{1001}, {0, 1}})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    NoSettingsFile = true; // every window starts at the default size, whatever ran before
    VireoApplication app(argc, argv);
    app.quiet = true;
    XInput x;
    if (!x.ok()) {
        std::fprintf(stderr, "bench_view: no X display for real input\n");
        return 1;
    }
    input = &x;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
