/*
 * Makes an OpenGL context without a window through EGL and reads the picture drawn in it back into
 * memory. create() goes from display to context to framebuffers and stores each handle as soon as
 * it exists, so that destroy() can undo a setup that stopped halfway. release() and makeCurrent()
 * hand the finished context from one thread to another. readPixels() gets its bytes from
 * readRgba(), which first resolves the samples when there are several. The GL calls in reading
 * need the context to be current.
 */
#include "surfacelessgl.h"

#include <QOpenGLContext>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// The framebuffer-object entry points (GL 3.0), which libGL need not export.
struct FboApi {
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
    // Multisampling; either may be missing (then the picture is drawn with one sample).
    PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC renderbufferStorageMultisample = nullptr;
    PFNGLBLITFRAMEBUFFERPROC blitFramebuffer = nullptr;

    // The two multisampling functions are looked up first and their results ignored. The required
    // ones form a chain that stops at the first one missing and leaves the later pointers null, so
    // after false none of them may be called.
    bool load() {
        auto get = [](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(eglGetProcAddress(name));
            return fn != nullptr;
        };
        get(renderbufferStorageMultisample, "glRenderbufferStorageMultisample");
        get(blitFramebuffer, "glBlitFramebuffer");
        return get(genFramebuffers, "glGenFramebuffers") &&
               get(deleteFramebuffers, "glDeleteFramebuffers") &&
               get(bindFramebuffer, "glBindFramebuffer") &&
               get(genRenderbuffers, "glGenRenderbuffers") &&
               get(deleteRenderbuffers, "glDeleteRenderbuffers") &&
               get(bindRenderbuffer, "glBindRenderbuffer") &&
               get(renderbufferStorage, "glRenderbufferStorage") &&
               get(framebufferRenderbuffer, "glFramebufferRenderbuffer") &&
               get(checkFramebufferStatus, "glCheckFramebufferStatus");
    }
};

// eglGetError() reports on the thread's latest EGL call and resets the error, so this has to run
// straight after the failed step and before destroy(), which makes EGL calls of its own.
std::string eglFailure(const char* step) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "offscreen OpenGL: %s failed (EGL error 0x%04X)", step,
                  unsigned(eglGetError()));
    return buf;
}

} // namespace

SurfacelessGL::~SurfacelessGL() {
    destroy();
}

bool SurfacelessGL::create(int width, int height, std::string& error) {
    // A second create() starts from nothing; otherwise the old handles would be overwritten and
    // never freed.
    destroy();
    if (QOpenGLContext* qt = QOpenGLContext::currentContext())
        qt->doneCurrent();

    // Asked without a display, EGL lists its client extensions, or returns null where it does not
    // support that query; hence the null test before strstr.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    const auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!clientExtensions || !std::strstr(clientExtensions, "EGL_MESA_platform_surfaceless") ||
        !getPlatformDisplay) {
        error = "offscreen OpenGL: the EGL surfaceless platform is not available";
        return false;
    }
    EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (d == EGL_NO_DISPLAY || !eglInitialize(d, nullptr, nullptr)) {
        error = eglFailure("eglInitialize");
        return false;
    }
    // From here on a failure must go through destroy(), which terminates the display; the returns
    // above had nothing stored to free.
    m_display = d;
    // EGL's default API is OpenGL ES, so desktop GL has to be chosen before the context is
    // created.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = eglFailure("eglBindAPI");
        destroy();
        return false;
    }
    const EGLint attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    // No config is needed because no EGL surface is ever drawn to; the renderbuffers below set the
    // pixel formats.
    EGLContext c = eglCreateContext(d, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (c == EGL_NO_CONTEXT) {
        error = eglFailure("eglCreateContext");
        destroy();
        return false;
    }
    m_context = c;
    if (!eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, c)) {
        error = eglFailure("eglMakeCurrent");
        destroy();
        return false;
    }

    FboApi gl;
    if (!gl.load()) {
        error = "offscreen OpenGL: no framebuffer objects";
        destroy();
        return false;
    }
    // The limits can only be asked once the context is current. A side must fit both of them: with
    // renderbuffers up to 16384 and viewports up to 32768, the limit is 16384.
    GLint maxRenderbuffer = 0, maxViewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
    const int limitW = std::min(maxRenderbuffer, maxViewport[0]);
    const int limitH = std::min(maxRenderbuffer, maxViewport[1]);
    if (width < 1 || height < 1 || width > limitW || height > limitH) {
        error = "offscreen OpenGL: a picture of " + std::to_string(width) + "x" +
                std::to_string(height) + " is larger than " + std::to_string(limitW) + "x" +
                std::to_string(limitH);
        destroy();
        return false;
    }
    // The picture is drawn with kViewSamples samples where the driver has them, as the window's
    // panel is, and resolved into a one-sample framebuffer to be read.
    GLint maxSamples = 0;
    if (gl.renderbufferStorageMultisample && gl.blitFramebuffer)
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // A driver maximum of 8 gives 4 samples and one of 2 gives 2. With 1, or with 0 because a
    // function is missing, m_samples becomes 0, which stands for plain storage and no resolve
    // framebuffer.
    m_samples = std::min<int>(kViewSamples, maxSamples);
    if (m_samples < 2)
        m_samples = 0;
    // Allocates for whichever renderbuffer is bound at the moment, so the bind must come first.
    auto storage = [&](GLenum format, int samples) {
        if (samples > 0)
            gl.renderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
        else
            gl.renderbufferStorage(GL_RENDERBUFFER, format, width, height);
    };
    // The names go straight into the members passed by reference, so destroy() can free them even
    // when the framebuffer turns out incomplete. The new framebuffer stays bound on return.
    auto makeFramebuffer = [&](unsigned& fbo, unsigned& color, unsigned* depth, int samples) {
        gl.genFramebuffers(1, &fbo);
        gl.bindFramebuffer(GL_FRAMEBUFFER, fbo);
        gl.genRenderbuffers(1, &color);
        gl.bindRenderbuffer(GL_RENDERBUFFER, color);
        storage(GL_RGBA8, samples);
        gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        if (depth) {
            gl.genRenderbuffers(1, depth);
            gl.bindRenderbuffer(GL_RENDERBUFFER, *depth);
            storage(GL_DEPTH24_STENCIL8, samples);
            gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                       *depth);
        }
        return gl.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    };
    // The resolve framebuffer is made first so that the one to draw into is the last one bound. It
    // needs no depth, since only colour is copied to it.
    if (m_samples > 0 && !makeFramebuffer(m_resolveFbo, m_resolveColor, nullptr, 0)) {
        error = "offscreen OpenGL: the framebuffer is incomplete";
        destroy();
        return false;
    }
    if (!makeFramebuffer(m_fbo, m_color, &m_depth, m_samples)) {
        error = "offscreen OpenGL: the framebuffer is incomplete";
        destroy();
        return false;
    }
    // With no window surface there is no size for the viewport to start from, so it is set here.
    glViewport(0, 0, width, height);
    m_width = width;
    m_height = height;
    return true;
}

// Only the binding to this thread is undone; the context, its framebuffers and their contents
// stay.
bool SurfacelessGL::release(std::string& error) {
    if (!m_display || !eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT)) {
        error = m_display ? eglFailure("eglMakeCurrent") : "offscreen OpenGL: no context";
        return false;
    }
    return true;
}

// EGL refuses a context that is still current on another thread, so that thread must call
// release() first.
bool SurfacelessGL::makeCurrent(std::string& error) {
    if (QOpenGLContext* qt = QOpenGLContext::currentContext())
        qt->doneCurrent();
    if (!m_context || !eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context)) {
        error = m_context ? eglFailure("eglMakeCurrent") : "offscreen OpenGL: no context";
        return false;
    }
    return true;
}

// Gives a null image when there is no framebuffer. This is the same test as in readRgba(), so the
// result of that call needs no check.
QImage SurfacelessGL::readPixels() const {
    if (!m_fbo || m_width < 1 || m_height < 1)
        return {};
    QImage img(m_width, m_height, QImage::Format_RGBA8888);
    readRgba(img.bits()); // rows of RGBA8888 at this width need no padding
    return img.convertToFormat(QImage::Format_RGB32);
}

bool SurfacelessGL::readRgba(unsigned char* rgba) const {
    if (!m_fbo || m_width < 1 || m_height < 1)
        return false;
    // The factors are widened before multiplying: 30000 x 30000 x 4 is 3.6 billion, more than an
    // int holds.
    std::vector<uchar> rows(std::size_t(m_width) * std::size_t(m_height) * 4);
    FboApi gl;
    // The entry points are not kept between calls, so they are looked up again here.
    const bool resolve = m_samples > 0 && gl.load();
    if (resolve) {
        // glReadPixels cannot read a multisampled framebuffer, so the blit first merges the
        // samples into the one-sample copy. Source and target rectangles are equal, as a resolve
        // does not scale.
        gl.bindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
        gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, m_resolveFbo);
        gl.blitFramebuffer(0, 0, m_width, m_height, 0, 0, m_width, m_height, GL_COLOR_BUFFER_BIT,
                           GL_NEAREST);
        gl.bindFramebuffer(GL_READ_FRAMEBUFFER, m_resolveFbo);
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    if (resolve)
        gl.bindFramebuffer(GL_FRAMEBUFFER, m_fbo); // drawing goes on where it went
    // Turns the rows over: at a height of 3, output row 0 comes from GL row 2, row 1 from row 1
    // and row 2 from row 0.
    const std::size_t stride = std::size_t(m_width) * 4;
    for (int y = 0; y < m_height; ++y) // GL's first row is the bottom one
        std::memcpy(rgba + std::size_t(y) * stride,
                    rows.data() + std::size_t(m_height - 1 - y) * stride, stride);
    return true;
}

void SurfacelessGL::destroy() {
    auto d = static_cast<EGLDisplay>(m_display);
    // GL deletes act on the current context, so they run only if that is this one. Otherwise the
    // objects are left to go with the context.
    if (m_context && eglGetCurrentContext() == static_cast<EGLContext>(m_context)) {
        FboApi gl;
        if (gl.load()) {
            gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
            // Names still 0, such as the resolve pair without multisampling, are ignored by the
            // delete calls.
            const GLuint framebuffers[2] = {m_fbo, m_resolveFbo};
            gl.deleteFramebuffers(2, framebuffers);
            const GLuint buffers[3] = {m_color, m_depth, m_resolveColor};
            gl.deleteRenderbuffers(3, buffers);
        }
        // A context that is still current would only be marked for deletion, so it is let go
        // before eglDestroyContext.
        eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (m_context)
        eglDestroyContext(d, static_cast<EGLContext>(m_context));
    if (d)
        eglTerminate(d);
    // Cleared handles make a further destroy() do nothing, as when the destructor follows an
    // explicit call.
    m_display = m_context = nullptr;
    m_fbo = m_color = m_depth = m_resolveFbo = m_resolveColor = 0;
    m_samples = 0;
    m_width = m_height = 0;
}
