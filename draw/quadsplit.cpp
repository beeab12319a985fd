// Framebuffer objects and multisampled renderbuffers (OpenGL 3.0) are declared only on request.
#define GL_GLEXT_PROTOTYPES 1

#include "quadsplit.h"

#include "glversion.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr int kWidth = 64, kHeight = 48;
constexpr int kStrips = 48, kQuadsPerStrip = 5;

// Random strips, the same every time: corners near a centre, so that the quads are a few
// pixels to a few dozen wide, overlap and cross in depth.
struct Probe {
    std::vector<float> xyz, rgb;
    Probe() {
        // The seed must not be 0, since xorshift never leaves 0.
        uint32_t state = 0x9e3779b9u;
        auto next = [&state] { // xorshift, in [0, 1)
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // 24 bits fit a float exactly, so the quotient cannot round up to 1.
            return float(state >> 8) / float(1u << 24);
        };
        for (int s = 0; s < kStrips; ++s) {
            const float cx = 2 * next() - 1, cy = 2 * next() - 1;
            for (int v = 0; v < 2 * (kQuadsPerStrip + 1); ++v) {
                // The spread of 0.5 is a quarter of the range -1 to 1, so a strip covers up to 16
                // of the 64 columns and 12 of the 48 rows.
                xyz.push_back(cx + 0.5f * (next() - 0.5f));
                xyz.push_back(cy + 0.5f * (next() - 0.5f));
                // Depths stay within -0.9 to 0.9, so neither the near nor the far plane cuts a
                // quad.
                xyz.push_back(1.8f * (next() - 0.5f));
                for (int k = 0; k < 3; ++k)
                    rgb.push_back(next());
            }
        }
    }
};

// A framebuffer with colour and depth renderbuffers; deleted with the object.
struct Target {
    GLuint fbo = 0, color = 0, depth = 0;
    // Creates and attaches the buffers and returns whether the framebuffer is complete. It leaves
    // them bound, so the caller has to restore the bindings; samples 0 gives single-sample
    // storage.
    bool make(int samples, bool withDepth) {
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, kWidth, kHeight);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        if (withDepth) {
            glGenRenderbuffers(1, &depth);
            glBindRenderbuffer(GL_RENDERBUFFER, depth);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, kWidth,
                                             kHeight);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      depth);
        }
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    ~Target() {
        const GLuint buffers[2] = {color, depth};
        glDeleteRenderbuffers(2, buffers); // 0 is ignored
        glDeleteFramebuffers(1, &fbo);
    }
};

// The resolved pixels of the probe drawn as strips (split empty) or as triangles of `split`.
std::vector<uint8_t> drawProbe(const Probe& probe, const QuadSplit* split, const Target& target,
                               const Target& resolve) {
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The pointers refer to client memory, which works only while no array buffer is bound;
    // quadSplitMatches unbinds it first.
    glVertexPointer(3, GL_FLOAT, 0, probe.xyz.data());
    glColorPointer(3, GL_FLOAT, 0, probe.rgb.data());
    constexpr int perStrip = 2 * (kQuadsPerStrip + 1);
    for (int s = 0; s < kStrips; ++s) {
        if (!split) {
            glDrawArrays(GL_QUAD_STRIP, s * perStrip, perStrip);
            continue;
        }
        std::vector<GLuint> indices;
        // Quad q of a strip uses the four vertices from 2 * q on, and each entry of split is an
        // offset from there: s = 1, q = 2, k = 3 gives 12 + 4 + 3 = 19.
        for (int q = 0; q < kQuadsPerStrip; ++q)
            for (int k : *split)
                indices.push_back(GLuint(s * perStrip + 2 * q + k));
        glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_INT, indices.data());
    }
    // A multisampled framebuffer cannot be read with glReadPixels, so the blit resolves it into
    // the single-sample one first. Source and destination have the same size, as a multisample
    // blit requires.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve.fbo);
    glBlitFramebuffer(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolve.fbo);
    std::vector<uint8_t> pixels(std::size_t(4 * kWidth * kHeight));
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

} // namespace

// Draws the same probe once as quad strips and once as triangles cut by split, and compares the
// resolved pixels byte by byte; a quad cut along the other diagonal interpolates colour and depth
// differently. Needs a current context. A framebuffer that cannot be made or a GL error counts as
// no match.
bool quadSplitMatches(const QuadSplit& split, int samples) {
    if (!glVersionAtLeast(3, 0))
        return false;
    while (glGetError() != GL_NO_ERROR) // errors of others must not look like ours
        ;
    // The attribute stacks below do not cover framebuffer and renderbuffer bindings, so these are
    // saved by hand.
    GLint drawFbo = 0, readFbo = 0, arrayBuffer = 0, elementBuffer = 0, renderbuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFbo);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFbo);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    // Identity matrices let the probe's coordinates reach the clip volume unchanged. Matrix
    // contents are not part of the pushed attributes, so each matrix stack is pushed on its own.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    // As the view draws its surfaces: filled, smooth, depth-tested, with a polygon offset.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_POLYGON_SMOOTH);
    glEnable(GL_MULTISAMPLE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glShadeModel(GL_SMOOTH);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2, 2);
    glViewport(0, 0, kWidth, kHeight);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);

    bool same = false;
    {
        // The inner block destroys the targets before the old bindings return, because deleting a
        // bound framebuffer resets the binding to 0.
        Target target, resolve;
        if (target.make(samples, true) && resolve.make(0, false)) {
            static const Probe probe;
            const std::vector<uint8_t> strips = drawProbe(probe, nullptr, target, resolve);
            const std::vector<uint8_t> triangles = drawProbe(probe, &split, target, resolve);
            same = strips == triangles;
        }
    }
    // Two draws that both failed could also give equal pixels, so a GL error turns the match down.
    same = same && glGetError() == GL_NO_ERROR;

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(arrayBuffer));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, GLuint(elementBuffer));
    glBindRenderbuffer(GL_RENDERBUFFER, GLuint(renderbuffer));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawFbo));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFbo));
    while (glGetError() != GL_NO_ERROR) // a failed probe leaves nothing for the frame to find
        ;
    return same;
}

bool stripQuadsSplitKnown(int samples) {
    // Contexts of one renderer split alike; the answer is kept for the process.
    auto text = [](GLenum name) {
        const auto* s = reinterpret_cast<const char*>(glGetString(name));
        return std::string(s ? s : "");
    };
    const auto key = std::make_tuple(text(GL_VENDOR), text(GL_RENDERER), text(GL_VERSION), samples);
    static std::mutex m;
    static std::map<decltype(key), bool> known;
    // The lock is held during the probe too, so two threads asking for the same key do not probe
    // twice.
    const std::lock_guard<std::mutex> lock(m);
    const auto it = known.find(key);
    if (it != known.end())
        return it->second;
    const bool ok = quadSplitMatches(kStripQuadSplit, samples);
    // A false result is kept as well, so a failed probe is not repeated for the same key.
    known.emplace(key, ok);
    return ok;
}
