#pragma once
// vireo started as a process of its own, as a user starts a headless mode from a shell.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <string>

struct HeadlessRun {
    int code = -1; // the exit code; -1 when it did not finish in time, -2 when a signal ended it
    QByteArray out, err;

    // Standard error as one trimmed line of text, for messages in test failures.
    std::string errText() const { return QString::fromUtf8(err).trimmed().toStdString(); }
};

// Runs vireo with `args` and no display to talk to (unless `display` names one), in `workDir`
// when it is given.
inline HeadlessRun runHeadless(const QStringList& args, int timeoutMs = 60000,
                               const QString& workDir = {}, const QString& display = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "QT_QPA_PLATFORM"})
        env.remove(v);
    if (!display.isEmpty())
        env.insert("DISPLAY", display);
    QProcess p;
    p.setProcessEnvironment(env);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(QString(VIREO_BINARY_DIR) + "/vireo", args);
    HeadlessRun run;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        run.err = "timed out";
        return run;
    }
    run.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    run.out = p.readAllStandardOutput();
    run.err = p.readAllStandardError();
    return run;
}
