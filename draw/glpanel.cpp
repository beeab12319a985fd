#include "glpanel.h"

#include "surfacelessgl.h"
#include "vrdraw.h"

#include <QEvent>
#include <QMessageBox>
#include <QOpenGLContext>
#include <QPointer>
#include <QTimer>

#include <GL/gl.h>

GLPanel::GLPanel(QWidget* parent) : QOpenGLWidget(parent) {
    // Multisampled, so that the thin strokes of the 3D digits and titles stay visible.
    QSurfaceFormat f = requiredFormat();
    f.setSamples(kViewSamples);
    setFormat(f);
    // Every frame clears and redraws everything.
    setUpdateBehavior(QOpenGLWidget::NoPartialUpdate);
}

GLPanel::~GLPanel() {
    // Release our lists while the context is still there; the base destructor then destroys
    // the context, and this object must not hear of it any more.
    if (m_contextConnection)
        disconnect(m_contextConnection);
    if (engine) {
        if (isValid()) {
            makeCurrent();
            engine->GLContextLost();
            doneCurrent();
        }
        engine->PanelDestroyed();
        engine = nullptr;
    }
}

QSurfaceFormat GLPanel::requiredFormat() {
    QSurfaceFormat f;
    f.setRenderableType(QSurfaceFormat::OpenGL);
    f.setProfile(QSurfaceFormat::CompatibilityProfile);
    f.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    f.setDepthBufferSize(24);
    return f;
}

QImage GLPanel::grabFramebuffer() {
    if (beforeGrab)
        beforeGrab();
    return QOpenGLWidget::grabFramebuffer();
}

void GLPanel::initializeGL() {
    if (m_contextConnection)
        disconnect(m_contextConnection);
    m_contextConnection = connect(context(), &QOpenGLContext::aboutToBeDestroyed, this,
                                  &GLPanel::contextGoing, Qt::DirectConnection);
    if (!engine)
        return; // InitGL takes the context when it runs
    engine->GLContextCreated(context());
    if (engine->GLState == TVRDRAW::GLStatus::Failed)
        reportFailure(engine->GLFailure);
}

void GLPanel::contextGoing() {
    // Emitted before the context is destroyed (reparenting to another window, or the widget's
    // end): drop the lists of this context.
    if (!engine)
        return;
    makeCurrent();
    engine->GLContextLost();
    doneCurrent();
}

void GLPanel::resizeGL(int w, int h) {
    if (engine)
        engine->SetViewport(w, h);
}

void GLPanel::paintGL() {
    if (engine && engine->GLReady()) {
        engine->Busy = true;
        engine->RenderFrame();
        engine->Busy = false;
        engine->FrameShown();
        return;
    }
    const ColorValue c = engine ? engine->BackGr : 0xFFFFFFu;
    glClearColor(float(redOf(c)) / 255.0f, float(greenOf(c)) / 255.0f, float(blueOf(c)) / 255.0f,
                 1.0f); // opaque, as the frames are
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

bool GLPanel::event(QEvent* e) {
    const bool result = QOpenGLWidget::event(e);
    // QOpenGLWidget makes its context on a resize to a non-empty size or a show, once its
    // window exists; when that did not work, the widget stays invalid.
    const bool tried = (e->type() == QEvent::Resize || e->type() == QEvent::Show) &&
                       window()->windowHandle() != nullptr && !size().isEmpty();
    if (tried && !isValid() && !contextFailed())
        reportFailure(QStringLiteral("ChoosePixelFormat failed"));
    return result;
}

void GLPanel::reportFailure(const QString& text) {
    if (contextFailed())
        return;
    m_failure = text;
    if (engine)
        engine->GLContextFailed(text);
    if (failureNotifier) {
        failureNotifier(text);
        return;
    }
    // Not from inside the event that found the failure: a modal box there would re-enter it.
    QTimer::singleShot(0, [text] {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Error"), text, QMessageBox::Ok);
        box.exec();
    });
}
