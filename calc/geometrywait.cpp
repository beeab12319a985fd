/*
 * Runs deckGeometry on a worker thread while a local event loop keeps the window alive. A 20 ms
 * timer on the calling thread polls the worker's `done` flag, opens the dialog once the delay has
 * passed and hands a cancel on through `cancel`. The results are read only after the join.
 */
#include "geometrywait.h"

#include "localname.h"
#include "uitext.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>

bool deckGeometryWaiting(QWidget* parent, const std::string& deck, AntennaGeometry& out,
                         std::string& error, const std::string& nec2c, int showAfterMs) {
    std::atomic<bool> cancel{false}, done{false};
    AntennaGeometry got;
    std::string why;
    bool ok = false;
    std::thread reader([&] {
        ok = deckGeometry(deck, got, why, nec2c, &cancel);
        // Set last: once the timer sees it, the worker has finished writing `ok`, `got` and `why`.
        done = true;
    });
    std::unique_ptr<QProgressDialog> progress;
    QElapsedTimer t;
    t.start();
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(20);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done) {
            loop.quit();
            return;
        }
        if (!progress && t.elapsed() >= showAfterMs) {
            progress = std::make_unique<QProgressDialog>(parent);
            progress->setObjectName("WiresProgress");
            progress->setWindowTitle(uiText("CalcDrive", "WiresTitle", "Wires"));
            progress->setLabelText(
                uiText("CalcDrive", "ReadingWires", "Reading the wires of %1")
                    .arg(QFileInfo(nameFromBytes(deck)).fileName()));
            progress->setCancelButtonText(uiText("CalcDrive", "Cancel", "Cancel"));
            progress->setRange(0, 0); // nec2c says nothing of its progress
            progress->setWindowModality(Qt::WindowModal);
            progress->setMinimumDuration(0);
            progress->show();
        }
        // Cancel only raises the flag; the loop runs on until the worker returns, because the
        // thread uses this function's locals by reference.
        if (progress && progress->wasCanceled())
            cancel = true;
    });
    tick.start();
    // A worker that has finished already needs no loop; one that finishes just after this test is
    // seen at the next tick.
    if (!done)
        loop.exec();
    reader.join();
    if (!ok) {
        // `out` keeps its old contents on failure.
        error = why;
        return false;
    }
    out = std::move(got);
    return true;
}
