#pragma once
// Whether the current context is desktop OpenGL of at least the given version (an OpenGL ES
// version string, "OpenGL ES 3.2 ...", reads as none). Expects a current context.

#include <GL/gl.h>

#include <cstdio>

inline bool glVersionAtLeast(int wantMajor, int wantMinor) {
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0, minor = 0;
    if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2)
        return false;
    return major > wantMajor || (major == wantMajor && minor >= wantMinor);
}
