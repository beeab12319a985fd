// The drawing parts linked in: for the viewer module, the tests and the benchmarks.
#include "drawingmodes.h"

#include "application.h"
#include "calculatecmd.h"
#include "commands.h"
#include "exportframescmd.h"
#include "exportimage.h"
#include "localname.h"
#include "modeargs.h"
#include "vireoform.h"

#include <QMessageBox>

#include <cstdlib>
#include <iostream>

std::string drawingExportImageHelp() {
    return exportImageUsage();
}

std::string drawingExportFramesHelp() {
    return exportFramesHelp();
}

std::string calculateModeHelp() {
    return calculateHelp();
}

int runCalculateMode(const std::vector<std::string>& args) {
    return runCalculate(args);
}

int runDrawingExportImage(const std::vector<std::string>& args) {
    return runExportImage(args);
}

int runDrawingExportFrames(const std::vector<std::string>& args) {
    return runExportFrames(args);
}

namespace {

// While the application object is made, Qt's own notes are held back and a platform that cannot
// start (a display that does not answer) ends the program with one line instead of an abort.
void startupMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtFatalMsg)
        return;
    (void)text; // Qt's text speaks of plugins and reinstalling, not of the display
    const char* display = std::getenv("DISPLAY");
    std::cerr << noDisplayMessage(display && *display
                                      ? std::string("cannot connect to display ") + display
                                      : std::string("no display could be opened"))
              << '\n';
    std::_Exit(1);
}

} // namespace

int runViewerWindow(char* argv0, const std::vector<std::string>& files) {
    // Qt sees no arguments: every argument is ours and was checked before.
    int qtArgc = 1;
    char* qtArgv[] = {argv0, nullptr};
    const QtMessageHandler previous = qInstallMessageHandler(startupMessages);
    VireoApplication app(qtArgc, qtArgv);
    qInstallMessageHandler(previous);
    int rc = 0;
    try {
        QStringList args;
        for (const std::string& f : files)
            args << nameFromBytes(f); // the bytes kept, UTF-8 or not
        TVireoForm form(args);
        form.show();
        rc = QApplication::exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, kApplicationTitle, QString::fromLocal8Bit(e.what()));
        rc = 1;
    }
    return rc;
}
