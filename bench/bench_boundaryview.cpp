// Turning the 3D view with the compliance boundary shown, side by side with the same view
// without it, in the real main window at its default size: real X input (XTest) drags the
// view, and each move counts from the event sent to the buffer swap that shows its frame
// (QOpenGLWidget::frameSwapped). The two are measured in turns, a drag without and a drag with
// the boundary, so that the machine's load falls on both alike. Target: 30 frames/s or more
// with the boundary.
//
//   LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24"
//       ./bench/bench_boundaryview
//
// The field: samplefiles.h's source with a lobe on 101³ points, E and H, on the exposure
// scale of ICNIRP 2020 (general public, 145 MHz), at its middle Z level.
#include "application.h"
#include "boundaryfeature.h"
#include "exposurefeature.h"
#include "fieldstore.h"
#include "glpanel.h"
#include "samplefiles.h"
#include "settings.h"
#include "vireoform.h"
#include "vrdraw.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// Xlib last: its macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

struct XInput {
    Display* d = XOpenDisplay(nullptr);
    ~XInput() {
        if (d)
            XCloseDisplay(d);
    }
    void move(QPoint p) {
        XTestFakeMotionEvent(d, -1, p.x(), p.y(), 0);
        XFlush(d);
    }
    void button(bool down) {
        XTestFakeButtonEvent(d, 1, down ? 1 : 0, 0);
        XFlush(d);
    }
};
XInput* input = nullptr;

int movesPerDrag() {
    const char* v = std::getenv("VIREO_BENCH_EVENTS");
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : 40;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Window {
    std::unique_ptr<TVireoForm> w;
    int frames = 0;
    explicit Window(const std::string& file) {
        fieldStore() = FieldStore{};
        StartupFileName.clear();
        ResultFileName.clear();
        w = std::make_unique<TVireoForm>(QStringList{});
        w->QuietMessages = true;
        QObject::connect(w->VRGLPan, &QOpenGLWidget::frameSwapped, [this] { ++frames; });
        w->move(0, 0);
        w->show();
        (void)QTest::qWaitForWindowExposed(w.get());
        w->OpenDataFile(QString::fromStdString(file));
        QTest::qWait(300);
        settle();
    }
    ~Window() {
        w->close();
        w.reset();
        fieldStore() = FieldStore{};
    }
    void settle() {
        int before = -1;
        while (before != frames) {
            before = frames;
            QTest::qWait(150);
        }
    }
    // One drag of `moves` moves; the milliseconds from each move to its frame.
    bool drag(int moves, std::vector<double>& ms) {
        QPoint at = w->VRGLPan->mapToGlobal(w->VRGLPan->rect().center());
        input->move(at);
        input->button(true);
        settle();
        for (int i = 0; i < moves; ++i) {
            at += QPoint(i % 40 < 20 ? 3 : -3, 1);
            const int before = frames;
            QElapsedTimer t;
            t.start();
            input->move(at);
            while (frames == before && t.elapsed() < 20000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (frames == before)
                return false;
            ms.push_back(double(t.nsecsElapsed()) * 1e-6);
        }
        input->button(false);
        settle();
        return true;
    }
};

void BM_TurnWithAndWithoutBoundary(benchmark::State& state) {
    Window win(lobeFile(101));
    TVireoForm& w = *win.w;
    ExposureSetup choice; // ICNIRP 2020, general public, E and H, 145 MHz
    if (!w.feature<ExposureFeature>()->setExposure(choice)) {
        state.SkipWithError("the exposure scale did not switch on");
        return;
    }
    auto* boundary = w.feature<BoundaryFeature>();
    if (!boundary->showBoundary(BoundarySetup{})) {
        state.SkipWithError("no boundary");
        return;
    }
    const std::size_t triangles = w.Engine->BoundaryCorners.size() / 3;
    std::vector<double> without, with;
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            boundary->hideBoundary();
            win.settle();
            if (!win.drag(movesPerDrag(), without)) {
                state.SkipWithError("no frame");
                return;
            }
            boundary->showBoundary(boundary->Setup);
            win.settle();
            if (!win.drag(movesPerDrag(), with)) {
                state.SkipWithError("no frame");
                return;
            }
        }
        state.SetIterationTime(median(with) * 1e-3);
    }
    auto fps = [](const std::vector<double>& v) { return 1000.0 / median(v); };
    state.counters["with_median_ms"] = median(with);
    state.counters["with_max_ms"] = *std::max_element(with.begin(), with.end());
    state.counters["with_fps"] = fps(with);
    state.counters["without_median_ms"] = median(without);
    state.counters["without_max_ms"] = *std::max_element(without.begin(), without.end());
    state.counters["without_fps"] = fps(without);
    state.counters["triangles"] = double(triangles);
    state.SetLabel("window " + std::to_string(w.width()) + "x" + std::to_string(w.height()) +
                   ", panel " + std::to_string(w.VRGLPan->width()) + "x" +
                   std::to_string(w.VRGLPan->height()) + "; fps = 1000 / median ms a move");
}

} // namespace

BENCHMARK(BM_TurnWithAndWithoutBoundary)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    NoSettingsFile = true; // the default window size, whatever ran before
    VireoApplication app(argc, argv);
    app.quiet = true;
    XInput x;
    if (!x.d) {
        std::fprintf(stderr, "bench_boundaryview: no X display for real input\n");
        return 1;
    }
    input = &x;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
