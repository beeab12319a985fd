// Program entry: the viewer, or one of the headless command-line modes.
#include "application.h"
#include "commands.h"
#include "vireoform.h"

#include <QMessageBox>

int main(int argc, char** argv) {
    // Asked before the viewer's application is made: a command that yields a status ends the
    // program here, without a window.
    if (auto code = runHeadlessCommand(argc, argv))
        return *code;
    VireoApplication app(argc, argv);
    QApplication::setApplicationName("Vireo viewer");
    QApplication::setApplicationDisplayName("Vireo viewer");
    int rc = 0;
    try {
        QStringList args = QApplication::arguments();
        // The first argument is the program's own name.
        args.removeFirst();
        TVireoForm form(args);
        form.show();
        rc = QApplication::exec();
    } catch (const std::exception& e) {
        // The message box needs a live application, so app is declared outside the try block.
        QMessageBox::critical(nullptr, "Vireo viewer", QString::fromLocal8Bit(e.what()));
        rc = 1;
    }
    return rc;
}
