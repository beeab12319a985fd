#pragma once
// How the current context turns a quad of a quad strip into triangles. Drawn filled, the quad
// v0 v1 v2 v3 of a strip (strip vertices 2k .. 2k + 3) becomes two triangles; when they are
// v0 v1 v3 and then v2 v0 v3, a list of those triangles draws the strip's fragments exactly, and
// any of them that covers no sample point may be left out.
//
// GL has no query for it, so it is learnt by drawing: a few hundred random quads of strips into
// a small framebuffer with the samples of the bound one, once as strips and once as that
// triangle list, compared to the bit. Expects a current context; leaves its state as it was.

#include <array>

// The triangles of a strip's quad, as indices 0..3 into its four vertices.
using QuadSplit = std::array<int, 6>;
inline constexpr QuadSplit kStripQuadSplit = {0, 1, 3, 2, 0, 3};

// Whether strips and the triangle list `split` draw the same pixels in a framebuffer of
// `samples` samples a pixel (0: single-sampled). False where the context lacks framebuffer
// objects (OpenGL 3.0) or anything fails.
bool quadSplitMatches(const QuadSplit& split, int samples);

// quadSplitMatches(kStripQuadSplit, samples), probed once for each renderer and sample count.
bool stripQuadsSplitKnown(int samples);
