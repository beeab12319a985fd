// Frames while the view moves (reduced lists) and frames not drawn again when nothing changed.
#include "drawfixture.h"
#include "geometry.h"
#include "glpanel.h"
#include "surfacelessgl.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

bool waitFor(const std::function<bool()>& cond, int ms) {
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < ms)
        QTest::qWait(10);
    return cond();
}

std::vector<int32_t> range(int32_t n) {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < n; ++i)
        v.push_back(i);
    return v;
}

TEST(MotionGeometry, StepsLeaveNoMoreCellsThanAllowed) {
    struct Case {
        int32_t count;
        double maxCells;
        int32_t step;
    } cases[] = {
        {1001, 200, 5}, {1001, 1000, 1}, {1001, 999, 2}, {2001, 214, 10},
        {2, 0.5, 1},    {101, 0, 100},   {101, NAN, 1},  {5, 1, 4},
    };
    for (const Case& c : cases) {
        const int32_t step = reductionStep(c.count, c.maxCells);
        EXPECT_EQ(step, c.step) << c.count << " " << c.maxCells;
        if (std::isfinite(c.maxCells) && c.maxCells >= 1) {
            EXPECT_LE((c.count - 1 + step - 1) / step, int32_t(std::max(1.0, c.maxCells)));
        }
    }
}

// Budgets of more cells than the cap give them up, both sides alike; the sides are first held
// to the cells the grid has.
TEST(MotionGeometry, BudgetsKeepNoMoreCellsThanTheCap) {
    struct Case {
        int32_t nx, ny;
        double bx, by, wantX, wantY;
    } cases[] = {
        {1001, 1001, 50, 40, 50, 40},    // under the cap: as they were
        {1001, 1001, 400, 100, 200, 50}, // 40 000 cells: halved on each side
        {101, 1001, 400, 400, 50, 200},  // X has 100 cells: 40 000, halved from 100 x 400
        {2, 100000, 1, 80000, 1, 10000}, // one cell across
    };
    for (const Case& c : cases) {
        double bx = c.bx, by = c.by;
        limitCells(c.nx, c.ny, 10000, bx, by);
        EXPECT_NEAR(bx, c.wantX, 1e-9) << c.nx << " x " << c.ny;
        EXPECT_NEAR(by, c.wantY, 1e-9) << c.nx << " x " << c.ny;
        const int32_t cellsX = (c.nx - 1 + reductionStep(c.nx, bx) - 1) / reductionStep(c.nx, bx);
        const int32_t cellsY = (c.ny - 1 + reductionStep(c.ny, by) - 1) / reductionStep(c.ny, by);
        EXPECT_LE(double(cellsX) * cellsY, 10000.0) << c.nx << " x " << c.ny;
    }
    double bx = NAN, by = 10;
    limitCells(1001, 1001, 10000, bx, by);
    EXPECT_TRUE(std::isnan(bx));
}

// A big panel's moving surface keeps about as many cells as the cap, not a quarter of its pixels.
TEST(MotionGeometry, BigPanelsMoveAboutTheCappedCells) {
    TVRDRAW e;
    setUpEngine(e, -2, 2, 1001, -1.5, 1.5, 1001);
    e.ViewWidth = 1173;
    e.ViewHeight = 924;
    const std::vector<FieldPoint> pts =
        makePlane(-2, 2, 1001, -1.5, 1.5, 1001, 0, [](int ix, int) { return ix; });
    e.BeginMotion(pts, 500, 500, 0, true, 1.35);
    const Primitive& grid = e.MotionGeometry(TVRDRAW::SlotPattern).prims.at(0);
    const double cells = double(grid.rowLength - 1) * double(grid.stripCount());
    EXPECT_GT(cells, 5000);
    EXPECT_LT(cells, 12500); // the cap and the rows and columns of the lines
    e.EndMotion();
}

TEST(MotionGeometry, PickKeepsEdgesReferenceLinesAndSlices) {
    const GridPick p = reducedPick(101, 23, 7, 4, 50, 13);
    // Columns: multiples of 7, of 10 (the reference grid), the last one and the slice.
    for (int32_t c : {0, 7, 10, 14, 49, 50, 98, 100})
        EXPECT_TRUE(std::binary_search(p.cols.begin(), p.cols.end(), c)) << c;
    for (int32_t c : {1, 51, 99})
        EXPECT_FALSE(std::binary_search(p.cols.begin(), p.cols.end(), c)) << c;
    // Rows: multiples of 4 and of 2 (NY / 10), the last, the slice.
    for (int32_t r : {0, 2, 4, 6, 13, 22})
        EXPECT_TRUE(std::binary_search(p.rows.begin(), p.rows.end(), r)) << r;
    EXPECT_FALSE(std::binary_search(p.rows.begin(), p.rows.end(), 21));
    EXPECT_TRUE(std::is_sorted(p.cols.begin(), p.cols.end()));
    EXPECT_EQ(std::adjacent_find(p.rows.begin(), p.rows.end()), p.rows.end());
}

// Each side gets its own step from its own count and length: a long narrow grid reduces along
// X only and still gets reduced lists; a grid of unequal counts gets the rows its Y step picks.
TEST(MotionGeometry, EachSideIsReducedByItsOwnCount) {
    const struct {
        int32_t nx, ny;
        double xHalf, yHalf;
        int32_t stepX, stepY; // worked out by hand for a 640 x 480 view at zoom 1: the unit
                              // side covers 480 / 2.6 = 184.6 pixels, a cell two of them
    } cases[] = {
        {1001, 11, 50, 10, 11, 1},   // X: 1000 cells over 92.3; Y: 10 cells over 18.5
        {2001, 401, 2, 0.5, 22, 18}, // X: 2000 cells over 92.3; Y: 400 cells over 23.1
        {401, 2001, 0.5, 2, 18, 22},
    };
    for (const auto& c : cases) {
        TVRDRAW e;
        setUpEngine(e, -c.xHalf, c.xHalf, c.nx, -c.yHalf, c.yHalf, c.ny);
        e.ViewWidth = 640;
        e.ViewHeight = 480;
        const std::vector<FieldPoint> pts = makePlane(-c.xHalf, c.xHalf, c.nx, -c.yHalf, c.yHalf,
                                                      c.ny, 0, [](int ix, int) { return ix; });
        EXPECT_TRUE(e.MotionReduces(1));
        e.BeginMotion(pts, c.nx / 2, c.ny / 2, 0, true, 1);
        const DrawList& reduced = e.MotionGeometry(TVRDRAW::SlotPattern);
        ASSERT_TRUE(reduced.built) << c.nx << " x " << c.ny;
        const GridPick pick = reducedPick(c.nx, c.ny, c.stepX, c.stepY, c.nx / 2, c.ny / 2);
        const Primitive& grid = reduced.prims[0];
        EXPECT_EQ(grid.rowLength, int32_t(pick.cols.size())) << c.nx << " x " << c.ny;
        EXPECT_EQ(grid.vertexCount(), pick.rows.size() * pick.cols.size()) << c.nx << " x " << c.ny;
        e.EndMotion();
    }
}

// The reduced surface is the full one through fewer points: its vertices, colours and
// reference lines are the full list's at the picked rows and columns, for every rule and view.
TEST(MotionGeometry, ReducedListsAreTheFullOnesThroughThePickedPoints) {
    TVRDRAW e;
    setUpEngine(e, -2, 2, 61, -1, 1, 33, 0, 1, 3);
    e.SetScaleRange(0.01, 2);
    const std::vector<FieldPoint> pts =
        makePlane(-2, 2, 61, -1, 1, 33, 0, [](int ix, int iy) { return 0.01 + ix * iy * 0.001; });
    const GridPick pick = reducedPick(61, 33, 4, 3, 17, 9);
    for (SurfaceRule rule : {SurfaceRule::Lin, SurfaceRule::Db, SurfaceRule::Flat})
        for (int mode : {0, 1, 2}) {
            e.ViewMode = mode;
            const SurfaceLists full = surfaceGeometry(e, pts, rule, 1);
            const SurfaceLists red = reducedSurfaceGeometry(e, pts, rule, 1, pick);
            EXPECT_EQ(red.pattern.ops.size(), full.pattern.ops.size());
            const Primitive& f = full.pattern.prims[0];
            const Primitive& r = red.pattern.prims[0];
            ASSERT_EQ(r.rowLength, int32_t(pick.cols.size()));
            ASSERT_EQ(r.vertexCount(), pick.rows.size() * pick.cols.size());
            std::size_t i = 0;
            for (int32_t row : pick.rows)
                for (int32_t col : pick.cols) {
                    const std::size_t k = std::size_t(row) * 61 + std::size_t(col);
                    for (std::size_t a = 0; a < 3; ++a) {
                        ASSERT_EQ(r.xyz[3 * i + a], f.xyz[3 * k + a]);
                        ASSERT_EQ(r.rgb[3 * i + a], f.rgb[3 * k + a]);
                    }
                    ++i;
                }
            // The same reference lines (11 along X through rows 0, 3, ... 30; 11 along Y),
            // each from the first to the last point of the full line.
            const auto fl = full.refGrid.primsOf(PrimKind::LineStrip);
            const auto rl = red.refGrid.primsOf(PrimKind::LineStrip);
            ASSERT_EQ(rl.size(), fl.size());
            for (std::size_t l = 0; l < fl.size(); ++l) {
                EXPECT_LT(rl[l]->vertexCount(), fl[l]->vertexCount());
                for (std::size_t a = 0; a < 3; ++a) {
                    EXPECT_EQ(rl[l]->xyz[a], fl[l]->xyz[a]);
                    EXPECT_EQ(rl[l]->xyz.end()[-1 - long(a)], fl[l]->xyz.end()[-1 - long(a)]);
                }
            }
        }
    // The slice lines run through the reduced surface's vertices of their row and column.
    e.ViewMode = 0;
    const SurfaceLists red = reducedSurfaceGeometry(e, pts, SurfaceRule::Lin, 0, pick);
    const SliceLists x = reducedSliceLineGeometry(e, pts, true, 9, 0, pick);
    const SliceLists y = reducedSliceLineGeometry(e, pts, false, 17, 0, pick);
    const Primitive& grid = red.pattern.prims[0];
    const std::size_t row =
        std::size_t(std::find(pick.rows.begin(), pick.rows.end(), 9) - pick.rows.begin());
    const std::size_t col =
        std::size_t(std::find(pick.cols.begin(), pick.cols.end(), 17) - pick.cols.begin());
    const Primitive& lx = x.line.prims[0];
    const Primitive& ly = y.line.prims[0];
    ASSERT_EQ(lx.vertexCount(), pick.cols.size());
    ASSERT_EQ(ly.vertexCount(), pick.rows.size());
    for (std::size_t c = 0; c < pick.cols.size(); ++c)
        EXPECT_NEAR(lx.z(c), grid.z(row * pick.cols.size() + c), 1e-6);
    for (std::size_t r = 0; r < pick.rows.size(); ++r)
        EXPECT_NEAR(ly.z(r), grid.z(r * pick.cols.size() + col), 1e-6);
    ASSERT_TRUE(x.wall.built);
    EXPECT_EQ(x.wall.prims[0].vertexCount(), pick.cols.size());
    // All picked: the reduced lists are the full ones.
    const GridPick all{range(33), range(61)};
    const SurfaceLists same = reducedSurfaceGeometry(e, pts, SurfaceRule::Lin, 0, all);
    const SurfaceLists full = surfaceGeometry(e, pts, SurfaceRule::Lin, 0);
    EXPECT_EQ(same.pattern.prims[0].xyz, full.pattern.prims[0].xyz);
    EXPECT_EQ(same.refGrid.vertexTotal(), full.refGrid.vertexTotal());
}

// A real panel under xvfb: a 241 x 181 slice in a 400 x 300 panel, more cells than the box's
// side covers pixels.
struct MotionRender : testing::Test {
    TVRDRAW e;
    std::unique_ptr<GLPanel> panel;
    std::vector<FieldPoint> pts;
    int frames = 0;
    void SetUp() override {
        panel = std::make_unique<GLPanel>();
        panel->resize(400, 300);
        QObject::connect(panel.get(), &QOpenGLWidget::frameSwapped, [this] { ++frames; });
        e.ShowCord = e.ShowColScale = e.ShowRefGrid = e.ShowSlices = true;
        e.UnitText = "V/m";
        e.LinTop = 1.0;
        e.DataMax = 1.0;
        e.FontSize3D = 1.0;
        e.Font3D = QFont("DejaVu Sans");
        ASSERT_TRUE(e.InitGL(panel.get()));
        e.InitFont();
        e.SetGrid(-2, 2, -1.5, 1.5, 0, 0, 241, 181, 1);
        pts = makePlane(-2, 2, 241, -1.5, 1.5, 181, 0, [](int ix, int iy) {
            return 0.05 + 0.5 * (1 + std::sin(ix * 0.21) * std::cos(iy * 0.17));
        });
        e.SetScaleRange(0.05, 1.05);
        e.ScaleMode = 1;
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        e.BuildLists(pts, 120, 90, 0, true);
    }
    QImage frame(double de = 0, double da = 0) {
        e.DrawScene(de, da, 1.3468);
        return panel->grabFramebuffer();
    }
    // Whether a frame reaches the screen within `ms`.
    bool frameShown(int ms = 400) {
        const int before = frames;
        QElapsedTimer t;
        t.start();
        while (frames == before && t.elapsed() < ms)
            QTest::qWait(10);
        return frames != before;
    }
};

TEST_F(MotionRender, StillFrameAfterAMotionIsTheSameToThePixel) {
    const QImage still = frame(10, 20);
    e.BeginMotion(pts, 120, 90, 0, true, 1.3468);
    ASSERT_TRUE(e.Moving());
    ASSERT_TRUE(e.MotionGeometry(TVRDRAW::SlotPattern).built);
    ASSERT_TRUE(e.MotionGeometry(TVRDRAW::SlotSliceX).built);
    EXPECT_LT(e.MotionGeometry(TVRDRAW::SlotPattern).vertexTotal(),
              e.ListGeometry(e.ListPattern)->vertexTotal() / 3);
    // Turned away and back while moving: the reduced lists draw, so the picture differs.
    frame(5, -7);
    const QImage moving = frame(-5, 7);
    EXPECT_NE(moving, still);
    e.EndMotion();
    const QImage after = frame();
    EXPECT_EQ(e.Elevation, 75);
    EXPECT_EQ(e.Azimuth, 250);
    EXPECT_TRUE(after == still) << "the still frame changed after a motion";
    // A grid of few points needs no reduced lists: frames while moving draw the full lists,
    // single-sampled (the edges not smoothed), and the still frame after is as before.
    e.SetGrid(-2, 2, -1.5, 1.5, 0, 0, 41, 31, 1);
    const std::vector<FieldPoint> small =
        makePlane(-2, 2, 41, -1.5, 1.5, 31, 0, [](int ix, int) { return 0.05 + ix * 0.02; });
    e.BuildLists(small, 20, 15, 0, true);
    const QImage smallStill = frame();
    e.BeginMotion(small, 20, 15, 0, true, 1.3468);
    EXPECT_FALSE(e.MotionReduces(1.3468));
    EXPECT_FALSE(e.MotionGeometry(TVRDRAW::SlotPattern).built);
    const QImage smallMoving = frame();
    ASSERT_EQ(smallMoving.size(), smallStill.size());
    int same = 0;
    for (int y = 0; y < smallStill.height(); ++y)
        for (int x = 0; x < smallStill.width(); ++x)
            same += smallMoving.pixel(x, y) == smallStill.pixel(x, y);
    EXPECT_GT(same, smallStill.width() * smallStill.height() * 8 / 10); // the same picture
    EXPECT_NE(smallMoving, smallStill);                                 // but for its edges
    e.EndMotion();
    EXPECT_TRUE(frame() == smallStill);
}

// Whether a frame is drawn is the engine's decision, counted where it asks the panel for a
// paint; the frames asked for reach the buffer swap.
TEST_F(MotionRender, AnUnchangedRepaintDrawsNothing) {
    frame();
    e.DrawScene(0, 0, 1.3468);
    ASSERT_TRUE(waitFor([&] { return e.FrameUpToDate(); }, 10000));
    auto drawn = [&](auto change) {
        const uint64_t before = e.PaintRequests();
        change();
        const bool asked = e.PaintRequests() != before;
        if (asked) {
            EXPECT_TRUE(frameShown(5000));
            EXPECT_TRUE(waitFor([&] { return e.FrameUpToDate(); }, 10000));
        }
        return asked;
    };
    EXPECT_FALSE(drawn([&] { e.DrawScene(0, 0, 1.3468); })) << "an unchanged frame was drawn again";
    EXPECT_TRUE(drawn([&] { e.DrawScene(0, 1, 1.3468); })); // turned
    EXPECT_TRUE(drawn([&] { e.DrawScene(0, 0, 1.5); }));    // zoomed
    EXPECT_TRUE(drawn([&] {
        e.ShowColScale = false; // a switch, as the menu handlers set them
        e.DrawScene(0, 0, 1.5);
    }));
    EXPECT_TRUE(drawn([&] {
        e.BuildSliceLineX(pts, 3, 0, true); // a list rebuilt
        e.DrawScene(0, 0, 1.5);
    }));
    EXPECT_TRUE(drawn([&] {
        e.BackGr = 0x102030;
        e.DrawScene(0, 0, 1.5);
    }));
    EXPECT_FALSE(drawn([&] { e.DrawScene(0, 0, 1.5); }));
    e.ReuseUnchangedFrame = false;
    EXPECT_TRUE(drawn([&] { e.DrawScene(0, 0, 1.5); }));
}

// Frames drawn straight from the arrays (no display lists, as the headless export draws) are
// the display lists' frames to the pixel, in every view mode and kind, with a surface big
// enough to be handed over in pieces.
TEST(DirectFrames, SamePixelsAsTheDisplayLists) {
    constexpr int kW = 320, kH = 240;
    const std::vector<FieldPoint> pts =
        makePlane(-2, 2, 181, -1.5, 1.5, 401, 0, [](int ix, int iy) {
            return 0.05 + 0.5 * (1 + std::sin(ix * 0.13) * std::cos(iy * 0.11));
        });
    struct Case {
        int viewMode, scaleMode, fieldAxis;
    } cases[] = {{0, 1, 1}, {0, 0, 1}, {2, 1, 1}, {1, 1, 1}, {0, 1, 0}};
    for (const Case& c : cases) {
        QImage frames[2];
        for (int direct = 0; direct < 2; ++direct) {
            TVRDRAW e;
            setUpEngine(e, -2, 2, 181, -1.5, 1.5, 401, 0, 1, 3);
            e.ShowCord = e.ShowColScale = e.ShowRefGrid = e.ShowSlices = true;
            e.UnitText = "V/m";
            e.ViewMode = c.viewMode;
            e.ScaleMode = c.scaleMode;
            e.FieldAxis = c.fieldAxis;
            if (c.viewMode == 1)
                e.Elevation = e.Azimuth = 0;
            e.SetScaleRange(0.05, 1.05);
            e.SetViewport(kW, kH);
            e.BuildLists(pts, 90, 200, 1, true);
            SurfacelessGL gl;
            std::string error;
            ASSERT_TRUE(gl.create(kW, kH, error)) << error;
            e.CompileLists = direct == 0;
            ASSERT_TRUE(e.AttachCurrentContext()) << e.GLFailure.toStdString();
            e.DrawScene(10, 15, 1.3468);
            frames[direct] = gl.readPixels();
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
            e.DetachContext();
        }
        EXPECT_TRUE(frames[0] == frames[1])
            << "view " << c.viewMode << " scale " << c.scaleMode << " axis " << c.fieldAxis;
        EXPECT_NE(frames[0].pixel(kW / 2, kH / 2), frames[0].pixel(1, 1)); // something drawn
    }
}

// Frames drawn from buffer objects (the window's still frames) are the display lists' frames to
// the pixel, and reduced frames from buffers are those from the arrays; a list rebuilt after
// the upload is drawn as rebuilt.
TEST(BufferFrames, SamePixelsAsTheDisplayListsAndTheArrays) {
    constexpr int kW = 320, kH = 240;
    const std::vector<FieldPoint> pts =
        makePlane(-2, 2, 181, -1.5, 1.5, 401, 0, [](int ix, int iy) {
            return 0.05 + 0.5 * (1 + std::sin(ix * 0.13) * std::cos(iy * 0.11));
        });
    enum Path { Lists, Arrays, Buffers };
    for (int viewMode : {0, 2}) {
        QImage still[3], moved[3], rebuilt[3];
        for (Path path : {Lists, Arrays, Buffers}) {
            TVRDRAW e;
            setUpEngine(e, -2, 2, 181, -1.5, 1.5, 401, 0, 1, 3);
            e.ShowCord = e.ShowColScale = e.ShowRefGrid = e.ShowSlices = true;
            e.UnitText = "V/m";
            e.ViewMode = viewMode;
            e.ScaleMode = 1;
            e.SetScaleRange(0.05, 1.05);
            e.SetViewport(kW, kH);
            e.CompileLists = path == Lists;
            e.BufferLists = path == Buffers;
            SurfacelessGL gl;
            std::string error;
            ASSERT_TRUE(gl.create(kW, kH, error)) << error;
            ASSERT_TRUE(e.AttachCurrentContext()) << e.GLFailure.toStdString();
            e.BuildLists(pts, 90, 200, 1, true);
            e.DrawScene(10, 15, 1.3468);
            still[path] = gl.readPixels();
            e.BeginMotion(pts, 90, 200, 1, true, 0.4);
            ASSERT_TRUE(e.MotionReduces(0.4));
            e.DrawScene(0, 5, 0.4);
            moved[path] = gl.readPixels();
            e.EndMotion();
            e.BuildSliceLineX(pts, 20, 1, true);
            e.DrawScene(0, 0, 0.4);
            rebuilt[path] = gl.readPixels();
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
            e.DetachContext();
        }
        EXPECT_TRUE(still[Buffers] == still[Lists]) << "view " << viewMode;
        EXPECT_TRUE(moved[Buffers] == moved[Arrays]) << "view " << viewMode;
        EXPECT_TRUE(moved[Buffers] == moved[Lists]) << "view " << viewMode;
        EXPECT_TRUE(rebuilt[Buffers] == rebuilt[Lists]) << "view " << viewMode;
        EXPECT_NE(moved[Buffers], still[Buffers]); // turned and zoomed: another picture
    }
}

} // namespace
