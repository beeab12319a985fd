#pragma once
// Compiles the plain geometry of drawlist.h and glyphs.h into display lists of the current
// GL context, or draws it from vertex arrays and buffer objects. Every function expects a
// current context.

#include "drawlist.h"
#include "glyphs.h"

#include <QString>

#include <cstdint>

class QOpenGLContext;

// Whether `context` (current) can carry the view: a valid desktop-GL context with the fixed
// function pipeline (compatibility profile or a version below 3.2). `checkDepth`: also require
// at least 16 depth bits in the bound framebuffer. On failure `why` is the message to show.
bool contextUsable(QOpenGLContext* context, bool checkDepth, QString& why);
// The same for whatever context is current without Qt (EGL, say), with the depth check on the
// bound framebuffer.
bool currentContextUsable(QString& why);

// Replaces list `name` with `list` (GL_COMPILE), or deletes it when `list` is not built.
void compileDrawList(uint32_t name, const DrawList& list);

// List `name` becomes the solid glyph: front face at z = 0, back face at z = -kGlyphDepth,
// the sides between, then a translation by the cell increment.
void compileGlyph(uint32_t name, const GlyphShape& glyph);

// The commands of `list` as they go into a display list (no glNewList/glEndList).
void emitDrawList(const DrawList& list);

// Whether the current context has vertex buffer objects (OpenGL 1.5 or later).
bool buffersAvailable();

// The primitives of one DrawList in vertex buffer objects of the context that was current at
// upload: copied once when the list is built, then drawn at every frame without handing the
// arrays over again. Holds GL names only; the DrawList itself stays with its owner.
class ListBuffers {
public:
    // Replaces the buffers with those of `list` (none when it is not built).
    void upload(const DrawList& list);
    // Deletes the buffers (their context current).
    void release();
    // The context and its buffers are gone already: forget the names.
    void forget() { m_prims.clear(); }
    bool empty() const { return m_prims.empty(); }
    std::size_t primCount() const { return m_prims.size(); }

private:
    friend void drawDrawList(const DrawList& list, const ListBuffers* buffers);
    struct PrimBuffers {
        uint32_t xyz = 0, rgb = 0; // 0: none (the primitive is drawn from its arrays)
    };
    std::vector<PrimBuffers> m_prims; // by primitive index
};

// Draws `list` at once from its arrays (vertex arrays, no display list), as its display list
// would draw it; with `buffers` uploaded from the same list, the primitives come from those.
void drawDrawList(const DrawList& list, const ListBuffers* buffers = nullptr);
