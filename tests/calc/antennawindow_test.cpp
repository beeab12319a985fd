// The wires of the deck or model a calculation starts from: drawn with its result, and gone
// when the setup is cancelled and another field opens.
#include "../app/apptest.h"
#include "antennafeature.h"
#include "calctest.h"
#include "dialogtest.h"
#include "geometrywait.h"
#include "setdataform.h"
#include "solverrunner.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>

// Opens decks, models and fields in a real main window and checks what becomes of the antenna's
// wires. A test first registers its answer to the setup dialog with whenShown and then opens the
// file, because the opening brings the dialog up. The outcome is read from places that must agree:
// Engine->Wires for what can be drawn, the Antenna1 action for what the user can switch, and
// fieldStore() for the loaded field. One test calls deckGeometryWaiting directly instead, with a
// script that hangs in place of nec2c.
TEST(AntennaWindow, ADecksWiresAreDrawnWithItsResult) {
    if (QStandardPaths::findExecutable("nec2c").isEmpty())
        GTEST_SKIP() << "nec2c is not installed";
    SolverEnv env{{"VIREO_DECK_SOLVER", VIREO_DECK_SOLVER}};
    const auto dir = calcTempDir("antenna-deck");
    const auto deck = dir / "dipole.nec";
    writeFileBytes(deck, "CM dipole\nCE\nGW 1 11 0 -0.5 1 0 0.5 1 0.003\nGE 0\n"
                         "EX 0 1 6 0 1 0\nFR 0 1 0 0 144 0\nEN\n");
    auto w = openWindow();
    TSetDataForm* d = w->SetDataForm.get();
    whenShown(d, [&] {
        d->StartXEd->setText("-1");
        d->StopXEd->setText("1");
        d->StepsXEd->setText("10");
        d->StartYEd->setText("-1");
        d->StopYEd->setText("1");
        d->StepsYEd->setText("10");
        d->StartZEd->setText("0.5");
        d->StopZEd->setText("0.5");
        // Zero steps go with equal START and STOP: the grid is the one plane z = 0.5, while 10
        // steps on x and y give 11 points each.
        d->StepsZEd->setText("0");
        QTest::mouseClick(d->CalcBtn, Qt::LeftButton);
    });
    w->FileOpen1Accept(QString::fromStdString(deck.string()));
    ASSERT_TRUE(waitFor([] { return fieldStore().e.loaded; }, 60000))
        << w->LastMessage.toStdString();
    EXPECT_TRUE(w->feature<AntennaFeature>()->Antenna1->isEnabled());
    EXPECT_TRUE(w->feature<AntennaFeature>()->Antenna1->isChecked());
    // The GW card cuts the wire into 11 segments, and each becomes a wire of its own. EX names
    // segment 6, which is index 5 here; it starts at -0.5 + 5/11 = -0.5/11, about -0.0455.
    ASSERT_EQ(w->Engine->Wires.size(), 11u);
    EXPECT_TRUE(w->Engine->Wires[5].feed);
    EXPECT_NEAR(w->Engine->Wires[5].y1, -0.5 / 11, 1e-4);
    EXPECT_TRUE(w->Engine->SceneGeom[TVRDRAW::SlotAntenna].built);
}

TEST(AntennaWindow, CancelledModelLeavesNoWiresForTheNextField) {
    SolverEnv env{{"VIREO_SOLVER", VIREO_TEST_SOLVER}};
    const auto dir = calcTempDir("antenna-cancel");
    const auto model = dir / "m.wzk";
    std::vector<uint8_t> b = modelBytes(ModelShape{.w = 1});
    const double wire[7] = {0, -0.5, 1, 0, 0.5, 1, 0.003};
    // The first wire record starts at byte 157, after the text, the count, two reals and two
    // integers. The seven doubles are the two end points and the radius.
    std::memcpy(b.data() + 129 + 4 + 8 + 8 + 4 + 4, wire, sizeof wire);
    writeBytes(model, b);
    const auto data = dir / "a.vrd";
    writeVrd(data.string(), 3, 2, 1, 10);
    auto w = openWindow();
    whenShown(w->SetDataForm.get(),
              [&] { QTest::mouseClick(w->SetDataForm->CancelBtn, Qt::LeftButton); });
    // A cancelled setup is no failed open: the call returns true although Cancel is clicked.
    ASSERT_TRUE(w->OpenDataFile(QString::fromStdString(model.string())));
    EXPECT_EQ(w->Engine->Wires.size(), 1u); // known from the model at once
    EXPECT_TRUE(w->feature<AntennaFeature>()->Antenna1->isChecked());
    ASSERT_TRUE(w->OpenDataFile(QString::fromStdString(data.string())));
    EXPECT_TRUE(w->Engine->Wires.empty());
    EXPECT_FALSE(w->feature<AntennaFeature>()->Antenna1->isEnabled());
}

// The window waits for nec2c with its event loop running; after a moment a progress line with
// Cancel shows, and Cancel ends nec2c.
TEST(AntennaWindow, WiresAreReadOffTheWindowsThreadWithCancel) {
    const auto dir = calcTempDir("wirewait");
    const auto hang = dir / "hang.sh";
    // With exec the shell becomes the sleep, so ending the one process that was started leaves no
    // sleeping child behind.
    writeFileBytes(hang, "#!/bin/sh\nexec sleep 300\n");
    std::filesystem::permissions(hang, std::filesystem::perms::owner_all);
    writeFileBytes(dir / "w.nec", "CE\nGW 1 5 0 0 0 0 0 1 0.01\nGE 0\nEN\n");
    QWidget parent;
    parent.show();
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    bool sawProgress = false;
    // Fires inside the call below, and only if that call keeps the event loop running. 400 ms is
    // well past the 50 passed as its last argument, so the progress dialog should be up by then.
    QTimer::singleShot(400, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<QProgressDialog*>(w); p && p->isVisible()) {
                sawProgress = p->labelText().contains("w.nec");
                p->cancel();
            }
    });
    AntennaGeometry g;
    std::string error;
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(
        deckGeometryWaiting(&parent, (dir / "w.nec").string(), g, error, hang.string(), 50));
    // The script sleeps 300 s, so an end within 5 s can only come from the cancel.
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_NE(error.find("cancelled"), std::string::npos) << error;
    EXPECT_TRUE(sawProgress);
    // At 20 ms a tick, the 400 ms before the cancel hold about 20; asking for more than 10 leaves
    // room for a slow machine.
    EXPECT_GT(ticks, 10); // the window's own events went on meanwhile
}

// A model opened over a shown field and cancelled: the field keeps the wires it had (none, or
// those of File > Show antenna...), the item's state and the readout.
TEST(AntennaWindow, CancelledModelOverAFieldLeavesItAsItWas) {
    SolverEnv env{{"VIREO_SOLVER", VIREO_TEST_SOLVER}};
    const auto dir = calcTempDir("antenna-cancel-over");
    auto modelWith = [&](const char* name, double y) {
        std::vector<uint8_t> b = modelBytes(ModelShape{.w = 1});
        const double wire[7] = {0, -y, 1, 0, y, 1, 0.003};
        std::memcpy(b.data() + 129 + 4 + 8 + 8 + 4 + 4, wire, sizeof wire);
        writeBytes(dir / name, b);
        return QString::fromStdString((dir / name).string());
    };
    // The different half lengths tell later whose wire is in the engine: y2 is 0.5 from the
    // cancelled model and 0.25 from the shown one.
    const QString cancelled = modelWith("cancelled.wzk", 0.5), shown = modelWith("shown.wzk", 0.25);
    const auto data = dir / "a.vrd";
    writeVrd(data.string(), 3, 2, 1, 10);
    for (bool withWires : {false, true}) {
        SCOPED_TRACE(withWires ? "with wires of its own" : "without wires");
        auto w = openWindow();
        AntennaFeature* a = w->feature<AntennaFeature>();
        ASSERT_TRUE(w->OpenDataFile(QString::fromStdString(data.string())));
        if (withWires) {
            ASSERT_TRUE(a->showAntennaFile(shown));
        }
        whenShown(w->SetDataForm.get(),
                  [&] { QTest::mouseClick(w->SetDataForm->CancelBtn, Qt::LeftButton); });
        ASSERT_TRUE(w->OpenDataFile(cancelled));
        EXPECT_EQ(a->Antenna1->isChecked(), withWires);
        EXPECT_EQ(a->Antenna1->isEnabled(), withWires);
        EXPECT_EQ(w->Engine->ShowAntenna, withWires);
        EXPECT_EQ(a->AntennaFile, withWires ? shown : QString());
        // Has to be an ASSERT, as Wires[0] is read next.
        ASSERT_EQ(w->Engine->Wires.size(), withWires ? 1u : 0u);
        if (withWires) {
            EXPECT_DOUBLE_EQ(w->Engine->Wires[0].y2, 0.25);
        }
        EXPECT_EQ(a->readoutPart(fieldStore().e.points[0]).isEmpty(), !withWires);
        EXPECT_TRUE(fieldStore().e.loaded); // the field stays
    }
}
