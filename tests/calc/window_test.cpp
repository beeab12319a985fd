// The main window's side of a calculation: a model named on the command line or opened, the
// setup dialog placed beside the window, the result loaded, and the window's close during a run.
#include "../app/apptest.h"
#include "antdef.h"
#include "calctest.h"
#include "dialogtest.h"
#include "localname.h"
#include "recentfeature.h"
#include "resultfeature.h"
#include "setdataform.h"
#include "solverrunner.h"
#include "vireoform.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

// Drives the real main window through calculations and checks what reaches the shared field store.
// window() opens the form and waits until it is exposed, so that positions and clicks are
// meaningful. The tests answer the setup dialog from a whenShown() callback, registered before the
// model is opened by a call, because such a call can return only after the dialog has closed.
// Results then arrive through the event loop, so the tests wait for a state with a time limit
// instead of reading it right after the click.
std::unique_ptr<TVireoForm> window(const QStringList& args = {}) {
    auto w = openWindow(args);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    return w;
}

// Names the test solver as the program to run. The tests declare it before the window, so it is
// destroyed after it and the setting holds for as long as the window can start a solver.
struct SolverFor {
    SolverFor() : env{{"VIREO_SOLVER", VIREO_TEST_SOLVER}} {}
    SolverEnv env;
};

} // namespace

TEST(CalcWindow, ModelAndResultOnTheCommandLineComputeAndShow) {
    SolverFor solver;
    const auto dir = calcTempDir("winstart");
    // Names that are not UTF-8 reach the solver and the load as their bytes.
    const auto model = dir / "my model \xff.wzk";
    writeBytes(model, modelBytes({}));
    // The result is read as a .vrd file whatever its name.
    const auto result = dir / "result \xfe.dat";
    // Both names are given as arguments, so the setup appears without a call from the test. The
    // bytes FF and FE occur in no valid UTF-8, which is why the names go through nameFromBytes().
    auto w = window({nameFromBytes(model.string()), nameFromBytes(result.string())});
    TSetDataForm* d = w->SetDataForm.get();
    QPoint at, expected;
    bool enabledDuring = false;
    whenShown(d, [&] {
        at = d->pos();
        // The dialog belongs 12 pixels inside the window's lower left corner. With the window at
        // (100, 100) and 600 high, a dialog 300 high goes to x = 112 and y = 100 + 600 - 300 - 12
        // = 388. It is worked out here because both sizes are needed as they are while the dialog
        // is shown.
        expected = QPoint(w->x() + 12, w->y() + w->height() - d->height() - 12);
        enabledDuring = w->CalcBtn->isEnabled() && w->SetIt->isEnabled();
        // The grid before anything was loaded is all zeros: make it a 11 x 5 plane.
        d->StartXEd->setText("-1");
        d->StopXEd->setText("1");
        d->StepsXEd->setText("10");
        d->StartYEd->setText("-0.5");
        d->StopYEd->setText("0.5");
        d->StepsYEd->setText("10");
        d->StartZEd->setText("1");
        d->StopZEd->setText("1");
        d->StepsZEd->setText("0");
        QTest::mouseClick(d->CalcBtn, Qt::LeftButton);
    });
    ASSERT_TRUE(waitFor([] { return fieldStore().e.loaded; }, 10000))
        << w->LastMessage.toStdString();
    EXPECT_EQ(at, expected);
    EXPECT_TRUE(enabledDuring);
    EXPECT_TRUE(w->LastMessage.isEmpty()) << w->LastMessage.toStdString();
    // The boxes take steps, and the points are one more: 10 steps in X and 10 in Y give 11 x 11 =
    // 121, on the single Z level that 0 steps leave.
    EXPECT_EQ(fieldStore().e.points.size(), 121u);
    EXPECT_EQ(fieldStore().e.grid.nx, 11);
    EXPECT_EQ(fieldStore().power, 100); // from the power box
    // The caption names the result, which was named on the command line: saved, and recent.
    EXPECT_EQ(w->windowTitle(), "Near field  " + nameFromBytes(result.string()));
    ASSERT_FALSE(w->feature<RecentFeature>()->RecentFiles.empty());
    EXPECT_EQ(w->feature<RecentFeature>()->RecentFiles.front(), result.string());
    EXPECT_FALSE(w->feature<ResultFeature>()->ResultUnsaved);
    // Loading a calculation's result keeps the command available.
    EXPECT_TRUE(w->CalcBtn->isEnabled());
    EXPECT_TRUE(w->SetIt->isEnabled());
    GridSpec req;
    std::string error;
    // The request lies beside the model, in the fixed name the solver reads, and holds points
    // where the dialog showed steps.
    ASSERT_TRUE(readRequest((dir / "temp.vrdt").string(), req, error)) << error;
    EXPECT_EQ(req.ny, 11);
}

TEST(CalcWindow, ModelOpenThenCancelLeavesTheShownFieldAndVrdSwitchesTheCommandOff) {
    SolverFor solver;
    const auto dir = calcTempDir("wincancel");
    const auto data = dir / "a.vrd";
    writeVrd(data.string(), 3, 2, 1, 10);
    const auto model = dir / "m.wzk";
    writeBytes(model, modelBytes({.ground = 1}));
    auto w = window();
    ASSERT_TRUE(w->OpenDataFile(QString::fromStdString(data.string())));
    ASSERT_TRUE(fieldStore().e.loaded);
    bool ground = false;
    // Registered before the model is opened: the values set in it are checked straight after
    // OpenDataFile(), which therefore returns only once the dialog was answered.
    whenShown(w->SetDataForm.get(), [&] {
        ground = w->SetDataForm->Ground;
        QTest::mouseClick(w->SetDataForm->CancelBtn, Qt::LeftButton);
    });
    // True although the setup was cancelled: the model itself was opened, and the command stays
    // available for it.
    EXPECT_TRUE(w->OpenDataFile(QString::fromStdString(model.string())));
    EXPECT_TRUE(ground);
    EXPECT_FALSE(w->SetDataForm->isVisible());
    EXPECT_TRUE(fieldStore().e.loaded);
    // The data file holds E only, so this and the two checks beside it show that cancelling left
    // the store as the file had filled it.
    EXPECT_FALSE(fieldStore().h.loaded);
    EXPECT_TRUE(fieldStore().anyLoaded);
    EXPECT_TRUE(w->CalcBtn->isEnabled());
    ASSERT_TRUE(w->OpenDataFile(QString::fromStdString(data.string())));
    // Opening field data drops the model as the subject of the command, so both ways to start a
    // calculation are switched off.
    EXPECT_FALSE(w->CalcBtn->isEnabled());
    EXPECT_FALSE(w->SetIt->isEnabled());
    // A model name that does not exist: false, no message, no dialog.
    w->LastMessage.clear();
    EXPECT_FALSE(w->OpenDataFile(QString::fromStdString((dir / "none.wzk").string())));
    EXPECT_TRUE(w->LastMessage.isEmpty());
}

TEST(CalcWindow, AModelBeyondTheCapacitiesIsRefused) {
    const auto dir = calcTempDir("winrefuse");
    const auto data = dir / "a.vrd";
    writeVrd(data.string(), 3, 2, 1, 10);
    const auto good = dir / "good.wzk";
    writeBytes(good, modelBytes({.ground = 1}));
    const auto big = dir / "big.wzk";
    // The file is well formed except that its wire count is beyond what the program can hold.
    writeBytes(big, modelBytes({.w = 20000}));
    auto w = window();
    whenShown(w->SetDataForm.get(),
              [&] { QTest::mouseClick(w->SetDataForm->CancelBtn, Qt::LeftButton); });
    // Gives the model globals a known state, ground flag 1. The last check of the test uses it to
    // show that the refused model changed none of it. The data file opened next does the same for
    // the field.
    ASSERT_TRUE(w->OpenDataFile(QString::fromStdString(good.string())));
    ASSERT_TRUE(w->OpenDataFile(QString::fromStdString(data.string())));
    int shown = 0;
    QTimer watch;
    // Counts any appearance of the setup and also dismisses it, so that a dialog opened by mistake
    // fails the count below instead of holding up the test.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (w->SetDataForm->isVisible()) {
            ++shown;
            w->SetDataForm->reject();
        }
    });
    watch.start(10);
    EXPECT_FALSE(w->OpenDataFile(QString::fromStdString(big.string())));
    // Gives the 10 ms watch several turns, in case the dialog were opened from the event loop
    // after the call had returned.
    QTest::qWait(50);
    EXPECT_EQ(shown, 0);
    EXPECT_NE(w->LastMessage.indexOf(QString::fromStdString(big.string())), -1);
    EXPECT_NE(w->LastMessage.indexOf("wire count 20000"), -1) << w->LastMessage.toStdString();
    EXPECT_TRUE(fieldStore().e.loaded);
    EXPECT_EQ(modelGlobals().groundFlag, 1);
}

// A FIFO without a writer, a folder or a device is refused at once, with the reason, and the
// setup never opens. Should the open block on the FIFO, a writer arrives after 10 s to free it and
// the time taken fails the test.
TEST(CalcWindow, ModelsThatAreNoRegularFilesAreRefusedWithoutWaiting) {
    const auto dir = calcTempDir("winfifo");
    const auto data = dir / "a.vrd";
    writeVrd(data.string(), 3, 2, 1, 10);
    ASSERT_EQ(::mkfifo((dir / "fifo.wzk").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir / "fifo.nec").c_str(), 0600), 0);
    std::filesystem::create_directories(dir / "folder.nec");
    // A link to an endless device: it has a model's name, but reading it to its end would never
    // finish. The check has to look at the target and not at the link.
    std::filesystem::create_symlink("/dev/zero", dir / "zero.wzk");
    auto w = window();
    ASSERT_TRUE(w->OpenDataFile(QString::fromStdString(data.string())));
    int shown = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (w->SetDataForm->isVisible()) {
            ++shown;
            w->SetDataForm->reject();
        }
    });
    watch.start(10);
    const struct {
        const char* name;
        const char* says;
    } cases[] = {{"fifo.wzk", ": is not a regular file (a pipe, a device or a socket)"},
                 {"fifo.nec", ": is not a regular file (a pipe, a device or a socket)"},
                 {"folder.nec", ": is a directory"},
                 {"zero.wzk", ": is not a regular file (a pipe, a device or a socket)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / c.name).string();
        std::atomic<bool> done{false};
        // Waits up to 1000 x 10 ms in a second thread, because an open that blocks would stop this
        // one. It can use path and done by reference, as it is joined before they go out of scope.
        std::thread rescue([&] {
            for (int i = 0; i < 1000 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (done)
                return;
            // Opening a FIFO for writing without blocking succeeds only if a reader is there, and
            // then releases a reader stuck in its open. Otherwise it fails at once, so this thread
            // can not get stuck itself.
            const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        });
        QElapsedTimer t;
        t.start();
        const bool opened = w->OpenDataFile(QString::fromStdString(path));
        const qint64 took = t.elapsed();
        // Set before the join, which would otherwise wait out the full 10 s in each case.
        done = true;
        rescue.join();
        EXPECT_FALSE(opened);
        // Half of the 10 s after which the writer arrives, so an open that had to be freed can not
        // pass.
        EXPECT_LT(took, 5000);
        EXPECT_EQ(w->LastMessage.toStdString(), path + c.says);
    }
    QTest::qWait(50);
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(fieldStore().e.loaded);
}

TEST(CalcWindow, ClosingTheWindowEndsARunningSolver) {
    SolverFor solver;
    const auto dir = calcTempDir("winclose");
    const auto log = dir / "solver.log";
    SolverEnv env{{"VIREO_TESTSOLVER_LOG", log.c_str()},
                  {"VIREO_TESTSOLVER_DELAY_MS", "60000"},
                  {"VIREO_TESTSOLVER_IGNORE_TERM", "1"}};
    const auto model = dir / "m.wzk";
    writeBytes(model, modelBytes({}));
    auto w = window(
        {QString::fromStdString(model.string()), QString::fromStdString((dir / "r.vrd").string())});
    TSetDataForm* d = w->SetDataForm.get();
    long pid = 0;
    bool closedWhileRunning = false;
    QElapsedTimer sinceClose;
    whenShown(d, [&] {
        // Only the boxes that matter for a grid with points are filled in; the result is not meant
        // to be computed.
        d->StepsXEd->setText("10");
        d->StopXEd->setText("1");
        d->StepsYEd->setText("10");
        d->StopYEd->setText("1");
        d->StepsZEd->setText("0");
        auto* poll = new QTimer(d);
        // Takes poll by value because it is a local of the callback, which may be gone when the
        // timer fires. The other names are the test's own locals and live on.
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            pid = loggedPid(log);
            // No pid in the log yet means that the solver has not come that far. Closing now would
            // test a window without a running solver.
            if (pid == 0)
                return;
            poll->stop();
            closedWhileRunning = solverRunning();
            sinceClose.start();
            w->close();
        });
        // Started before the click, so the poll is active whether or not the click returns before
        // the run has ended.
        poll->start(20);
        QTest::mouseClick(d->CalcBtn, Qt::LeftButton);
    });
    ASSERT_TRUE(waitFor([&] { return pid != 0 && !d->isVisible(); }, 10000));
    EXPECT_TRUE(closedWhileRunning);
    // The solver ignores the polite end: it is killed once the grace has passed, long before it
    // would end by itself (a minute), with seconds to spare on a loaded machine.
    const int bound = kTerminateGraceMs + 8000;
    EXPECT_TRUE(waitFor([&] { return processGone(pid); }, bound));
    EXPECT_LT(sinceClose.elapsed(), bound);
    // Not sooner than the grace either: the solver was first asked politely and given its time
    // before the kill.
    EXPECT_GE(sinceClose.elapsed(), kTerminateGraceMs);
    EXPECT_FALSE(solverRunning());
    // A run ended by the close must load nothing.
    EXPECT_FALSE(fieldStore().anyLoaded);
}

TEST(CalcWindow, ADeckOpensIntoTheSetupAndNec2cComputesIt) {
    SolverEnv env{{"VIREO_DECK_SOLVER", VIREO_DECK_SOLVER}};
    const auto dir = calcTempDir("windeck");
    const auto deck = dir / "yagi.nec";
    // A dipole 1 m over perfect ground, with a sweep of three frequencies.
    const std::string text = "CM dipole\nCE\nGW 1 11 0 -0.5 1 0 0.5 1 0.003\nGE 1\nGN 1\n"
                             "EX 0 1 6 0 1 0\nFR 0 3 0 0 144 1\nEN\n";
    // The FR card asks for 3 frequencies from 144 MHz in steps of 1, so 144, 145 and 146. The EX
    // card feeds segment 6, the middle one of the wire's 11.
    writeBytes(deck, std::vector<uint8_t>(text.begin(), text.end()));
    auto w = window();
    TSetDataForm* d = w->SetDataForm.get();
    bool ground = false;
    QString title;
    whenShown(d, [&] {
        // Read while the dialog is open: the ground must come from the deck's GN card, and the
        // title must say which frequency of the sweep is used.
        ground = d->Ground;
        title = d->windowTitle();
        d->StartXEd->setText("-1");
        d->StopXEd->setText("1");
        d->StepsXEd->setText("10");
        d->StartYEd->setText("-1");
        d->StopYEd->setText("1");
        d->StepsYEd->setText("10");
        d->StartZEd->setText("0.5");
        d->StopZEd->setText("0.5");
        d->StepsZEd->setText("0");
        // The choice that asks for both E and H, which the checks below rely on.
        clickRadio(d->FielRG->button(2));
        QTest::mouseClick(d->CalcBtn, Qt::LeftButton);
    });
    w->FileOpen1Accept(QString::fromStdString(deck.string()));
    // Waits for H and then expects E to be there too. The limit is a minute, as this is a real
    // computation and not the test solver.
    ASSERT_TRUE(waitFor([] { return fieldStore().h.loaded; }, 60000))
        << w->LastMessage.toStdString();
    EXPECT_TRUE(ground);
    EXPECT_NE(title.indexOf("the first of 3 frequencies, 144 MHz"), -1) << title.toStdString();
    EXPECT_TRUE(fieldStore().e.loaded);
    EXPECT_EQ(fieldStore().e.points.size(), 121u);
    EXPECT_GT(fieldStore().e.max, 0);
    EXPECT_EQ(w->ShownFieldMHz, std::optional<double>(144)); // the field keeps its frequency
}
