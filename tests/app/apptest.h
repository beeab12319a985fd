#pragma once
// Helpers for driving the real main window.

#include "../common/filebytes.h"
#include "../common/scratchdir.h"
#include "fieldstore.h"
#include "vireoform.h"
#include "vrdfile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

// A fresh empty folder for one test, removed when the test program ends. The name carries the
// process id: test programs of other builds may run at the same time on the same machine.
inline std::filesystem::path appTempDir(const std::string& name) {
    return scratchDir("app", name);
}

// Writes a .vrd file on nx x ny x nz points from -1..1 (Z 0..1): an E set with magnitudes
// 1 + index and/or an H set with magnitudes 0.01 * (1 + index).
inline void writeVrd(const std::string& path, int nx, int ny, int nz, double power = 250,
                     bool withH = false, bool withE = true, bool xComponent = false) {
    FieldStore s;
    GridSpec g;
    g.xStart = -1;
    g.xStop = 1;
    g.nx = nx;
    g.yStart = -1;
    g.yStop = 1;
    g.ny = ny;
    g.zStart = 0;
    g.zStop = 1;
    g.nz = nz;
    for (FieldSet* set : {&s.e, &s.h}) {
        if ((set == &s.h && !withH) || (set == &s.e && !withE))
            continue;
        set->grid = g;
        set->points = PointArray(std::size_t(g.pointTotal()));
        for (std::size_t i = 0; i < set->points.size(); ++i) {
            const double m = (set == &s.h ? 0.01 : 1.0) * double(1 + i);
            set->points[i] = FieldPoint{.ampX = xComponent ? m : 0, .magnitude = m};
        }
        const Extremes x = extremesOf(set->points.span());
        set->max = x.max;
        set->min = x.min;
        set->loaded = true;
    }
    s.anyLoaded = true;
    s.power = power;
    if (saveVrdFile(s, path).status != SaveStatus::Saved)
        ADD_FAILURE() << "cannot write " << path;
}

inline bool waitFor(const std::function<bool()>& cond, int ms = 3000) {
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < ms)
        QTest::qWait(10);
    return cond();
}

// A shown main window over a fresh store.
inline std::unique_ptr<TVireoForm> openWindow(const QStringList& args = {}) {
    fieldStore() = FieldStore{};
    StartupFileName.clear();
    ResultFileName.clear();
    auto w = std::make_unique<TVireoForm>(args);
    w->QuietMessages = true;
    // With nothing to open, the start timer must not open anything that a test sets later.
    if (args.isEmpty())
        w->StartTimer->stop();
    w->show();
    (void)QTest::qWaitForWindowExposed(w.get());
    return w;
}
