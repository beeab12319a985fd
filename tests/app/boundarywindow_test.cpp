// View > "Boundary" in the window: the surface handed to the 3D view and drawn there, its
// extent in the status bar and the dialog, following the exposure dialog's choice, and its
// settings; on the field of a point source whose boundary is worked out by hand.
#include "../field/pointsource.h"
#include "apptest.h"

#include "boundaryfeature.h"
#include "exposurefeature.h"
#include "glpanel.h"
#include "inifile.h"
#include "vrdfile.h"
#include "vrdraw.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

// |E| = 27.7 × 0.5 / r about (0.013, -0.021, 0.007) on -1 .. 1 m (21 points an axis), H = E / 377:
// at 145 MHz, ICNIRP 2020 general public, the sphere of radius 0.5 m.
std::string pointSourceVrd(const std::string& name) {
    GridSpec g;
    g.xStart = g.yStart = g.zStart = -1;
    g.xStop = g.yStop = g.zStop = 1;
    g.nx = g.ny = g.nz = 21;
    FieldStore s;
    s.e = pointSourceSet(g, {27.7 * 0.5, 0.013, -0.021, 0.007});
    s.h = pointSourceSet(g, {27.7 * 0.5 / 377, 0.013, -0.021, 0.007});
    s.anyLoaded = true;
    s.power = 100;
    const std::string path = (appTempDir("boundary-window") / name).string();
    EXPECT_EQ(saveVrdFile(s, path).status, SaveStatus::Saved);
    return path;
}

} // namespace

TEST(BoundaryWindow, ShowsTheSurfaceAndItsExtentAndFollowsTheExposureChoice) {
    const std::string file = pointSourceVrd("p.vrd");
    auto w = openWindow();
    w->QuietMessages = true;
    w->FileOpen1Accept(QString::fromStdString(file));
    ASSERT_TRUE(fieldStore().anyLoaded);
    auto* b = w->feature<BoundaryFeature>();
    auto* x = w->feature<ExposureFeature>();
    ExposureSetup choice; // ICNIRP 2020, public, E and H, 145 MHz
    ASSERT_TRUE(x->setExposure(choice));
    TVRDRAW& e = *w->Engine;
    const QImage before = w->VRGLPan->grabFramebuffer();

    b->Boundary1->trigger();
    ASSERT_TRUE(b->shown());
    EXPECT_TRUE(b->Boundary1->isChecked());
    EXPECT_TRUE(e.ShowBoundary);
    ASSERT_FALSE(e.BoundaryCorners.empty());
    EXPECT_EQ(e.BoundaryCorners.size(), b->result()->surface.vertices.size());
    EXPECT_LT(e.BoundaryPoints.size(), e.BoundaryCorners.size() / 3);
    // The grid's centre (no antenna): the sphere's centre is 0.013 m off it in x.
    const double step = 0.1;
    EXPECT_NEAR(b->result()->extent.reach[0], 0.513, step);
    EXPECT_NEAR(b->result()->extent.reach[1], 0.487, step);
    EXPECT_TRUE(b->BoundaryLb->isVisible());
    EXPECT_TRUE(b->BoundaryLb->text().startsWith("Boundary 100 %: +x 0.5"))
        << b->BoundaryLb->text().toStdString();
    // Drawn in the 3D view: the frame changes where the surface lies.
    w->settleView();
    const QImage with = w->VRGLPan->grabFramebuffer();
    ASSERT_EQ(with.size(), before.size());
    int changed = 0;
    for (int y = 0; y < with.height(); y += 2)
        for (int xx = 0; xx < with.width(); xx += 2)
            changed += with.pixel(xx, y) != before.pixel(xx, y);
    EXPECT_GT(changed, 500);

    // Another standard in the exposure dialog: FCC at 145 MHz, 27.5 V/m, a little farther.
    const double r100 = b->result()->extent.radius;
    choice.standard = int(ExposureStandard::Fcc);
    ASSERT_TRUE(x->setExposure(choice));
    EXPECT_GT(b->result()->extent.radius, r100);

    // The dialog: |E| at 13.85 V/m is the sphere of radius 1 m about the source, which the grid
    // (-1 .. 1 m) cuts where the source's offset takes the sphere beyond it.
    w->ExecDialog = [](QDialog& dlg) {
        dlg.findChild<QComboBox*>("BoundaryQuantityCB")->setCurrentIndex(1);
        dlg.findChild<QLineEdit*>("BoundaryLevelEd")->setText("13.85");
        return true;
    };
    b->BoundaryExtent1->trigger();
    EXPECT_EQ(b->Setup.quantity, BoundarySetup::Quantity::E);
    EXPECT_DOUBLE_EQ(b->Setup.eLevel, 13.85);
    EXPECT_FALSE(b->result()->surface.closed());
    EXPECT_TRUE(b->BoundaryLb->text().contains(
        "the region over 13.85 V/m reaches the grid's +x, -y and +z sides: compute a larger grid"));
    EXPECT_TRUE(b->BoundaryLb->text().contains("+x > 1.00 m, -x 0.9"))
        << b->BoundaryLb->text().toStdString();
    // A level that does not read changes nothing.
    w->ExecDialog = [](QDialog& dlg) {
        dlg.findChild<QLineEdit*>("BoundaryLevelEd")->setText("-1");
        return true;
    };
    b->BoundaryExtent1->trigger();
    EXPECT_DOUBLE_EQ(b->Setup.eLevel, 13.85);
    EXPECT_NE(w->LastMessage.indexOf("positive"), -1);

    // Settings: the choice is kept, the section is the feature's own.
    TIniFile ini = TIniFile::fromText("");
    b->writeSettings(ini);
    EXPECT_EQ(ini.ReadInteger("Boundary", "Quantity", -1), 1);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Boundary", "LevelE", 0), 13.85);

    b->Boundary1->trigger();
    EXPECT_FALSE(b->shown());
    EXPECT_FALSE(e.ShowBoundary);
    EXPECT_FALSE(b->BoundaryLb->isVisible());
}

TEST(BoundaryWindow, AFlatFieldHasNoBoundary) {
    auto w = openWindow();
    w->QuietMessages = true;
    const std::string file = (appTempDir("boundary-window-flat") / "flat.vrd").string();
    writeVrd(file, 5, 5, 1);
    w->FileOpen1Accept(QString::fromStdString(file));
    auto* b = w->feature<BoundaryFeature>();
    BoundarySetup s;
    s.quantity = BoundarySetup::Quantity::E;
    EXPECT_FALSE(b->showBoundary(s));
    EXPECT_FALSE(b->Boundary1->isChecked());
    EXPECT_NE(w->LastMessage.indexOf("a boundary needs a 3-D grid"), -1);
}

TEST(BoundaryWindow, FollowsThePersonsHeightAverageOfTheExposureDialog) {
    // The field whose averaged quotient over z 0 .. 2 m reaches 1 at rho = sqrt(0.74) m and,
    // point by point, at sqrt(1.99) m (pointsource.h).
    const FieldStore s = columnProfileStore();
    const std::string file = (appTempDir("boundary-window") / "column.vrd").string();
    ASSERT_EQ(saveVrdFile(s, file).status, SaveStatus::Saved);
    auto w = openWindow();
    w->QuietMessages = true;
    w->FileOpen1Accept(QString::fromStdString(file));
    auto* b = w->feature<BoundaryFeature>();
    auto* x = w->feature<ExposureFeature>();
    ExposureSetup choice;
    choice.fields = int(ExposureFields::E);
    choice.body = true;
    choice.bodyZ0 = 0;
    choice.bodyHeight = 2;
    ASSERT_TRUE(x->setExposure(choice)) << w->LastMessage.toStdString();
    b->Boundary1->trigger();
    ASSERT_TRUE(b->shown()) << w->LastMessage.toStdString();
    ASSERT_TRUE(b->result()->body);
    // No antenna: the cylinder stands about the grid's centre, 0.0247 m off the column's axis.
    const double off = std::hypot(0.013, 0.021);
    EXPECT_NEAR(b->result()->extent.radius, std::sqrt(0.74) + off, 0.01);
    EXPECT_DOUBLE_EQ(b->result()->extent.zMin, 0);
    EXPECT_DOUBLE_EQ(b->result()->extent.zMax, 2);
    EXPECT_TRUE(b->BoundaryLb->text().startsWith("Boundary 100 % (body average, z 0 .. 2 m): +x"))
        << b->BoundaryLb->text().toStdString();
    EXPECT_FALSE(w->Engine->BoundaryCorners.empty());

    // The average off in the dialog: the boundary follows, point by point again.
    choice.body = false;
    ASSERT_TRUE(x->setExposure(choice));
    EXPECT_FALSE(b->result()->body);
    EXPECT_NEAR(b->result()->extent.radius, std::sqrt(1.99) + off, 0.01);
    // Another span: the levels 0.5 .. 2 hold p = 0.25, 1, 2.25, 4, a mean of 1.875: rho² = 0.9275.
    choice.body = true;
    choice.bodyZ0 = 0.5;
    choice.bodyHeight = 1.5;
    ASSERT_TRUE(x->setExposure(choice));
    EXPECT_NEAR(b->result()->extent.radius, std::sqrt(0.9275) + off, 0.01);
    EXPECT_DOUBLE_EQ(b->result()->extent.zMin, 0.5);
}

TEST(BoundaryWindow, TextsTakeTheWordsOfTheChosenLanguage) {
    EXPECT_EQ(fillIn("%1 of %2, %1", {"a", "b"}), "a of b, %1");
    BoundaryResult r;
    r.level = "100 %";
    BoundaryWords w;
    w.status = "Граница %1:";
    w.none = "ни одной точки выше уровня";
    EXPECT_EQ(boundaryStatusText(r, w), "Граница 100 %: ни одной точки выше уровня");
    r.surface.anyOver = true;
    r.extent.reach = {1, 2, 3, 4, 5, 6};
    r.extent.atLeast[0] = true;
    r.extent.radius = 2.5;
    w.radius = "R";
    EXPECT_EQ(boundaryStatusText(r, w), "Граница 100 %: +x > 1.00 m, -x 2.00 m, +y 3.00 m, "
                                        "-y 4.00 m, +z 5.00 m, -z 6.00 m, R 2.50 m");
    w.triangles = "треугольников: %1";
    EXPECT_NE(boundaryExtentText(r, w).find("треугольников: 0\n"), std::string::npos);
}
