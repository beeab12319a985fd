#pragma once
// The application object: shows an exception that escapes a handler and lets the program go on.

#include <QApplication>
#include <QStringList>

inline constexpr const char* kApplicationTitle = "Vireo viewer";

class VireoApplication : public QApplication {
    Q_OBJECT
public:
    VireoApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // The text the exception display shows for an exception (empty for a foreign type).
    static QString exceptionText(std::exception_ptr e);
    // When set, exceptions are recorded in lastException instead of shown (tests).
    bool quiet = false;
    QString lastException;

    // A command without a window: no dialog or other window may wait for a user. One that is
    // shown all the same is closed (a dialog rejected) at once and its name noted here.
    bool headless = false;
    QStringList refusedWindows;
};
