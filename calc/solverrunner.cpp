#include "solverrunner.h"

#include "solverprogress.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <filesystem>

namespace {

QProcess* g_running = nullptr;

constexpr qsizetype kStdErrKeep = 64 * 1024;

void keepTail(QByteArray& into, const QByteArray& more) {
    into += more;
    if (into.size() > kStdErrKeep)
        into.remove(0, into.size() - kStdErrKeep);
}

// Asks the process to end and kills it after the grace period; waits until it has ended.
void endProcess(QProcess& p) {
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(kTerminateGraceMs)) {
        p.kill();
        p.waitForFinished(-1);
    }
}

} // namespace

bool solverRunning() {
    return g_running != nullptr;
}

void cancelSolverAndWait() {
    calcState().cancel = true;
    if (g_running)
        endProcess(*g_running);
}

SolverRun runSolverProcess(const SolverCommand& cmd, const bool& cancel,
                           const SolverProgress& progress) {
    SolverRun run;
    if (g_running) {
        run.status = SolverRun::Status::Busy;
        run.error = "A calculation is already running";
        return run;
    }
    QProcess p;
    p.setProgram(QString::fromStdString(cmd.program));
    QStringList args;
    for (const std::string& a : cmd.arguments)
        args << QString::fromStdString(a);
    p.setArguments(args);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start();
    if (!p.waitForStarted(-1)) {
        run.status = SolverRun::Status::StartFailed;
        run.error = "Can not start the solver " + QString::fromStdString(cmd.program) + ": " +
                    p.errorString();
        return run;
    }
    g_running = &p;

    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    ProgressScan scan;
    auto readErr = [&] {
        const QByteArray more = p.readAllStandardError();
        const bool moved = scan.feed(std::string_view(more.constData(), std::size_t(more.size())));
        keepTail(run.stdErr, QByteArray::fromStdString(scan.text()));
        scan.text().clear();
        if (moved && progress)
            progress(scan.done(), scan.total());
    };
    QObject::connect(&p, &QProcess::readyReadStandardError, &loop, readErr);
    QTimer poll;
    poll.setInterval(200);
    bool terminating = false;
    QElapsedTimer sinceTerminate;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (p.state() == QProcess::NotRunning) {
            loop.quit();
            return;
        }
        if (!cancel)
            return;
        if (!terminating) {
            terminating = true;
            sinceTerminate.start();
            p.terminate();
        } else if (sinceTerminate.elapsed() >= kTerminateGraceMs) {
            p.kill();
        }
    });
    poll.start();
    if (p.state() != QProcess::NotRunning)
        loop.exec();
    poll.stop();
    if (p.state() != QProcess::NotRunning)
        endProcess(p);
    g_running = nullptr;
    readErr();
    scan.finish();
    keepTail(run.stdErr, QByteArray::fromStdString(scan.text()));
    run.exitCode = p.exitCode();
    run.crashed = p.exitStatus() == QProcess::CrashExit;
    run.status = cancel ? SolverRun::Status::Cancelled : SolverRun::Status::Finished;
    return run;
}

CalcOutcome runCalculation(const SolverCommand& cmd, const std::string& result,
                           const std::string& programTempVrd, const bool& cancel,
                           const SolverProgress& progress) {
    CalcOutcome out;
    std::error_code ec;
    if (!programTempVrd.empty())
        std::filesystem::remove(programTempVrd, ec);
    const FileStamp before = stampOf(result);
    const SolverRun run = runSolverProcess(cmd, cancel, progress);
    switch (run.status) {
    case SolverRun::Status::StartFailed:
    case SolverRun::Status::Busy:
        out.message = run.error;
        return out;
    case SolverRun::Status::Cancelled:
        out.cancelled = true;
        return out;
    case SolverRun::Status::Finished:
        break;
    }
    if (writtenBetween(before, stampOf(result))) {
        out.ok = true;
        return out;
    }
    QString why = run.crashed ? QString("it crashed") : QString("exit code %1").arg(run.exitCode);
    out.message =
        "The solver wrote no result " +
        (result.empty() ? QString("(no result file name)") : QString::fromStdString(result)) +
        " (" + why + ")";
    const QString err = QString::fromLocal8Bit(run.stdErr).trimmed();
    if (!err.isEmpty())
        out.message += ":\n" + err;
    return out;
}
