#pragma once
// A desktop-GL context that needs no window system at all: Mesa's surfaceless EGL platform, a
// compatibility-profile context and a framebuffer object (RGBA8 colour, 24-bit depth with
// stencil, as a QOpenGLWidget has), bound and current. The 3D view draws into it through
// TVRDRAW::AttachCurrentContext where there is no display.

#include <QImage>

#include <string>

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
    // The framebuffer's pixels, top row first, opaque.
    QImage readPixels() const;
    // Frees the framebuffer and the context; also done by the destructor.
    void destroy();

private:
    void* m_display = nullptr; // EGLDisplay
    void* m_context = nullptr; // EGLContext
    unsigned m_fbo = 0, m_color = 0, m_depth = 0;
    int m_width = 0, m_height = 0;
};
