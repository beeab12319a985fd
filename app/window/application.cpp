#include "application.h"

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

bool VireoApplication::notify(QObject* receiver, QEvent* event) {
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
