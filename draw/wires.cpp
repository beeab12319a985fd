#include "wires.h"

#include "geometry.h"
#include "grid.h"
#include "vrdraw.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

void vertex(Primitive& p, double x, double y, double z) {
    p.xyz.push_back(vertexCoord(x));
    p.xyz.push_back(vertexCoord(y));
    p.xyz.push_back(vertexCoord(z));
}

// Projects the point onto the segment's line and clamps the parameter t to 0..1, so beyond an end
// the distance is to that end. For a wire from (0,0,0) to (2,0,0) and the point (3,0,0), t is 1.5,
// clamped to 1, and the distance is 1. A zero-length wire keeps t at 0 and counts as a point.
double segmentDistance(const WireLine& w, double x, double y, double z) {
    const double dx = w.x2 - w.x1, dy = w.y2 - w.y1, dz = w.z2 - w.z1;
    const double len2 = dx * dx + dy * dy + dz * dz;
    double t = 0;
    if (len2 > 0)
        t = std::clamp(((x - w.x1) * dx + (y - w.y1) * dy + (z - w.z1) * dz) / len2, 0.0, 1.0);
    const double px = w.x1 + t * dx - x, py = w.y1 + t * dy - y, pz = w.z1 + t * dz - z;
    return std::sqrt(px * px + py * py + pz * pz);
}

} // namespace

WirePlacement wirePlacement(const TVRDRAW& e) {
    if (e.ViewMode == 1)
        return WirePlacement::Top;
    return e.FieldAxis == 0 ? WirePlacement::TrueHeight : WirePlacement::Floor;
}

double wireSceneHeight(const TVRDRAW& e, double z) {
    switch (wirePlacement(e)) {
    case WirePlacement::Top:
        return 0.0;
    case WirePlacement::Floor:
        return -0.5;
    case WirePlacement::TrueHeight:
        break;
    }
    // The Z range of the box maps to its height, as the flat plane's levels do; with one level
    // (no range) everything lies at that level's -0.5.
    const double range = e.ZStop - e.ZStart;
    // The negated comparison also catches a NaN range.
    if (e.NZ <= 1 || !(std::fabs(range) > 0) || !std::isfinite(range))
        return -0.5;
    // With ZStart 0 and ZStop 2, z = 0.5 gives -0.25.
    return (z - e.ZStart) / range - 0.5;
}

bool wiresOverlay(const TVRDRAW& e) {
    return wirePlacement(e) != WirePlacement::TrueHeight;
}

ColorValue wireColor(ColorValue background) {
    const double luma =
        0.299 * redOf(background) + 0.587 * greenOf(background) + 0.114 * blueOf(background);
    return luma >= 128 ? makeColor(0, 0, 0) : makeColor(255, 255, 255);
}

DrawList wiresGeometry(const TVRDRAW& e, std::span<const WireLine> wires) {
    DrawList d;
    d.built = true;
    if (wires.empty())
        return d;
    const UnitFrame f = unitFrame(e.XStart, e.XStop, e.YStart, e.YStop);
    auto height = [&](double z) { return wireSceneHeight(e, z); };
    d.lineWidth(2);
    d.color(wireColor(e.BackGr));
    // In a vertical cut the wires lie in the plane's own axes: projected onto it, their
    // coordinate across it taking the place of the height.
    const int au = e.sceneAxis(0), av = e.sceneAxis(1), aw = e.sceneAxis(2);
    std::vector<WireLine> inPlane;
    if (au != 0 || av != 1) {
        inPlane.reserve(wires.size());
        for (const WireLine& w : wires) {
            const double a[3] = {w.x1, w.y1, w.z1}, b[3] = {w.x2, w.y2, w.z2};
            inPlane.push_back({a[au], a[av], a[aw], b[au], b[av], b[aw], w.feed});
        }
        wires = inPlane;
    }
    Primitive& lines = d.prim(PrimKind::Lines);
    for (const WireLine& w : wires) {
        vertex(lines, f.sceneX(w.x1), f.sceneY(w.y1), height(w.z1));
        vertex(lines, f.sceneX(w.x2), f.sceneY(w.y2), height(w.z2));
    }
    if (!inPlane.empty() && e.ZSlice >= 0) {
        // Where a wire passes through the shown plane: a small square in the wires' colour.
        const double at = axisCoord(e.ZStart, e.ZStop, e.NZ, std::min(e.ZSlice, e.NZ - 1));
        const std::vector<PlaneCrossing> crossings = planeCrossings(wires, at);
        if (!crossings.empty()) {
            d.op(DrawOp::PolygonFill);
            Primitive& marks = d.prim(PrimKind::Quads);
            const double r = 0.012, h = height(at);
            for (const PlaneCrossing& c : crossings) {
                const double cx = f.sceneX(c.u), cy = f.sceneY(c.v);
                vertex(marks, cx - r, cy - r, h);
                vertex(marks, cx + r, cy - r, h);
                vertex(marks, cx + r, cy + r, h);
                vertex(marks, cx - r, cy + r, h);
            }
        }
    }
    const auto feed =
        std::find_if(wires.begin(), wires.end(), [](const WireLine& w) { return w.feed; });
    if (feed != wires.end()) {
        d.lineWidth(4);
        d.color(kFeedColor);
        Primitive& seg = d.prim(PrimKind::Lines);
        vertex(seg, f.sceneX(feed->x1), f.sceneY(feed->y1), height(feed->z1));
        vertex(seg, f.sceneX(feed->x2), f.sceneY(feed->y2), height(feed->z2));
        // A square of 3 % of the box's side around the middle, level in the scene.
        const double cx = f.sceneX(0.5 * (feed->x1 + feed->x2));
        const double cy = f.sceneY(0.5 * (feed->y1 + feed->y2));
        const double cz = height(0.5 * (feed->z1 + feed->z2));
        const double r = 0.03;
        d.op(DrawOp::PolygonFill);
        Primitive& mark = d.prim(PrimKind::Quads);
        vertex(mark, cx - r, cy - r, cz);
        vertex(mark, cx + r, cy - r, cz);
        vertex(mark, cx + r, cy + r, cz);
        vertex(mark, cx - r, cy + r, cz);
    }
    d.lineWidth(1);
    return d;
}

std::vector<PlaneCrossing> planeCrossings(std::span<const WireLine> wires, double at) {
    std::vector<PlaneCrossing> out;
    for (const WireLine& w : wires) {
        const double a = w.z1 - at, b = w.z2 - at;
        // A wire that lies in the plane is drawn whole there; one that only touches it with an
        // end crosses it at that end.
        if (!(a * b <= 0) || a == b)
            continue;
        const double t = a / (a - b);
        out.push_back({w.x1 + t * (w.x2 - w.x1), w.y1 + t * (w.y2 - w.y1)});
    }
    return out;
}

std::optional<double> nearestWireDistance(std::span<const WireLine> wires, double x, double y,
                                          double z) {
    std::optional<double> best;
    for (const WireLine& w : wires) {
        const double d = segmentDistance(w, x, y, z);
        // A distance that is not finite is skipped: a NaN taken as the first best would never be
        // replaced, since each later comparison with it is false.
        if (std::isfinite(d) && (!best || d < *best))
            best = d;
    }
    return best;
}
