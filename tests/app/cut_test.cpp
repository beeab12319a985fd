// View > Cut in the window: the plane the views show, the bars' roles, the items a grid of one
// level disables, the settings section.
#include "apptest.h"
#include "cutfeature.h"
#include "glpanel.h"
#include "grid.h"
#include "inifile.h"
#include "vrdfile.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

// A .vrd file of an n x n x nz E field on 0..2 x 0..2 x 0..3 whose magnitude is f(ix, iy, iz).
void writeField(const std::string& path, int n, int nz,
                const std::function<double(int, int, int)>& f) {
    FieldStore s;
    GridSpec g;
    g.xStop = g.yStop = 2;
    g.zStop = 3;
    g.nx = g.ny = n;
    g.nz = nz;
    s.e.grid = g;
    s.e.points = PointArray(std::size_t(g.pointTotal()));
    for (int iz = 0; iz < nz; ++iz)
        for (int iy = 0; iy < n; ++iy)
            for (int ix = 0; ix < n; ++ix) {
                FieldPoint& p = s.e.points[std::size_t(recordIndex(n, n, ix, iy, iz))];
                p.x = axisCoord(0, 2, n, ix);
                p.y = axisCoord(0, 2, n, iy);
                p.z = axisCoord(0, 3, nz, iz);
                p.magnitude = f(ix, iy, iz);
            }
    const Extremes x = extremesOf(s.e.points.span());
    s.e.max = x.max;
    s.e.min = x.min;
    s.e.loaded = s.anyLoaded = true;
    s.power = 1;
    ASSERT_EQ(saveVrdFile(s, path).status, SaveStatus::Saved);
}

} // namespace

TEST(CutWindow, VerticalCutsShowTheirPlaneAndTheBarsKeepTheirRoles) {
    const auto dir = appTempDir("cut-window");
    const std::string file = (dir / "z.vrd").string();
    writeField(file, 9, 5, [](int ix, int, int iz) { return 1 + iz + 0.01 * ix; });
    auto w = openWindow();
    ASSERT_TRUE(w->OpenDataFile(QString::fromStdString(file)));
    CutFeature* cut = w->feature<CutFeature>();
    ASSERT_NE(cut, nullptr);
    EXPECT_TRUE(cut->CutItems[0]->isChecked());
    const QImage horizontal = w->VRGLPan->grabFramebuffer();

    cut->CutItems[1]->trigger(); // X–Z through Y
    const FieldStore& s = fieldStore();
    EXPECT_EQ(s.cut, CutAxis::Y);
    EXPECT_TRUE(cut->CutItems[1]->isChecked());
    EXPECT_EQ(w->Engine->NX, 9);
    EXPECT_EQ(w->Engine->NY, 5); // the plane's rows are the Z levels
    EXPECT_EQ(w->Engine->ZSlice, 4);
    EXPECT_EQ(s.currentPoints().data(), s.e.points.data() + 4 * 9); // in place: row Y 4
    EXPECT_EQ(w->Engine->ListGeometry(w->Engine->ListDigits)->findText("Z(m)") != nullptr, true);

    // The Y bar picks the plane; the Z bar moves the row line within it and keeps the plane.
    w->YSliceTB->setValue(2);
    EXPECT_EQ(s.currentPoints().data(), s.e.points.data() + 2 * 9);
    EXPECT_EQ(w->Engine->ZSlice, 2);
    w->ZSliceTB->setValue(3);
    EXPECT_EQ(s.currentPoints().data(), s.e.points.data() + 2 * 9);
    const DrawList* row = w->Engine->ListGeometry(w->Engine->ListSliceX);
    ASSERT_NE(row, nullptr);
    const Primitive& line = *row->primsOf(PrimKind::LineStrip).front();
    ASSERT_EQ(line.vertexCount(), 9u);
    EXPECT_FLOAT_EQ(line.xyz[1], float(3 * 0.75 / 3.0 - 0.5)); // z of level 3 in the scene

    // Back to the level and its slices: the picture it drew before, pixel for pixel.
    w->YSliceTB->setValue(4);
    w->ZSliceTB->setValue(0);
    cut->CutItems[0]->trigger();
    EXPECT_EQ(s.cut, CutAxis::Z);
    EXPECT_EQ(w->VRGLPan->grabFramebuffer(), horizontal);
}

// A field of z alone: the two vertical planes give the same picture (box and digits, which
// name different axes, left out); the level is one colour.
TEST(CutWindow, AFieldOfZAloneLooksTheSameInBothVerticalCuts) {
    const auto dir = appTempDir("cut-zonly");
    const std::string file = (dir / "z.vrd").string();
    writeField(file, 11, 6, [](int, int, int iz) { return 1 + 2 * iz; });
    auto w = openWindow();
    ASSERT_TRUE(w->OpenDataFile(QString::fromStdString(file)));
    w->Vp2->trigger(); // "2D Pattern": the plane face on
    if (w->Vg1->isChecked())
        w->Vg1->trigger();
    if (w->VDigit->isChecked())
        w->VDigit->trigger();
    CutFeature* cut = w->feature<CutFeature>();
    cut->CutItems[1]->trigger();
    const QImage xz = w->VRGLPan->grabFramebuffer();
    cut->CutItems[2]->trigger();
    w->XSliceTB->setValue(1); // another plane of the same field
    const QImage yz = w->VRGLPan->grabFramebuffer();
    EXPECT_EQ(xz, yz);
    // The vertical plane shows several colours, bottom to top.
    QSet<QRgb> colours;
    for (int y = 0; y < xz.height(); y += 4)
        colours.insert(xz.pixel(xz.width() / 2 - 25, y)); // beside the slice line
    EXPECT_GE(colours.size(), 5);

    cut->CutItems[0]->trigger();
    const Primitive& level =
        *w->Engine->ListGeometry(w->Engine->ListPattern)->primsOf(PrimKind::QuadStripRows).front();
    for (std::size_t i = 0; i < level.vertexCount(); ++i)
        ASSERT_EQ(level.rgb[3 * i], level.rgb[0]);
}

TEST(CutWindow, ASingleLevelDisablesTheVerticalItemsAndKeepsTheChoice) {
    const auto dir = appTempDir("cut-single");
    const std::string deep = (dir / "deep.vrd").string(), flat = (dir / "flat.vrd").string();
    writeField(deep, 5, 3, [](int, int, int iz) { return 1.0 + iz; });
    writeField(flat, 5, 1, [](int ix, int, int) { return 1.0 + ix; });
    auto w = openWindow();
    ASSERT_TRUE(w->OpenDataFile(QString::fromStdString(deep)));
    CutFeature* cut = w->feature<CutFeature>();
    cut->CutItems[2]->trigger();
    EXPECT_EQ(fieldStore().cut, CutAxis::X);

    ASSERT_TRUE(w->OpenDataFile(QString::fromStdString(flat)));
    EXPECT_EQ(fieldStore().cut, CutAxis::Z);
    EXPECT_TRUE(cut->CutItems[0]->isChecked());
    for (int i : {1, 2}) {
        EXPECT_FALSE(cut->CutItems[std::size_t(i)]->isEnabled());
        EXPECT_TRUE(cut->CutItems[std::size_t(i)]->toolTip().contains("single Z level"));
    }
    EXPECT_EQ(w->Engine->NY, 5);
    EXPECT_EQ(cut->chosenCut(), CutAxis::X);

    ASSERT_TRUE(w->OpenDataFile(QString::fromStdString(deep)));
    EXPECT_EQ(fieldStore().cut, CutAxis::X);
    EXPECT_TRUE(cut->CutItems[2]->isEnabled() && cut->CutItems[2]->isChecked());
    EXPECT_EQ(w->Engine->NY, 3);
}

TEST(CutWindow, TheSettingsKeepTheCutInASectionOfItsOwn) {
    const auto dir = appTempDir("cut-settings");
    auto w = openWindow();
    CutFeature* cut = w->feature<CutFeature>();
    TIniFile ini((dir / "a.ini").string());
    cut->writeSettings(ini);
    EXPECT_FALSE(ini.SectionExists("Cut")); // the default adds nothing
    cut->chooseCut(CutAxis::Y);
    cut->writeSettings(ini);
    EXPECT_EQ(ini.ReadString("Cut", "Axis", ""), "y");
    for (const auto& [word, want] :
         {std::pair{"x", CutAxis::X}, std::pair{"z", CutAxis::Z}, std::pair{"XZ", CutAxis::Z}}) {
        ini.WriteString("Cut", "Axis", word);
        cut->readSettings(ini);
        EXPECT_EQ(cut->chosenCut(), want) << word;
    }
}
