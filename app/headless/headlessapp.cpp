#include "headlessapp.h"

#include <QByteArray>

#include <iostream>

namespace {

// Set before the application is made: the platform is chosen in its constructor.
int beforeTheApplication() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's notes (no runtime folder, no GL widgets on this platform) are not for the user of a
    // batch command; only failures reach stderr.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::cerr << text.toLocal8Bit().constData() << '\n';
    });
    return 1;
}

} // namespace

HeadlessApplication::HeadlessApplication() : m_argc(beforeTheApplication()), m_app(m_argc, m_argv) {
    m_app.quiet = true;
    m_app.headless = true;
}

std::string HeadlessApplication::refusal(const std::string& mode, const std::string& file) const {
    if (m_app.refusedWindows.isEmpty())
        return {};
    return mode + file + " asked for a window (" + m_app.refusedWindows.join(", ").toStdString() +
           "), which a command without a display cannot show";
}
