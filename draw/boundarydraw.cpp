/*
 * Draws a translucent, lit boundary surface with fixed-function OpenGL. boundaryPlacement derives
 * an axis order, scale and offset from the grid's extents, and drawBoundary multiplies them onto
 * the current matrix, so the stored vertices need no conversion. The modelview matrix must be
 * current on entry; the pushed matrices and attributes are popped in reverse order at the end.
 */
#include "boundarydraw.h"

#include "geometry.h"
#include "vrdraw.h"

#include <GL/gl.h>

#include <cmath>

BoundaryPlacement boundaryPlacement(const TVRDRAW& e) {
    BoundaryPlacement p;
    for (int i = 0; i < 3; ++i)
        p.axis[i] = e.sceneAxis(i);
    const UnitFrame f = unitFrame(e.XStart, e.XStop, e.YStart, e.YStop);
    p.scale[0] = p.scale[1] = 1 / f.divisor();
    p.offset[0] = -f.cx / f.divisor();
    p.offset[1] = -f.cy / f.divisor();
    const double range = e.ZStop - e.ZStart;
    if (e.NZ > 1 && std::fabs(range) > 0 && std::isfinite(range)) {
        // Maps ZStart to -0.5 and ZStop to 0.5: for 2 to 6 the scale is 0.25 and the offset -1, so
        // z = 6 gives 0.5.
        p.scale[2] = 1 / range;
        p.offset[2] = -e.ZStart / range - 0.5;
    } else {
        // With one layer or no usable range, a zero scale puts the whole surface at -0.5 and
        // avoids the division.
        p.scale[2] = 0;
        p.offset[2] = -0.5;
    }
    return p;
}

void drawBoundary(const TVRDRAW& e) {
    if (!e.ShowBoundary || e.BoundaryCorners.empty())
        return;
    const BoundaryPlacement p = boundaryPlacement(e);
    glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT | GL_LIGHTING_BIT |
                 GL_POLYGON_BIT);
    glPushMatrix();
    // The light comes from the viewer whatever way the view is turned.
    glPushMatrix();
    glLoadIdentity();
    const GLfloat dir[4] = {0.3f, 0.5f, 1.0f, 0.0f};
    const GLfloat diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    const GLfloat ambient[4] = {0.35f, 0.35f, 0.35f, 1.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, dir);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glPopMatrix();
    GLdouble m[16] = {}; // column-major
    for (int i = 0; i < 3; ++i) {
        // The column is the source axis and the row the scene axis: scene i = scale[i] *
        // vertex[axis[i]] + offset[i].
        m[4 * p.axis[i] + i] = p.scale[i];
        m[12 + i] = p.offset[i];
    }
    m[15] = 1;
    glMultMatrixd(m);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_NORMALIZE); // the box's scale is not the same on every axis
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Without depth writes the see-through surface does not hide what is drawn after it.
    glDepthMask(GL_FALSE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColor4f(float(redOf(kBoundaryColor)) / 255.0f, float(greenOf(kBoundaryColor)) / 255.0f,
              float(blueOf(kBoundaryColor)) / 255.0f, kBoundaryOpacity);
    // Corners index their own point array, so both switch together; an empty motion mesh falls
    // back to the full one.
    const bool coarse = e.Moving() && e.ReduceWhileMoving && !e.BoundaryMotionCorners.empty();
    const SurfaceVertex* v = coarse ? e.BoundaryMotionPoints.data() : e.BoundaryPoints.data();
    const std::vector<uint32_t>& corners = coarse ? e.BoundaryMotionCorners : e.BoundaryCorners;
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(SurfaceVertex), &v->x);
    glNormalPointer(GL_FLOAT, sizeof(SurfaceVertex), &v->nx);
    glDrawElements(GL_TRIANGLES, GLsizei(corners.size()), GL_UNSIGNED_INT, corners.data());
    glPopClientAttrib();
    glPopMatrix();
    glPopAttrib();
}
