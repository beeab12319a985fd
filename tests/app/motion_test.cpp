// The main window's motion hooks: a mouse drag in the 3D panel and the held bars draw reduced
// lists, the release brings the full picture back at once.
#include "apptest.h"
#include "geometry.h"
#include "glpanel.h"
#include "grid.h"
#include "widgets.h"

#include <QMouseEvent>

#include <cmath>

namespace {

// An E set of n x n x nz points on -1 .. 1 m with a smooth bump, levels 0 .. 1 m.
void writeBump(const std::string& path, int n, int nz) {
    FieldStore s;
    GridSpec g;
    g.xStart = g.yStart = -1;
    g.xStop = g.yStop = 1;
    g.zStart = 0;
    g.zStop = 1;
    g.nx = g.ny = n;
    g.nz = nz;
    s.e.grid = g;
    s.e.points = PointArray(std::size_t(g.pointTotal()));
    std::size_t i = 0;
    for (int iz = 0; iz < nz; ++iz)
        for (int iy = 0; iy < n; ++iy)
            for (int ix = 0; ix < n; ++ix, ++i) {
                FieldPoint p{};
                p.x = axisCoord(-1, 1, n, ix);
                p.y = axisCoord(-1, 1, n, iy);
                p.z = axisCoord(0, 1, nz, iz);
                p.magnitude = 0.1 + (1 + iz) / (1 + 3 * (p.x * p.x + p.y * p.y));
                s.e.points[i] = p;
            }
    const Extremes x = extremesOf(s.e.points.span());
    s.e.max = x.max;
    s.e.min = x.min;
    s.e.loaded = true;
    s.anyLoaded = true;
    s.power = 1;
    ASSERT_EQ(saveVrdFile(s, path).status, SaveStatus::Saved);
}

struct MotionWindow : testing::Test {
    std::unique_ptr<TVireoForm> w;
    int frames = 0;
    void SetUp() override {
        const auto dir = appTempDir("motion");
        const std::string file = (dir / "bump.vrd").string();
        writeBump(file, 301, 3);
        w = openWindow();
        QObject::connect(w->VRGLPan, &QOpenGLWidget::frameSwapped, [this] { ++frames; });
        ASSERT_TRUE(w->OpenDataFile(QString::fromStdString(file)));
        QTest::qWait(150);
        ASSERT_TRUE(w->Engine->MotionReduces(w->ZoomFactor));
    }
    bool frameWithin(int ms) {
        const int before = frames;
        return waitFor([&] { return frames != before; }, ms);
    }
};

TEST_F(MotionWindow, DragInThePanelTurnsWithReducedListsAndReleaseShowsTheFullPicture) {
    TVRDRAW& e = *w->Engine;
    const QPoint c = w->VRGLPan->rect().center();
    QTest::mousePress(w->VRGLPan, Qt::LeftButton, {}, c);
    EXPECT_TRUE(e.Moving());
    EXPECT_TRUE(e.MotionGeometry(TVRDRAW::SlotPattern).built);
    const double azimuth = e.Azimuth;
    QTest::mouseMove(w->VRGLPan, c + QPoint(30, 0));
    EXPECT_LT(e.Azimuth, azimuth); // dragged right: the azimuth falls
    EXPECT_TRUE(frameWithin(1000));
    QTest::mouseRelease(w->VRGLPan, Qt::LeftButton, {}, c + QPoint(30, 0));
    EXPECT_FALSE(e.Moving());
    // The still picture follows the release at once, not at the next repaint tick.
    EXPECT_TRUE(frameWithin(300));
    // And the repaint ticks after it draw nothing new.
    EXPECT_FALSE(frameWithin(1200));
}

TEST_F(MotionWindow, HeldZBarShowsTheReducedLevelAndTheReleaseBuildsTheFullOne) {
    TVRDRAW& e = *w->Engine;
    const std::vector<float> level0 = e.ListGeometry(e.ListPattern)->prims[0].xyz;
    w->ZSliceTB->setSliderDown(true); // as a mouse press on the bar does
    w->ZSliceTB->setValue(2);
    EXPECT_EQ(e.ZSlice, 2);
    EXPECT_TRUE(e.Moving());
    EXPECT_EQ(e.ListGeometry(e.ListPattern)->prims[0].xyz, level0); // waits for the release
    const FieldStore& s = fieldStore();
    const Primitive& reduced = e.MotionGeometry(TVRDRAW::SlotPattern).prims[0];
    ASSERT_GT(reduced.vertexCount(), 0u);
    // The reduced surface is of level 2: its first vertex is the full level's first.
    const SurfaceLists full2 = surfaceGeometry(e, s.currentPoints(), SurfaceRule::Db, 2);
    EXPECT_EQ(reduced.z(0), full2.pattern.prims[0].z(0));
    EXPECT_NE(reduced.z(0), level0[2]);
    w->ZSliceTB->setSliderDown(false);
    EXPECT_FALSE(e.Moving());
    EXPECT_EQ(e.ListGeometry(e.ListPattern)->prims[0].xyz, full2.pattern.prims[0].xyz);
    // A step with the bar not held (keys, step buttons) builds the full lists at once.
    w->ZSliceTB->setValue(1);
    EXPECT_FALSE(e.Moving());
    const SurfaceLists full1 = surfaceGeometry(e, s.currentPoints(), SurfaceRule::Db, 1);
    EXPECT_EQ(e.ListGeometry(e.ListPattern)->prims[0].xyz, full1.pattern.prims[0].xyz);
}

} // namespace
