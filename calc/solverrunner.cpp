#include "solverrunner.h"

#include "solverprogress.h"
#include "uitext.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

QProcess* g_running = nullptr;

// The solver's program and arguments as bytes: QProcess would pass them through QString, which
// loses the bytes of a name that is not UTF-8.
struct ByteArguments {
    explicit ByteArguments(const SolverCommand& cmd) : words(1, cmd.program) {
        words.insert(words.end(), cmd.arguments.begin(), cmd.arguments.end());
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
    }
    std::vector<std::string> words;
    std::vector<char*> argv;
};

// In the child, just before QProcess would start the program: the solver becomes the leader of
// a process group of its own, so that what it starts in turn (nec2c under vireo-nec2c) ends with
// it, and is told to end when this program dies; then the program is started with the bytes of
// its arguments. Should that fail, QProcess's own start fails the same way and reports it.
void startInOwnGroup(const ByteArguments& a) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    ::execvp(a.argv[0], a.argv.data());
}

// Sends `sig` to the solver's process group (its leader's pid is the group's id).
void signalGroup(qint64 leader, int sig) {
    if (leader > 0)
        ::kill(-pid_t(leader), sig);
}

// After the solver itself has ended: whatever of its group is left is asked to end, then killed
// when it has not ended within the grace period.
void endRestOfGroup(qint64 leader) {
    if (leader <= 0 || ::kill(-pid_t(leader), 0) != 0)
        return;
    signalGroup(leader, SIGTERM);
    QElapsedTimer t;
    t.start();
    while (::kill(-pid_t(leader), 0) == 0 && t.elapsed() < kTerminateGraceMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    signalGroup(leader, SIGKILL);
}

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
    const qint64 leader = p.processId();
    signalGroup(leader, SIGTERM);
    if (!p.waitForFinished(kTerminateGraceMs)) {
        signalGroup(leader, SIGKILL);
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
    const ByteArguments bytes(cmd);
    p.setChildProcessModifier([&bytes] { startInOwnGroup(bytes); });
    p.start();
    if (!p.waitForStarted(-1)) {
        run.status = SolverRun::Status::StartFailed;
        run.error = "Can not start the solver " + QString::fromStdString(cmd.program) + ": " +
                    p.errorString();
        return run;
    }
    g_running = &p;
    const qint64 leader = p.processId();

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
            signalGroup(leader, SIGTERM);
        } else if (sinceTerminate.elapsed() >= kTerminateGraceMs) {
            signalGroup(leader, SIGKILL);
        }
    });
    poll.start();
    if (p.state() != QProcess::NotRunning)
        loop.exec();
    poll.stop();
    if (p.state() != QProcess::NotRunning)
        endProcess(p);
    endRestOfGroup(leader);
    g_running = nullptr;
    readErr();
    scan.finish();
    keepTail(run.stdErr, QByteArray::fromStdString(scan.text()));
    run.exitCode = p.exitCode();
    run.crashed = p.exitStatus() == QProcess::CrashExit;
    run.status = cancel ? SolverRun::Status::Cancelled : SolverRun::Status::Finished;
    return run;
}

QString printableSolverText(const QByteArray& stdErr) {
    QString text = QString::fromLocal8Bit(stdErr);
    for (QChar& c : text) {
        if (c == u'\n')
            continue;
        if (c == u'\t')
            c = u' ';
        else if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = QChar::ReplacementCharacter;
    }
    return text.trimmed();
}

CalcOutcome runCalculation(const SolverCommand& cmd, const std::string& result,
                           const std::string& programTempVrd, const bool& cancel,
                           const SolverProgress& progress) {
    CalcOutcome out;
    std::error_code ec;
    if (!programTempVrd.empty())
        std::filesystem::remove(programTempVrd, ec);
    // The request as the solver finds it, read before it can touch it.
    GridSpec request;
    std::string requestError;
    const bool haveRequest =
        !cmd.arguments.empty() &&
        readRequest(requestPathBeside(cmd.arguments.front()), request, requestError);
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
        VrdHeader header;
        std::string error;
        if (!readResultHeader(result, header, error)) {
            out.message = "The solver's result does not load: " + QString::fromStdString(error);
            return out;
        }
        const std::string differs = haveRequest ? resultMismatch(request, header) : std::string();
        if (!differs.empty()) {
            out.message = uiText("SolverChecks", "ResultDiffers",
                                 "The solver's result %1 is not what was asked: %2")
                              .arg(QString::fromStdString(result), QString::fromStdString(differs));
            return out;
        }
        out.ok = true;
        return out;
    }
    QString why = run.crashed ? QString("it crashed") : QString("exit code %1").arg(run.exitCode);
    out.message =
        "The solver wrote no result " +
        (result.empty() ? QString("(no result file name)") : QString::fromStdString(result)) +
        " (" + why + ")";
    const QString err = printableSolverText(run.stdErr);
    if (!err.isEmpty())
        out.message += ":\n" + err;
    return out;
}

bool waitForRequestLock(RequestLock& lock, const bool& cancel,
                        const std::function<void(long long holder)>& waiting, std::string& error) {
    bool told = false;
    while (true) {
        switch (lock.tryLock(error)) {
        case RequestLock::Attempt::Held:
            return true;
        case RequestLock::Attempt::Failed:
            return false;
        case RequestLock::Attempt::Busy:
            break;
        }
        if (!told && waiting)
            waiting(lock.holder());
        told = true;
        QEventLoop loop;
        QTimer::singleShot(100, &loop, &QEventLoop::quit);
        loop.exec();
        if (cancel) {
            error.clear();
            return false;
        }
    }
}
