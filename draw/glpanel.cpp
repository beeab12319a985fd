#include "glpanel.h"

#include "vrdraw.h"

GLPanel::GLPanel(QWidget* parent) : QOpenGLWidget(parent) {}

void GLPanel::initializeGL() {}
void GLPanel::resizeGL(int, int) {}
void GLPanel::paintGL() {}
