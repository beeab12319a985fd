// The status-bar readout, the click that moves the slices, the wheel zoom, Reset view and
// Ctrl+Q, with real input events on the window.
#include "everyday_fixture.h"
#include "inifile.h"
#include "readoutfeature.h"
#include "readoutpanel.h"
#include "windowfiles.h"

#include "geometry.h"
#include "glpanel.h"
#include "pick.h"
#include "readout.h"
#include "uitext.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

std::unique_ptr<TVireoForm> everydayWindow(const char* name) {
    const std::string file = (appTempDir(name) / "grid.vrd").string();
    writeEverydayVrd(file);
    auto w = openWindow();
    w->FileOpen1Accept(QString::fromStdString(file));
    EXPECT_TRUE(fieldStore().anyLoaded) << w->LastMessage.toStdString();
    EXPECT_TRUE(waitFor([&] { return !w->ResizeTimer->isActive(); }));
    return w;
}

// The panel pixel of grid point (ix, iy) on the plane at `height`, as the window sees it now.
QPoint pixelOf(const TVireoForm& w, int ix, int iy, double height) {
    const TVRDRAW& e = *w.Engine;
    const GridSpec g = everydayGrid();
    const UnitFrame f = unitFrame(e.XStart, e.XStop, e.YStart, e.YStop);
    const ScenePoint p{f.sceneX(axisCoord(g.xStart, g.xStop, g.nx, ix)),
                       f.sceneY(axisCoord(g.yStart, g.yStop, g.ny, iy)), height};
    const ViewCamera cam{double(w.VRGLPan->width()),
                         double(w.VRGLPan->height()),
                         e.Distance,
                         e.Elevation,
                         e.Azimuth,
                         w.ZoomFactor};
    const PanelPoint at = panelPointOf(cam, p);
    return QPoint(int(std::lround(at.x)), int(std::lround(at.y)));
}

std::string readout(const TVireoForm& w) {
    return w.feature<ReadoutFeature>()->ReadoutLb->text().toStdString();
}

// Moves the mouse over `on` and gives the readout time to follow (the move may be delivered
// through the display server); returns the readout once it starts with `prefix`, or as it is.
std::string moveAndRead(const TVireoForm& w, QWidget* on, QPoint at, const std::string& prefix) {
    QTest::mouseMove(on, at);
    waitFor([&] { return readout(w).rfind(prefix, 0) == 0; }, 5000);
    return readout(w);
}

void click(QAbstractButton* b) {
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

} // namespace

TEST(Readout, TopViewShowsThePointAndAClickMovesTheSlices) {
    auto w = everydayWindow("readout-top");
    const FieldStore& s = fieldStore();
    ASSERT_EQ(s.slice.x, 2);
    ASSERT_EQ(s.slice.y, 1);
    w->Vp2->trigger(); // "2D Pattern": from straight above

    // Point (3, 2) of plane 0: record 13, magnitude 14 of the maximum 40.
    const QPoint at = pixelOf(*w, 3, 2, -1);
    const std::string want = "(0.5, 0.2, 0) m  |E| 14 V/m, 142.9 dBuV/m, -9.1 dB";
    EXPECT_EQ(moveAndRead(*w, w->VRGLPan, at, want), want);
    // Beyond the grid nothing; a few pixels off a point still pick it.
    QTest::mouseMove(w->VRGLPan, QPoint(2, 2));
    EXPECT_TRUE(waitFor([&] { return readout(*w).empty(); }, 5000)) << readout(*w);
    EXPECT_EQ(moveAndRead(*w, w->VRGLPan, at + QPoint(3, -3), "("), want);

    QTest::mouseClick(w->VRGLPan, Qt::LeftButton, {}, at);
    EXPECT_EQ(s.slice.x, 3);
    EXPECT_EQ(s.slice.y, 2);
    EXPECT_EQ(w->XSliceTB->value(), 3);
    EXPECT_EQ(w->YSliceTB->value(), 2);
    EXPECT_EQ(w->SlXLb->text(), "X = 0.500 m");
    EXPECT_EQ(w->SlYLb->text(), "Y = 0.200 m");
    // A click off the grid and a drag leave the slices alone.
    QTest::mouseClick(w->VRGLPan, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mousePress(w->VRGLPan, Qt::LeftButton, {}, pixelOf(*w, 0, 0, -1));
    QTest::mouseMove(w->VRGLPan, pixelOf(*w, 1, 1, -1));
    QTest::mouseRelease(w->VRGLPan, Qt::LeftButton, {}, pixelOf(*w, 1, 1, -1));
    EXPECT_EQ(s.slice.x, 3);
    EXPECT_EQ(s.slice.y, 2);

    // The other 3D views: the slice position and the set's maximum with its position.
    w->Vp1->trigger();
    EXPECT_EQ(moveAndRead(*w, w->VRGLPan, at + QPoint(1, 1), "Slice"),
              "Slice (0.5, 0.2, 0) m  max |E| 40 V/m, 152.0 dBuV/m at (1, 0.6, 0.5) m");
    // A click there moves nothing.
    QTest::mouseClick(w->VRGLPan, Qt::LeftButton, {}, pixelOf(*w, 0, 0, 0));
    EXPECT_EQ(s.slice.x, 3);
}

TEST(Readout, FlatPlaneUnderTheTurnedCameraMatchesThePicture) {
    auto w = everydayWindow("readout-flat");
    const FieldStore& s = fieldStore();
    w->VRgrid->trigger(); // no reference grid over the vertices
    click(w->FlatCB);
    ASSERT_EQ(w->Engine->FieldAxis, 0);
    ASSERT_EQ(w->Engine->Elevation, 65);

    // Z plane 1 lies at the top of the box: a click there picks its point.
    w->ZSliceTB->setValue(1);
    QTest::mouseClick(w->VRGLPan, Qt::LeftButton, {}, pixelOf(*w, 1, 3, 0.5));
    EXPECT_EQ(s.slice.x, 1);
    EXPECT_EQ(s.slice.y, 3);
    const std::string corner = "(1, -0.6, 0.5) m ";
    EXPECT_EQ(moveAndRead(*w, w->VRGLPan, pixelOf(*w, 4, 0, 0.5), corner).substr(0, corner.size()),
              corner);

    // What is drawn at the pixel of an inner point is that point's colour, so the pick and the
    // picture agree (the slice lines lie elsewhere).
    w->ZSliceTB->setValue(0);
    w->RedrawView();
    const QImage shown = w->VRGLPan->grabFramebuffer();
    for (auto [ix, iy] : {std::pair{3, 1}, std::pair{2, 2}}) {
        const QPoint px = pixelOf(*w, ix, iy, -0.5);
        const double v = fieldStore().currentPoints()[std::size_t(iy * 5 + ix)].magnitude;
        const Rgb want = w->Engine->GetColor(flatColorIndex(w->Engine->scaleState(), v));
        const QColor got = shown.pixelColor(px);
        EXPECT_NEAR(got.red(), want.r * 255, 30) << ix << "," << iy;
        EXPECT_NEAR(got.green(), want.g * 255, 30) << ix << "," << iy;
        EXPECT_NEAR(got.blue(), want.b * 255, 30) << ix << "," << iy;
    }
}

TEST(Readout, ProfilePlotShowsThePointOfTheLine) {
    auto w = everydayWindow("readout-2d");
    click(w->SliceCB);
    ASSERT_TRUE(w->Mode2D);
    w->RedrawView();
    const TVRDRAW& e = *w->Engine;
    // Along X at Y index 1: point k = 4 is record 9, magnitude 10.
    const int x = e.PlotLeft + e.PlotWidth; // the last point
    const std::string last = "(1, -0.2, 0) m  |E| 10 V/m, ";
    EXPECT_EQ(moveAndRead(*w, w->Img, QPoint(x - 2, e.PlotTop + e.PlotHeight / 2), last)
                  .substr(0, last.size()),
              last);
    // Clicks on the plot change nothing.
    QTest::mouseClick(w->Img, Qt::LeftButton, {}, QPoint(e.PlotLeft, e.PlotTop + 5));
    EXPECT_EQ(fieldStore().slice.x, 2);
    // Off the plot the readout falls back to the slice.
    QTest::mouseMove(w.get(), QPoint(w->width() - 5, w->height() - 40));
    EXPECT_TRUE(waitFor([&] { return readout(*w).rfind("Slice (0, ", 0) == 0; })) << readout(*w);
}

TEST(Readout, WheelZoomResetViewAndQuit) {
    auto w = everydayWindow("readout-keys");
    auto wheel = [&](int angle) {
        const QPointF at(100, 100);
        QWheelEvent ev(at, w->VRGLPan->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w->VRGLPan, &ev);
    };
    const int step = QApplication::wheelScrollLines();
    wheel(120);
    EXPECT_EQ(w->ZoomTB->value(), 70 + step);
    EXPECT_NEAR(w->ZoomFactor, std::pow(1.015, 20 + step), 1e-12);
    wheel(-240);
    EXPECT_EQ(w->ZoomTB->value(), 70 - step);
    wheel(60); // half notches add up
    EXPECT_EQ(w->ZoomTB->value(), 70 - step);
    wheel(60);
    EXPECT_EQ(w->ZoomTB->value(), 70);
    for (int i = 0; i < 40; ++i)
        wheel(120);
    EXPECT_EQ(w->ZoomTB->value(), 100);

    // Reset view: turned and zoomed, Home brings back 65, 230 and 70.
    w->FormMouseDown(Qt::LeftButton, 100, 100);
    w->FormMouseMove(160, 130);
    w->FormMouseUp();
    ASSERT_NE(w->Engine->Azimuth, 230);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QTest::keyClick(w.get(), Qt::Key_Home);
    EXPECT_EQ(w->Engine->Elevation, 65);
    EXPECT_EQ(w->Engine->Azimuth, 230);
    EXPECT_EQ(w->ZoomTB->value(), 70);
    // In "2D Pattern" the view stays from above; leaving it gives the reset angles.
    w->FormMouseDown(Qt::LeftButton, 100, 100);
    w->FormMouseMove(160, 130);
    w->FormMouseUp();
    w->Vp2->trigger();
    w->feature<ReadoutFeature>()->ResetView1->trigger();
    EXPECT_EQ(w->Engine->Elevation, 0);
    EXPECT_EQ(w->Engine->Azimuth, 0);
    w->Vp3->trigger();
    EXPECT_EQ(w->Engine->Elevation, 65);
    EXPECT_EQ(w->Engine->Azimuth, 230);
    // A focused slider keeps its own Home key.
    w->ZSliceTB->setFocus();
    w->ZSliceTB->setValue(1);
    QTest::keyClick(w->ZSliceTB, Qt::Key_Home);
    EXPECT_EQ(w->ZSliceTB->value(), 0);

    // Our own icon, drawn from its SVG.
    const QImage icon = w->windowIcon().pixmap(32).toImage();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0); // a rounded corner
    const QColor plate = icon.pixelColor(4, 16); // the dark plate left of the field
    EXPECT_NEAR(plate.red(), 0x1d, 2);
    EXPECT_NEAR(plate.green(), 0x2b, 2);
    EXPECT_NEAR(plate.blue(), 0x44, 2);
    EXPECT_FALSE(w->VRGLPan->toolTip().isEmpty());
    EXPECT_FALSE(w->ZoomTB->toolTip().isEmpty());
    QTest::keyClick(w.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(w->isVisible());
}

// The longest readouts (every coordinate with four digits and a sign, a large field) fit the
// status bar of the default window in every shipped language.
TEST(Readout, LongestTextsFitTheDefaultWindow) {
    LanguageFolder = QString::fromStdString(VIREO_BINARY_DIR "/Language");
    auto w = openWindow();
    ASSERT_EQ(w->frameGeometry().size(), QSize(660, 480));
    FieldStore s;
    GridSpec g{.xStart = -0.4567,
               .xStop = 0.4567,
               .nx = 3,
               .yStart = -0.4567,
               .yStop = 0.4567,
               .ny = 3,
               .zStart = -0.4567,
               .zStop = 0.4567,
               .nz = 3};
    s.e.grid = g;
    s.e.points = PointArray(27);
    for (std::size_t i = 0; i < 27; ++i)
        s.e.points[i] = FieldPoint{-0.4567, -0.4567, -0.4567, 0, 0, 0, 0, 0, 0, 12345.6};
    s.e.loaded = s.anyLoaded = s.hasCurrent = true;
    s.currentGrid = g;
    const FieldPoint& p = s.e.points[0];
    for (std::size_t n = 0; n < w->LanguageItems.size(); ++n) {
        w->N11Click(w->LanguageItems[n]);
        const ReadoutWords words{uiText("StatusBar", "Slice", "Slice").toStdString(),
                                 uiText("StatusBar", "Max", "max").toStdString(),
                                 uiText("StatusBar", "At", "at").toStdString()};
        for (const std::string& text :
             {sliceReadout(s, 0, words), pointReadout(p, true, 23456.7)}) {
            const int room = w->feature<ReadoutFeature>()->ReadoutLb->contentsRect().width();
            const int need =
                w->feature<ReadoutFeature>()->ReadoutLb->fontMetrics().horizontalAdvance(
                    QString::fromStdString(text));
            EXPECT_LE(need, room) << n << ": " << text;
        }
    }
    w->N11Click(w->LanguageItems[0]);
    LanguageFolder.clear();
}

// View > "Readout": the status bar's whole text in lines, following the mouse, copied, and
// remembered in the settings.
TEST(Readout, PanelShowsTheStatusBarsTextInLines) {
    auto w = everydayWindow("readout-panel");
    ReadoutFeature* f = w->feature<ReadoutFeature>();
    ASSERT_NE(f->Readout1, nullptr);
    EXPECT_FALSE(f->Readout1->isChecked());
    f->Readout1->trigger();
    ASSERT_NE(f->Panel, nullptr);
    EXPECT_TRUE(f->Panel->isVisible());
    w->Vp2->trigger();
    // The panel may take room from the view: the pixels are worked out once the window has
    // settled into its new layout.
    QTest::qWait(50);
    EXPECT_TRUE(waitFor([&] { return !w->ResizeTimer->isActive(); }));
    const std::string want = "(0.5, 0.2, 0) m  |E| 14 V/m, 142.9 dBuV/m, -9.1 dB";
    ASSERT_EQ(moveAndRead(*w, w->VRGLPan, pixelOf(*w, 3, 2, -1), want), want);
    EXPECT_EQ(f->Panel->shownText(), "(0.5, 0.2, 0) m\n|E| 14 V/m, 142.9 dBuV/m, -9.1 dB");
    // Every character of the status bar's text is there, whatever parts the features add.
    auto squeezed = [](QString t) { return t.remove(QRegularExpression("\\s")); };
    w->Vp1->trigger();
    moveAndRead(*w, w->VRGLPan, QPoint(5, 5), "Slice");
    EXPECT_EQ(squeezed(f->Panel->shownText()), squeezed(f->ReadoutLb->text()));
    EXPECT_GE(f->Panel->shownText().count('\n'), 1);
    f->Panel->CopyBtn->click();
    EXPECT_EQ(QApplication::clipboard()->text(), f->Panel->shownText());
    EXPECT_EQ(readoutLines("a  b    c d   "), (QStringList{"a", "b", "c d"}));

    // Kept in the settings; closing the panel unchecks the item.
    TIniFile ini = TIniFile::fromText("");
    f->writeSettings(ini);
    EXPECT_TRUE(ini.ReadBool("Readout", "Shown", false));
    f->Panel->close();
    EXPECT_FALSE(f->Readout1->isChecked());
    f->writeSettings(ini);
    EXPECT_FALSE(ini.ReadBool("Readout", "Shown", true));
    f->readSettings(TIniFile::fromText("[Readout]\nShown=1\n"));
    EXPECT_TRUE(f->Readout1->isChecked());
    f->refreshReadout();
    EXPECT_TRUE(f->Panel->isVisible());
}
