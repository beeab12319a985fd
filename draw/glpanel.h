#pragma once
// The widget that hosts the 3D view (the main window's VRGLPan).
//
// Its context is a compatibility-profile desktop-GL context (display lists, fixed function)
// with a depth buffer; Qt creates it when the widget is first shown and again when the widget
// moves to another top-level window. Each new context gets the engine's glyph and scene lists
// compiled into it (initializeGL); a context that goes takes its lists with it first.
// When no context can be made the engine stops building and drawing, and the user is told so
// once.

#include <QOpenGLWidget>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class QOpenGLFramebufferObject;
class TVRDRAW;

class GLPanel : public QOpenGLWidget {
    Q_OBJECT
public:
    explicit GLPanel(QWidget* parent = nullptr);
    ~GLPanel() override;

    // Set by TVRDRAW::InitGL; cleared when the engine goes.
    TVRDRAW* engine = nullptr;

    // The format the panel asks for: desktop OpenGL, compatibility profile, double buffered,
    // 24 depth bits. Setting it also as QSurfaceFormat::setDefaultFormat before the
    // QApplication is made keeps the panel's context shareable with the window's.
    static QSurfaceFormat requiredFormat();

    // Shows the failure message; default: a message box with caption "Error" and an OK
    // button, shown after the current event. Replace it to route or record the message.
    std::function<void(const QString& text)> failureNotifier;

    // Runs before grabFramebuffer draws the frame it returns (the window settles a moving
    // view there, so that a grab is of the still picture).
    std::function<void()> beforeGrab;
    // QOpenGLWidget::grabFramebuffer after beforeGrab. Hides the base's: a grab through a
    // QOpenGLWidget pointer or QWidget::grab does not run the hook.
    QImage grabFramebuffer();

    bool contextFailed() const { return !m_failure.isEmpty(); }
    const QString& failureText() const { return m_failure; }
    // No usable context: tells the engine and the user (once).
    void reportFailure(const QString& text);

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    bool event(QEvent* e) override;

private:
    void contextGoing();
    // The multisampled framebuffer of still frames at the panel's size, made when first
    // needed; none where the context cannot multisample a framebuffer object.
    QOpenGLFramebufferObject* stillTarget();
    std::unique_ptr<QOpenGLFramebufferObject> m_still;
    QSize m_stillRefused; // the size at which it could not be made
    QString m_failure;
    QMetaObject::Connection m_contextConnection;
};
