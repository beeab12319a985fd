// The buffer-object entry points (OpenGL 1.5) are declared only on request, before any GL header.
#define GL_GLEXT_PROTOTYPES 1

#include "glcompile.h"

#include "coverage.h"
#include "glversion.h"
#include "quadsplit.h"

#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

GLenum glMode(PrimKind k) {
    switch (k) {
    case PrimKind::Lines:
        return GL_LINES;
    case PrimKind::LineStrip:
        return GL_LINE_STRIP;
    case PrimKind::QuadStrip:
    case PrimKind::QuadStripRows:
        return GL_QUAD_STRIP;
    case PrimKind::Quads:
        return GL_QUADS;
    case PrimKind::Triangles:
        return GL_TRIANGLES;
    }
    return GL_LINES;
}

void emitRows(const Primitive& p) {
    const std::size_t n = std::size_t(p.rowLength);
    const std::size_t strips = p.stripCount();
    const float* v = p.xyz.data();
    const float* c = p.rgb.size() == p.xyz.size() ? p.rgb.data() : nullptr;
    for (std::size_t r = 0; r < strips; ++r) {
        glBegin(GL_QUAD_STRIP);
        for (std::size_t col = 0; col < n; ++col) {
            const std::size_t a = 3 * (r * n + col), b = a + 3 * n;
            if (c)
                glColor3fv(c + a);
            glVertex3fv(v + a);
            if (c)
                glColor3fv(c + b);
            glVertex3fv(v + b);
        }
        glEnd();
    }
}

void emitPrim(const Primitive& p) {
    if (p.kind == PrimKind::QuadStripRows) {
        emitRows(p);
        return;
    }
    const std::size_t n = p.vertexCount();
    const bool colors = p.rgb.size() == p.xyz.size();
    glBegin(glMode(p.kind));
    for (std::size_t i = 0; i < n; ++i) {
        if (colors)
            glColor3fv(p.rgb.data() + 3 * i);
        glVertex3fv(p.xyz.data() + 3 * i);
    }
    glEnd();
}

void emitText(const TextItem& t) {
    glPushMatrix();
    glColor3ub(GLubyte(redOf(t.color)), GLubyte(greenOf(t.color)), GLubyte(blueOf(t.color)));
    glTranslated(t.x, t.y, t.z);
    for (const Rotation& r : t.rotations)
        glRotatef(r.angle, r.x, r.y, r.z);
    glScaled(t.sx, t.sy, t.sz);
    if (!t.glyphs.empty())
        glCallLists(GLsizei(t.glyphs.size()), GL_UNSIGNED_BYTE, t.glyphs.data());
    glPopMatrix();
}

void emitOp(const DrawList& list, const DrawOp& op) {
    switch (op.kind) {
    case DrawOp::PushMatrix:
        glPushMatrix();
        break;
    case DrawOp::PopMatrix:
        glPopMatrix();
        break;
    case DrawOp::PolygonFill:
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        break;
    case DrawOp::PolygonLine:
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        break;
    case DrawOp::LineWidth:
        glLineWidth(op.a[0]);
        break;
    case DrawOp::Color:
        glColor3f(op.a[0], op.a[1], op.a[2]);
        break;
    case DrawOp::Prim:
        if (op.index < list.prims.size())
            emitPrim(list.prims[op.index]);
        break;
    case DrawOp::Text:
        if (op.index < list.texts.size())
            emitText(list.texts[op.index]);
        break;
    }
}

// Where a primitive's vertices and colours come from: its own arrays, or buffer objects (the
// pointers are then offsets into them).
struct PrimSource {
    uint32_t xyzBuffer = 0, rgbBuffer = 0;
    static const void* offset(std::size_t first) {
        return reinterpret_cast<const void*>(std::uintptr_t(3 * first * sizeof(float)));
    }
    const void* xyz(const Primitive& p, std::size_t first) const {
        return xyzBuffer ? offset(first) : p.xyz.data() + 3 * first;
    }
    const void* rgb(const Primitive& p, std::size_t first) const {
        return rgbBuffer ? offset(first) : p.rgb.data() + 3 * first;
    }
};

void vertexPointer(const Primitive& p, const PrimSource& src, std::size_t first) {
    if (src.xyzBuffer)
        glBindBuffer(GL_ARRAY_BUFFER, src.xyzBuffer);
    glVertexPointer(3, GL_FLOAT, 0, src.xyz(p, first));
}

void colorPointer(const Primitive& p, const PrimSource& src, std::size_t first) {
    if (src.rgbBuffer)
        glBindBuffer(GL_ARRAY_BUFFER, src.rgbBuffer);
    glColorPointer(3, GL_FLOAT, 0, src.rgb(p, first));
}

// The transform and sample points with which the current state draws filled polygons, when
// leaving out what covers no sample point changes nothing: polygons filled, rendered (not
// selected), not smoothed, and the framebuffer single-sampled or with sample points the
// context reports. `samples`: those of the framebuffer as it rasterizes (0: single-sampled, -1:
// a multisampled one with multisampling off).
bool currentSampleView(SampleView& v, int& samples) {
    GLint mode[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, mode);
    GLint render = 0;
    glGetIntegerv(GL_RENDER_MODE, &render);
    if (mode[0] != GL_FILL || mode[1] != GL_FILL || render != GL_RENDER ||
        glIsEnabled(GL_POLYGON_SMOOTH) || !glVersionAtLeast(1, 4)) // glMultiDrawElements
        return false;
    GLint sampleBuffers = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    v.samples.assign(1, {0.5, 0.5});
    samples = sampleBuffers > 0 ? -1 : 0;
    if (sampleBuffers > 0 && glIsEnabled(GL_MULTISAMPLE)) {
        if (!glVersionAtLeast(3, 2))
            return false; // where the points are is not known
        glGetIntegerv(GL_SAMPLES, &samples);
        if (samples <= 0 || samples > 64)
            return false;
        v.samples.clear();
        for (GLint i = 0; i < samples; ++i) {
            GLfloat at[2] = {-1, -1};
            glGetMultisamplefv(GL_SAMPLE_POSITION, GLuint(i), at);
            if (!(at[0] >= 0 && at[0] <= 1 && at[1] >= 0 && at[1] <= 1))
                return false;
            v.samples.push_back({double(at[0]), double(at[1])});
        }
    }
    GLfloat model[16], projection[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, model);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += double(projection[4 * k + row]) * double(model[4 * col + k]);
            v.toClip[std::size_t(4 * col + row)] = sum;
        }
    // Corners land on a grid of 2^-bits pixels; single precision adds less than 2^-9 here.
    GLint subpixelBits = 0;
    glGetIntegerv(GL_SUBPIXEL_BITS, &subpixelBits);
    v.margin = std::ldexp(1.0, -std::clamp(int(subpixelBits), 2, 12)) + std::ldexp(1.0, -9);
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    v.x = viewport[0];
    v.y = viewport[1];
    v.width = viewport[2];
    v.height = viewport[3];
    return v.width > 0 && v.height > 0;
}

// The parts of a strip surface that may cover a sample point, from the vertices of the full
// strips: what is left out would have drawn nothing. Each part is handed over as soon as it is
// found. Where the renderer is known to split the strips' quads into a list of triangles, the
// triangles that cover a sample point are drawn, else the runs of quads that do.
void drawCovering(const Primitive& p, const PrimSource& src, const SampleView& view, int samples,
                  bool colors, std::size_t verticesPerFlush) {
    const bool triangles = samples >= 0 && stripQuadsSplitKnown(samples); // before the pointers
    vertexPointer(p, src, 0);
    if (colors)
        colorPointer(p, src, 0);
    std::size_t sinceFlush = 0;
    auto handedOver = [&](std::size_t vertices) {
        sinceFlush += vertices;
        if (sinceFlush >= verticesPerFlush) {
            glFlush();
            sinceFlush = 0;
        }
    };
    if (triangles) {
        forEachCoveringTrianglePart(p, view, [&](const CoveringTriangles& part) {
            glDrawElements(GL_TRIANGLES, GLsizei(part.indices.size()), GL_UNSIGNED_INT,
                           part.indices.data());
            handedOver(part.indices.size());
        });
        return;
    }
    std::vector<const void*> starts;
    forEachCoveringPart(p, view, [&](const CoveringRuns& runs) {
        starts.resize(runs.first.size());
        for (std::size_t k = 0; k < starts.size(); ++k)
            starts[k] = runs.indices.data() + runs.first[k];
        std::size_t from = 0;
        while (from < starts.size()) {
            std::size_t to = from, vertices = 0;
            while (to < starts.size() && (to == from || sinceFlush + vertices < verticesPerFlush))
                vertices += std::size_t(runs.count[to++]);
            glMultiDrawElements(GL_QUAD_STRIP, runs.count.data() + from, GL_UNSIGNED_INT,
                                starts.data() + from, GLsizei(to - from));
            handedOver(vertices);
            from = to;
        }
    });
}

// The strips of QuadStripRows from vertex arrays: one index pattern (row r, row r + 1
// alternating) serves every strip, with the arrays moved on by a row.
void drawRowsArrays(const Primitive& p, const PrimSource& src) {
    const std::size_t n = std::size_t(p.rowLength);
    const std::size_t strips = p.stripCount();
    if (strips == 0)
        return;
    const bool colors = p.rgb.size() == p.xyz.size();
    // The renderer holds what it was given until it draws it (the vertices of arrays too, copied):
    // handing it over in pieces keeps that memory small (the picture is the same).
    const std::size_t verticesPerFlush = std::size_t(1) << (src.xyzBuffer ? 17 : 15);
    // A surface of about as many cells as pixels or more: many quads cover no sample point,
    // and finding them costs less than drawing them (a list reduced for a moving view has at
    // most a quarter as many cells as pixels: not worth it).
    constexpr std::size_t kCoveringVertices = 16384;
    SampleView view;
    int samples = 0;
    if (p.vertexCount() >= kCoveringVertices && currentSampleView(view, samples) &&
        double(strips) * double(n - 1) > 0.5 * double(view.width) * double(view.height)) {
        drawCovering(p, src, view, samples, colors, verticesPerFlush);
        return;
    }
    std::vector<GLuint> order(2 * n);
    for (std::size_t c = 0; c < n; ++c) {
        order[2 * c] = GLuint(c);
        order[2 * c + 1] = GLuint(c + n);
    }
    const std::size_t stripsPerFlush = std::max<std::size_t>(1, verticesPerFlush / (2 * n));
    for (std::size_t r = 0; r < strips; ++r) {
        if (r > 0 && r % stripsPerFlush == 0)
            glFlush();
        vertexPointer(p, src, r * n);
        if (colors)
            colorPointer(p, src, r * n);
        glDrawElements(GL_QUAD_STRIP, GLsizei(2 * n), GL_UNSIGNED_INT, order.data());
    }
}

void drawPrimArrays(const Primitive& p, const PrimSource& src) {
    const bool colors = p.rgb.size() == p.xyz.size() && !p.rgb.empty();
    glEnableClientState(GL_VERTEX_ARRAY);
    if (colors)
        glEnableClientState(GL_COLOR_ARRAY);
    if (p.kind == PrimKind::QuadStripRows) {
        drawRowsArrays(p, src);
    } else if (p.vertexCount() > 0) {
        vertexPointer(p, src, 0);
        if (colors)
            colorPointer(p, src, 0);
        glDrawArrays(glMode(p.kind), 0, GLsizei(p.vertexCount()));
    }
    if (src.xyzBuffer || src.rgbBuffer)
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (colors) {
        glDisableClientState(GL_COLOR_ARRAY);
        // As after the display list: the colour of the last vertex is the current one.
        glColor3fv(p.rgb.data() + p.rgb.size() - 3);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
}

uint32_t uploadArray(const std::vector<float>& a) {
    GLuint name = 0;
    glGenBuffers(1, &name);
    if (name == 0)
        return 0;
    glBindBuffer(GL_ARRAY_BUFFER, name);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(a.size() * sizeof(float)), a.data(), GL_STATIC_DRAW);
    if (glGetError() != GL_NO_ERROR) { // out of memory, say: the arrays serve instead
        glDeleteBuffers(1, &name);
        name = 0;
    }
    return name;
}

} // namespace

bool contextUsable(QOpenGLContext* context, bool checkDepth, QString& why) {
    // The model texts: no suitable format / it could not be set on the window.
    if (!context || !context->isValid()) {
        why = QStringLiteral("ChoosePixelFormat failed");
        return false;
    }
    if (QOpenGLContext::currentContext() != context) {
        why = QStringLiteral("SetPixelFormat failed");
        return false;
    }
    const QSurfaceFormat f = context->format();
    const bool coreOnly =
        f.profile() == QSurfaceFormat::CoreProfile &&
        (f.majorVersion() > 3 || (f.majorVersion() == 3 && f.minorVersion() >= 2));
    if (context->isOpenGLES() || coreOnly) {
        why = QStringLiteral("ChoosePixelFormat failed");
        return false;
    }
    if (checkDepth) {
        GLint depth = 0;
        glGetIntegerv(GL_DEPTH_BITS, &depth);
        if (depth < 16) {
            why = QStringLiteral("ChoosePixelFormat failed");
            return false;
        }
    }
    return true;
}

bool currentContextUsable(QString& why) {
    why = QStringLiteral("ChoosePixelFormat failed");
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!version || std::strncmp(version, "OpenGL ES", 9) == 0)
        return false;
    int major = 0, minor = 0;
    if (std::sscanf(version, "%d.%d", &major, &minor) != 2)
        return false;
    if (major > 3 || (major == 3 && minor >= 2)) {
        GLint mask = 0;
        glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
        if (!(mask & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT))
            return false;
    }
    GLint depth = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    if (depth < 16)
        return false;
    why.clear();
    return true;
}

void emitDrawList(const DrawList& list) {
    for (const DrawOp& op : list.ops)
        emitOp(list, op);
}

bool buffersAvailable() {
    return glVersionAtLeast(1, 5);
}

void ListBuffers::upload(const DrawList& list) {
    release();
    if (!list.built)
        return;
    while (glGetError() != GL_NO_ERROR) // errors of others must not look like ours
        ;
    m_prims.resize(list.prims.size());
    for (std::size_t i = 0; i < list.prims.size(); ++i) {
        const Primitive& p = list.prims[i];
        if (p.xyz.empty())
            continue;
        m_prims[i].xyz = uploadArray(p.xyz);
        if (m_prims[i].xyz != 0 && p.rgb.size() == p.xyz.size())
            m_prims[i].rgb = uploadArray(p.rgb);
        if (p.rgb.size() == p.xyz.size() && m_prims[i].rgb == 0) { // both or neither
            glDeleteBuffers(1, &m_prims[i].xyz);
            m_prims[i].xyz = 0;
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void ListBuffers::release() {
    for (PrimBuffers& b : m_prims) {
        const GLuint names[2] = {b.xyz, b.rgb};
        glDeleteBuffers(2, names); // 0 is ignored
    }
    m_prims.clear();
}

void drawDrawList(const DrawList& list, const ListBuffers* buffers) {
    for (const DrawOp& op : list.ops) {
        if (op.kind == DrawOp::Prim) {
            if (op.index >= list.prims.size())
                continue;
            PrimSource src;
            if (buffers && buffers->m_prims.size() == list.prims.size()) {
                src.xyzBuffer = buffers->m_prims[op.index].xyz;
                src.rgbBuffer = src.xyzBuffer ? buffers->m_prims[op.index].rgb : 0;
            }
            drawPrimArrays(list.prims[op.index], src);
        } else {
            emitOp(list, op);
        }
    }
}

void compileDrawList(uint32_t name, const DrawList& list) {
    if (name == 0)
        return;
    if (!list.built) {
        glDeleteLists(name, 1);
        return;
    }
    glNewList(name, GL_COMPILE);
    emitDrawList(list);
    glEndList();
}

void compileGlyph(uint32_t name, const GlyphShape& g) {
    if (name == 0)
        return;
    glNewList(name, GL_COMPILE);
    const std::vector<float>& t = g.triangles;
    if (!t.empty()) {
        glBegin(GL_TRIANGLES);
        glNormal3f(0, 0, 1);
        for (std::size_t i = 0; i + 1 < t.size(); i += 2)
            glVertex3f(t[i], t[i + 1], 0);
        glNormal3f(0, 0, -1);
        for (std::size_t i = t.size(); i >= 2; i -= 2) // reversed: the back faces away
            glVertex3f(t[i - 2], t[i - 1], -kGlyphDepth);
        glEnd();
    }
    for (const std::vector<float>& c : g.contours) {
        glBegin(GL_QUAD_STRIP);
        for (std::size_t i = 0; i <= c.size(); i += 2) {
            const std::size_t j = i % c.size();
            glVertex3f(c[j], c[j + 1], 0);
            glVertex3f(c[j], c[j + 1], -kGlyphDepth);
        }
        glEnd();
    }
    glTranslatef(g.advance, 0, 0);
    glEndList();
}
