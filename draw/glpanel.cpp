#include "glpanel.h"

#include "surfacelessgl.h"
#include "vrdraw.h"

#include <QEvent>
#include <QMessageBox>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QPointer>
#include <QTimer>

#include <GL/gl.h>

GLPanel::GLPanel(QWidget* parent) : QOpenGLWidget(parent) {
    // The widget's own framebuffer is single-sampled: still frames are drawn multisampled into
    // one of the panel's (stillTarget) and resolved into it.
    setFormat(requiredFormat());
    // Every frame clears and redraws everything.
    setUpdateBehavior(QOpenGLWidget::NoPartialUpdate);
}

GLPanel::~GLPanel() {
    // Release our lists while the context is still there; the base destructor then destroys
    // the context, and this object must not hear of it any more.
    if (m_contextConnection)
        disconnect(m_contextConnection);
    if (isValid()) {
        makeCurrent();
        m_still.reset();
        if (engine)
            engine->GLContextLost();
        doneCurrent();
    }
    if (engine) {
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
    makeCurrent();
    m_still.reset();
    m_stillRefused = QSize();
    if (engine)
        engine->GLContextLost();
    doneCurrent();
}

void GLPanel::resizeGL(int w, int h) {
    if (engine)
        engine->SetViewport(w, h);
}

QOpenGLFramebufferObject* GLPanel::stillTarget() {
    const QSize size = this->size() * devicePixelRatio();
    if (m_still && m_still->size() == size)
        return m_still.get();
    m_still.reset();
    if (size.isEmpty() || size == m_stillRefused ||
        !QOpenGLFramebufferObject::hasOpenGLFramebufferBlit())
        return nullptr;
    QOpenGLFramebufferObjectFormat f;
    f.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    f.setSamples(kViewSamples);
    auto fbo = std::make_unique<QOpenGLFramebufferObject>(size, f);
    if (!fbo->isValid() || fbo->format().samples() <= 0) {
        m_stillRefused = size; // the frames go single-sampled into the widget's buffer
        return nullptr;
    }
    m_still = std::move(fbo);
    return m_still.get();
}

void GLPanel::paintGL() {
    if (engine && engine->GLReady()) {
        engine->Busy = true;
        // Multisampled, so that the thin strokes of the 3D digits and titles stay visible.
        // Frames while the view moves are drawn single-sampled straight into the widget's
        // buffer: at a large panel, clearing, storing and resolving four samples a pixel would
        // cost them more than their drawing.
        QOpenGLFramebufferObject* still = engine->Moving() ? nullptr : stillTarget();
        if (still)
            still->bind();
        engine->RenderFrame();
        if (still) {
            QOpenGLExtraFunctions* gl = context()->extraFunctions();
            const QSize size = still->size();
            gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, still->handle());
            gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, defaultFramebufferObject());
            gl->glBlitFramebuffer(0, 0, size.width(), size.height(), 0, 0, size.width(),
                                  size.height(), GL_COLOR_BUFFER_BIT, GL_NEAREST);
            gl->glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
        }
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
