#include "application.h"

#include <QDialog>
#include <QMessageBox>

#include <exception>

VireoApplication::VireoApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // The application's title. Not its display name: Qt would append that to every window
    // caption ("Vireo - Vireo viewer"), and the captions are the windows' own.
    setApplicationName(kApplicationTitle);
}

QString VireoApplication::exceptionText(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return QString::fromLocal8Bit(x.what());
    } catch (...) {
        return QString();
    }
}

namespace {

// Ends a window that a command without a window has shown: a dialog's exec() returns Rejected.
void refuseWindow(QWidget* w) {
    if (auto* d = qobject_cast<QDialog*>(w))
        QMetaObject::invokeMethod(d, &QDialog::reject, Qt::QueuedConnection);
    else
        QMetaObject::invokeMethod(w, &QWidget::close, Qt::QueuedConnection);
}

} // namespace

bool VireoApplication::notify(QObject* receiver, QEvent* event) {
    if (headless && event->type() == QEvent::Show && receiver->isWidgetType()) {
        auto* w = static_cast<QWidget*>(receiver);
        if (w->isWindow()) {
            const QString name = w->objectName();
            refusedWindows << (name.isEmpty() ? QString(w->metaObject()->className()) : name);
            refuseWindow(w);
        }
    }
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        lastException = exceptionText(std::current_exception());
        if (!quiet)
            QMessageBox::critical(activeWindow(), applicationName(),
                                  lastException.isEmpty() ? QString(" ") : lastException);
    }
    return false;
}
