#include "pick.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Half extents of the orthographic view volume, as the projection sets them up.
void halfExtents(const ViewCamera& cam, double& a, double& b) {
    const double aspect = cam.width > 0 && cam.height > 0 && std::isfinite(cam.width / cam.height)
                              ? cam.width / cam.height
                              : 1.0;
    a = 1.3 * aspect;
    b = double(1.3f);
}

double rad(double deg) {
    return deg * std::numbers::pi / 180.0;
}

} // namespace

PanelPoint panelPointOf(const ViewCamera& cam, const ScenePoint& p) {
    // Model-view: translate (0, 0, -d) * rotate(-elevation, X) * rotate(azimuth, Z) * scale.
    const double sx = p.x * cam.zoom, sy = p.y * cam.zoom, sz = p.z * cam.zoom;
    const double ca = std::cos(rad(cam.azimuth)), sa = std::sin(rad(cam.azimuth));
    const double rx = ca * sx - sa * sy, ry = sa * sx + ca * sy, rz = sz;
    const double ce = std::cos(rad(-cam.elevation)), se = std::sin(rad(-cam.elevation));
    const double ex = rx, ey = ce * ry - se * rz;
    double a, b;
    halfExtents(cam, a, b);
    return {(ex / a + 1) * 0.5 * cam.width, (1 - ey / b) * 0.5 * cam.height};
}

std::optional<ScenePoint> scenePointAt(const ViewCamera& cam, PanelPoint at, double height) {
    if (!(cam.width > 0) || !(cam.height > 0) || !(cam.zoom != 0) || !std::isfinite(cam.zoom))
        return std::nullopt;
    double a, b;
    halfExtents(cam, a, b);
    // Eye coordinates of the pixel; the ray runs along eye Z (orthographic).
    const double ex = (2 * at.x / cam.width - 1) * a;
    const double ey = (1 - 2 * at.y / cam.height) * b;
    // Undo the elevation: v = rotate(+elevation, X) * (ex, ey, t). Its Z must be zoom * height.
    const double ce = std::cos(rad(cam.elevation)), se = std::sin(rad(cam.elevation));
    if (std::fabs(ce) < 1e-9)
        return std::nullopt;
    const double want = height * cam.zoom;
    const double t = (want - se * ey) / ce; // eye Z on the ray where the plane is met
    const double vx = ex, vy = ce * ey - se * t;
    // Undo the azimuth and the zoom.
    const double ca = std::cos(rad(cam.azimuth)), sa = std::sin(rad(cam.azimuth));
    ScenePoint p{(ca * vx + sa * vy) / cam.zoom, (-sa * vx + ca * vy) / cam.zoom, height};
    if (!std::isfinite(p.x) || !std::isfinite(p.y))
        return std::nullopt;
    return p;
}

std::optional<int32_t> nearestAxisIndex(double start, double stop, int32_t n, double c) {
    if (n <= 0 || !std::isfinite(c))
        return std::nullopt;
    const double span = stop - start;
    if (n == 1 || span == 0 || !std::isfinite(span))
        return 0;
    const double f = (c - start) / span * (n - 1); // fractional index
    if (f < -0.5 || f > (n - 1) + 0.5)
        return std::nullopt;
    const double r = std::floor(f + 0.5);
    return int32_t(std::clamp(r, 0.0, double(n - 1)));
}
