#pragma once
// A desktop-GL context that needs no window system at all: Mesa's surfaceless EGL platform, a
// compatibility-profile context and a framebuffer object (RGBA8 colour, 24-bit depth with
// stencil, multisampled as the window's panel is), bound and current. The 3D view draws into it
// through TVRDRAW::AttachCurrentContext where there is no display.

#include <QImage>

#include <string>

// The samples a pixel of the 3D view is drawn with (in the window and in pictures drawn without
// one), so that thin strokes of the digits and axis titles stay visible.
inline constexpr int kViewSamples = 4;

class SurfacelessGL {
public:
    SurfacelessGL() = default;
    ~SurfacelessGL();
    SurfacelessGL(const SurfacelessGL&) = delete;
    SurfacelessGL& operator=(const SurfacelessGL&) = delete;

    // Makes the context and a framebuffer of width x height and leaves both current and bound.
    // A Qt context current on this thread is released first (one thread has one current
    // context across EGL and GLX). False with a one-line reason when any step fails.
    bool create(int width, int height, std::string& error);
    // Leaves the context current on no thread, so that another may take it with makeCurrent()
    // (create() may run on a thread of its own while the picture's data are got ready).
    bool release(std::string& error);
    bool makeCurrent(std::string& error);
    // The framebuffer's pixels (its samples resolved), top row first, opaque.
    QImage readPixels() const;
    // The same pixels as RGBA bytes, top row first, into `rgba` (width x height x 4 bytes):
    // the picture before its conversion to a QImage. False without a framebuffer.
    bool readRgba(unsigned char* rgba) const;
    // The samples of each pixel: 0 when the driver gave none beyond one.
    int samples() const { return m_samples; }
    // Frees the framebuffer and the context; also done by the destructor.
    void destroy();

private:
    void* m_display = nullptr; // EGLDisplay
    void* m_context = nullptr; // EGLContext
    unsigned m_fbo = 0, m_color = 0, m_depth = 0;
    unsigned m_resolveFbo = 0, m_resolveColor = 0; // the one-sample copy that is read
    int m_samples = 0;
    int m_width = 0, m_height = 0;
};
