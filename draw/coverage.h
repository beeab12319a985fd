#pragma once
// Which quadrilaterals of a surface of strips can cover a sample point of the frame. Drawn
// filled, a quadrilateral that holds none of the framebuffer's sample points makes no fragment,
// so leaving it out changes no pixel; on a grid of more cells than pixels most cells are such.
// Plain arithmetic on the arrays: the GL layer hands in the transform it applies.

#include "drawlist.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct SampleView {
    std::array<double, 16> toClip{};             // projection x modelview, column-major
    int32_t x = 0, y = 0, width = 0, height = 0; // the viewport, pixels
    // The sample points within a pixel, (0, 0) its lower left corner.
    std::vector<std::array<double, 2>> samples{{0.5, 0.5}};
    // How far (pixels) the renderer may put a corner from where double arithmetic puts it: its
    // snapping to the sub-pixel grid and its single precision.
    double margin = 1.0 / 32;
};

// The quadrilaterals of strip surface `p` (QuadStripRows) that may cover a sample point, as
// runs of neighbours in a row: run k is a quad strip of its own, count[k] indices from
// first[k] on in `indices` (row r and row r + 1 alternating, as the full strip has them). The
// runs keep the order in which the full strips draw their quadrilaterals.
struct CoveringRuns {
    std::vector<uint32_t> indices;
    std::vector<uint32_t> first;
    std::vector<int32_t> count;
    std::size_t quads = 0; // quadrilaterals kept
};
CoveringRuns coveringRuns(const Primitive& p, const SampleView& view);
// The same runs in parts of a few strips, handed in order to `use` on the calling thread as
// each is found, while other threads find the next ones.
void forEachCoveringPart(const Primitive& p, const SampleView& view,
                         const std::function<void(const CoveringRuns&)>& use);

// For a renderer known to split the quadrilateral v0 v1 v2 v3 of a strip (v0, v2 on row r,
// v1, v3 on row r + 1, as in CoveringRuns) into the triangles v0 v1 v3 and v2 v0 v3, in that
// order and with those vertex orders: the triangles that may cover a sample point, three indices
// each, in the order in which the full strips draw them. Drawn as a triangle list they make
// every fragment the full strips make.
struct CoveringTriangles {
    std::vector<uint32_t> indices;
    std::size_t triangles = 0;
};
void forEachCoveringTrianglePart(const Primitive& p, const SampleView& view,
                                 const std::function<void(const CoveringTriangles&)>& use);
