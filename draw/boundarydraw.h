#pragma once
// The compliance boundary in the 3D view: where its triangles (in metres) lie in the scene's
// box, and the GL calls that draw them lit and half transparent over the slice surface.

#include "scale.h"

class TVRDRAW;

// Scene axis i of a point p (x, y, z in metres) is scale[i] * p[axis[i]] + offset[i]: the grid
// axis the view shows along the scene's X and Y (the plane's own axes in a vertical cut) as the
// box's unit frame places them, and the remaining axis with its range over the box's height
// (as the flat plane's levels and the antenna's wires at their true height).
struct BoundaryPlacement {
    int axis[3] = {0, 1, 2};
    double scale[3] = {1, 1, 1};
    double offset[3] = {0, 0, 0};
};
BoundaryPlacement boundaryPlacement(const TVRDRAW& e);

inline constexpr ColorValue kBoundaryColor = makeColor(0xE0, 0x50, 0x1C); // an orange
inline constexpr float kBoundaryOpacity = 0.45f;

// Draws the engine's boundary, when it has one and shows it (the context current, the camera
// set): two-sided lighting from the viewer, blended over what is drawn, depth-tested but not
// written, so the slice surface and the wires stay visible through it.
void drawBoundary(const TVRDRAW& e);
