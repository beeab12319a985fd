// A calculation driven from the window with real input: the example deck's first grid, the
// power of the run against --calculate, Cancel leaving the view alone, the kept result (Save
// as, the question on closing) and a program folder that cannot be written.
#include "../app/apptest.h"
#include "calctest.h"
#include "decksweep.h"
#include "dialogtest.h"
#include "firstgrid.h"
#include "necdeck.h"
#include "readoutfeature.h"
#include "recentfeature.h"
#include "resultfeature.h"
#include "setdataform.h"
#include "vireoform.h"
#include "windowfiles.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace fs = std::filesystem;

namespace {

// The program's folder as an installed program has it: one that cannot be written (a folder
// under a plain file cannot be made, whoever asks), and the user's cache in a scratch folder.
struct InstalledFolders {
    // The order matters: the plain file has to exist before a folder path below it is given out.
    // Nothing is made at `cache` here, only its path is set.
    explicit InstalledFolders(const fs::path& dir) : cache(dir / "cache") {
        writeFileBytes(dir / "plain", "x");
        CalcProgramFolder = QString::fromStdString((dir / "plain" / "bin").string());
        // `had` keeps an unset variable apart from one set to an empty text. The value is copied
        // to `keep` before setenv, which may invalidate the pointer from getenv.
        const char* old = std::getenv("XDG_CACHE_HOME");
        had = old != nullptr;
        if (had)
            keep = old;
        setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    }
    // Also runs when an ASSERT returns early from a test, so later tests get the default program
    // folder and the earlier cache variable back.
    ~InstalledFolders() {
        CalcProgramFolder.clear();
        if (had)
            setenv("XDG_CACHE_HOME", keep.c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
    }
    fs::path cache;
    bool had = false;
    std::string keep;
};

struct DeckSolver {
    SolverEnv env{{"VIREO_DECK_SOLVER", VIREO_DECK_SOLVER}};
};

// Returns the exit code, or -1 when the program does not start or is not done within 60 s; `err`
// is filled only once it has finished.
int runVireo(const QStringList& args, std::string& err) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child gets no X display and no chosen Qt platform, so --calculate has to work without
    // the settings the window tests run under.
    env.remove("DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    p.setProcessEnvironment(env);
    p.start(VIREO_BINARY_DIR "/vireo", args);
    if (!p.waitForFinished(60000))
        return -1;
    err = p.readAllStandardError().toStdString();
    return p.exitCode();
}

} // namespace

TEST(FirstGrid, FromTheExtentWithHalfAWavelengthOrHalfTheSize) {
    const GeometryExtent yagi{false, -0.42, 0.30, -0.519, 0.519, 0, 0};
    // 145 MHz: half a wavelength is 1.033767 m; the ends are rounded outwards to the millimetre.
    const ViewExtents v = firstGrid(yagi, 145);
    EXPECT_DOUBLE_EQ(v.xStart, -1.454);
    EXPECT_DOUBLE_EQ(v.xStop, 1.334);
    EXPECT_DOUBLE_EQ(v.yStart, -1.553);
    EXPECT_DOUBLE_EQ(v.yStop, 1.553);
    // Its wires lie in the plane z = 0: the level is a tenth of the wavelength (2.067534 m)
    // above them.
    EXPECT_DOUBLE_EQ(v.zStart, 0.207);
    EXPECT_DOUBLE_EQ(v.zStop, 0.207);
    EXPECT_DOUBLE_EQ(firstGridLift(yagi, 145), 0.207);
    EXPECT_EQ(v.nx, 51);
    EXPECT_EQ(v.ny, 51);
    EXPECT_EQ(v.nz, 1);
    // No frequency: half the largest side (2 m high: 1 m on each side), Z at mid-height.
    const ViewExtents m = firstGrid({false, 0, 0, 0, 0.5, 1, 3}, 0);
    EXPECT_DOUBLE_EQ(m.xStart, -1);
    EXPECT_DOUBLE_EQ(m.xStop, 1);
    EXPECT_DOUBLE_EQ(m.yStop, 1.5);
    EXPECT_DOUBLE_EQ(m.zStart, 2); // wires spanning Z: no lift
    EXPECT_EQ(firstGridLift({false, 0, 0, 0, 0.5, 1, 3}, 0), 0);
    // Flat wires without a frequency: a tenth of their largest side (2 m) above them.
    EXPECT_DOUBLE_EQ(firstGrid({false, -1, 1, -1, 1, 3, 3}, 0).zStart, 3.2);
    // A single point: 1 m around it; nothing: the zeros of an empty view.
    EXPECT_DOUBLE_EQ(firstGrid({false, 2, 2, 0, 0, 0, 0}, 0).xStart, 1);
    EXPECT_EQ(firstGrid({}, 145).nx, 0);
}

TEST(DeckSweep, OneReaderOfFrCards) {
    struct Case {
        const char* deck;
        std::vector<double> mhz;
        std::vector<int> cards;
        const char* error; // "" when the cards read
    } cases[] = {
        {"GE 0\nFR 0 3 0 0 144 1\nEN\n", {144, 145, 146}, {0, 0, 0}, ""},
        // Each FR card is a run of its own: 430 MHz is the deck's too.
        {"GE 0\nfr 1,3,0,0,10,2\r\nXQ\nFR 0 1 0 0 430 0\nEN\n",
         {10, 20, 40, 430},
         {0, 0, 0, 1},
         ""},
        {"GE 0\nFR 0 1 0 0 145\nEN\n", {145}, {0}, ""},
        {"GE 0\nFR 0 0 0 0 145 0\nEN\n", {145}, {0}, ""}, // NFRQ 0 is one frequency
        {"GE 0\nFR 0,1,0,0,1.44E2,0\nEN\n", {144}, {0}, ""},
        {"GE 0\nEN\nFR 0 1 0 0 145 0\n", {}, {}, ""}, // after EN: no card
        // Frequencies nec2c would never finish on, and cards that do not read.
        {"GE 0\nFR 0 1 0 0 -5 0\nEN\n", {}, {}, "line 2: the FR card asks for a frequency of -5"},
        {"GE 0\nFR 0 1 0 0 0 0\nEN\n", {}, {}, "line 2: the FR card asks for a frequency of 0"},
        {"GE 0\nFR 0 3 0 0 10 -5\nEN\n", {}, {}, "frequency of 0 MHz"},
        {"GE 0\nFR 1 3 0 0 144 0\nEN\n", {}, {}, "frequency of 0 MHz"},
        {"GE 0\nFR 1 3 0 0 144 -2\nEN\n", {}, {}, "frequency of 576"},
        {"FR 0 1 0 0 145 0\nFR 0 2 0 0 -1 1\nEN\n", {}, {}, "line 2: "},
        {"GE 0\nFR 0 x 0 0 5 0\nEN\n", {}, {}, "line 2: the FR card's IFRQ, NFRQ"},
        {"GE 0\nFR 0 1 0 0 5MHz 0\nEN\n", {}, {}, "FMHZ and DELFRQ must be numbers"},
        {"GE 0\nFR 2 1 0 0 5 0\nEN\n", {}, {}, "IFRQ must be 0"},
        {"GE 0\nFR 0 -1 0 0 5 0\nEN\n", {}, {}, "NFRQ must be 0 to"},
        {"GE 0\nFR 0 4444444444 0 0 5 0\nEN\n", {}, {}, "NFRQ must be 0 to"},
    };
    for (const Case& c : cases) {
        DeckSweep s;
        std::string error;
        EXPECT_EQ(readDeckSweep(c.deck, s, error), *c.error == 0) << c.deck;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.deck << ": " << error;
        if (*c.error == 0) {
            EXPECT_EQ(s.mhz, c.mhz) << c.deck;
            EXPECT_EQ(s.cardOf, c.cards) << c.deck;
        }
    }
    DeckSweep big;
    std::string error;
    ASSERT_TRUE(readDeckSweep("FR 0 100000 0 0 1 1\nFR 0 7 0 0 1 1\n", big, error)) << error;
    EXPECT_EQ(big.mhz.size(), std::size_t(kMaxSweepShown));
    EXPECT_EQ(big.total, 100007);

    // The copy for one run holds exactly one FR card, the frequency written exactly, with the
    // cards of that card's run (up to the next FR card) and what earlier cards set.
    const char* deck = "CM a\r\nGE 0\r\nEX 0 1 1 0 1\r\nFR 0 3 0 0 144 1\r\nXQ\r\n"
                       "LD 5 1 1 1 1e7\r\nFR 0 1 0 0 430 0\r\nRP 0\r\nEN\r\nFR 0 1 0 0 9\r\n";
    struct Copy {
        int card;
        double mhz;
        const char* copy;
    } copies[] = {
        {0, 145.5, "CM a\nGE 0\nEX 0 1 1 0 1\nFR 0 1 0 0 145.5 0\nXQ\nLD 5 1 1 1 1e7\nEN\n"},
        {1, 430, "CM a\nGE 0\nEX 0 1 1 0 1\nXQ\nLD 5 1 1 1 1e7\nFR 0 1 0 0 430 0\nRP 0\nEN\n"},
        {0, 144.1234567,
         "CM a\nGE 0\nEX 0 1 1 0 1\nFR 0 1 0 0 144.1234567 0\nXQ\n"
         "LD 5 1 1 1 1e7\nEN\n"},
    };
    for (const Copy& c : copies)
        EXPECT_EQ(deckAtFrequency(deck, c.card, c.mhz), c.copy) << c.card;
    // A deck without an FR card gets one after its geometry.
    EXPECT_EQ(deckAtFrequency("GW 1 5 0 0 0 0 0 1 0.01\nGE 0\nEX 0 1 3 0 1\nEN\n", 0, 50),
              "GW 1 5 0 0 0 0 0 1 0.01\nGE 0\nFR 0 1 0 0 50 0\nEX 0 1 3 0 1\nEN\n");
    // What nec2c is given for the deck itself: its first frequency's run alone.
    const std::string forNec2c = necDeckForRequest(deck, planeRequest());
    EXPECT_EQ(forNec2c.find("430"), std::string::npos) << forNec2c;
    EXPECT_NE(forNec2c.find("FR 0 1 0 0 144 0\n"), std::string::npos) << forNec2c;
}

TEST(DriveCalculation, TheExampleDeckOpensOnItsFirstGridAndMatchesCalculateAtTheTypedPower) {
    DeckSolver solver;
    const auto dir = calcTempDir("drivedeck");
    InstalledFolders installed(dir);
    const auto deck = dir / "yagi2m.nec";
    fs::copy_file(fs::path(VIREO_SOURCE_DIR) / "examples" / "yagi2m.nec", deck);
    auto w = openWindow();
    w->PowerCB->setEditText("36.565"); // what an earlier field left there
    TSetDataForm* d = w->SetDataForm.get();
    QStringList boxes;
    bool okAtOnce = false;
    QString freq, power;
    whenShown(d, [&] {
        for (int tag = 1; tag <= 9; ++tag)
            boxes << d->box(tag)->text();
        okAtOnce = d->CalcBtn->isEnabled();
        freq = d->FreqCB->currentText();
        power = d->PowerEd->text();
        retype(d->PowerEd, "50");
        QTest::mouseClick(d->CalcBtn, Qt::LeftButton);
    });
    w->FileOpen1Accept(q(deck));
    ASSERT_TRUE(waitFor([] { return fieldStore().e.loaded; }, 60000))
        << w->LastMessage.toStdString();
    EXPECT_EQ(boxes, QStringList({"-1.454", "-1.553", "0.207", "1.334", "1.553", "0.207", "50",
                                  "50", "0"}));
    EXPECT_TRUE(okAtOnce);
    EXPECT_EQ(freq, "145 MHz");
    EXPECT_EQ(power, "36.565");
    EXPECT_EQ(w->PowerCB->currentText(), "50"); // the result's power
    EXPECT_EQ(fieldStore().power, 50);

    // The result went to the user's folder: the program's cannot be written.
    const auto temp = installed.cache / "vireo" / "temp.vrd";
    EXPECT_TRUE(fs::exists(temp));
    EXPECT_TRUE(w->feature<ResultFeature>()->ResultUnsaved);
    EXPECT_EQ(w->windowTitle(), "Near field  " + q(temp) + "  (not saved)");
    for (const std::string& f : w->feature<RecentFeature>()->RecentFiles)
        EXPECT_NE(f, deck.string());
    // Beside the deck: only the request.
    std::vector<std::string> beside;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file())
            beside.push_back(e.path().filename().string());
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<std::string>{"plain", "temp.vrdt", "yagi2m.nec"}));

    // --calculate on the same deck, grid and power gives the same field, value for value.
    std::string err;
    const auto cli = dir / "cli.vrd";
    ASSERT_EQ(runVireo({"--calculate", q(deck), q(cli), "--x", "-1.454,1.334,50", "--y",
                        "-1.553,1.553,50", "--z", "0.207,0.207,0", "--power", "50"},
                       err),
              0)
        << err;
    VrdData a, b;
    std::string error;
    ASSERT_TRUE(readVrdFile(temp.string(), a, error)) << error;
    ASSERT_TRUE(readVrdFile(cli.string(), b, error)) << error;
    ASSERT_EQ(a.e.size(), 2601u);
    ASSERT_EQ(b.e.size(), a.e.size());
    EXPECT_EQ(a.header.power, b.header.power);
    for (std::size_t i = 0; i < a.e.size(); ++i) {
        ASSERT_EQ(a.e[i].x, b.e[i].x) << i;
        ASSERT_EQ(a.e[i].y, b.e[i].y) << i;
        ASSERT_EQ(a.e[i].magnitude, b.e[i].magnitude) << i;
        ASSERT_EQ(a.e[i].ampZ, b.e[i].ampZ) << i;
    }
}

TEST(DriveCalculation, ADeckWhoseWiresCannotBeReadKeepsTheZerosAndSaysWhy) {
    const auto dir = calcTempDir("drivebadwires");
    const auto deck = dir / "sym.nec";
    // The wire runs along the Z axis and so lies in the plane y = 0 that GX reflects in, which
    // nec2c refuses.
    writeFileBytes(deck, "CE\nGW 1 2 0 0 1 0 0 2 0.01\nGX 10 010\nGE 0\nEX 0 1 1 0 1 0\n"
                         "FR 0 1 0 0 100 0\nEN\n");
    auto w = openWindow();
    TSetDataForm* d = w->SetDataForm.get();
    QString note, startX;
    whenShown(d, [&] {
        note = d->NoteLb->text();
        startX = d->StartXEd->text();
        QTest::mouseClick(d->CancelBtn, Qt::LeftButton);
    });
    w->FileOpen1Accept(q(deck));
    // Cancel starts no run, so the texts taken inside the dialog can be checked as soon as the
    // open call returns. The note has to carry nec2c's own reason too.
    EXPECT_NE(note.indexOf("No first grid"), -1) << note.toStdString();
    EXPECT_NE(note.indexOf("PLANE OF SYMMETRY"), -1) << note.toStdString();
    EXPECT_EQ(startX, "0");
}

TEST(DriveCalculation, CancelLeavesEveryViewElementAsItWas) {
    SolverEnv solver{{"VIREO_SOLVER", VIREO_TEST_SOLVER}};
    const auto dir = calcTempDir("drivecancel");
    const auto data = dir / "shown.vrd";
    writeVrd(data.string(), 11, 11, 3, 36.565);
    const auto model = dir / "m.wzk";
    writeBytes(model, modelBytes({}));
    auto w = openWindow();
    w->FileOpen1Accept(q(data));
    ASSERT_TRUE(fieldStore().e.loaded);
    w->XSliceTB->setValue(4);
    w->refreshReadout();
    struct Look {
        ViewExtents view;
        int bars[3];
        QString caption, readout, power, xMin, xMax;
        double scaleMax;
        std::size_t points;
        bool loaded;
    };
    auto look = [&] {
        const FieldStore& s = fieldStore();
        return Look{s.view,
                    {w->XSliceTB->value(), w->YSliceTB->value(), w->ZSliceTB->value()},
                    w->windowTitle(),
                    w->feature<ReadoutFeature>()->ReadoutLb->text(),
                    w->PowerCB->currentText(),
                    w->XSlMinLb->text(),
                    w->XSlMaxLb->text(),
                    w->Engine->DataMax,
                    s.e.points.size(),
                    s.e.loaded};
    };
    const Look before = look();
    TSetDataForm* d = w->SetDataForm.get();
    whenShown(d, [&] {
        retype(d->StartXEd, "-2");
        retype(d->StopXEd, "2");
        retype(d->StepsYEd, "20");
        retype(d->PowerEd, "10");
        QTest::mouseClick(d->CancelBtn, Qt::LeftButton);
    });
    w->FileOpen1Accept(q(model));
    QTest::qWait(50);
    const Look after = look();
    EXPECT_EQ(after.view.xStart, before.view.xStart);
    EXPECT_EQ(after.view.xStop, before.view.xStop);
    EXPECT_EQ(after.view.ny, before.view.ny);
    for (int a = 0; a < 3; ++a)
        EXPECT_EQ(after.bars[a], before.bars[a]) << a;
    EXPECT_EQ(after.caption, before.caption);
    EXPECT_EQ(after.readout, before.readout);
    EXPECT_EQ(after.power, before.power);
    EXPECT_EQ(after.xMin, before.xMin);
    EXPECT_EQ(after.xMax, before.xMax);
    EXPECT_EQ(after.scaleMax, before.scaleMax);
    EXPECT_EQ(after.points, before.points);
    EXPECT_TRUE(after.loaded);
    // A field of another model does not count as computed on its grid: OK computes it.
    bool okOnTheShownGrid = false;
    whenShown(d, [&] {
        d->setBoxes(fieldStore().view);
        okOnTheShownGrid = d->CalcBtn->isEnabled();
        QTest::mouseClick(d->CancelBtn, Qt::LeftButton);
    });
    w->Set1Click();
    EXPECT_TRUE(okOnTheShownGrid);
}

TEST(DriveCalculation, SaveAsKeepsTheResultAndClosingAsksAboutAnUnsavedOne) {
    SolverEnv solver{{"VIREO_SOLVER", VIREO_TEST_SOLVER}};
    const auto dir = calcTempDir("drivesave");
    InstalledFolders installed(dir);
    const auto model = dir / "m.wzk";
    writeBytes(model, modelBytes({}));
    auto w = openWindow();
    TSetDataForm* d = w->SetDataForm.get();
    auto compute = [&] {
        whenShown(d, [&] {
            d->setBoxes({-1, 1, -1, 1, 1, 1, 11, 11, 1});
            QTest::mouseClick(d->CalcBtn, Qt::LeftButton);
        });
        w->FileOpen1Accept(q(model));
        return waitFor([] { return fieldStore().e.loaded; }, 10000);
    };
    ASSERT_TRUE(compute()) << w->LastMessage.toStdString();
    ASSERT_TRUE(w->feature<ResultFeature>()->ResultUnsaved);
    EXPECT_TRUE(w->feature<ResultFeature>()->SaveAs1->isVisible());

    // A place that cannot be written: the reason, and the result stays unsaved and shown.
    QString answer = q(dir / "no such folder" / "kept.vrd");
    w->ExecDialog = [&](QDialog& dlg) {
        auto& fd = static_cast<QFileDialog&>(dlg);
        EXPECT_EQ(fd.acceptMode(), QFileDialog::AcceptSave);
        fd.selectFile(answer);
        return true;
    };
    w->feature<ResultFeature>()->SaveAs1->trigger();
    EXPECT_NE(w->LastMessage.indexOf("kept.vrd"), -1) << w->LastMessage.toStdString();
    EXPECT_TRUE(w->feature<ResultFeature>()->ResultUnsaved);
    EXPECT_TRUE(fieldStore().e.loaded);
    answer = q(dir / "kept.vrd");
    w->feature<ResultFeature>()->SaveAs1->trigger();
    EXPECT_FALSE(w->feature<ResultFeature>()->ResultUnsaved);
    EXPECT_EQ(w->windowTitle(), "Near field  " + answer);
    ASSERT_FALSE(w->feature<RecentFeature>()->RecentFiles.empty());
    EXPECT_EQ(w->feature<RecentFeature>()->RecentFiles.front(), (dir / "kept.vrd").string());
    VrdData kept;
    std::string error;
    ASSERT_TRUE(readVrdFile((dir / "kept.vrd").string(), kept, error)) << error;
    EXPECT_EQ(kept.e.size(), 121u);

    // The question is for an unsaved result only: not for a saved one, nor for a field opened
    // from a file.
    int asked = 0;
    QMessageBox::StandardButton click = QMessageBox::Cancel;
    QString saveTo; // the Save as dialog's answer; empty: cancelled
    w->ExecDialog = [&](QDialog& dlg) {
        if (auto* fd = qobject_cast<QFileDialog*>(&dlg)) {
            if (saveTo.isEmpty())
                return false;
            fd->selectFile(saveTo);
            return true;
        }
        auto* box = qobject_cast<QMessageBox*>(&dlg);
        EXPECT_NE(box, nullptr);
        if (!box)
            return false;
        ++asked;
        box->show();
        QTest::mouseClick(box->button(click), Qt::LeftButton);
        return true;
    };
    EXPECT_TRUE(w->feature<ResultFeature>()->mayClose());
    ASSERT_TRUE(w->OpenDataFile(q(dir / "kept.vrd")));
    EXPECT_TRUE(w->feature<ResultFeature>()->mayClose());
    EXPECT_EQ(asked, 0);

    // Another run, not saved: closing asks. Cancel stays; "Save..." stays while the save is
    // cancelled or fails, with the result kept; "Do not save" closes.
    fieldStore().e.loaded = false;
    ASSERT_TRUE(compute());
    ASSERT_TRUE(w->feature<ResultFeature>()->ResultUnsaved);
    const struct {
        QMessageBox::StandardButton click;
        QString saveTo;
    } staying[] = {
        {QMessageBox::Cancel, {}},
        {QMessageBox::Save, {}},
        {QMessageBox::Save, q(dir / "no such folder" / "again.vrd")},
    };
    for (const auto& s : staying) {
        click = s.click;
        saveTo = s.saveTo;
        const int before = asked;
        w->close();
        EXPECT_EQ(asked, before + 1) << saveTo.toStdString();
        EXPECT_TRUE(w->isVisible()) << saveTo.toStdString();
        EXPECT_TRUE(w->feature<ResultFeature>()->ResultUnsaved) << saveTo.toStdString();
        EXPECT_TRUE(fieldStore().e.loaded) << saveTo.toStdString();
    }
    EXPECT_FALSE(fs::exists(dir / "no such folder"));
    // Every road that replaces the field asks the same: File > Open (a drop and Recent files
    // open through it) and a new calculation. Cancel keeps the result shown.
    click = QMessageBox::Cancel;
    saveTo.clear();
    w->FileOpen1Accept(q(dir / "kept.vrd"));
    EXPECT_EQ(asked, 4);
    EXPECT_TRUE(w->feature<ResultFeature>()->ResultUnsaved);
    EXPECT_NE(w->windowTitle().indexOf("(not saved)"), -1) << w->windowTitle().toStdString();
    w->Set1->trigger();
    EXPECT_EQ(asked, 5);
    EXPECT_FALSE(d->isVisible());
    click = QMessageBox::Discard;
    w->close();
    EXPECT_EQ(asked, 6);
    EXPECT_FALSE(w->isVisible());
}
