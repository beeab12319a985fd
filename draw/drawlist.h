#pragma once
// The contents of one display list as plain arrays: what the builders compute and what the GL
// layer compiles (glcompile.cpp). No GL here, so the geometry is tested without a context and
// survives a lost context (it is compiled again into the next one).

#include "scale.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class PrimKind : uint8_t {
    Lines,         // separate segments, 2 vertices each
    LineStrip,     // one open polyline
    QuadStrip,     // one strip
    Quads,         // separate quadrilaterals
    Triangles,     // separate triangles
    QuadStripRows, // rows of `rowLength` points; strip r joins row r and row r + 1
};

struct Primitive {
    PrimKind kind = PrimKind::Lines;
    int32_t rowLength = 0;  // QuadStripRows only
    std::vector<float> xyz; // 3 per vertex
    std::vector<float> rgb; // 3 per vertex (smooth colours), or empty (the current colour)

    std::size_t vertexCount() const { return xyz.size() / 3; }
    float x(std::size_t i) const { return xyz[3 * i]; }
    float y(std::size_t i) const { return xyz[3 * i + 1]; }
    float z(std::size_t i) const { return xyz[3 * i + 2]; }
    // QuadStripRows: number of strips (rows - 1, or 0) and vertices per strip.
    std::size_t stripCount() const;
    std::size_t stripVertexCount() const { return 2 * std::size_t(rowLength); }
};

struct Rotation {
    float angle = 0, x = 0, y = 0, z = 0; // degrees about (x, y, z)
};

// One text in the 3D font: push, colour, translate, rotations in order, scale, the glyph
// lists, pop.
struct TextItem {
    std::string text;
    std::vector<uint8_t> glyphs; // character code - FirstGlyph, relative to FontBase
    double width = 0;            // sum of the glyphs' cell increments x, em units
    ColorValue color = 0;
    double x = 0, y = 0, z = 0;
    std::vector<Rotation> rotations;
    double sx = 1, sy = 1, sz = 1;
};

struct DrawOp {
    enum Kind : uint8_t {
        PushMatrix,
        PopMatrix,
        PolygonFill, // glPolygonMode(GL_FRONT_AND_BACK, GL_FILL)
        PolygonLine, // glPolygonMode(GL_FRONT_AND_BACK, GL_LINE)
        LineWidth,   // a[0]
        Color,       // a[0..2] as fractions
        Prim,        // prims[index]
        Text,        // texts[index]
    };
    Kind kind = PushMatrix;
    float a[3] = {0, 0, 0};
    uint32_t index = 0;
};

struct DrawList {
    bool built = false; // false: the list is deleted (draws nothing)
    std::vector<DrawOp> ops;
    std::vector<Primitive> prims;
    std::vector<TextItem> texts;

    void op(DrawOp::Kind k) { ops.push_back(DrawOp{k, {0, 0, 0}, 0}); }
    void lineWidth(float w) { ops.push_back(DrawOp{DrawOp::LineWidth, {w, 0, 0}, 0}); }
    void color(ColorValue c);
    void color(float r, float g, float b) { ops.push_back(DrawOp{DrawOp::Color, {r, g, b}, 0}); }
    Primitive& prim(PrimKind kind);
    void text(TextItem t);

    // Look-ups for tests and callers: the primitives of a kind, a text by its string.
    std::vector<const Primitive*> primsOf(PrimKind kind) const;
    const TextItem* findText(const std::string& s) const;
    std::size_t vertexTotal() const;
};
