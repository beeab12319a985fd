/*
 * Checks the application from three sides: windows built inside the test process, the built vireo
 * program run as a child process, and the JSON text helpers called directly. The window tests
 * write small field files with writeVrd, let the start timer or FileOpen1Accept load them, and
 * then compare the controls, the Engine and fieldStore() with the grid that was written. The
 * store, StartupFileName, ResultFileName and the application object live outside the window, so a
 * test that changes them has to put them back or start from a reset state. Loading at start
 * happens from a timer, which is why those tests wait on the event loop before they look at
 * results. The command-line tests compare exit code, stdout and stderr, and also what is left on
 * disk.
 */
#include "apptest.h"

#include "application.h"
#include "infocmd.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QRadioButton>
#include <QTimer>

#include <fstream>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>

// findChild looks up the Qt object name at run time, so a renamed or dropped control fails here
// and not in the compiler. The checks after the loop pin the state of a window with no file: scale
// entry 1 has to agree with the Engine's ScaleMode 1 and its unit dB.
TEST(MainWindow, ControlsCarryTheirNames) {
    auto w = openWindow();
    for (const char* name :
         {"VRGLPan",    "Img",       "SlicePan",  "NormalCB", "SliceDataCB", "FlatCB",
          "XYZRB",      "XYFRB",     "XPan",      "YPan",     "ZPan",        "SlXLb",
          "XSlMinLb",   "XSlMaxLb",  "XSlMin",    "XSlPls",   "ZSlPls",      "BedinPan",
          "ZoomLb",     "PowerCB",   "FielRG",    "ScaleRG",  "SliceCB",     "SliceRegCB",
          "Slice2DPan", "SliceXRB",  "SliceYRB",  "CalcBtn",  "DrawTimer",   "RepaintTimer",
          "StartTimer", "SaveTimer", "Open1",     "Save1",    "SaveBild",    "Close1",
          "Vp1",        "Set2",      "SliceNorm", "Col1",     "N6",          "N3DFont",
          "N2DFont1",   "N11"})
        EXPECT_NE(w->findChild<QObject*>(name), nullptr) << name;
    EXPECT_FALSE(w->Save1->isVisible());
    EXPECT_EQ(w->Save1->shortcut(), QKeySequence("Ctrl+S"));
    EXPECT_EQ(w->FileOpen1->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(w->PowerCB->currentText(), "100");
    EXPECT_FALSE(w->PowerCB->isEnabled());
    EXPECT_TRUE(w->RepaintTimer->isActive());
    EXPECT_EQ(w->RepaintTimer->interval(), 500);
    EXPECT_EQ(w->ScaleRG->itemIndex(), 1);
    EXPECT_EQ(w->Engine->ScaleMode, 1);
    EXPECT_EQ(w->Engine->UnitText, "dB");
}

TEST(MainWindow, NoArgumentsOpensNothing) {
    auto w = openWindow();
    const QString caption = w->windowTitle();
    EXPECT_TRUE(w->StartTimer->isActive());
    // Long enough for the start timer to fire and stop. Without the wait the checks below would
    // pass merely because nothing had happened yet.
    QTest::qWait(700);
    EXPECT_FALSE(w->StartTimer->isActive());
    EXPECT_EQ(w->windowTitle(), caption);
    EXPECT_FALSE(fieldStore().anyLoaded);
    // With nothing loaded the slice index is -1, which no slider position can be, since those
    // count from 0.
    EXPECT_EQ(fieldStore().slice.x, -1);
}

TEST(MainWindow, StartupFileWithCapitalExtension) {
    const auto dir = appTempDir("caps");
    const QString file = QString::fromStdString((dir / "data.vrd").string());
    // The grid is 101 x 100 x 1 points with power 250. The odd and the even count exercise both
    // ways of finding the middle index, and the single Z plane exercises the flat case.
    writeVrd(file.toStdString(), 101, 100, 1, 250);
    const QString caps = QString::fromStdString((dir / "DATA.VRD").string());
    std::filesystem::rename(dir / "data.vrd", dir / "DATA.VRD");

    // The first argument is the file to open and the second the result file; the two after them
    // must have no effect.
    auto w = openWindow({caps, "/tmp/result.vrd", "ignored", "also ignored"});
    EXPECT_EQ(StartupFileName, caps);
    EXPECT_EQ(ResultFileName, "/tmp/result.vrd");
    // The start timer does the loading, so the test has to run the event loop here. It stops on
    // failure, because the values below mean nothing without a file.
    ASSERT_TRUE(waitFor([] { return fieldStore().anyLoaded; }));
    EXPECT_EQ(w->windowTitle(), "Near field  " + caps);
    EXPECT_EQ(w->PowerCB->currentText(), "250");
    EXPECT_EQ(w->XSliceTB->maximum(), 100);
    // The slider starts at the middle index, rounded down: 100 / 2 = 50 for X and 99 / 2 = 49 for
    // Y. X runs from -1 to 1 in steps of 0.02, so index 50 is 0.000 m. With 100 points over the
    // same span the step is 2 / 99, and index 49 lies at -0.010 m.
    EXPECT_EQ(w->XSliceTB->value(), 50);
    EXPECT_EQ(w->XSliceTB->tickInterval(), 5);
    EXPECT_EQ(w->SlXLb->text(), "X = 0.000 m");
    EXPECT_EQ(w->SlYLb->text(), "Y = -0.010 m");
    EXPECT_EQ(w->YSliceTB->value(), 49);
    // One Z plane leaves nothing to slide through, so the Z controls and FlatCB are disabled and
    // the XY choice is checked.
    EXPECT_FALSE(w->ZSliceTB->isEnabled());
    EXPECT_FALSE(w->ZPan->isEnabled());
    EXPECT_FALSE(w->FlatCB->isEnabled());
    EXPECT_TRUE(w->XYFRB->isChecked());
    EXPECT_EQ(w->XSlMinLb->text(), "-1");
    const auto& s = fieldStore();
    EXPECT_EQ(s.slice.x, 50);
    EXPECT_EQ(s.slice.y, 49);
    EXPECT_EQ(s.slice.z, 0);
    EXPECT_EQ(w->Engine->NX, 101);
    EXPECT_EQ(w->Engine->XStop, 1.0);
    // writeVrd numbers the E magnitudes from 1 upwards, so the largest one equals the number of
    // points.
    EXPECT_EQ(w->Engine->DataMax, 101.0 * 100.0);
    EXPECT_TRUE(w->SliceCB->isEnabled());
}

// A file opened before the start timer fires replaces the start file: the timer opens
// nothing afterwards, and what the user did with the file stays.
TEST(MainWindow, AFileOpenedBeforeTheStartTimerIsNotOpenedAgain) {
    const auto dir = appTempDir("start-then-open");
    const std::string first = (dir / "first.vrd").string(), second = (dir / "second.vrd").string();
    writeVrd(first, 5, 5, 1, 250);
    writeVrd(second, 21, 11, 1, 250);
    // This test builds the form itself, so it first clears the state that outlives a window.
    // Otherwise a file left from an earlier test could pass for one opened here.
    fieldStore() = FieldStore{};
    StartupFileName.clear();
    ResultFileName.clear();
    auto w = std::make_unique<TVireoForm>(QStringList{QString::fromStdString(first)});
    w->QuietMessages = true;
    w->show(); // starts the start timer
    ASSERT_TRUE(w->StartTimer->isActive());
    // This must come before the event loop runs again, while the timer is still pending; the check
    // above makes sure that it is.
    w->FileOpen1Accept(QString::fromStdString(second));
    ASSERT_EQ(w->XSliceTB->maximum(), 20);
    // Opening a file centres the slider, which would give 10 for the 21 points of the second file
    // or 2 for the 5 of the first. The value 3 is neither, so a late open of either file would
    // show.
    w->XSliceTB->setValue(3);
    QTest::qWait(w->StartTimer->interval() + 300);
    EXPECT_EQ(w->RememberedFileName, QString::fromStdString(second));
    EXPECT_EQ(fieldStore().e.grid.nx, 21);
    EXPECT_EQ(w->XSliceTB->value(), 3);
}

TEST(MainWindow, ReportOnCommandLineIsNotOpened) {
    const auto dir = appTempDir("report");
    const std::string report = (dir / "antenna.out").string();
    // The content is a valid field file under a report's name, so loading it would succeed. The
    // test therefore shows that the name decides, and that the file is passed over without a
    // message.
    writeVrd(report, 3, 3, 1); // whatever it holds, a report is not opened at start
    auto w = openWindow({QString::fromStdString(report)});
    const QString caption = w->windowTitle();
    QTest::qWait(700);
    EXPECT_FALSE(fieldStore().anyLoaded);
    EXPECT_EQ(w->windowTitle(), caption);
    EXPECT_TRUE(w->LastMessage.isEmpty());
}

TEST(MainWindow, InteractiveOpen) {
    const auto dir = appTempDir("open");
    const std::string good = (dir / "good.vrd").string();
    writeVrd(good, 4, 3, 2, 100, true);
    // An empty first argument means no start file, yet the second must still set the result file.
    auto w = openWindow({"", "/tmp/first-result.vrd"});
    // Lets the start timer run out, so that it cannot interfere with the opens below.
    QTest::qWait(600);
    EXPECT_EQ(ResultFileName, "/tmp/first-result.vrd");

    w->FileOpen1Accept(QString::fromStdString(good));
    EXPECT_TRUE(fieldStore().e.loaded && fieldStore().h.loaded);
    EXPECT_FALSE(fieldStore().currentIsH);
    EXPECT_EQ(w->windowTitle(), "Near field  " + QString::fromStdString(good));
    // Opening through the menu replaces the result name from the command line with temp.vrd in the
    // program's directory.
    EXPECT_EQ(ResultFileName, QDir(QCoreApplication::applicationDirPath()).filePath("temp.vrd"));
    EXPECT_EQ(w->RememberedFileName, QString::fromStdString(good));
    EXPECT_TRUE(w->DrawTimer->isActive());
    EXPECT_TRUE(w->ZSliceTB->isEnabled());
    // The slider counts planes from 0, so two planes give a maximum of 1, while ZSlPls is expected
    // to reach 2.
    EXPECT_EQ(w->ZSliceTB->maximum(), 1);
    EXPECT_EQ(w->ZSlPls->maximum(), 2);

    // Broken files: the whole message, and nothing of the file taken before the error was
    // found (caption, power box, sliders and both sets stay).
    const std::string bad = (dir / "bad.vrd").string();
    std::ofstream(bad, std::ios::binary) << "not a field file";
    const std::string badH = (dir / "badh.vrd").string(); // power 999, 5 x 2 x 1, E and H
    writeVrd(badH, 5, 2, 1, 999, true);
    {
        // Opening for both input and output keeps the existing content, so the eight bytes below
        // are replaced in place and the file length still matches the header.
        std::fstream f(badH, std::ios::in | std::ios::out | std::ios::binary);
        const double inf = INFINITY;
        // The offset skips the 240-byte header, ten E records and nine H records of 80 bytes; the
        // magnitude is the double at byte 72 of a record. That gives 240 + 800 + 720 + 72 = 1832
        // in a file of 1840 bytes. The E set before it is sound, so a reader that stored data as
        // it went would already have replaced the old E set when it met the error.
        f.seekp(240 + 10 * 80 + 9 * 80 + 72); // the last H record: record 20 of the file
        f.write(reinterpret_cast<const char*>(&inf), sizeof inf);
    }
    const std::string missing = (dir / "missing.vrd").string();
    const QString caption = w->windowTitle();
    const std::pair<std::string, std::string> broken[] = {
        {bad, bad + ": the file is shorter than the 240-byte header"},
        {badH, badH + ": point record 20 has a magnitude that is not a finite number"},
        {missing, missing + ": cannot open the file (" + std::strerror(ENOENT) + ")"},
    };
    for (const auto& [file, message] : broken) {
        SCOPED_TRACE(file);
        // Cleared in each round, so that a message left by the previous file cannot satisfy the
        // comparison.
        w->LastMessage.clear();
        w->FileOpen1Accept(QString::fromStdString(file));
        EXPECT_EQ(w->LastMessage.toStdString(), message);
        EXPECT_EQ(w->windowTitle(), caption);
        EXPECT_EQ(w->PowerCB->currentText(), "100");
        EXPECT_EQ(w->XSliceTB->maximum(), 3);
        EXPECT_EQ(w->YSliceTB->maximum(), 2);
        // Still the 4 x 3 x 2 = 24 points of good.vrd. Had badh.vrd leaked through, there would be
        // 10 points and power 999.
        EXPECT_EQ(fieldStore().e.points.size(), 24u);
        EXPECT_EQ(fieldStore().h.points.size(), 24u);
        EXPECT_EQ(fieldStore().power, 100);
        EXPECT_EQ(w->Engine->NX, 4);
    }

    // A NEC report through Open: imported, E replaced, the power box keeps the file's power.
    const QString report = QString(VIREO_FIXTURES) + "/report_classic.out";
    // Taken before the import, because the comparison below is about the box not changing,
    // whatever it shows.
    const QString shownPower = w->PowerCB->currentText();
    w->LastMessage.clear();
    w->FileOpen1Accept(report);
    EXPECT_TRUE(w->LastMessage.isEmpty()) << w->LastMessage.toStdString();
    EXPECT_EQ(w->windowTitle(), "Near field  " + report);
    EXPECT_EQ(fieldStore().e.points.size(), 6u);
    EXPECT_TRUE(fieldStore().h.loaded);
    EXPECT_EQ(w->PowerCB->currentText(), shownPower);
    EXPECT_EQ(w->XSliceTB->maximum(), 2);
}

TEST(MainWindow, ZoomFactorAndBarWidth) {
    auto w = openWindow();
    EXPECT_NEAR(w->ZoomFactor, 1.346855, 1e-6);
    // The three pairs fit 0.475005 x 1.015^pos, so each slider step scales the view by 1.5
    // percent. A fresh window already has the factor of position 70.
    const std::pair<int, double> zooms[] = {{0, 0.475005}, {70, 1.346855}, {100, 2.105242}};
    for (auto [pos, factor] : zooms) {
        w->ZoomTB->setValue(pos);
        EXPECT_NEAR(w->ZoomFactor, factor, 1e-6) << pos;
    }
    // The bar grows in proportion to the window, 210 pixels at a width of 1320, and stays at 210
    // beyond that. For 800 this is 800 x 210 / 1320 = 127.27, hence 127.
    const std::pair<int, int> widths[] = {{660, 105}, {1320, 210}, {2000, 210}, {800, 127}};
    for (auto [winWidth, bar] : widths) {
        w->resize(winWidth, 480);
        QCoreApplication::processEvents();
        w->FormResize();
        EXPECT_EQ(w->ZoomTB->width(), bar) << winWidth;
        // Both halves are rounded down separately. For a width of 800 and a bar of 127 that is 400
        // - 63 = 337, whereas (800 - 127) / 2 would give 336.
        EXPECT_EQ(w->ZoomTB->x(), w->width() / 2 - bar / 2);
    }
}

TEST(MainWindow, CloseEmptiesTheStore) {
    const auto dir = appTempDir("close");
    writeVrd((dir / "a.vrd").string(), 3, 3, 1);
    auto w = openWindow({QString::fromStdString((dir / "a.vrd").string())});
    ASSERT_TRUE(waitFor([] { return fieldStore().anyLoaded; }));
    // The window object still exists during the checks below, so it is closing, not destruction,
    // that has to empty the store and reset VRDraw.
    w->close();
    EXPECT_FALSE(fieldStore().e.loaded);
    EXPECT_EQ(fieldStore().pointCount, 0);
    EXPECT_EQ(VRDraw, nullptr);
}

namespace {

// Throws out of an event handler when it gets a QEvent::User, so the exception travels through the
// application's event delivery. Other events take the normal QObject path.
class Thrower : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User)
            throw std::runtime_error("conversion failed");
        return QObject::event(e);
    }
};

} // namespace

// Without a window no dialog may wait for a user: one that is shown all the same ends at once,
// rejected, and is named. The watchdog closes it and fails the test should the guard not work.
TEST(MainWindow, ACommandWithoutAWindowRefusesEveryDialog) {
    // The cast relies on the test program having created a VireoApplication as its application
    // object.
    auto* app = static_cast<VireoApplication*>(QCoreApplication::instance());
    // The flag belongs to the application that all tests here share, so it is switched back right
    // after exec(), before the checks.
    app->headless = true;
    app->refusedWindows.clear();
    QMessageBox box(QMessageBox::Question, "q", "Waits?", QMessageBox::Yes | QMessageBox::No);
    box.setObjectName("AskBox");
    bool watchdog = false;
    // The box is the timer's context object, so the callback is dropped if the box is destroyed
    // first and cannot touch the captured locals afterwards. It answers Yes, a result the checks
    // below rule out.
    QTimer::singleShot(10000, &box, [&] {
        watchdog = true;
        box.done(QMessageBox::Yes);
    });
    QElapsedTimer t;
    t.start();
    const int r = box.exec();
    app->headless = false;
    EXPECT_FALSE(watchdog);
    EXPECT_NE(r, int(QMessageBox::Yes));
    // The limit lies well under the watchdog's ten seconds, so a dialog that was ended late does
    // not count as refused.
    EXPECT_LT(t.elapsed(), 5000);
    // The list names a dialog by its object name, not by its title, which is "q" here.
    EXPECT_EQ(app->refusedWindows, QStringList({"AskBox"}));
    app->refusedWindows.clear();
}

TEST(Application, ExceptionsAreShownAndTheProgramGoesOn) {
    auto* app = static_cast<VireoApplication*>(QCoreApplication::instance());
    Thrower t;
    QEvent e(QEvent::User);
    // The handler never returned a result, so delivery reports the event as not handled. That this
    // line returns at all shows that the exception was caught on the way.
    EXPECT_FALSE(QCoreApplication::sendEvent(&t, &e));
    EXPECT_EQ(app->lastException, "conversion failed");
    // An int carries no message, so the text is empty; the call itself must not throw.
    EXPECT_EQ(VireoApplication::exceptionText(std::make_exception_ptr(42)), "");
}

namespace {

// The two output channels are kept apart so that tests can require one of them to be empty.
struct ProcessRun {
    int code;
    QString out, err;
};

// Runs the built program and blocks until it ends, for at most 20 seconds. The arguments go over
// as a list without a shell, so paths need no quoting.
ProcessRun runVireo(const QStringList& args) {
    QProcess p;
    p.start(QString(VIREO_BINARY_DIR) + "/vireo", args);
    p.waitForFinished(20000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

TEST(HeadlessInfo, GoodAndBadFiles) {
    const auto dir = appTempDir("info");
    const std::string good = (dir / "g.vrd").string();
    writeVrd(good, 4, 3, 2, 75, true);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    ProcessRun r = runVireo({"--info", QString::fromStdString(good)});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(o["file"].toString(), QString::fromStdString(good));
    EXPECT_EQ(o["power"].toDouble(), 75);
    const QJsonObject e = o["sets"].toObject()["E"].toObject();
    EXPECT_EQ(e["points"].toInt(), 24);
    // The 4 x 3 x 2 points carry the E magnitudes 1 to 24. The H values are a hundredth of those,
    // which makes the H maximum 0.24.
    EXPECT_EQ(e["min"].toDouble(), 1);
    EXPECT_EQ(e["max"].toDouble(), 24);
    EXPECT_EQ(e["grid"].toObject()["x"].toArray()[2].toInt(), 4);
    EXPECT_EQ(e["grid"].toObject()["z"].toArray()[1].toDouble(), 1);
    EXPECT_DOUBLE_EQ(o["sets"].toObject()["H"].toObject()["max"].toDouble(), 0.24);

    r = runVireo({"--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.out.contains("--info"));
}

// What the user reads on a failed command: the whole line on stderr, nothing on stdout.
TEST(HeadlessInfo, ErrorsAreTheWholeLine) {
    const auto dir = appTempDir("info-errors");
    const QString bad = QString::fromStdString((dir / "bad.vrd").string());
    // At 300 bytes the file is longer than the 240-byte header, so the length check passes and the
    // data kind is looked at. Four bytes of 7 read as an integer give 0x07070707, which is
    // 117901063.
    std::ofstream(bad.toStdString(), std::ios::binary) << std::string(300, '\x07');
    const QString shortH = QString::fromStdString((dir / "short.vrd").string());
    writeVrd(shortH.toStdString(), 3, 2, 1, 100, true); // kind 3: 240 + 2 x 6 x 80 bytes
    // Keeps the header, all six E records and one of the six H records: 240 + 480 + 80 = 800
    // bytes.
    std::filesystem::resize_file(shortH.toStdString(), 240 + 6 * 80 + 80);
    const QString missing = QString::fromStdString((dir / "missing.vrd").string());
    // The arguments are judged before any file is read: two bad files give the message about the
    // count, not the one about the data kind, and an unknown option is reported the same way with
    // or without a file.
    const struct {
        QStringList args;
        QString err;
    } cases[] = {
        {{"--info"}, "vireo --info: expected exactly one FILE (see vireo --help)\n"},
        {{"--info", bad, bad}, "vireo --info: expected exactly one FILE (see vireo --help)\n"},
        {{"--info", bad}, bad + ": unknown data kind 117901063 (expected 1, 2 or 3)\n"},
        {{"--info", shortH}, shortH + ": the file holds 800 bytes but its header announces 1200\n"},
        {{"--info", missing}, missing + ": cannot open the file (No such file or directory)\n"},
        {{"--bogus"}, "vireo: unknown option --bogus (see vireo --help)\n"},
        {{"--bogus", bad}, "vireo: unknown option --bogus (see vireo --help)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ProcessRun r = runVireo(c.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err.toStdString(), c.err.toStdString());
        EXPECT_EQ(r.out.toStdString(), "");
    }
}

TEST(HeadlessConvert, VrdToVrd) {
    const auto dir = appTempDir("convert");
    const std::string in = (dir / "in.vrd").string();
    writeVrd(in, 2, 2, 2, 10);
    ProcessRun r = runVireo({"--convert", QString::fromStdString(in),
                             QString::fromStdString((dir / "out.vrd").string())});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Same grid, same sets, same length; this compares sizes, not contents.
    EXPECT_EQ(std::filesystem::file_size(dir / "out.vrd"), std::filesystem::file_size(in));
    // The directory "no" is never created, so the output cannot be either, and the converter is
    // expected to report this and not to make the directory.
    const QString noDir = QString::fromStdString((dir / "no" / "out.vrd").string());
    r = runVireo({"--convert", QString::fromStdString(in), noDir});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.toStdString(),
              (noDir + ": cannot create the file (No such file or directory)\n").toStdString());
}

// A failed conversion says why in one whole line and leaves an existing OUT as it was.
TEST(HeadlessConvert, FailuresTouchNothing) {
    const auto dir = appTempDir("convert-errors");
    const QString in = QString::fromStdString((dir / "in.vrd").string());
    writeVrd(in.toStdString(), 2, 2, 1, 10);
    const QString badH = QString::fromStdString((dir / "badh.vrd").string());
    writeVrd(badH.toStdString(), 2, 2, 1, 10, true);
    {
        // The second H record's magnitude becomes NaN: record 4 + 2 of the file.
        std::fstream f(badH.toStdString(), std::ios::in | std::ios::out | std::ios::binary);
        const double nan = std::nan("");
        // Skips the header, four E records and one H record, then goes to the magnitude at byte
        // 72: 240 + 320 + 80 + 72 = 712. The file length is unchanged, so the error can be found
        // only by looking at the values.
        f.seekp(240 + 4 * 80 + 80 + 72);
        f.write(reinterpret_cast<const char*>(&nan), sizeof nan);
    }
    const QString out = QString::fromStdString((dir / "out.vrd").string());
    const std::string old = "the old file";
    const struct {
        QStringList args;
        QString err;
    } cases[] = {
        {{"--convert"}, "vireo --convert: expected IN and OUT.vrd (see vireo --help)\n"},
        {{"--convert", in}, "vireo --convert: expected IN and OUT.vrd (see vireo --help)\n"},
        {{"--convert", in, out, out},
         "vireo --convert: expected IN and OUT.vrd (see vireo --help)\n"},
        {{"--convert", badH, out},
         badH + ": point record 6 has a magnitude that is not a finite number\n"},
        {{"--convert", QString(VIREO_FIXTURES) + "/none.csv", out},
         "Can not open file " + QString(VIREO_FIXTURES) +
             "/none.csv (No such file or directory)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // Written anew for each case, so that damage done by one case cannot carry over into the
        // next.
        std::ofstream(out.toStdString(), std::ios::binary) << old;
        const ProcessRun r = runVireo(c.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err.toStdString(), c.err.toStdString());
        EXPECT_EQ(r.out.toStdString(), "");
        // Read in binary and compared whole, so a file that was truncated or partly overwritten
        // fails as well.
        std::ifstream f(out.toStdString(), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), old);
    }
    // The three are in.vrd, badh.vrd and out.vrd. A fourth entry would be a work file that a
    // failed run left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 3); // no temporaries
}

TEST(HeadlessConvert, ReportsAndTablesKeepTheirData) {
    const auto dir = appTempDir("convert-text");
    for (const char* name : {"report_classic.out", "table_e.csv"}) {
        SCOPED_TRACE(name);
        const QString in = QString(VIREO_FIXTURES) + "/" + name;
        const QString out = QString::fromStdString((dir / "out.vrd").string());
        // Both rounds use the same out.vrd, so the second conversion also has to replace an
        // existing file.
        ASSERT_EQ(runVireo({"--convert", in, out}).code, 0);
        const auto a = QJsonDocument::fromJson(runVireo({"--info", in}).out.toUtf8()).object();
        const auto b = QJsonDocument::fromJson(runVireo({"--info", out}).out.toUtf8()).object();
        // Two failed --info runs would both give an empty object, and their missing sets would
        // compare equal; this check rules that out.
        ASSERT_FALSE(a.isEmpty());
        // Only the sets are compared, since the "file" entry names a different path on each side.
        EXPECT_EQ(a["sets"], b["sets"]);
    }
    // Text that is no field file: one line naming it, nothing written.
    const QString junk = QString::fromStdString((dir / "junk.txt").string());
    std::ofstream(junk.toStdString()) << "hello\n";
    const auto r = runVireo({"--convert", junk, QString::fromStdString((dir / "j.vrd").string())});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("junk.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "j.vrd"));
}

TEST(Json, Texts) {
    // Quote, backslash and line feed each become a two-character escape, inside the surrounding
    // quotes that jsonString adds itself.
    EXPECT_EQ(jsonString("a\"b\\c\n"), "\"a\\\"b\\\\c\\n\"");
    // Names are bytes: UTF-8 stays as it is, any other byte is its Latin-1 reading escaped.
    const struct {
        std::string name, json;
    } names[] = {
        {"caf\xc3\xa9.vrd", "\"caf\xc3\xa9.vrd\""},
        {"caf\xe9.vrd", "\"caf\\u00e9.vrd\""},
        {"\xff\xfe", "\"\\u00ff\\u00fe\""},
        {"\xc3", "\"\\u00c3\""},                       // cut short
        {"\xc0\xaf", "\"\\u00c0\\u00af\""},            // overlong
        {"\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\""}, // a surrogate
        {"\xf0\x9f\x93\xa1", "\"\xf0\x9f\x93\xa1\""},
    };
    for (const auto& n : names) {
        EXPECT_EQ(jsonString(n.name), n.json);
        QJsonParseError e;
        // Qt's parser acts as an independent check on the expected texts. The name is wrapped in
        // brackets because a QJsonDocument has an array or an object at its root.
        QJsonDocument::fromJson(QByteArray::fromStdString("[" + jsonString(n.name) + "]"), &e);
        EXPECT_EQ(e.error, QJsonParseError::NoError) << n.json;
    }
    EXPECT_EQ(jsonNumber(0.1), "0.1");
    // JSON has no notation for NaN, so null takes its place and the output stays parseable.
    EXPECT_EQ(jsonNumber(std::nan("")), "null");
}

TEST(MainWindow, OpenDialogPresets) {
    auto w = openWindow();
    // The remembered path goes in; the other two are what the dialog should show. An empty file
    // name means that the selection is not checked.
    struct Case {
        QString remembered, directory, file;
    };
    const auto dir = appTempDir("dialog");
    const QString d = QString::fromStdString(dir.string());
    // The file of the first case really exists, while "data" in the second is not created.
    writeVrd((dir / "a.vrd").string(), 2, 2, 1);
    const Case cases[] = {
        {d + "/a.vrd", d, "a.vrd"}, // a file: preselected
        {d + "/data", d, ""},       // no extension: its directory
    };
    for (const Case& c : cases) {
        w->RememberedFileName = c.remembered;
        QFileDialog dlg;
        // Qt's own dialog keeps its filters, directory and selection in widgets that can be read
        // back without showing it; a platform dialog need not.
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        // Calls the preparation step alone. The dialog is never executed, so nothing waits for a
        // user.
        w->FileOpen1BeforeExecute(dlg);
        EXPECT_EQ(dlg.nameFilters(), (QStringList{"Field files (*.vrd *.csv *.out *.nec *.wzk)",
                                                  "Vireo field files (*.vrd)", "CSV tables (*.csv)",
                                                  "NEC-2 reports (*.out)", "NEC-2 decks (*.nec)",
                                                  "Antenna models (*.wzk)", "All files (*)"}));
        EXPECT_EQ(QDir(dlg.directory()).absolutePath(), c.directory) << c.remembered.toStdString();
        if (!c.file.isEmpty()) {
            // Stops the test here, because first() on an empty list is not allowed.
            ASSERT_FALSE(dlg.selectedFiles().isEmpty());
            EXPECT_TRUE(dlg.selectedFiles().first().endsWith(c.file));
        }
    }
}
