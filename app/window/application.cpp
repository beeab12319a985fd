#include "application.h"

#include <QMessageBox>

#include <exception>

VireoApplication::VireoApplication(int& argc, char** argv) : QApplication(argc, argv) {}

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
            QMessageBox::critical(activeWindow(), applicationDisplayName(),
                                  lastException.isEmpty() ? QString(" ") : lastException);
    }
    return false;
}
