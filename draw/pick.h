#pragma once
// From a pixel of the 3D panel back to the scene and the grid: the inverse of the orthographic
// projection and the camera of the scene frame. Plain functions: no GL, no widgets.

#include <cstdint>
#include <optional>

// What the projection and the camera of one frame depend on.
struct ViewCamera {
    double width = 0, height = 0; // panel size in pixels
    double distance = 4.0 / 3.0;
    double elevation = 65, azimuth = 230; // degrees
    double zoom = 1;
};

struct ScenePoint {
    double x = 0, y = 0, z = 0;
};

struct PanelPoint {
    double x = 0, y = 0; // pixels, origin top left
};

// The panel pixel that shows scene point p.
PanelPoint panelPointOf(const ViewCamera& cam, const ScenePoint& p);

// The point of the horizontal scene plane at `height` that is seen at panel pixel `at`;
// none when the plane is seen edge-on or the camera is degenerate.
std::optional<ScenePoint> scenePointAt(const ViewCamera& cam, PanelPoint at, double height);

// The index of the grid position nearest to coordinate `c` on an axis of n points from
// `start` to `stop`; none when `c` lies more than half a step outside the axis. An axis of one
// point (or of no extent) takes every coordinate to index 0.
std::optional<int32_t> nearestAxisIndex(double start, double stop, int32_t n, double c);
