#pragma once
// The 3D font as plain geometry: the outline of each character from QRawFont, tessellated
// with the GLU tessellator into triangles, in em units (the em square is 1 high, y up, the
// baseline at 0), with the metrics that outline-font display lists give. Needs a
// QGuiApplication but no GL context.

#include <QString>

#include <cstdint>
#include <vector>

struct GlyphMetricsFloat {
    float blackBoxX = 0, blackBoxY = 0;
    float originX = 0, originY = 0; // upper left corner of the black box
    float cellIncX = 0, cellIncY = 0;
};

struct GlyphShape {
    std::vector<float> triangles;             // x, y pairs, 3 points per triangle (z = 0)
    std::vector<std::vector<float>> contours; // closed outlines, x, y pairs (no repeated end)
    float advance = 0;                        // cell increment x
};

// Extrusion depth of the glyph solids (towards -z).
inline constexpr float kGlyphDepth = 0.3f;

struct GlyphSet {
    std::vector<GlyphShape> shapes; // character codes first .. first + count - 1
    std::vector<GlyphMetricsFloat> metrics;
    QString resolvedFamily; // the face the outlines came from (after font matching)
};

// The glyphs of character codes first .. first + count - 1 of the face `family` (normal
// weight, upright; an empty or unknown family falls back as the platform's font matching
// does). A code without an outline (a space) has an empty shape and only its increment.
GlyphSet buildGlyphSet(const QString& family, int first, int count);
