// The setup dialog with real input events: keys, caret clicks, up-down presses, the OK rules,
// the language lines and the run from OK and Cancel.
#include "calctest.h"
#include "dialogtest.h"
#include "fieldstore.h"
#include "setdataform.h"
#include "solverrunner.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <memory>

namespace {

// 101 points on X and Y, which the dialog shows as 100 steps, and a single plane at Z 1.2. Most
// tests start from this valid grid, so that OK is off only through what the test does.
GridSpec squareGrid() {
    return GridSpec{.xStart = -2,
                    .xStop = 2,
                    .nx = 101,
                    .yStart = -2,
                    .yStop = 2,
                    .ny = 101,
                    .zStart = 1.2,
                    .zStop = 1.2,
                    .nz = 1};
}

// A store whose view extents and current grid are `g`, with the sets marked as asked.
void storeOn(const GridSpec& g, bool e, bool h) {
    FieldStore& s = fieldStore();
    // The store is shared by the whole process, so it is emptied first; otherwise sets or extents
    // left by an earlier test would change what the next dialog shows.
    s = FieldStore{};
    // ViewExtents takes the three start and stop pairs first and the three counts last, whereas
    // GridSpec keeps each count beside its own axis.
    s.view = {g.xStart, g.xStop, g.yStart, g.yStop, g.zStart, g.zStop, g.nx, g.ny, g.nz};
    s.currentGrid = g;
    s.e.loaded = e;
    s.h.loaded = h;
    s.anyLoaded = e || h;
}

// A dialog together with the store it reads and the messages it would have shown. The hook holds a
// pointer to this object, so the object has to stay where it was built: a moved one would leave
// the hook writing to the old address.
struct Dialog {
    explicit Dialog(const GridSpec& g = squareGrid(), bool e = false, bool h = false,
                    bool ground = false) {
        // The store has to be filled before the form is created, because the form takes its first
        // box texts from the view extents while it is constructed.
        storeOn(g, e, h);
        d = std::make_unique<TSetDataForm>();
        // Messages are collected instead of shown, which lets tests check their number and text
        // and keeps a message box from stopping the run.
        d->MessageHook = [this](const QString& t) { messages << t; };
        d->Ground = ground;
        d->ProgramDir = QString::fromStdString(calcTempDir("progdir").string());
    }
    // Waits for the window to be exposed, since the clicks and keys that follow are sent to a
    // window that has to be on screen and laid out.
    void show() {
        d->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    }
    std::unique_ptr<TSetDataForm> d;
    QStringList messages;
};

void press(TUpDown* ud, bool up) {
    // The two halves of an up-down are found by their object names, so renaming those buttons in
    // the control breaks this helper.
    QTest::mouseClick(ud->findChild<QToolButton*>(up ? "up" : "down"), Qt::LeftButton);
}

// Clicks the box so that the caret lands at `pos`.
void clickBefore(TEdit* ed, int pos) {
    // The caret is put at the wanted place only to learn its pixel position, then sent back to 0.
    // The click therefore has to move it there itself, through the same path as a user's click.
    ed->setCursorPosition(pos);
    const QPoint at = ed->caretRect().center();
    ed->setCursorPosition(0);
    QTest::mouseClick(ed, Qt::LeftButton, {}, at);
}

// Looks at the text colour in the palette, which is how the dialog marks a box as wrong.
bool isRed(QLineEdit* ed) {
    return ed->palette().color(QPalette::Text) == QColor(Qt::red);
}

} // namespace

TEST(SetupDialog, CreatedFromTheViewExtentsWithItsControls) {
    // An empty grid has 0 points on each axis, and steps are points less one, hence -1.
    Dialog t(GridSpec{});
    // Nothing loaded yet: zeros and -1 steps.
    EXPECT_EQ(t.d->StartXEd->text(), "0");
    EXPECT_EQ(t.d->StepsZEd->text(), "-1");
    Dialog g;
    EXPECT_EQ(g.d->StartXEd->text(), "-2");
    EXPECT_EQ(g.d->StopYEd->text(), "2");
    EXPECT_EQ(g.d->StartZEd->text(), "1.2");
    EXPECT_EQ(g.d->StepsXEd->text(), "100");
    EXPECT_EQ(g.d->StepsZEd->text(), "0");
    EXPECT_FALSE(g.d->StepsXEd->isReadOnly());
    EXPECT_FALSE(g.d->StartXEd->isReadOnly());
    // The tags number the boxes in the order starts, stops, steps, each as X, Y, Z. Other tests
    // reach boxes and steps by these numbers.
    for (int tag = 1; tag <= 9; ++tag)
        EXPECT_EQ(g.d->box(tag)->Tag, tag);
    EXPECT_EQ(g.d->StepsXUD->maximum(), 200);
    EXPECT_EQ(g.d->StepsZUD->minimum(), 1);
    // The position of an up-down is not the number in its box: StartX holds -2 while its up-down
    // stands at 50.
    EXPECT_EQ(g.d->StartXUD->position(), 50);
    EXPECT_EQ(g.d->FielRG->itemIndex(), 0);
    EXPECT_EQ(g.d->FielRG->count(), 3);
    EXPECT_EQ(g.d->windowTitle(), "Calculation setup");
    EXPECT_EQ(g.d->size(), QSize(251, 286));
    EXPECT_TRUE(g.d->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST(SetupDialog, KeyFilterWithRealKeys) {
    Dialog t;
    t.show();
    TEdit* ed = t.d->StartXEd;
    // The first comma turns into a point; the second comma, the typed point, the letter and the
    // blank are dropped. The minus is taken although it comes last, because the filter asks only
    // whether the text has one already, which leaves "1.5-".
    retype(ed, "1,5,.a -");
    EXPECT_EQ(ed->text(), "1.5-");
    // Text that does not read as a number: the box is red and OK off, with no message.
    EXPECT_TRUE(t.messages.isEmpty()) << t.messages.join("\n").toStdString();
    EXPECT_TRUE(isRed(ed));
    EXPECT_FALSE(t.d->CalcBtn->isEnabled());
    QTest::keyClick(ed, Qt::Key_Backspace);
    EXPECT_EQ(ed->text(), "1.5");
    EXPECT_FALSE(isRed(ed));
    EXPECT_TRUE(t.d->CalcBtn->isEnabled());
    // A number may start with a sign and a separator: "-.25" is kept as typed and not rewritten to
    // "-0.25".
    retype(ed, "-,25");
    EXPECT_EQ(ed->text(), "-.25");
}

// Follows the step from a click to the value: the caret position sets the step, and the up-down
// then adds or subtracts it.
TEST(SetupDialog, CaretChoosesTheStepOfTheUpDown) {
    Dialog t;
    t.show();
    TEdit* ed = t.d->StartXEd;
    ed->setText("1.2345");
    clickBefore(ed, 0);
    ASSERT_EQ(ed->cursorPosition(), 0);
    EXPECT_EQ(t.d->step(1), 1.0);
    press(t.d->StartXUD, true);
    EXPECT_EQ(ed->text(), "2.2345");
    // The up-down returns to its middle position after a press, so it does not run into an end
    // however often it is pressed.
    EXPECT_EQ(t.d->StartXUD->position(), 50);
    clickBefore(ed, 4); // before the 4
    EXPECT_DOUBLE_EQ(t.d->step(1), 0.001);
    press(t.d->StartXUD, true);
    EXPECT_EQ(ed->text(), "2.2355");
    // The step survives the rewriting of the text by each press. From 2.2355 two presses down give
    // 2.2345 and 2.2335, with no new click into the box.
    press(t.d->StartXUD, false);
    press(t.d->StartXUD, false);
    EXPECT_EQ(ed->text(), "2.2335");
}

TEST(SetupDialog, StepUpDownsWalkTheirRange) {
    Dialog t;
    t.show();
    QStringList xs;
    // The 45th press, index 44, takes X from 100 to 10; the last three presses have to leave it
    // there. Three presses up then give 12, 14 and 16.
    for (int i = 0; i < 48; ++i) {
        press(t.d->StepsXUD, false);
        xs << t.d->StepsXEd->text();
    }
    EXPECT_EQ(xs.first(), "98");
    EXPECT_EQ(xs[44], "10");
    EXPECT_EQ(xs.last(), "10");
    for (int i = 0; i < 3; ++i)
        press(t.d->StepsXUD, true);
    EXPECT_EQ(t.d->StepsXEd->text(), "16");
    // Z gets a real range here, so that a count above 0 makes sense on it. Its floor is 0, where X
    // and Y stop at 10.
    t.d->StartZEd->setText("0");
    t.d->StopZEd->setText("1");
    press(t.d->StepsZUD, true);
    EXPECT_EQ(t.d->StepsZEd->text(), "2");
    press(t.d->StepsZUD, false);
    press(t.d->StepsZUD, false);
    EXPECT_EQ(t.d->StepsZEd->text(), "0");
    // Y already stands at its upper limit of 100, so 60 presses up must change nothing.
    for (int i = 0; i < 60; ++i)
        press(t.d->StepsYUD, true);
    EXPECT_EQ(t.d->StepsYEd->text(), "100");
}

TEST(SetupDialog, WrongAxesTurnRedAndSwitchOkOff) {
    Dialog t;
    t.show();
    EXPECT_TRUE(t.d->CalcBtn->isEnabled());
    // Z 1.2 .. 1.2 with 0 steps is a plane; 2 steps on it are wrong.
    press(t.d->StepsZUD, true);
    EXPECT_TRUE(isRed(t.d->StartZEd));
    EXPECT_TRUE(isRed(t.d->StepsZEd));
    EXPECT_FALSE(t.d->CalcBtn->isEnabled());
    press(t.d->StepsZUD, false);
    EXPECT_FALSE(isRed(t.d->StartZEd));
    EXPECT_TRUE(t.d->CalcBtn->isEnabled());
    // The stop now equals the start of -2 while 100 steps are still set, so the whole axis is
    // marked and not only the box that was typed in.
    retype(t.d->StopXEd, "-2");
    EXPECT_TRUE(isRed(t.d->StartXEd));
    EXPECT_FALSE(t.d->CalcBtn->isEnabled());
}

TEST(SetupDialog, UnderGroundHintOverGround) {
    // The last argument puts the model over ground; Z 1.2 lies above it, so the dialog opens with
    // OK on.
    Dialog t(squareGrid(), false, false, true);
    t.show();
    EXPECT_TRUE(t.d->CalcBtn->isEnabled());
    // Only the start is at ground level, so only its box gets the hint. With the stop still at 1.2
    // and 0 steps, the axis is not a plane either.
    retype(t.d->StartZEd, "0");
    EXPECT_EQ(t.d->StartZEd->toolTip(), "Under ground");
    EXPECT_EQ(t.d->StopZEd->toolTip(), "");
    EXPECT_TRUE(isRed(t.d->StartZEd));
    EXPECT_FALSE(t.d->CalcBtn->isEnabled());
    // The same Z in free space is only a wrong plane until the stop follows.
    retype(t.d->StopZEd, "0");
    EXPECT_EQ(t.d->StopZEd->toolTip(), "Under ground");
    EXPECT_FALSE(t.d->CalcBtn->isEnabled());
    retype(t.d->StartZEd, "0.5");
    retype(t.d->StopZEd, "0.5");
    EXPECT_EQ(t.d->StartZEd->toolTip(), "");
    EXPECT_TRUE(t.d->CalcBtn->isEnabled());
}

// The same rules as in the core's OK test, driven through the radio buttons. What matters here is
// that a click can move the selection itself and that OK is worked out again after each change.
TEST(SetupDialog, OkRulesWithLoadedSets) {
    {
        Dialog t(squareGrid(), true, false);
        t.show();
        EXPECT_FALSE(t.d->CalcBtn->isEnabled()); // E is loaded on this grid
        clickRadio(t.d->FielRG->button(2));
        EXPECT_EQ(t.d->FielRG->itemIndex(), 1); // E + H with E done: H
        EXPECT_TRUE(t.d->CalcBtn->isEnabled());
        // Going back to E on the unchanged grid switches OK off again, because that set is already
        // there.
        clickRadio(t.d->FielRG->button(0));
        EXPECT_FALSE(t.d->CalcBtn->isEnabled());
        press(t.d->StepsXUD, false); // another grid: E can be computed again
        EXPECT_TRUE(t.d->CalcBtn->isEnabled());
    }
    {
        Dialog t(squareGrid(), true, true);
        t.show();
        // With both sets loaded there is no missing one to switch to, so the choice of both stays
        // and OK is off.
        clickRadio(t.d->FielRG->button(2));
        EXPECT_EQ(t.d->FielRG->itemIndex(), 2);
        EXPECT_FALSE(t.d->CalcBtn->isEnabled());
    }
}

TEST(SetupDialog, LanguageLinesAreAppliedAtEveryShow) {
    Dialog t;
    // The leading number of a line chooses the caption it replaces, not its place in the list. The
    // start and stop captions get the unit appended, so "3 Anfang " becomes "Anfang (m)" with a
    // single blank.
    t.d->setLanguageLines({"0 Berechnung einrichten", "1 Rechnen", "2 Abbruch", "3 Anfang ",
                           "4 Ende ", "5 Schritte", "6 Feld", "7 ignored"});
    t.show();
    EXPECT_EQ(t.d->windowTitle(), "Berechnung einrichten");
    EXPECT_EQ(t.d->CalcBtn->text(), "Rechnen");
    EXPECT_EQ(t.d->CancelBtn->text(), "Abbruch");
    EXPECT_EQ(t.d->StartLb->text(), "Anfang (m)");
    EXPECT_EQ(t.d->StopLb->text(), "Ende (m)");
    EXPECT_EQ(t.d->StepsLb->text(), "Schritte");
    EXPECT_EQ(t.d->FielRG->title(), "Feld");
    // New lines take effect at the next show, so the dialog is hidden before they are set.
    t.d->hide();
    // Lines a language does not give keep what they showed.
    t.d->setLanguageLines({"0 Nur"});
    t.show();
    EXPECT_EQ(t.d->windowTitle(), "Nur");
    EXPECT_EQ(t.d->CalcBtn->text(), "Rechnen");
    t.d->hide();
    t.d->setLanguageLines({});
    t.show();
    EXPECT_EQ(t.d->windowTitle(), "Nur");
    // The unit must not be added a second time when the dialog is shown again without a new
    // caption.
    EXPECT_EQ(t.d->StartLb->text(), "Anfang (m)");
    EXPECT_EQ(t.d->FielRG->title(), "Feld");
}

TEST(SetupDialog, EscapeClosesWithoutApplyingTheGrid) {
    Dialog t;
    t.show();
    retype(t.d->StopXEd, "1.5");
    QTest::keyClick(t.d.get(), Qt::Key_Escape);
    EXPECT_FALSE(t.d->isVisible());
    EXPECT_EQ(t.d->result(), QDialog::Rejected);
    // Code outside the dialog learns of the abort through this shared state, beside the dialog's
    // own result.
    EXPECT_TRUE(calcState().cancel);
    EXPECT_EQ(fieldStore().view.xStop, 2); // as before: nothing applied
    // Cancel applies nothing either.
    t.show();
    retype(t.d->StopXEd, "1.5");
    QTest::mouseClick(t.d->CancelBtn, Qt::LeftButton);
    EXPECT_EQ(fieldStore().view.xStop, 2);
}

namespace {

// A dialog set up for a complete run in a folder of its own, with the test solver in place of the
// real one. The request, the result, the log and the work folder all end up under this folder.
struct RunSetup {
    explicit RunSetup(const std::string& name) : dir(calcTempDir(name)) {
        // The blank in the name checks on each run that the path reaches the solver as one
        // argument.
        model = dir / "model one.wzk";
        writeBytes(model, modelBytes({}));
        result = dir / "result.vrd";
        log = dir / "solver.log";
        t.d->ModelFile = QString::fromStdString(model.string());
        t.d->ResultFile = QString::fromStdString(result.string());
        t.d->SolverProgram = VIREO_TEST_SOLVER;
        // Replaces the program folder that Dialog had set, so that files written there can be
        // found under dir.
        t.d->ProgramDir = QString::fromStdString(dir.string());
        t.d->Host.setGrid = [this](const ViewExtents&) { ++gridsSet; };
    }
    int exec(std::function<void()> whileShown) {
        // The dialog's exec does not return until it closes, so the actions have to be queued
        // before it is called. The zero timer fires inside its event loop, and the action must in
        // the end close the dialog or the test hangs.
        QTimer::singleShot(0, [this, whileShown] {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(t.d.get()));
            whileShown();
        });
        return t.d->exec();
    }
    std::filesystem::path dir, model, result, log;
    Dialog t;
    int gridsSet = 0;
};

} // namespace

// The complete good path: the boxes become the request, the solver turns the request into a
// result, and the dialog closes and publishes the new grid. Both files are read back, so a value
// lost on either leg shows.
TEST(SetupDialog, OkWritesTheRequestRunsTheSolverAndCloses) {
    RunSetup r("dialogok");
    SolverEnv env{{"VIREO_TESTSOLVER_LOG", r.log.c_str()}};
    const int rc = r.exec([&] {
        // One press takes X from 100 to 98 steps, which is 99 points in the request, in the result
        // and in the view.
        press(r.t.d->StepsXUD, false); // 98 steps on X
        clickRadio(r.t.d->FielRG->button(2));
        QTest::mouseClick(r.t.d->CalcBtn, Qt::LeftButton);
    });
    EXPECT_EQ(rc, QDialog::Accepted);
    EXPECT_TRUE(r.t.d->lastRunSucceeded());
    EXPECT_TRUE(r.t.messages.isEmpty()) << r.t.messages.join("\n").toStdString();
    EXPECT_GT(r.gridsSet, 0);
    GridSpec req;
    std::string error;
    ASSERT_TRUE(readRequest((r.dir / "temp.vrdt").string(), req, error)) << error;
    EXPECT_EQ(req.fieldKind, 2);
    EXPECT_EQ(req.nx, 99);
    EXPECT_EQ(req.ny, 101);
    EXPECT_EQ(req.nz, 1);
    EXPECT_EQ(req.zStart, 1.2);
    VrdData data;
    ASSERT_TRUE(readVrdFile(r.result.string(), data, error)) << error;
    // Kind 3 in the result is the answer to kind 2 in the request; both mean E and H.
    EXPECT_EQ(data.header.kind, 3);
    EXPECT_EQ(data.header.grid.nx, 99);
    // The new grid became the view extents; the old sets no longer count as loaded.
    EXPECT_EQ(fieldStore().view.nx, 99);
    EXPECT_FALSE(fieldStore().anyLoaded);
    EXPECT_EQ(r.t.d->CalcBtn->text(), "OK");
}

TEST(SetupDialog, CancelDuringTheRunEndsTheSolver) {
    RunSetup r("dialogcancel");
    // The solver would sleep for 60 seconds. The test allows less than 30, so passing means that
    // the process was ended and not waited for.
    SolverEnv env{{"VIREO_TESTSOLVER_LOG", r.log.c_str()}, {"VIREO_TESTSOLVER_DELAY_MS", "60000"}};
    QElapsedTimer t;
    t.start();
    bool offDuringRun = false, busyDuringRun = false;
    const int rc = r.exec([&] {
        // The timer is armed before OK is pressed, so that it fires while the solver runs. It only
        // records what it sees; the checks follow once the dialog has closed.
        QTimer::singleShot(400, [&] {
            offDuringRun = !r.t.d->CalcBtn->isEnabled();
            busyDuringRun = r.t.d->busy() && r.t.d->isVisible();
            // Trying to close while it runs is refused (and asks the run to end).
            QTest::mouseClick(r.t.d->CancelBtn, Qt::LeftButton);
        });
        QTest::mouseClick(r.t.d->CalcBtn, Qt::LeftButton);
    });
    EXPECT_EQ(rc, QDialog::Rejected);
    EXPECT_TRUE(offDuringRun);
    EXPECT_TRUE(busyDuringRun);
    EXPECT_LT(t.elapsed(), 30000);
    // The solver writes its process number to the log, which lets the test ask the system whether
    // that process is gone rather than rely on the dialog's word.
    EXPECT_TRUE(processGone(loggedPid(r.log)));
    EXPECT_FALSE(std::filesystem::exists(r.result));
    // A cancel is the user's own wish, so it ends without a message, unlike the failures in the
    // next test.
    EXPECT_TRUE(r.t.messages.isEmpty());
}

// Three ways a run can fail to start. The first two close the dialog as rejected with exactly one
// message; the third never gets as far as a run.
TEST(SetupDialog, FailuresCloseAsCancelledWithTheReason) {
    {
        // The request cannot be written: the solver is not started.
        RunSetup r("dialognoreq");
        SolverEnv env{{"VIREO_TESTSOLVER_LOG", r.log.c_str()}};
        // The request goes beside the model, so a model path in a folder that does not exist makes
        // writing the request fail.
        const auto missing = r.dir / "gone" / "m.wzk";
        r.t.d->ModelFile = QString::fromStdString(missing.string());
        const int rc = r.exec([&] { QTest::mouseClick(r.t.d->CalcBtn, Qt::LeftButton); });
        EXPECT_EQ(rc, QDialog::Rejected);
        ASSERT_EQ(r.t.messages.size(), 1);
        EXPECT_NE(r.t.messages[0].indexOf((r.dir / "gone" / "temp.vrdt").c_str()), -1);
        EXPECT_NE(r.t.messages[0].indexOf("No such file or directory"), -1);
        // The solver creates the log, so its absence proves that no process was started.
        EXPECT_FALSE(std::filesystem::exists(r.log));
    }
    {
        // The solver cannot be started.
        RunSetup r("dialognostart");
        r.t.d->SolverProgram = QString::fromStdString((r.dir / "VRSolver32.exe").string());
        const int rc = r.exec([&] { QTest::mouseClick(r.t.d->CalcBtn, Qt::LeftButton); });
        EXPECT_EQ(rc, QDialog::Rejected);
        ASSERT_EQ(r.t.messages.size(), 1);
        EXPECT_NE(r.t.messages[0].indexOf("VRSolver32.exe"), -1);
        EXPECT_EQ(r.t.d->CalcBtn->text(), "OK");
        EXPECT_FALSE(r.t.d->CalcBtn->isEnabled());
    }
    {
        // A wrong grid keeps the dialog open: OK is off and nothing runs.
        RunSetup r("dialogwrong");
        SolverEnv env{{"VIREO_TESTSOLVER_LOG", r.log.c_str()}};
        bool stillShown = false;
        const int rc = r.exec([&] {
            r.t.d->StopXEd->setText("-2");
            r.t.d->CalcBtn->setEnabled(true); // as a stale state would leave it
            // The click has to check the boxes again by itself, because the enabled state of the
            // button may be out of date. Nothing runs and the dialog stays open.
            QTest::mouseClick(r.t.d->CalcBtn, Qt::LeftButton);
            stillShown = r.t.d->isVisible();
            // Closes the dialog, since exec would otherwise not return.
            QTest::mouseClick(r.t.d->CancelBtn, Qt::LeftButton);
        });
        EXPECT_TRUE(stillShown);
        EXPECT_EQ(rc, QDialog::Rejected);
        EXPECT_FALSE(std::filesystem::exists(r.log));
    }
}

TEST(SetupDialog, BoxesReadAsTypedWithoutMessages) {
    Dialog t;
    t.show();
    ASSERT_TRUE(t.d->CalcBtn->isEnabled());
    // The cases share one dialog and build on each other: OK is on only when every box is right,
    // so each box has to end on a valid text before the next one is tried. X steps end at 60 and
    // the power at 50, which the checks after the loop rely on.
    struct Case {
        TEdit* box;
        const char* typed;
        bool red;
    } cases[] = {
        {t.d->StopXEd, "", true},      // emptied
        {t.d->StopXEd, "-", true},     // half typed
        {t.d->StopXEd, "2.5", false},  //
        {t.d->StepsXEd, "51", true},   // steps keep the up-downs' even counts
        {t.d->StepsXEd, "8", true},    // below their range
        {t.d->StepsXEd, "102", true},  // above it
        {t.d->StepsXEd, "60", false},  //
        {t.d->StepsYEd, "1a2", false}, // only digits are taken: "12"
        {t.d->PowerEd, "", true},      // the power
        {t.d->PowerEd, "0", true},     //
        {t.d->PowerEd, "-5", true},    //
        {t.d->PowerEd, "50", false},   //
    };
    for (const Case& c : cases) {
        retype(c.box, c.typed);
        EXPECT_EQ(isRed(c.box), c.red) << c.box->objectName().toStdString() << " " << c.typed;
        EXPECT_EQ(t.d->CalcBtn->isEnabled(), !c.red) << c.typed;
    }
    EXPECT_EQ(t.d->StepsYEd->text(), "12");
    EXPECT_TRUE(t.messages.isEmpty()) << t.messages.join("\n").toStdString();
    // A typed count goes on with the up-downs.
    press(t.d->StepsXUD, true);
    EXPECT_EQ(t.d->StepsXEd->text(), "62");
    EXPECT_DOUBLE_EQ(t.d->typedPower(), 50);
    // Z: a typed count over a range.
    retype(t.d->StopZEd, "2");
    EXPECT_FALSE(t.d->CalcBtn->isEnabled()); // 1.2 .. 2 on one level
    // Four steps between 1.2 and 2 make a valid range, so the red goes from the Z boxes and OK
    // comes back without the start being touched.
    retype(t.d->StepsZEd, "4");
    EXPECT_TRUE(t.d->CalcBtn->isEnabled());
    EXPECT_FALSE(isRed(t.d->StartZEd));
}

TEST(SetupDialog, TheFrequencyBoxOffersTheDecksAndTakesAnyOther) {
    Dialog t;
    // Even a single frequency is shown in the box, as a number with its unit.
    t.d->Frequencies = {145};
    t.show();
    ASSERT_TRUE(t.d->FreqCB->isVisible());
    EXPECT_EQ(t.d->FreqCB->currentText(), "145 MHz");
    EXPECT_TRUE(t.d->firstFrequencyChosen());
    t.d->hide();
    // The two lists run in parallel: 144, 145 and 146 belong to card 0 and 430 to card 1. They are
    // set while the dialog is hidden and taken over by the next show.
    t.d->Frequencies = {144, 145, 146, 430};
    t.d->FrequencyCards = {0, 0, 0, 1};
    t.show();
    ASSERT_TRUE(t.d->FreqCB->isVisible());
    ASSERT_EQ(t.d->FreqCB->count(), 4);
    EXPECT_EQ(t.d->FreqCB->currentText(), "144 MHz");
    EXPECT_EQ(t.d->frequencyIndex(), 0);
    t.d->FreqCB->setFocus();
    // Real key presses move from 144 to 146, so index 2 shows that the selection and the list
    // order agree.
    QTest::keyClick(t.d->FreqCB, Qt::Key_Down);
    QTest::keyClick(t.d->FreqCB, Qt::Key_Down);
    EXPECT_EQ(t.d->frequencyIndex(), 2);
    // Typed: any frequency above 0, with the run of the FR card it belongs to.
    struct Typed {
        const char* text;
        bool ok;
        double mhz;
        int card;
    } typed[] = {
        {"150", true, 150, 0},
        {"144.1234567 MHz", true, 144.1234567, 0},
        {"430.0001", true, 430.0001, 1},
        {"0", false, 0, 0},
        {"-5", false, 0, 0},
        {"abc", false, 0, 0},
    };
    for (const Typed& c : typed) {
        t.d->FreqCB->setEditText(c.text);
        // The start values cannot pass for an answer: no expected frequency is 0 and no card is
        // -1, so outputs left unset are noticed.
        double mhz = 0;
        int card = -1;
        EXPECT_EQ(t.d->chosenFrequency(mhz, card), c.ok) << c.text;
        EXPECT_EQ(t.d->CalcBtn->isEnabled(), c.ok) << c.text;
        EXPECT_EQ(isRed(t.d->FreqCB->lineEdit()), !c.ok) << c.text;
        // Text that differs from the deck's first entry must not count as that entry, whether it
        // reads as a frequency or not.
        EXPECT_FALSE(t.d->firstFrequencyChosen()) << c.text;
        if (c.ok) {
            EXPECT_EQ(mhz, c.mhz) << c.text;
            EXPECT_EQ(card, c.card) << c.text;
        }
    }
}

TEST(SetupDialog, ThePowerTypedIsThePowerOfTheRun) {
    RunSetup r("dialogpower");
    // The power given before the show fills the box, with its decimals kept. The typed 50 then has
    // to reach four places: the request, the solver's result header and, after the run, this
    // member.
    r.t.d->Power = 36.565;
    const int rc = r.exec([&] {
        EXPECT_EQ(r.t.d->PowerEd->text(), "36.565");
        retype(r.t.d->PowerEd, "50");
        QTest::mouseClick(r.t.d->CalcBtn, Qt::LeftButton);
    });
    EXPECT_EQ(rc, QDialog::Accepted);
    GridSpec req;
    std::string error;
    ASSERT_TRUE(readRequest((r.dir / "temp.vrdt").string(), req, error)) << error;
    EXPECT_EQ(req.power, 50);
    VrdData data;
    ASSERT_TRUE(readVrdFile(r.result.string(), data, error)) << error;
    EXPECT_EQ(data.header.power, 50);
    EXPECT_EQ(r.t.d->Power, 50);
}

TEST(SetupDialog, TheProgressBarFollowsTheSolver) {
    RunSetup r("dialogprogress");
    // 101 rows: the test solver reports each one, 10 ms apart.
    SolverEnv env{{"VIREO_TESTSOLVER_PROGRESS_MS", "10"}};
    std::vector<int> values;
    QString elapsed;
    QTimer look;
    // Samples the bar from outside at 50 ms intervals while the dialog runs its own event loop.
    // About a second of work gives some twenty samples, well above the three that are needed.
    QObject::connect(&look, &QTimer::timeout, [&] {
        // A maximum of 0 is Qt's busy bar, which has no meaningful value, so samples from before
        // the first progress report are left out.
        if (r.t.d->busy() && r.t.d->RunPB->maximum() > 0)
            values.push_back(r.t.d->RunPB->value());
        if (r.t.d->busy())
            elapsed = r.t.d->ElapsedLb->text();
    });
    look.start(50);
    const int rc = r.exec([&] { QTest::mouseClick(r.t.d->CalcBtn, Qt::LeftButton); });
    EXPECT_EQ(rc, QDialog::Accepted);
    ASSERT_GE(values.size(), 3u);
    EXPECT_GT(values.back(), values.front());
    // Progress may stand still between samples but must not fall back. The scale ends at 1000.
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_LE(values.back(), 1000);
    // Once part of the grid is done: the time left.
    EXPECT_TRUE(elapsed.endsWith(" s left")) << elapsed.toStdString();
}

TEST(SetupDialog, ASolverWithoutProgressGetsAnIndefiniteBarAndCancelEndsItAtOnce) {
    RunSetup r("dialogindefinite");
    SolverEnv env{{"VIREO_TESTSOLVER_LOG", r.log.c_str()}, {"VIREO_TESTSOLVER_DELAY_MS", "60000"}};
    bool indefinite = false;
    QString elapsed;
    QElapsedTimer t;
    t.start();
    const int rc = r.exec([&] {
        // 1300 ms lies between the first and the second full second, so the label has to read "1
        // s" when it is sampled.
        QTimer::singleShot(1300, [&] {
            // With a maximum of 0 the bar only shows that something is going on, which is right as
            // long as the solver has reported nothing.
            indefinite = r.t.d->busy() && r.t.d->RunPB->maximum() == 0;
            elapsed = r.t.d->ElapsedLb->text();
            QTest::mouseClick(r.t.d->CancelBtn, Qt::LeftButton);
        });
        QTest::mouseClick(r.t.d->CalcBtn, Qt::LeftButton);
    });
    EXPECT_EQ(rc, QDialog::Rejected);
    EXPECT_TRUE(indefinite);
    EXPECT_EQ(elapsed, "1 s");
    // The limit is much tighter than in the earlier cancel test: after 1.3 seconds of running,
    // little time is left for ending the process.
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_TRUE(processGone(loggedPid(r.log)));
}

// A deck with a sweep is not edited for a single frequency. The dialog writes a copy with a
// changed FR card into a work folder and gives that copy to the solver.
TEST(SetupDialog, ASweepFrequencyIsComputedFromACopyOfTheDeck) {
    RunSetup r("dialogsweep");
    const auto deckDir = r.dir / "decks";
    std::filesystem::create_directories(deckDir);
    const auto deck = deckDir / "sweep.nec";
    // The FR card asks for 3 frequencies from 144 in steps of 1, which are the 144, 145 and 146
    // set as the dialog's choices below.
    writeFileBytes(deck, "GW 1 5 0 0 0 0 0 1 0.01\nGE 0\nEX 0 1 3 0 1 0\nFR 0 3 0 0 144 1\nEN\n");
    r.t.d->ModelFile = QString::fromStdString(deck.string());
    r.t.d->Frequencies = {144, 145, 146};
    SolverEnv env{{"VIREO_TESTSOLVER_LOG", r.log.c_str()}};
    const int rc = r.exec([&] {
        r.t.d->FreqCB->setFocus();
        QTest::keyClick(r.t.d->FreqCB, Qt::Key_Down);
        QTest::mouseClick(r.t.d->CalcBtn, Qt::LeftButton);
    });
    EXPECT_EQ(rc, QDialog::Accepted);
    const auto lines = loggedLines(r.log);
    ASSERT_GE(lines.size(), 3u);
    // The third line of the solver's log holds the model path it was given, so this is the file
    // really computed and not a guess at the copy's name.
    const std::filesystem::path model = lines[2];
    EXPECT_EQ(model.parent_path(), r.dir / "sweep"); // the work folder: the program's here
    // The copy's card asks for one frequency at 145 with an increment of 0, in place of the
    // three-step sweep.
    EXPECT_NE(fileBytes(model).find("FR 0 1 0 0 145 0\n"), std::string::npos) << fileBytes(model);
    // Nothing was written beside the deck.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(deckDir), {}), 1);

    // A frequency typed is written into the copy exactly.
    const int typed = r.exec([&] {
        r.t.d->FreqCB->setEditText("144.1234567");
        QTest::mouseClick(r.t.d->CalcBtn, Qt::LeftButton);
    });
    EXPECT_EQ(typed, QDialog::Accepted);
    EXPECT_NE(fileBytes(model).find("FR 0 1 0 0 144.1234567 0\n"), std::string::npos)
        << fileBytes(model);
}

// While OK is off, the line under the boxes says which box and what it needs; Return does
// nothing then, and with OK on it runs the calculation as OK does.
TEST(SetupDialog, ReturnPressesOkAndTheLineSaysWhyItIsOff) {
    // The dialog is opened over ground, as one of the lines below can only appear there.
    Dialog t(squareGrid(), false, false, true);
    t.show();
    EXPECT_TRUE(t.d->CalcBtn->isEnabled());
    EXPECT_TRUE(t.d->CalcBtn->isDefault());
    EXPECT_EQ(t.d->NoteLb->text(), "");
    // Each case breaks one box of a valid grid. With Z start at 0 two rules are broken, since the
    // stop is still 1.2 with 0 steps; the expected line shows that the ground rule is named first.
    const struct {
        TEdit* box;
        const char* typed;
        const char* line;
    } cases[] = {
        {t.d->StartXEd, "-", "X start: a number, in metres"},
        {t.d->StepsYEd, "7", "Y steps: an even count from 10 to 100"},
        {t.d->StepsZEd, "102", "Z steps: an even count from 0 to 100"},
        {t.d->StopYEd, "-2", "Y: start and stop must differ for 2 steps or more"},
        {t.d->StopZEd, "1.5", "Z: with 0 steps, start and stop must be equal"},
        {t.d->StartZEd, "0", "Z: over ground, start and stop must be above 0"},
        {t.d->PowerEd, "0", "Power: a number above 0 W"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The old text is put back at the end of each round, so every case starts from a valid
        // dialog and its line can only come from its own box.
        const QString before = c.box->text();
        retype(c.box, c.typed);
        EXPECT_FALSE(t.d->CalcBtn->isEnabled());
        EXPECT_EQ(t.d->NoteLb->text(), c.line);
        QTest::keyClick(c.box, Qt::Key_Return);
        EXPECT_TRUE(t.d->isVisible()); // nothing ran, nothing closed
        retype(c.box, before);
        EXPECT_TRUE(t.d->CalcBtn->isEnabled());
        EXPECT_EQ(t.d->NoteLb->text(), "");
    }
    t.d->hide();

    // This creates a second dialog and refills the shared store, so the first one is finished with
    // and hidden before.
    RunSetup r("dialog-return");
    SolverEnv env{{"VIREO_TESTSOLVER_LOG", r.log.c_str()}};
    const int rc = r.exec([&] {
        press(r.t.d->StepsXUD, false);
        // The key goes to the box, not to the button, so the run starts only if the dialog passes
        // Return on to its default button.
        QTest::keyClick(r.t.d->StepsXEd, Qt::Key_Return);
    });
    EXPECT_EQ(rc, QDialog::Accepted);
    EXPECT_TRUE(r.t.d->lastRunSucceeded());
    EXPECT_TRUE(std::filesystem::exists(r.result));
}

// "From antenna" puts back the first grid from the wires over a shown field's grid; the count of
// points and the time the last run's rate gives stand beside OK.
TEST(SetupDialog, FromAntennaAndTheEstimate) {
    Dialog t;
    EXPECT_FALSE(t.d->FromAntennaBtn->isEnabled() && t.d->isVisible());
    // The counts are points: 21, 11 and 1 appear in the boxes as 20, 10 and 0 steps, and their
    // product gives the 231 points of the estimate.
    ViewExtents antenna{-1, 1, -0.5, 0.5, 0.207, 0.207, 21, 11, 1};
    t.d->AntennaGrid = antenna;
    // A rate of 0 stands for no known rate, so the line gives the count of points without a time.
    t.d->PointsPerSecond = 0;
    t.show();
    EXPECT_EQ(t.d->EstimateLb->text(), "10201 points"); // 101 x 101 x 1, no rate known yet
    ASSERT_TRUE(t.d->FromAntennaBtn->isEnabled());
    QTest::mouseClick(t.d->FromAntennaBtn, Qt::LeftButton);
    QStringList boxes;
    for (int tag = 1; tag <= 9; ++tag)
        boxes << t.d->box(tag)->text();
    // The order follows the tags: the three starts, the three stops, then the steps.
    EXPECT_EQ(boxes, QStringList({"-1", "-0.5", "0.207", "1", "0.5", "0.207", "20", "10", "0"}));
    EXPECT_EQ(t.d->EstimateLb->text(), "231 points");
    t.d->PointsPerSecond = 2;
    // 1111 points at 2 a second take 555.5 seconds, a little over 9 minutes, which is shown as 10.
    retype(t.d->StepsXEd, "100"); // 101 x 11: 1111 points at 2 a second
    EXPECT_EQ(t.d->EstimateLb->text(), "1111 points, about 10 min");
    t.d->PointsPerSecond = 100;
    // 41 x 11 gives 451 points, and at 100 a second 4.51 seconds, shown as 5.
    retype(t.d->StepsXEd, "40");
    EXPECT_EQ(t.d->EstimateLb->text(), "451 points, about 5 s");
    retype(t.d->StepsXEd, "7");
    EXPECT_EQ(t.d->EstimateLb->text(), ""); // no count for a box that does not read
    t.d->hide();
    // Without a grid from the wires there is nothing to put back, so the next show has to switch
    // the button off again.
    t.d->AntennaGrid.reset();
    t.show();
    EXPECT_FALSE(t.d->FromAntennaBtn->isEnabled());
}
