#pragma once
// The antenna's wires in the 3D view: where they are drawn in each view and the list that
// draws them, and the distance from a point to the nearest wire. Plain functions: no GL.

#include "drawlist.h"

#include <optional>
#include <span>
#include <vector>

class TVRDRAW;

// One straight wire segment, in metres; `feed` marks the segment the antenna is fed at.
struct WireLine {
    double x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;
    bool feed = false;
};

// Where the wires lie in the scene: at their true x and y, and at
//  - the height of the pattern's top (0) in "2D Pattern", seen from straight above;
//  - their true z on the box's Z range in the flat plane view (the plane is drawn at real height);
//  - the box floor (-0.5), as their shadow, in "3D Pattern" and "3D Grid", whose height is
//    the field.
enum class WirePlacement { Top, TrueHeight, Floor };
WirePlacement wirePlacement(const TVRDRAW& e);
// The scene height of a wire end at z.
double wireSceneHeight(const TVRDRAW& e, double z);
// Drawn over the surface, whatever lies nearer (the top view and the floor's shadow).
bool wiresOverlay(const TVRDRAW& e);

// Colours: dark wires on a light background, light ones on a dark one; the feed segment in
// the colour of a mark that stands out on both.
ColorValue wireColor(ColorValue background);
inline constexpr ColorValue kFeedColor = 0xFF00FF; // magenta

// The list: every wire as a line, the feed segment thicker in the feed colour with a square
// mark at its middle.
DrawList wiresGeometry(const TVRDRAW& e, std::span<const WireLine> wires);

// Where the wires pass through the plane z = `at` (a vertical cut gives the wires in the
// plane's axes, the coordinate across it as z): the (x, y) of each crossing.
struct PlaneCrossing {
    double u = 0, v = 0;
};
std::vector<PlaneCrossing> planeCrossings(std::span<const WireLine> wires, double at);

// Distance from (x, y, z) to the nearest point of any wire, metres; none without wires.
std::optional<double> nearestWireDistance(std::span<const WireLine> wires, double x, double y,
                                          double z);
