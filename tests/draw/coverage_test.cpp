// Surfaces of more cells than pixels: the quadrilaterals left out cover no sample point, and
// frames drawn without them are the full frames to the pixel.
#define GL_GLEXT_PROTOTYPES 1
#include "coverage.h"
#include "drawfixture.h"
#include "quadsplit.h"
#include "surfacelessgl.h"

#include <QImage>
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <random>

namespace {

// A strip surface of `cols` x `rows` points on [-1, 1]^2 in clip space (w = 1), jittered.
Primitive jitteredGrid(int cols, int rows, double jitter, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(-jitter, jitter);
    Primitive p{PrimKind::QuadStripRows, cols, {}, {}};
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            p.xyz.push_back(float(-1.1 + 2.2 * c / (cols - 1) + d(rng)));
            p.xyz.push_back(float(-1.1 + 2.2 * r / (rows - 1) + d(rng)));
            p.xyz.push_back(0);
        }
    return p;
}

struct Pt {
    double x, y;
};

double side(Pt a, Pt b, Pt p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

bool inTriangle(Pt a, Pt b, Pt c, Pt p) {
    const double d0 = side(a, b, p), d1 = side(b, c, p), d2 = side(c, a, p);
    return (d0 > 0 && d1 > 0 && d2 > 0) || (d0 < 0 && d1 < 0 && d2 < 0);
}

// Every quadrilateral holding a sample point (under either split) is in a run; each run is a
// piece of its strip, vertex for vertex; every triangle of the strips' split holding one is in
// the triangle list, which keeps the strips' order and vertex order; and on a grid finer than
// the pixels most are left out.
TEST(CoveringRuns, KeepEveryQuadThatHoldsASamplePoint) {
    struct Case {
        int cols, rows;
        double jitter;
        std::vector<std::array<double, 2>> samples;
    } cases[] = {
        {121, 97, 0.004, {{0.5, 0.5}}},
        {121, 97, 0.004, {{0.375, 0.125}, {0.875, 0.375}, {0.125, 0.625}, {0.625, 0.875}}},
        {60, 300, 0.02, {{0.5, 0.5}}}, // folded: jitter larger than a cell
    };
    for (const Case& c : cases) {
        const Primitive p = jitteredGrid(c.cols, c.rows, c.jitter, 7);
        SampleView view;
        view.toClip = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        view.x = 3;
        view.y = 2;
        view.width = 40;
        view.height = 30;
        view.samples = c.samples;
        view.margin = 1.0 / 256;
        const CoveringRuns runs = coveringRuns(p, view);
        std::vector<uint32_t> triangles;
        std::size_t triangleCount = 0;
        forEachCoveringTrianglePart(p, view, [&](const CoveringTriangles& part) {
            triangles.insert(triangles.end(), part.indices.begin(), part.indices.end());
            triangleCount += part.triangles;
        });
        const std::size_t n = std::size_t(c.cols);
        auto at = [&](std::size_t i) {
            return Pt{view.x + (p.x(i) + 1) * 0.5 * view.width,
                      view.y + (p.y(i) + 1) * 0.5 * view.height};
        };
        std::vector<bool> kept(p.stripCount() * (n - 1), false);
        std::size_t quads = 0;
        ASSERT_EQ(runs.first.size(), runs.count.size());
        for (std::size_t k = 0; k < runs.first.size(); ++k) {
            ASSERT_GE(runs.count[k], 4);
            ASSERT_EQ(runs.count[k] % 2, 0);
            const uint32_t* v = runs.indices.data() + runs.first[k];
            const std::size_t r = v[0] / n, c0 = v[0] % n;
            for (int j = 0; j < runs.count[k] / 2; ++j) {
                ASSERT_EQ(v[2 * j], r * n + c0 + j);
                ASSERT_EQ(v[2 * j + 1], (r + 1) * n + c0 + j);
                if (j > 0)
                    kept[r * (n - 1) + c0 + j - 1] = true;
            }
            quads += std::size_t(runs.count[k] / 2 - 1);
        }
        EXPECT_EQ(quads, runs.quads);
        // Triangle t of quad q is 2 q + t in the strips' order.
        ASSERT_EQ(triangles.size(), 3 * triangleCount);
        std::vector<bool> keptTriangle(2 * kept.size(), false);
        std::size_t previous = 0;
        for (std::size_t k = 0; k < triangleCount; ++k) {
            const uint32_t* v = triangles.data() + 3 * k;
            const std::size_t r = std::min(v[0], v[1]) / n, q = std::min(v[0], v[1]) % n;
            const std::size_t corner[4] = {r * n + q, (r + 1) * n + q, r * n + q + 1,
                                           (r + 1) * n + q + 1};
            const std::size_t t = v[0] == corner[0] ? 0 : 1;
            for (int j = 0; j < 3; ++j)
                ASSERT_EQ(v[j], corner[std::size_t(kStripQuadSplit[std::size_t(3 * t + j)])]);
            const std::size_t slot = 2 * (r * (n - 1) + q) + t;
            ASSERT_TRUE(k == 0 || slot > previous);
            previous = slot;
            keptTriangle[slot] = true;
        }
        std::size_t holding = 0;
        for (std::size_t r = 0; r + 1 < p.vertexCount() / n; ++r)
            for (std::size_t q = 0; q + 1 < n; ++q) {
                const Pt v0 = at(r * n + q), v1 = at((r + 1) * n + q), v2 = at(r * n + q + 1),
                         v3 = at((r + 1) * n + q + 1);
                bool holds = false, first = false, second = false;
                for (int iy = view.y; iy < view.y + view.height; ++iy)
                    for (int ix = view.x; ix < view.x + view.width; ++ix)
                        for (const auto& o : view.samples) {
                            const Pt s{ix + o[0], iy + o[1]};
                            first = first || inTriangle(v0, v1, v3, s);
                            second = second || inTriangle(v2, v0, v3, s);
                            if (first || second || inTriangle(v0, v1, v2, s) ||
                                inTriangle(v1, v3, v2, s))
                                holds = true;
                        }
                holding += holds;
                const std::size_t cell = r * (n - 1) + q;
                EXPECT_TRUE(!holds || kept[cell]) << "strip " << r << " quad " << q;
                EXPECT_TRUE(!first || keptTriangle[2 * cell]) << "strip " << r << " quad " << q;
                EXPECT_TRUE(!second || keptTriangle[2 * cell + 1])
                    << "strip " << r << " quad " << q;
            }
        EXPECT_GT(holding, 0u);
        EXPECT_LT(runs.quads, kept.size() / 2); // most cells hold no sample point
        EXPECT_LT(triangleCount, kept.size());
    }
}

// The probe tells the strips' split from another and leaves the context as it found it.
TEST(CoveringRuns, ProbeTellsHowStripsSplit) {
    SurfacelessGL gl;
    std::string error;
    ASSERT_TRUE(gl.create(32, 24, error)) << error;
    glViewport(1, 2, 30, 20);
    glClearColor(0.25f, 0.5f, 0.75f, 1);
    glDepthFunc(GL_LEQUAL);
    // Every binding the probe touches, each bound to an object of its own.
    GLuint fbos[2], buffers[2], renderbuffer = 0;
    glGenFramebuffers(2, fbos);
    glGenBuffers(2, buffers);
    glGenRenderbuffers(1, &renderbuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbos[0]);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbos[1]);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    const struct {
        GLenum name;
        GLuint bound;
    } bindings[] = {{GL_DRAW_FRAMEBUFFER_BINDING, fbos[0]},
                    {GL_READ_FRAMEBUFFER_BINDING, fbos[1]},
                    {GL_ARRAY_BUFFER_BINDING, buffers[0]},
                    {GL_ELEMENT_ARRAY_BUFFER_BINDING, buffers[1]},
                    {GL_RENDERBUFFER_BINDING, renderbuffer}};
    const QuadSplit otherDiagonal = {0, 1, 2, 2, 1, 3};
    for (int samples : {0, kViewSamples}) {
        EXPECT_FALSE(quadSplitMatches(otherDiagonal, samples)) << samples;
        const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        if (renderer && std::string(renderer).find("llvmpipe") != std::string::npos) {
            EXPECT_TRUE(stripQuadsSplitKnown(samples)) << samples; // the renderer CI runs on
        }
    }
    GLint viewport[4], depthFunc = 0;
    GLfloat clear[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(viewport[0], 1);
    EXPECT_EQ(viewport[3], 20);
    EXPECT_EQ(depthFunc, GL_LEQUAL);
    EXPECT_EQ(clear[2], 0.75f);
    for (const auto& b : bindings) {
        GLint now = -1;
        glGetIntegerv(b.name, &now);
        EXPECT_EQ(GLuint(now), b.bound) << std::hex << b.name;
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glDeleteFramebuffers(2, fbos);
    glDeleteBuffers(2, buffers);
    glDeleteRenderbuffers(1, &renderbuffer);
}

// Frames of a surface far finer than the pixels, turned and zoomed so that part of it leaves the
// frame, are the same drawn from display lists (everything handed over), from the arrays and
// from buffers (what holds no sample point left out): multisampled, where the strips' triangles
// are picked, and with multisampling off, where runs of quads are.
TEST(CoveringRuns, FramesEqualTheFullFrames) {
    constexpr int kW = 160, kH = 120;
    const std::vector<FieldPoint> pts =
        makePlane(-2, 2, 601, -1.5, 1.5, 501, 0, [](int ix, int iy) {
            return 0.05 + 0.5 * (1 + std::sin(ix * 0.05) * std::cos(iy * 0.07));
        });
    struct View {
        int viewMode;
        double elevation, azimuth, zoom;
    } views[] = {{0, 10, 15, 1.3468}, {0, -30, 80, 2.5}, {1, 0, 0, 1}, {0, 60, 200, 0.6}};
    for (const bool multisample : {true, false})
        for (const View& v : views) {
            QImage frames[3];
            for (int path = 0; path < 3; ++path) {
                TVRDRAW e;
                setUpEngine(e, -2, 2, 601, -1.5, 1.5, 501, 0, 1, 3);
                e.ViewMode = v.viewMode;
                e.ScaleMode = 1;
                if (v.viewMode == 1)
                    e.Elevation = e.Azimuth = 0;
                e.SetScaleRange(0.05, 1.05);
                e.SetViewport(kW, kH);
                e.CompileLists = path == 0;
                e.BufferLists = path == 2;
                SurfacelessGL gl;
                std::string error;
                ASSERT_TRUE(gl.create(kW, kH, error)) << error;
                ASSERT_TRUE(e.AttachCurrentContext()) << e.GLFailure.toStdString();
                if (!multisample)
                    glDisable(GL_MULTISAMPLE);
                e.BuildLists(pts, 300, 250, 1, true);
                e.DrawScene(v.elevation, v.azimuth, v.zoom);
                frames[path] = gl.readPixels();
                EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
                e.DetachContext();
            }
            EXPECT_TRUE(frames[1] == frames[0])
                << "view " << v.viewMode << " zoom " << v.zoom << " multisample " << multisample;
            EXPECT_TRUE(frames[2] == frames[0])
                << "view " << v.viewMode << " zoom " << v.zoom << " multisample " << multisample;
            EXPECT_NE(frames[0].pixel(kW / 2, kH / 2), frames[0].pixel(1, 1));
        }
}

} // namespace
