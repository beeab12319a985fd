// Main window: turning the 3D view by mouse drag, on the window and on VRGLPan.
#include "vireoform.h"

#include "glpanel.h"
#include "viewmotion.h"

#include <QMouseEvent>
#include <QTimer>

#include <utility>

void TVireoForm::FormMouseDown(Qt::MouseButton button, int x, int y) {
    if (button != Qt::LeftButton)
        return;
    LastMouseX = x;
    LastMouseY = y;
    Dragging = true;
    m_motion->begin();
}

void TVireoForm::FormMouseUp() {
    if (!std::exchange(Dragging, false))
        return;
    m_motion->end();
}

void TVireoForm::FormMouseMove(int x, int y) {
    if (SaveTimer->isActive() || Mode2D || !Dragging)
        return;
    // A drag across the whole window turns the view by 900 degrees.
    const QRect outer = frameGeometry();
    double dElevation = 0, dAzimuth = 0;
    if (Engine->ViewMode != 1) {
        dElevation = double(y - LastMouseY) * 900.0 / std::max(1, outer.height());
        dAzimuth = double(LastMouseX - x) * 900.0 / std::max(1, outer.width());
    }
    LastMouseX = x;
    LastMouseY = y;
    Engine->DrawScene(dElevation, dAzimuth, ZoomFactor);
}

void TVireoForm::mousePressEvent(QMouseEvent* e) {
    // Only the window's own client area starts a drag; a press that a panel or another control
    // let through to the window does not.
    const QPoint at = e->position().toPoint();
    QWidget* under = childAt(at);
    if (!under || under == Central)
        FormMouseDown(e->button(), at.x(), at.y());
    QMainWindow::mousePressEvent(e);
}

void TVireoForm::mouseMoveEvent(QMouseEvent* e) {
    FormMouseMove(e->position().toPoint().x(), e->position().toPoint().y());
    QMainWindow::mouseMoveEvent(e);
}

void TVireoForm::mouseReleaseEvent(QMouseEvent* e) {
    FormMouseUp();
    QMainWindow::mouseReleaseEvent(e);
}

bool TVireoForm::eventFilter(QObject* watched, QEvent* e) {
    if (watched != VRGLPan)
        return QMainWindow::eventFilter(watched, e);
    // Taken here in the panel's own coordinates; not passed on, so that the window does not
    // see the same press or move again in its coordinates.
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(e);
        FormMouseDown(m->button(), m->position().toPoint().x(), m->position().toPoint().y());
        return true;
    }
    case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(e);
        FormMouseMove(m->position().toPoint().x(), m->position().toPoint().y());
        return true;
    }
    case QEvent::MouseButtonRelease:
        FormMouseUp();
        return true;
    default:
        return QMainWindow::eventFilter(watched, e);
    }
}
