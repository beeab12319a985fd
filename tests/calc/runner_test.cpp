// The solver run: the real test solver through the real process, with a real event loop.
#include "calctest.h"
#include "solverprogress.h"
#include "solverrunner.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

// Runs the test solver as a real child process and checks the outcome, the files left behind and
// the log the solver wrote. RunDir lays out a directory with a model and, beside it, the request.
// run() then builds the command and calls runCalculation(), which spins an event loop, so the
// timers a test armed beforehand fire while the solver works. SolverEnv variables choose how the
// solver behaves and must be in place before the run that needs them. The last tests leave
// runCalculation() out and exercise the progress reporting and the line parser directly.
struct RunDir {
    explicit RunDir(const std::string& name) : dir(calcTempDir(name)) {
        model = (dir / "my model.wzk").string();
        writeBytes(model, modelBytes({}));
        std::string error;
        // EXPECT rather than ASSERT: a fatal assertion returns from the function, which a
        // constructor does not allow. The request asks for E and H, and it must exist before a run
        // because the solver looks for it beside the model.
        EXPECT_TRUE(writeRequest(requestPathBeside(model), planeRequest(2), error)) << error;
        log = dir / "solver.log";
    }
    std::filesystem::path dir, log;
    std::string model;
};

// The result name is used twice: as the solver's second argument and as the file to load
// afterwards. The cancel flag is a reference so that a timer can set it while the call is still
// waiting.
CalcOutcome run(const std::string& model, const std::string& result, const std::string& temp,
                bool& cancel, const std::string& program = VIREO_TEST_SOLVER) {
    return runCalculation(solverCommand(program, model, result), result, temp, cancel);
}

} // namespace

TEST(SolverRun, NamesWithSpacesArriveAsOneArgumentEachAndTheResultLoads) {
    RunDir d("spaces");
    SolverEnv env{{"VIREO_TESTSOLVER_LOG", d.log.c_str()}};
    const std::string result = (d.dir / "the result.vrd").string();
    bool cancel = false;
    const CalcOutcome out = run(d.model, result, (d.dir / "temp.vrd").string(), cancel);
    ASSERT_TRUE(out.ok) << out.message.toStdString();
    const auto lines = loggedLines(d.log);
    // The log of one run holds "pid N", "argc 3" and one line for each argument. argc counts the
    // program itself, so two names that were split at their spaces would raise it above 3 and add
    // lines.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "argc 3");
    EXPECT_EQ(lines[2], d.model);
    EXPECT_EQ(lines[3], result);
    VrdData data;
    std::string error;
    ASSERT_TRUE(readVrdFile(result, data, error)) << error;
    // The request's field kind 2 (both fields) becomes kind 3 in the file.
    EXPECT_EQ(data.header.kind, 3);
    EXPECT_TRUE(data.header.grid.sameSampling(planeRequest()));
    // 5 x 3 x 1 points.
    EXPECT_EQ(data.e.size(), 15u);
}

TEST(SolverRun, WithoutANewResultTheRunFails) {
    RunDir d("noresult");
    bool cancel = false;
    // An empty result name: the second argument is empty and nothing can be found.
    CalcOutcome out = run(d.model, "", (d.dir / "temp.vrd").string(), cancel);
    EXPECT_FALSE(out.ok);
    EXPECT_NE(out.message.indexOf("no result file name"), -1) << out.message.toStdString();

    // An old result at the result name is not taken for a new one, nor deleted.
    const std::string old = (d.dir / "old.vrd").string();
    writeBytes(old, {1, 2, 3});
    // Stays in force for both runs that follow. The solver's branch for it prints "told not to
    // write" and returns 3, and the message has to carry both.
    SolverEnv env{{"VIREO_TESTSOLVER_NOWRITE", "1"}};
    out = run(d.model, old, (d.dir / "temp.vrd").string(), cancel);
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(std::filesystem::exists(old));
    EXPECT_NE(out.message.indexOf("exit code 3"), -1) << out.message.toStdString();
    EXPECT_NE(out.message.indexOf("told not to write"), -1) << out.message.toStdString();

    // A stale temp.vrd in the program's folder is deleted before the run.
    const std::string temp = (d.dir / "temp.vrd").string();
    writeBytes(temp, {1, 2, 3});
    // The same name serves as result and as temp. Since the solver writes nothing here, the file
    // can only be missing afterwards because the run removed it, whereas the old result above,
    // under a name other than temp, survived.
    out = run(d.model, temp, temp, cancel);
    EXPECT_FALSE(out.ok);
    EXPECT_FALSE(std::filesystem::exists(temp));
}

TEST(SolverRun, ASolverThatCannotStartIsNamedWithTheReason) {
    RunDir d("nostart");
    bool cancel = false;
    const std::string missing = (d.dir / "VRSolver32.exe").string();
    CalcOutcome out = run(d.model, (d.dir / "r.vrd").string(), "", cancel, missing);
    EXPECT_FALSE(out.ok);
    // A failed start must not look like a cancel, which carries no message.
    EXPECT_FALSE(out.cancelled);
    EXPECT_NE(out.message.indexOf(QString::fromStdString(missing)), -1);
    EXPECT_NE(out.message.indexOf("No such file or directory"), -1) << out.message.toStdString();
}

TEST(SolverRun, TheWindowStaysResponsiveAndASecondRunIsRefused) {
    RunDir d("responsive");
    SolverEnv env{{"VIREO_TESTSOLVER_DELAY_MS", "600"}};
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(20);
    SolverRun second;
    // Fires inside the event loop of the first run, so the second run is attempted while the first
    // is still on the stack. It has a cancel flag of its own and must come back as Busy without
    // disturbing the first, which still succeeds.
    QTimer::singleShot(100, [&] {
        EXPECT_TRUE(solverRunning());
        bool c = false;
        second = runSolverProcess(solverCommand(VIREO_TEST_SOLVER, d.model, ""), c);
    });
    bool cancel = false;
    const CalcOutcome out = run(d.model, (d.dir / "r.vrd").string(), "", cancel);
    EXPECT_TRUE(out.ok) << out.message.toStdString();
    // A 20 ms timer can fire about 30 times during the 600 ms delay. QTimer does not make up for
    // missed timeouts, so a loop that handled events only every 200 ms would give about 3.
    EXPECT_GT(ticks, 15); // events ran all the time, not only every 200 ms
    EXPECT_EQ(second.status, SolverRun::Status::Busy);
    EXPECT_FALSE(solverRunning());
}

TEST(SolverRun, CancelEndsASlowSolverAndOneThatIgnoresTerminate) {
    for (const bool ignoreTerm : {false, true}) {
        RunDir d(ignoreTerm ? "cancelkill" : "cancelterm");
        SolverEnv env{{"VIREO_TESTSOLVER_DELAY_MS", "60000"},
                      {"VIREO_TESTSOLVER_LOG", d.log.c_str()},
                      {"VIREO_TESTSOLVER_IGNORE_TERM", ignoreTerm ? "1" : "0"}};
        bool cancel = false;
        // Armed before the run, because run() does not return until the solver has ended. The flag
        // is only set here; the run has to notice it by itself.
        QTimer::singleShot(300, [&] { cancel = true; });
        QElapsedTimer t;
        t.start();
        const CalcOutcome out = run(d.model, (d.dir / "r.vrd").string(), "", cancel);
        EXPECT_FALSE(out.ok);
        EXPECT_TRUE(out.cancelled);
        EXPECT_TRUE(out.message.isEmpty());
        // Far below the solver's minute, with room for a loaded machine.
        EXPECT_LT(t.elapsed(), 30000);
        if (ignoreTerm) {
            // With terminate ignored, the solver can only be ended by the kill, which must not
            // come before the 300 ms and the whole grace are over.
            EXPECT_GE(t.elapsed(), 300 + kTerminateGraceMs);
        }
        // The pid comes from the solver's own log, so this checks the real process and not just
        // the runner's view of it.
        EXPECT_TRUE(processGone(loggedPid(d.log)));
        EXPECT_FALSE(std::filesystem::exists(d.dir / "r.vrd"));
    }
}

// The end of a run when the window closes: a solver that ignores the polite end is killed once
// the grace has passed, and the close waits for nothing longer than that.
TEST(SolverRun, TheEndOnCloseKillsASolverThatIgnoresTerminateAfterTheGrace) {
    RunDir d("closekill");
    SolverEnv env{{"VIREO_TESTSOLVER_DELAY_MS", "60000"},
                  {"VIREO_TESTSOLVER_LOG", d.log.c_str()},
                  {"VIREO_TESTSOLVER_IGNORE_TERM", "1"}};
    // Stays -1 if the callback never runs, which fails the lower bound below.
    qint64 took = -1;
    bool gone = false;
    // Runs inside the event loop of run(), as a window's close does. Both values are taken before
    // the callback returns, so they show that cancelSolverAndWait() itself waited for the process
    // to end, not that run() did so later.
    QTimer::singleShot(300, [&] {
        QElapsedTimer t;
        t.start();
        cancelSolverAndWait();
        took = t.elapsed();
        gone = processGone(loggedPid(d.log));
    });
    // cancelSolverAndWait() is given no flag, so this run watches the shared calcState().cancel
    // instead of a local one. It is cleared before the run, so that an earlier value can not
    // cancel it at once, and afterwards for the tests that follow.
    bool& cancel = calcState().cancel;
    cancel = false;
    const CalcOutcome out = run(d.model, (d.dir / "r.vrd").string(), "", cancel);
    cancel = false;
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(out.cancelled);
    EXPECT_TRUE(gone);
    // Far below the solver's minute, with room for a loaded machine.
    EXPECT_GE(took, kTerminateGraceMs);
    EXPECT_LT(took, kTerminateGraceMs + 8000);
    EXPECT_FALSE(solverRunning());
}

// The solver leads a process group of its own: a cancel ends what it started as well, and so does
// the end of a run in which the solver left a child behind.
TEST(SolverRun, TheSolversWholeProcessGroupEnds) {
    // Finds the pid the solver logged for its child: "child 4711" gives 4711, as the prefix is 6
    // characters long. Without such a line it gives 0, which the ASSERT below catches before the
    // number is used as a pid.
    auto childOf = [](const std::filesystem::path& log) {
        for (const std::string& l : loggedLines(log))
            if (l.rfind("child ", 0) == 0)
                return std::stol(l.substr(6));
        return 0L;
    };
    for (const bool cancelIt : {true, false}) {
        for (const bool ignoreTerm : {false, true}) {
            // A run that finishes by itself is not terminated, so ignoring the signal would add
            // nothing. Three cases remain: cancel, cancel with terminate ignored, and finish.
            if (!cancelIt && ignoreTerm)
                continue;
            SCOPED_TRACE(std::string(cancelIt ? "cancel" : "finish") +
                         (ignoreTerm ? ", terminate ignored" : ""));
            RunDir d(cancelIt ? (ignoreTerm ? "groupkill" : "groupterm") : "groupleft");
            // The child sleeps for a minute in either case. The solver sets SIGTERM to ignored
            // before it forks, and a child inherits that, so in the ignoring case both processes
            // need the kill.
            SolverEnv env{{"VIREO_TESTSOLVER_DELAY_MS", cancelIt ? "60000" : "0"},
                          {"VIREO_TESTSOLVER_LOG", d.log.c_str()},
                          {"VIREO_TESTSOLVER_CHILD", "1"},
                          {"VIREO_TESTSOLVER_IGNORE_TERM", ignoreTerm ? "1" : "0"}};
            bool cancel = false;
            if (cancelIt)
                QTimer::singleShot(300, [&] { cancel = true; });
            const CalcOutcome out = run(d.model, (d.dir / "r.vrd").string(), "", cancel);
            EXPECT_EQ(out.ok, !cancelIt) << out.message.toStdString();
            const long child = childOf(d.log);
            ASSERT_GT(child, 0);
            EXPECT_TRUE(processGone(loggedPid(d.log)));
            EXPECT_TRUE(processGone(child));
        }
    }
}

// A solver that only touches an old result has not computed what was asked.
TEST(SolverRun, AnOldResultTouchedOrAResultOfAnotherGridFails) {
    RunDir d("touched");
    const std::string result = (d.dir / "r.vrd").string();
    bool cancel = false;
    // Leaves a valid result on disk, which the touch below needs.
    ASSERT_TRUE(run(d.model, result, "", cancel).ok); // E and H on 5 x 3 x 1
    std::string error;
    GridSpec other = planeRequest(2);
    other.nx = 3;
    other.ny = 3;
    ASSERT_TRUE(writeRequest(requestPathBeside(d.model), other, error)) << error;
    {
        // Touching gives the old file a new time stamp, so the time alone would pass it as new.
        // The grid inside gives it away: it still has the 5 x 3 points of the first run, while the
        // request now asks for 3 x 3.
        SolverEnv env{{"VIREO_TESTSOLVER_TOUCH", "1"}};
        const CalcOutcome out = run(d.model, result, "", cancel);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.message.toStdString(),
                  "The solver's result " + result +
                      " is not what was asked: the grid is 5 x 3 x 1 points, 3 x 3 x 1 were asked");
    }
    {
        // Now the solver does write the requested 3 x 3 grid, but only H, so the check of the kind
        // is reached.
        SolverEnv env{{"VIREO_TESTSOLVER_KIND", "1"}};
        const CalcOutcome out = run(d.model, result, "", cancel);
        EXPECT_FALSE(out.ok);
        EXPECT_TRUE(out.message.endsWith("the kind is H, E and H was asked"))
            << out.message.toStdString();
    }
    // The same call without the variables succeeds, so the two failures came from what the solver
    // did and not from the changed request.
    ASSERT_TRUE(run(d.model, result, "", cancel).ok);
}

// Whatever bytes the solver writes, the message shows no control characters.
TEST(SolverRun, ControlCharactersOfTheSolversErrorAreReplaced) {
    // The tab becomes a space and the newline stays. ESC, BEL, the carriage return and DEL each
    // become one U+FFFD. So do the two characters encoded in several bytes: C2 9B is the control
    // U+009B, and E2 80 AE is U+202E, which reverses the direction of text.
    EXPECT_EQ(
        printableSolverText("\x1b[31mred\x1b[0m\tand\rback\x07\nline 2\x7f\xc2\x9b\xe2\x80\xae"),
        QString("\uFFFD[31mred\uFFFD[0m and\uFFFDback\uFFFD\nline 2\uFFFD\uFFFD\uFFFD"));
    RunDir d("stderrbytes");
    // The failing run is what brings the solver's error text into the message.
    SolverEnv env{{"VIREO_TESTSOLVER_NOWRITE", "1"},
                  {"VIREO_TESTSOLVER_STDERR", "\x1b]0;title\x07\x1b[2J"}};
    bool cancel = false;
    const CalcOutcome out = run(d.model, (d.dir / "r.vrd").string(), "", cancel);
    EXPECT_FALSE(out.ok);
    EXPECT_NE(out.message.indexOf("\uFFFD]0;title\uFFFD\uFFFD[2J"), -1)
        << out.message.toStdString();
    for (const QChar c : out.message)
        EXPECT_TRUE(c == u'\n' || c.category() != QChar::Other_Control) << int(c.unicode());
}

TEST(SolverRun, ProgressLinesAreReportedAndLeftOutOfTheErrorText) {
    RunDir d("progress");
    SolverEnv env{{"VIREO_TESTSOLVER_PROGRESS_MS", "20"}};
    std::vector<std::pair<long long, long long>> seen;
    bool cancel = false;
    // Called directly, since run() offers no way to pass a progress callback.
    const SolverRun r = runSolverProcess(
        solverCommand(VIREO_TEST_SOLVER, d.model, (d.dir / "r.vrd").string()), cancel,
        [&](long long done, long long total) { seen.emplace_back(done, total); });
    ASSERT_EQ(r.status, SolverRun::Status::Finished);
    ASSERT_FALSE(seen.empty());
    // planeRequest: 3 rows on one level. Each report arrives once, in order.
    EXPECT_EQ(seen.back(), std::make_pair(3LL, 3LL));
    // Strictly increasing: a report delivered twice would fail here as well as one out of order.
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_LT(seen[i - 1].first, seen[i].first);
    EXPECT_EQ(r.stdErr.indexOf("progress"), -1) << r.stdErr.toStdString();
    EXPECT_NE(r.stdErr.indexOf("testsolver: 3 rows"), -1) << r.stdErr.toStdString();
}

TEST(SolverProgressLines, OnlyWholeProgressLinesCount) {
    struct Case {
        const char* line;
        bool ok;
        long long done, total;
    } cases[] = {
        {"progress 3 10", true, 3, 10},
        {"  progress  0 7 \r", true, 0, 7},
        {"progress 10 10", true, 10, 10},
        {"progress 11 10", false, 0, 0},
        {"progress 1 0", false, 0, 0},
        {"progress -1 5", false, 0, 0},
        {"progress +1 5", false, 0, 0},
        {"progress 1 5 6", false, 0, 0},
        {"progress 1", false, 0, 0},
        {"progress1 5", false, 0, 0},
        {"Progress 1 5", false, 0, 0},
        {"progress 1.5 5", false, 0, 0},
        {"progress 99999999999999999999 1", false, 0, 0},
    };
    for (const Case& c : cases) {
        // The values are compared only for accepted lines; what a refused line leaves in them is
        // not part of the check. The last case has 20 digits, more than a long long holds, and
        // must be refused rather than wrapped.
        long long d = -9, t = -9;
        EXPECT_EQ(parseProgressLine(c.line, d, t), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(d, c.done) << c.line;
            EXPECT_EQ(t, c.total) << c.line;
        }
    }
    // Lines split across reads; other text kept in order, an unended last line too.
    ProgressScan s;
    EXPECT_FALSE(s.feed("warn"));
    // Completes "warning", which is no progress line, and leaves "prog" waiting for its rest.
    EXPECT_FALSE(s.feed("ing\nprog"));
    // Completes "progress 2 4" and brings a second report in the same read. The later one counts:
    // 3 of 4, or 0.75.
    EXPECT_TRUE(s.feed("ress 2 4\nprogress 3 4\n"));
    EXPECT_EQ(s.done(), 3);
    EXPECT_DOUBLE_EQ(s.fraction(), 0.75);
    s.feed("last words");
    // Without a newline "last words" is still an open line; finish() marks the end of the input,
    // after which the text must include it.
    s.finish();
    EXPECT_EQ(s.text(), "warning\nlast words");
}
