// The antenna's wires in the 3D view: at the right pixels from above, as a shadow on the box
// floor, at real height on the flat plane, the feed mark, and the distance to the nearest wire.
#include "drawfixture.h"
#include "geometry.h"
#include "pick.h"
#include "surfacelessgl.h"
#include "wires.h"

#include <gtest/gtest.h>

namespace {

constexpr int kW = 300, kH = 200;

// A dipole along X at y = 0.5 m, z = 1 m, fed in the middle, over a 4 m x 2 m plane; and a
// second wire along Y at x = -1.5 m.
std::vector<WireLine> testWires() {
    return {{-1.0, 0.5, 1.0, -0.1, 0.5, 1.0, false},
            {-0.1, 0.5, 1.0, 0.1, 0.5, 1.0, true},
            {0.1, 0.5, 1.0, 1.0, 0.5, 1.0, false},
            {-1.5, -0.8, 1.0, -1.5, 0.8, 1.0, false}};
}

void setUpScene(TVRDRAW& e, std::vector<FieldPoint>& pts) {
    setUpEngine(e, -2, 2, 21, -1, 1, 11, 0, 2, 3);
    e.BackGr = 0xFFFFFF;
    pts = makePlane(-2, 2, 21, -1, 1, 11, 0, [](int ix, int) { return 0.1 + 0.9 * ix / 20.0; });
    e.SetScaleRange(0.1, 1);
    e.SetViewport(kW, kH);
    e.Wires = testWires();
    e.ShowAntenna = true;
}

ViewCamera cameraOf(const TVRDRAW& e, double zoom) {
    ViewCamera c;
    c.width = kW;
    c.height = kH;
    c.distance = e.Distance;
    c.elevation = e.Elevation;
    c.azimuth = e.Azimuth;
    c.zoom = zoom;
    return c;
}

// Whether a pixel of `colour` lies within one pixel of where scene point (x, y, z) is seen
// (a line two pixels wide covers the pixel of every point on it or its neighbour).
bool colourAt(const QImage& img, const TVRDRAW& e, double x, double y, double z, QRgb colour) {
    const UnitFrame f = unitFrame(e.XStart, e.XStop, e.YStart, e.YStop);
    const PanelPoint p = panelPointOf(cameraOf(e, 1), {f.sceneX(x), f.sceneY(y), z});
    const int px = int(std::floor(p.x)), py = int(std::floor(p.y));
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (img.valid(px + dx, py + dy) && img.pixel(px + dx, py + dy) == colour)
                return true;
    return false;
}

} // namespace

TEST(Wires, TopViewDrawsThemAtTheirPixelsAndMarksTheFeed) {
    TVRDRAW e;
    std::vector<FieldPoint> pts;
    setUpScene(e, pts);
    e.ViewMode = 1;
    e.Elevation = 0;
    e.Azimuth = 0;
    SurfacelessGL gl;
    std::string error;
    ASSERT_TRUE(gl.create(kW, kH, error)) << error;
    ASSERT_TRUE(e.AttachCurrentContext()) << e.GLFailure.toStdString();
    e.BuildLists(pts, 10, 5, 0, true);
    e.DrawScene(0, 0, 1);
    const QImage shown = gl.readPixels();
    e.ShowAntenna = false;
    e.BuildAntenna();
    e.DrawScene(0, 0, 1);
    const QImage hidden = gl.readPixels();
    e.DetachContext();

    const QRgb black = qRgb(0, 0, 0), magenta = qRgb(255, 0, 255);
    EXPECT_TRUE(colourAt(shown, e, -0.6, 0.5, 0, black));
    EXPECT_TRUE(colourAt(shown, e, 0.6, 0.5, 0, black));
    EXPECT_TRUE(colourAt(shown, e, -1.5, -0.4, 0, black));
    EXPECT_TRUE(colourAt(shown, e, 0.0, 0.5, 0, magenta)); // the feed segment's mark
    // Beside the wires the surface shows; without them nothing of theirs is drawn.
    EXPECT_FALSE(colourAt(shown, e, -0.6, 0.0, 0, black));
    EXPECT_FALSE(colourAt(shown, e, 0.6, -0.5, 0, black));
    EXPECT_FALSE(colourAt(hidden, e, -0.6, 0.5, 0, black));
    EXPECT_FALSE(colourAt(hidden, e, 0.0, 0.5, 0, magenta));
}

TEST(Wires, PatternViewsDrawTheShadowOnTheFloorOverTheSurface) {
    TVRDRAW e;
    std::vector<FieldPoint> pts;
    setUpScene(e, pts);
    for (int mode : {0, 2}) {
        e.ViewMode = mode;
        e.BuildLists(pts, 10, 5, 0, true);
        const DrawList& d = e.SceneGeom[TVRDRAW::SlotAntenna];
        ASSERT_TRUE(d.built);
        ASSERT_FALSE(d.prims.empty());
        for (const Primitive& p : d.prims)
            for (std::size_t i = 0; i < p.vertexCount(); ++i)
                EXPECT_FLOAT_EQ(p.z(i), -0.5f);
        EXPECT_TRUE(wiresOverlay(e));
    }
    // Seen at the window's angles, the shadow lies on the floor.
    e.ViewMode = 0;
    e.BuildLists(pts, 10, 5, 0, true);
    SurfacelessGL gl;
    std::string error;
    ASSERT_TRUE(gl.create(kW, kH, error)) << error;
    ASSERT_TRUE(e.AttachCurrentContext()) << e.GLFailure.toStdString();
    e.DrawScene(0, 0, 1);
    const QImage img = gl.readPixels();
    e.DetachContext();
    EXPECT_TRUE(colourAt(img, e, -0.6, 0.5, -0.5, qRgb(0, 0, 0)));
    EXPECT_TRUE(colourAt(img, e, -1.5, 0.4, -0.5, qRgb(0, 0, 0)));
    EXPECT_TRUE(colourAt(img, e, 0.0, 0.5, -0.5, qRgb(255, 0, 255)));
    // Not where the wires would be at their true height.
    EXPECT_FALSE(colourAt(img, e, -0.6, 0.5, 0.0, qRgb(0, 0, 0)));
}

TEST(Wires, FlatPlaneDrawsThemAtRealHeight) {
    TVRDRAW e;
    std::vector<FieldPoint> pts;
    setUpScene(e, pts); // Z from 0 to 2 m in three levels
    e.FieldAxis = 0;
    e.BuildLists(pts, 10, 5, 1, true);
    EXPECT_FALSE(wiresOverlay(e));
    const DrawList& d = e.SceneGeom[TVRDRAW::SlotAntenna];
    const Primitive* lines = d.primsOf(PrimKind::Lines).front();
    EXPECT_FLOAT_EQ(lines->z(0), 0.0f); // z = 1 m: the middle level, as the plane at level 1
    EXPECT_FLOAT_EQ(lines->z(0), float(flatHeight(1, 3)));
    const UnitFrame f = unitFrame(-2, 2, -1, 1);
    EXPECT_FLOAT_EQ(lines->x(0), float(f.sceneX(-1.0)));
    EXPECT_FLOAT_EQ(lines->y(0), float(f.sceneY(0.5)));
    // The feed segment: its own thicker line in the feed colour and one square.
    EXPECT_EQ(d.primsOf(PrimKind::Lines).size(), 2u);
    EXPECT_EQ(d.primsOf(PrimKind::Quads).size(), 1u);
    EXPECT_TRUE(allFinite(d));

    // Wires at other heights of the box's 0 .. 2 m: each end at its own scene height.
    const struct { double z, scene; } heights[] = {{0, -0.5}, {0.5, -0.25}, {2, 0.5}};
    for (const auto& h : heights) {
        e.Wires = {{-1, 0.5, h.z, 1, 0.5, h.z, false}, {-1.5, -0.8, 0, -1.5, 0.8, 2, false}};
        e.BuildAntenna();
        const Primitive* at = e.SceneGeom[TVRDRAW::SlotAntenna].primsOf(PrimKind::Lines).front();
        EXPECT_FLOAT_EQ(at->z(0), float(h.scene)) << h.z;
        EXPECT_FLOAT_EQ(at->z(1), float(h.scene)) << h.z;
        EXPECT_FLOAT_EQ(at->z(2), -0.5f);
        EXPECT_FLOAT_EQ(at->z(3), 0.5f);
    }
    // Seen at the window's angles, wires 2 m up lie at the box's top, not on the plane.
    e.Wires = testWires();
    for (WireLine& w : e.Wires)
        w.z1 = w.z2 = 2;
    e.BuildLists(pts, 10, 5, 1, true);
    SurfacelessGL gl;
    std::string error;
    ASSERT_TRUE(gl.create(kW, kH, error)) << error;
    ASSERT_TRUE(e.AttachCurrentContext()) << e.GLFailure.toStdString();
    e.DrawScene(0, 0, 1);
    const QImage img = gl.readPixels();
    e.DetachContext();
    EXPECT_TRUE(colourAt(img, e, -0.6, 0.5, 0.5, qRgb(0, 0, 0)));
    EXPECT_TRUE(colourAt(img, e, -1.5, 0.4, 0.5, qRgb(0, 0, 0)));
    EXPECT_FALSE(colourAt(img, e, -0.6, 0.5, 0.0, qRgb(0, 0, 0)));

    e.Wires.clear();
    e.BuildAntenna();
    EXPECT_FALSE(e.SceneGeom[TVRDRAW::SlotAntenna].built);
}

TEST(Wires, ColourFollowsTheBackground) {
    EXPECT_EQ(wireColor(0xFFFFFF), makeColor(0, 0, 0));
    EXPECT_EQ(wireColor(0x000000), makeColor(255, 255, 255));
    EXPECT_EQ(wireColor(makeColor(40, 48, 32)), makeColor(255, 255, 255));
}

TEST(Wires, NearestWireDistance) {
    const std::vector<WireLine> w = testWires();
    struct Case {
        double x, y, z, distance;
    } cases[] = {
        {0.5, 0.5, 1.0, 0.0},             // on a wire
        {0.5, 0.5, 0.0, 1.0},             // 1 m below the dipole
        {2.0, 0.5, 1.0, 1.0},             // 1 m beyond its end: to the end point
        {-1.5, 0.0, 1.0, 0.0},            // on the second wire
        {-1.5, -1.8, 1.0, 1.0},           // beyond the second wire's end
        {1.0 + 3.0, 0.5 + 4.0, 1.0, 5.0}, // 3-4-5 from the dipole's end
    };
    for (const Case& c : cases) {
        const auto d = nearestWireDistance(w, c.x, c.y, c.z);
        ASSERT_TRUE(d);
        EXPECT_NEAR(*d, c.distance, 1e-12) << c.x << " " << c.y << " " << c.z;
    }
    EXPECT_FALSE(nearestWireDistance({}, 0, 0, 0));
    const WireLine point{1, 1, 1, 1, 1, 1, false}; // a segment of no length
    EXPECT_NEAR(*nearestWireDistance(std::span(&point, 1), 1, 1, 3), 2.0, 1e-12);
}
