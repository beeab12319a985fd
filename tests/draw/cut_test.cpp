// The views of a vertical cut: the plane's records read in place, its axes in the box.
#include "contour.h"
#include "drawfixture.h"
#include "geometry.h"
#include "plotlayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// A whole 3-D set on 0..2 x 0..2 x 0..3 whose magnitude is f(ix, iy, iz).
struct Volume {
    GridSpec g;
    std::vector<FieldPoint> pts;
    Volume(int n, int nz, const std::function<double(int, int, int)>& f) {
        g.xStart = 0;
        g.xStop = 2;
        g.nx = n;
        g.yStart = 0;
        g.yStop = 2;
        g.ny = n;
        g.zStart = 0;
        g.zStop = 3;
        g.nz = nz;
        pts.resize(std::size_t(g.pointTotal()));
        for (int iz = 0; iz < nz; ++iz)
            for (int iy = 0; iy < n; ++iy)
                for (int ix = 0; ix < n; ++ix) {
                    FieldPoint& p = pts[std::size_t(recordIndex(n, n, ix, iy, iz))];
                    p.x = axisCoord(0, 2, n, ix);
                    p.y = axisCoord(0, 2, n, iy);
                    p.z = axisCoord(0, 3, nz, iz);
                    p.magnitude = f(ix, iy, iz);
                }
    }
    // The engine shows cut `cut` through index `index` of its axis; the points it is handed.
    std::span<const FieldPoint> show(TVRDRAW& e, CutAxis cut, int32_t index) const {
        setUpEngine(e, 0, 2, g.nx, 0, 2, g.ny, 0, 3, g.nz);
        if (cut == CutAxis::Z)
            e.SetGrid(0, 2, 0, 2, 0, 3, g.nx, g.ny, g.nz);
        else
            e.SetPlane(planeExtents(g, cut), planeLayout(g, cut));
        e.SetScaleRange(0, 1);
        e.LinTop = 1;
        return std::span<const FieldPoint>(pts).subspan(planeOrigin(g, cut, index));
    }
};

Primitive surfaceOf(TVRDRAW& e, std::span<const FieldPoint> pts) {
    SurfaceLists s = surfaceGeometry(e, pts, SurfaceRule::Lin, 0);
    return *s.pattern.primsOf(PrimKind::QuadStripRows).front();
}

} // namespace

// A field that depends on z alone: both vertical cuts draw the same surface (a ramp up the
// plane's second axis), whatever their index, and the horizontal level is flat.
TEST(Cut, AFieldOfZAloneLooksTheSameInBothVerticalCuts) {
    const Volume v(5, 4, [](int, int, int iz) { return 0.2 + 0.25 * iz; });
    TVRDRAW ey, ex, ez;
    const Primitive y = surfaceOf(ey, v.show(ey, CutAxis::Y, 1));
    const Primitive x = surfaceOf(ex, v.show(ex, CutAxis::X, 3));
    ASSERT_EQ(y.rowLength, 5);
    ASSERT_EQ(y.vertexCount(), 5u * 4u); // 5 columns, 4 rows (the Z levels)
    EXPECT_EQ(y.xyz, x.xyz);
    EXPECT_EQ(y.rgb, x.rgb);
    // Along a row (one Z level) the height stays; up the rows it grows with the field.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c) {
            const std::size_t i = std::size_t(r * 5 + c);
            EXPECT_FLOAT_EQ(y.xyz[3 * i + 2], y.xyz[3 * std::size_t(r * 5) + 2]);
            if (r > 0) {
                EXPECT_GT(y.xyz[3 * i + 2], y.xyz[3 * (i - 5) + 2]);
                // The row lies at its own z in the scene's Y: 0..3 m over a span of 3 m.
                EXPECT_FLOAT_EQ(y.xyz[3 * i + 1], float(r / 3.0 - 0.5));
            }
        }
    for (int level = 0; level < 4; ++level) {
        const Primitive z = surfaceOf(ez, v.show(ez, CutAxis::Z, level));
        for (std::size_t i = 0; i < z.vertexCount(); ++i) {
            EXPECT_FLOAT_EQ(z.xyz[3 * i + 2], z.xyz[2]);
            EXPECT_EQ(z.rgb[3 * i], z.rgb[0]);
        }
    }
}

// A field of x alone shows its ramp in the X–Z plane and is flat across the Y–Z one.
TEST(Cut, EachVerticalCutReadsItsOwnPlane) {
    const Volume v(4, 3, [](int ix, int, int) { return 0.1 + 0.3 * ix; });
    TVRDRAW ey, ex;
    const Primitive y = surfaceOf(ey, v.show(ey, CutAxis::Y, 2));
    EXPECT_LT(y.xyz[2], y.xyz[3 * 3 + 2]); // along the row: x grows
    const Primitive x = surfaceOf(ex, v.show(ex, CutAxis::X, 2));
    for (std::size_t i = 0; i < x.vertexCount(); ++i)
        EXPECT_FLOAT_EQ(x.xyz[3 * i + 2], x.xyz[2]);
    // The slice line through the row of level 1 and the column of X index 3.
    const SliceLists row = sliceLineGeometry(ey, v.show(ey, CutAxis::Y, 2), true, 1, 2);
    const Primitive& line = *row.line.primsOf(PrimKind::LineStrip).front();
    ASSERT_EQ(line.vertexCount(), 4u);
    EXPECT_FLOAT_EQ(line.xyz[1], float(1.5 / 3.0 - 0.5)); // at z = 1.5 m
    const SliceLists col = sliceLineGeometry(ey, v.show(ey, CutAxis::Y, 2), false, 3, 2);
    EXPECT_EQ(col.line.primsOf(PrimKind::LineStrip).front()->vertexCount(), 3u);
}

// The box names the plane's axes and its position; the horizontal titles stay.
TEST(Cut, TheBoxNamesThePlanesAxes) {
    const Volume v(5, 5, [](int, int, int) { return 0.5; });
    for (const auto& [cut, u, w, slice] :
         {std::tuple{CutAxis::Y, "X(m)", "Z(m)", "Y (Slice 0.500 m)"},
          std::tuple{CutAxis::X, "Y(m)", "Z(m)", "X (Slice 0.500 m)"},
          std::tuple{CutAxis::Z, "X(m)", "Y(m)", "Z (Slice 0.750 m)"}}) {
        SCOPED_TRACE(slice);
        TVRDRAW e;
        (void)v.show(e, cut, 1);
        e.UnitText = "V/m";
        e.FieldAxis = 0;
        e.ZSlice = 1;
        const DrawList d = digitsGeometry(e);
        EXPECT_NE(d.findText(u), nullptr);
        EXPECT_NE(d.findText(w), nullptr);
        EXPECT_NE(d.findText(slice), nullptr);
    }
}

// The 2D profile of a vertical plane: along its rows (X) and up its columns (Z), titled so.
TEST(Cut, TheProfileRunsAlongEitherAxisOfThePlane) {
    const Volume v(3, 4, [](int ix, int, int iz) { return 0.1 * (ix + 1) + 0.2 * iz; });
    const PlaneLayout p = planeLayout(v.g, CutAxis::X); // Y–Z through X index 2
    const auto pts = std::span<const FieldPoint>(v.pts).subspan(planeOrigin(v.g, CutAxis::X, 2));
    ScaleState s;
    s.mode = 0;
    s.linTop = 1;
    const PlotRect r{0, 0, 300, 100};
    // Up the column of Y index 0: z = 0 .. 3, magnitudes 0.3, 0.5, 0.7, 0.9.
    const std::vector<PlotPoint> up = curvePoints(s, r, pts, p, 0, true);
    ASSERT_EQ(up.size(), 4u);
    EXPECT_EQ(up[0].y, curveY(s, r, 0.3, true));
    EXPECT_EQ(up[3].y, curveY(s, r, 0.9, true));
    EXPECT_EQ(up[3].x, 300);
    // Along the row of level 1: every Y at x index 2 gives 0.5.
    const std::vector<PlotPoint> along = curvePoints(s, r, pts, p, 1, false);
    ASSERT_EQ(along.size(), 3u);
    for (const PlotPoint& q : along)
        EXPECT_EQ(q.y, curveY(s, r, 0.5, false));
    PlotFrameInput in;
    in.uName = "Y";
    in.vName = "Z";
    in.alongY = true;
    const PlotTextMetrics m{[](const std::string& t) { return int(t.size()) * 6; },
                            [](const std::string&) { return 12; }};
    EXPECT_EQ(layoutPlotFrame(400, 300, in, m).horizontalTitle.text, "Z(m)");
    EXPECT_EQ(positionLabel(r, true, 0.25, m, "Y", "Z").text, "Y = 0.2500 m");
}
