// The main window's motion hooks: a mouse drag in the 3D panel and the held bars draw reduced
// lists, the release brings the full picture back; a step that no mouse holds builds it at once.
#include "apptest.h"
#include "geometry.h"
#include "glpanel.h"
#include "grid.h"
#include "widgets.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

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

void click(QAbstractButton* b) {
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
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
    EXPECT_TRUE(frameWithin(3000));
    // The still picture follows the release at once, not at the next repaint tick: with the
    // ticks held, the release alone brings the frame (however slow the machine).
    w->RepaintTimer->stop();
    QTest::mouseRelease(w->VRGLPan, Qt::LeftButton, {}, c + QPoint(30, 0));
    EXPECT_FALSE(e.Moving());
    EXPECT_TRUE(frameWithin(5000));
    // And the repaint ticks after it draw nothing new.
    w->RepaintTimer->start();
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
}

// Z steps that no mouse holds (keys, wheel, step buttons) build the full lists at once: the
// first frame after the step is the still frame of the new level.
struct ZStepWindow : MotionWindow {
    std::vector<bool> movingFrames; // per frame shown: drawn while the view moved
    void SetUp() override {
        MotionWindow::SetUp();
        QObject::connect(w->VRGLPan, &QOpenGLWidget::frameSwapped,
                         [this] { movingFrames.push_back(w->Engine->Moving()); });
        w->ZSliceTB->setFocus();
    }
    void key(Qt::Key k) { QTest::keyClick(w->ZSliceTB, k); }
    // Whether the full surface lists are those of the level shown.
    bool fullListsOfShownLevel() const {
        const TVRDRAW& e = *w->Engine;
        const SurfaceRule rule = e.FieldAxis == 0   ? SurfaceRule::Flat
                                 : e.ScaleMode == 0 ? SurfaceRule::Lin
                                 : e.ScaleMode == 1 ? SurfaceRule::Db
                                                    : SurfaceRule::Dbuv;
        const FieldStore& s = fieldStore();
        const SurfaceLists want = surfaceGeometry(e, s.currentPoints(), rule, s.slice.z);
        return e.ZSlice == s.slice.z &&
               e.ListGeometry(e.ListPattern)->prims[0].xyz == want.pattern.prims[0].xyz;
    }
    QImage shownFrame() { return w->VRGLPan->QOpenGLWidget::grabFramebuffer(); } // no settling
};

TEST_F(ZStepWindow, StepsOfEveryKindShowTheStillFrameOfTheNewLevelAtOnce) {
    TVRDRAW& e = *w->Engine;
    TTrackBar2* bar = w->ZSliceTB;
    auto wheel = [&] {
        const QPointF at = bar->rect().center();
        QWheelEvent ev(at, bar->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(bar, &ev);
    };
    auto stepButton = [&] {
        TUpDown* b = bar->value() < 1 ? w->ZSlPls : w->ZSlMin;
        QTest::mouseClick(b->findChild<QToolButton*>(b == w->ZSlPls ? "up" : "down"),
                          Qt::LeftButton);
    };
    const std::vector<std::function<void()>> steps = {
        [&] { key(Qt::Key_Right); }, wheel, stepButton, [&] { key(Qt::Key_PageUp); },
        [&] { key(Qt::Key_Left); },  wheel, stepButton,
    };
    std::vector<QImage> pictures(3); // the still frame of each level, once seen
    for (const auto& step : steps) {
        const uint64_t builds = e.SurfaceBuilds();
        const std::size_t framesBefore = movingFrames.size();
        const int before = bar->value();
        step();
        EXPECT_NE(bar->value(), before);
        EXPECT_FALSE(e.Moving());
        EXPECT_TRUE(fullListsOfShownLevel());
        EXPECT_EQ(e.SurfaceBuilds(), builds + 1);
        EXPECT_EQ(w->SlZLb->text().toStdString(),
                  sliceLabel(2, fieldStore().currentGrid, bar->value()));
        // The first frame after the step is the still one.
        ASSERT_TRUE(waitFor([&] { return movingFrames.size() > framesBefore; }, 3000));
        EXPECT_FALSE(movingFrames[framesBefore]);
        const QImage shown = shownFrame();
        QImage& seen = pictures[std::size_t(bar->value())];
        if (!seen.isNull()) {
            EXPECT_TRUE(shown == seen) << "level " << bar->value();
        }
        seen = shown;
    }
    EXPECT_NE(pictures[0], pictures[1]); // the levels really differ
    // Nothing more is built later.
    const uint64_t builds = e.SurfaceBuilds();
    QTest::qWait(600);
    EXPECT_EQ(e.SurfaceBuilds(), builds);
}

// What needs the still picture after steps of a held bar builds the full lists first.
TEST_F(ZStepWindow, GrabsModesOptionsAndADragBuildTheListsAHeldBarLeft) {
    TVRDRAW& e = *w->Engine;
    TTrackBar2* bar = w->ZSliceTB;
    const auto dir = appTempDir("motion-settle");
    const struct {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"panel grab", [&] { (void)w->VRGLPan->grabFramebuffer(); }},
        {"window grab (Save image)",
         [&] {
             w->ImageFileName = QString::fromStdString((dir / "shot.bmp").string());
             w->SaveTimerTimer();
         }},
        {"3D Grid", [&] { w->Vp3->trigger(); }},
        {"Cordinate", [&] { w->Vg1->trigger(); }},
        {"Scale of colors", [&] { w->ViewColSc->trigger(); }},
        {"Slice", [&] { click(w->SliceRegCB); }},
        {"Flat", [&] { click(w->FlatCB); }},
        {"a drag starting",
         [&] { QTest::mousePress(w->VRGLPan, Qt::LeftButton, {}, w->VRGLPan->rect().center()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bar->setSliderDown(true);
        bar->setValue(bar->value() < 2 ? bar->value() + 1 : bar->value() - 1);
        ASSERT_TRUE(e.Moving());
        ASSERT_FALSE(fullListsOfShownLevel());
        c.act();
        EXPECT_TRUE(fullListsOfShownLevel());
        bar->setSliderDown(false);
    }
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString((dir / "shot.bmp").string())));
    EXPECT_TRUE(e.Moving()); // the drag goes on until its release
    QTest::mouseRelease(w->VRGLPan, Qt::LeftButton, {}, w->VRGLPan->rect().center());
    EXPECT_FALSE(e.Moving());
}

// Grids the moving view would not reduce, and the 2D view, rebuild at every step.
TEST_F(ZStepWindow, SmallGridsAndThe2DViewRebuildAtOnce) {
    TVRDRAW& e = *w->Engine;
    const std::string small = (appTempDir("motion-small") / "small.vrd").string();
    writeBump(small, 41, 3);
    const struct {
        const char* name;
        std::function<void()> setUp;
    } cases[] = {
        {"2D", [&] { click(w->SliceCB); }}, // of the grid the 3D view reduces
        {"41 x 41",
         [&] {
             click(w->SliceCB);
             ASSERT_TRUE(w->OpenDataFile(QString::fromStdString(small)));
             ASSERT_FALSE(e.MotionReduces(w->ZoomFactor));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        w->ZSliceTB->setFocus();
        for (Qt::Key k : {Qt::Key_Right, Qt::Key_Left}) {
            const uint64_t builds = e.SurfaceBuilds();
            key(k);
            EXPECT_FALSE(e.Moving());
            EXPECT_TRUE(fullListsOfShownLevel());
            EXPECT_EQ(e.SurfaceBuilds(), builds + 1);
        }
    }
}

} // namespace
