#pragma once
// Compiles the plain geometry of drawlist.h and glyphs.h into display lists of the current
// GL context. Every function expects a current context.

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

// Draws `list` at once from its arrays (vertex arrays, no display list), as its display list
// would draw it.
void drawDrawList(const DrawList& list);
