// vireo --calculate: the real program, without a display, with the test solver.
#include "calctest.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

// Runs the built vireo program as a child process and judges it from outside: by its exit code,
// its messages, the result file and the request temp.vrdt beside the model. vireo() waits for the
// end of a run, while startVireo() returns at once for tests that need two runs at a time. The
// test solver is steered through VIREO_TESTSOLVER_* variables, and its log gives the pids that
// show whether it started and whether it is gone. A request file that does not exist after a
// refusal shows that the refusal came before any work.
struct CliRun {
    int code = -1;
    std::string out, err;
};

// Runs vireo to its end, without a display even when the tests are started from a desktop. Entries
// of extraEnv have the form NAME=value and are inserted last, so that one for VIREO_SOLVER
// replaces the test solver set here.
CliRun vireo(const QStringList& args, const QStringList& extraEnv = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    env.insert("VIREO_SOLVER", VIREO_TEST_SOLVER);
    // Only the first '=' separates: "A=b=c" sets A to "b=c".
    for (const QString& kv : extraEnv)
        env.insert(kv.section('=', 0, 0), kv.section('=', 1));
    p.setProcessEnvironment(env);
    p.start(VIREO_BINARY_DIR "/vireo", args);
    CliRun r;
    // After 30 s the code is still -1, which matches neither the 0 nor the 1 the tests expect, and
    // the destructor of QProcess kills the run.
    if (!p.waitForFinished(30000))
        return r;
    r.code = p.exitCode();
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

} // namespace

TEST(CalculateCommand, ComputesWithoutADisplayAsTheDialogWould) {
    const auto dir = calcTempDir("cli");
    const auto model = dir / "a model.wzk";
    writeBytes(model, modelBytes({}));
    const auto result = dir / "out.vrd";
    // STEPS counts intervals, so 10, 4 and 0 steps make 11 x 5 x 1 points. The space in the
    // model's name has to survive the way to the solver as well.
    CliRun r = vireo({"--calculate", q(model), q(result), "--x", "-1,1,10", "--y", "-0.5,0.5,4",
                      "--z", "1.5,1.5,0"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("E on 11 x 5 x 1 points"), std::string::npos) << r.out;
    // A successful run leaves its request behind. Read back, it shows what is asked for when
    // --field and --power are not given: E alone at a power of 100.
    GridSpec req;
    std::string error;
    ASSERT_TRUE(readRequest((dir / "temp.vrdt").string(), req, error)) << error;
    EXPECT_EQ(req.fieldKind, 0);
    EXPECT_EQ(req.power, 100);
    EXPECT_EQ(req.nx, 11);
    EXPECT_EQ(req.yStart, -0.5);
    EXPECT_EQ(req.zStop, 1.5);
    VrdData data;
    ASSERT_TRUE(readVrdFile(result.string(), data, error)) << error;
    // The result numbers its fields differently from the request: E alone is fieldKind 0 there and
    // kind 1 here, and E with H is kind 3.
    EXPECT_EQ(data.header.kind, 1);
    EXPECT_EQ(data.header.power, 100);

    // Writes to the same result path again, so the kind, the power and the 3 z planes checked
    // below can only come from this second run.
    r = vireo({"--calculate", q(model), q(result), "--field", "eh", "--power", "10", "--x",
               "-1,1,10", "--y", "-1,1,10", "--z", "0,1,2"});
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_TRUE(readVrdFile(result.string(), data, error)) << error;
    EXPECT_EQ(data.header.kind, 3);
    EXPECT_EQ(data.header.power, 10);
    EXPECT_EQ(data.header.grid.nz, 3);
}

TEST(CalculateCommand, RefusesWhatTheDialogRefusesAndFailsWithoutANewResult) {
    const auto dir = calcTempDir("clifail");
    const auto model = dir / "m.wzk";
    // With ground in the model a z range may not touch 0 or go below it at either end; the cases
    // try START at 0 and STOP at -1.
    writeBytes(model, modelBytes({.ground = 1}));
    const auto result = dir / "out.vrd";
    // Each case has one thing wrong, and `says` is a part of the message expected for it.
    // 99999999999 does not fit a 32-bit int: it must be reported as 1000000 rather than wrap round
    // to a count that might be accepted, and its negative must be refused too.
    struct Case {
        QStringList args;
        const char* says;
    } cases[] = {
        {{"--x", "1,1,10", "--y", "-1,1,10", "--z", "1,2,2"}, "--x: START equals STOP"},
        {{"--x", "-1,1,0", "--y", "-1,1,10", "--z", "1,2,2"}, "--x: 0 steps need START"},
        {{"--x", "-1,1,10", "--y", "-1,1,10", "--z", "0,1,2"}, "under ground"},
        {{"--x", "-1,1,10", "--y", "-1,1,10", "--z", "1,-1,2"}, "under ground"},
        {{"--x", "-1,1,10", "--y", "-1,1,10"}, "--z START,STOP,STEPS is required"},
        {{"--x", "-1,1,101", "--y", "-1,1,10", "--z", "1,2,2"}, "STEPS must be 0 to 100"},
        {{"--x", "-2,2,99999999999", "--y", "-1,1,10", "--z", "1,2,2"},
         "--x: STEPS must be 0 to 100, not 1000000"},
        {{"--x", "-2,2,-99999999999", "--y", "-1,1,10", "--z", "1,2,2"}, "STEPS must be 0 to 100"},
        {{"--x", "-1;1;10", "--y", "-1,1,10", "--z", "1,2,2"}, "must be START,STOP,STEPS"},
        {{"--x", "-1,1,10x", "--y", "-1,1,10", "--z", "1,2,2"}, "must be START,STOP,STEPS"},
        {{"--x", "-1,1,10", "--y", "-1,1m,10", "--z", "1,2,2"}, "must be START,STOP,STEPS"},
        {{"--x", "-1,1,10", "--y", "-1,1,10", "--z", "1,2,2,3"}, "must be START,STOP,STEPS"},
        {{"--x", "-1,1,10", "--y", "-1,1,10", "--z", "1,2,2", "--power", "10W"}, "--power"},
        {{"--x", "-1,1,10", "--y", "-1,1,10", "--z", "1,2,2", "--field", "b"}, "--field"},
        {{"--x", "-1,1,10", "--y", "-1,1,10", "--z", "1,2,2", "--power", "-5"}, "--power"},
        {{"--x", "-1,1,10", "--y", "-1,1,10", "--z", "1,2,2", "--grid", "1"}, "unknown option"},
    };
    for (const Case& c : cases) {
        const CliRun r = vireo(QStringList{"--calculate", q(model), q(result)} + c.args);
        EXPECT_EQ(r.code, 1) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // The cases share one folder, so a request left by one of them would fail the later ones
        // as well.
        EXPECT_FALSE(std::filesystem::exists(dir / "temp.vrdt")) << c.says;
    }
    // This grid is valid for the model, so the failures from here on have other causes.
    const QStringList grid{"--x", "-1,1,10", "--y", "-1,1,10", "--z", "1,2,2"};
    CliRun r = vireo(QStringList{"--calculate", q(dir / "none.wzk"), q(result)} + grid);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("no such file"), std::string::npos) << r.err;
    // An old result that the solver did not rewrite is no success.
    writeBytes(result, {1, 2, 3});
    r = vireo(QStringList{"--calculate", q(model), q(result)} + grid,
              {"VIREO_TESTSOLVER_NOWRITE=1"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("wrote no result"), std::string::npos) << r.err;
    // The failed run leaves the old result where it was.
    EXPECT_TRUE(std::filesystem::exists(result));
    // Replaces the test solver with a path where no file exists; the message has to name it.
    r = vireo(QStringList{"--calculate", q(model), q(result)} + grid,
              {"VIREO_SOLVER=" + q(dir / "VRSolver32.exe")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("VRSolver32.exe"), std::string::npos) << r.err;
    r = vireo({"--help"});
    EXPECT_NE(r.out.find("--calculate MODEL RESULT.vrd"), std::string::npos);
}

// What is not a readable regular file is refused before the solver starts, with the reason; a
// FIFO without a writer is refused rather than waited for (the run's time limit fails a hang).
TEST(CalculateCommand, ModelsThatAreNoReadableRegularFilesAreRefusedBeforeTheRun) {
    const auto dir = calcTempDir("clibadmodel");
    const auto log = dir / "solver.log";
    std::filesystem::create_directories(dir / "folder.wzk");
    std::filesystem::create_directories(dir / "folder.nec");
    ASSERT_EQ(::mkfifo((dir / "fifo.wzk").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir / "fifo.nec").c_str(), 0600), 0);
    // /dev/zero never comes to an end, so a reader that went on to the end of the file would never
    // return.
    std::filesystem::create_symlink("/dev/zero", dir / "zero.nec");
    std::filesystem::create_symlink("/dev/zero", dir / "zero.wzk");
    // The link points to itself, and opening it fails with ELOOP.
    std::filesystem::create_symlink("loop.nec", dir / "loop.nec");
    {
        // A deck beyond the bound: a line of blanks and the rest of 17 MB.
        std::ofstream big(dir / "big.nec", std::ios::binary);
        big << "CM big\n";
        // Seeking past the end leaves a gap that reads as zero bytes. The file ends 1 byte short
        // of 17 MB, above the 16 MB bound, without all of it being written out.
        big.seekp((17 << 20) - 4);
        big << "EN\n";
    }
    writeBytes(dir / "locked.wzk", modelBytes({}));
    std::filesystem::permissions(dir / "locked.wzk", std::filesystem::perms::none);
    const bool root = ::geteuid() == 0; // root reads a file without permissions
    struct Case {
        const char* name;
        std::string says;
    } cases[] = {
        {"folder.wzk", ": is a directory"},
        {"folder.nec", ": is a directory"},
        {"fifo.wzk", ": is not a regular file"},
        {"fifo.nec", ": is not a regular file"},
        {"zero.wzk", ": is not a regular file"},
        {"zero.nec", ": is not a regular file"},
        {"loop.nec", std::string(": cannot be read: ") + std::strerror(ELOOP)},
        {"big.nec", ": larger than 16 MB, more than a NEC-2 deck holds"},
        {"locked.wzk", root ? "" : std::string(": cannot be read: ") + std::strerror(EACCES)},
    };
    const QStringList grid{"--x", "-1,1,2", "--y", "-1,1,2", "--z", "1,1,0"};
    for (const Case& c : cases) {
        // An empty text marks the case that cannot be tested as root.
        if (c.says.empty())
            continue;
        SCOPED_TRACE(c.name);
        const auto model = dir / c.name;
        // Models and decks have separate solver variables. vireo() sets the first and this call
        // the second, so a start for either kind of file would reach the test solver and create
        // the log.
        const CliRun r =
            vireo(QStringList{"--calculate", q(model), q(dir / "out.vrd")} + grid,
                  {"VIREO_DECK_SOLVER=" VIREO_TEST_SOLVER, "VIREO_TESTSOLVER_LOG=" + q(log)});
        EXPECT_EQ(r.code, 1);
        // rfind with position 0 matches only at the very start: the message begins with the
        // model's path, without any prefix.
        EXPECT_EQ(r.err.rfind(model.string() + c.says, 0), 0u) << r.err;
        // The first line break is also the last character, so the message is exactly one line.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_FALSE(std::filesystem::exists(log)) << "the solver started";
        EXPECT_FALSE(std::filesystem::exists(dir / "out.vrd"));
    }
}

namespace {

// The pid after `key` in the test solver's log, waited for up to 20 s (0 when it never came).
long waitForLogged(const std::filesystem::path& log, const std::string& key) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 20000) {
        // Reads the whole log again on each round, as the solver writes it meanwhile. The space
        // after the key belongs to the match: "child 4711" gives 4711 for the key "child". The
        // callers take the 0 of a timeout as a failure, since no pid they look for is 0.
        for (const std::string& l : loggedLines(log))
            if (l.rfind(key + " ", 0) == 0)
                return std::stol(l.substr(key.size() + 1));
        QThread::msleep(20);
    }
    return 0;
}

} // namespace

// A signal to vireo --calculate, or its time limit, ends the solver and what the solver started,
// and removes the request of the run; the signal then ends vireo as it would have.
TEST(CalculateCommand, SignalsAndTheTimeoutEndTheSolversWholeGroup) {
    const auto dir = calcTempDir("clisignals");
    const auto model = dir / "m.wzk";
    writeBytes(model, modelBytes({}));
    const QStringList grid{"--x", "-1,1,2", "--y", "-1,1,2", "--z", "1,1,0"};
    // 0 stands for the time limit: no signal is sent and vireo gets --timeout 1.5 instead. With
    // the combinations skipped below, this makes six runs.
    for (const int sig : {SIGTERM, SIGINT, SIGHUP, 0}) {
        for (const bool ignoreTerm : {false, true}) {
            if (ignoreTerm && (sig == SIGINT || sig == SIGHUP))
                continue; // the same path as SIGTERM's
            SCOPED_TRACE(std::string(sig ? strsignal(sig) : "timeout") +
                         (ignoreTerm ? ", terminate ignored" : ""));
            const auto log = dir / "solver.log";
            // Without this, waitForLogged would find the pids of the previous round, whose
            // processes are already gone.
            std::filesystem::remove(log);
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
                env.remove(v);
            env.insert("VIREO_SOLVER", VIREO_TEST_SOLVER);
            env.insert("VIREO_TESTSOLVER_LOG", q(log));
            // Longer than the 30 s allowed for the end below, so the solver cannot pass the test
            // by simply finishing.
            env.insert("VIREO_TESTSOLVER_DELAY_MS", "60000");
            env.insert("VIREO_TESTSOLVER_CHILD", "1");
            // A solver that ignores the terminate signal has to be ended by a stronger one, and
            // its child with it.
            env.insert("VIREO_TESTSOLVER_IGNORE_TERM", ignoreTerm ? "1" : "0");
            p.setProcessEnvironment(env);
            QStringList args = QStringList{"--calculate", q(model), q(dir / "out.vrd")} + grid;
            if (!sig)
                args << "--timeout"
                     << "1.5";
            p.start(VIREO_BINARY_DIR "/vireo", args);
            ASSERT_TRUE(p.waitForStarted(20000));
            // Both pids must be in the log before the signal goes out; otherwise it could arrive
            // before there is a group to end.
            const long child = waitForLogged(log, "child");
            const long solver = waitForLogged(log, "pid");
            ASSERT_GT(child, 0);
            ASSERT_GT(solver, 0);
            EXPECT_TRUE(std::filesystem::exists(dir / "temp.vrdt"));
            // Only vireo gets the signal. The solver and its child end only if vireo sees to it.
            if (sig)
                ::kill(pid_t(p.processId()), sig);
            const bool ended = p.waitForFinished(30000);
            if (!ended) {
                p.kill();
                p.waitForFinished(5000);
            }
            ASSERT_TRUE(ended);
            if (sig) {
                // QProcess reports a death by signal as CrashExit, with the signal's number as the
                // exit code. Catching SIGTERM and leaving with 128 + 15 = 143 would be a
                // NormalExit and fail here.
                EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
                EXPECT_EQ(p.exitCode(), sig); // the signal that ended it
            } else {
                EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
                EXPECT_EQ(p.exitCode(), 1);
                EXPECT_EQ(p.readAllStandardError().toStdString(),
                          "vireo --calculate: the solver did not finish within 1.5 s and was "
                          "ended\n");
            }
            EXPECT_TRUE(processGone(solver));
            EXPECT_TRUE(processGone(child));
            // The request existed while the solver ran, so its absence now means it was removed.
            EXPECT_FALSE(std::filesystem::exists(dir / "temp.vrdt"));
            EXPECT_FALSE(std::filesystem::exists(dir / "out.vrd"));
        }
    }
    {
        // Under nohup (SIGHUP ignored when it starts) a hangup does not end the run.
        const auto log = dir / "solver.log";
        std::filesystem::remove(log);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.insert("VIREO_SOLVER", VIREO_TEST_SOLVER);
        env.insert("VIREO_TESTSOLVER_LOG", q(log));
        env.insert("VIREO_TESTSOLVER_DELAY_MS", "60000");
        p.setProcessEnvironment(env);
        const auto previous = std::signal(SIGHUP, SIG_IGN); // inherited by the child
        p.start(VIREO_BINARY_DIR "/vireo",
                QStringList{"--calculate", q(model), q(dir / "out.vrd")} + grid);
        const bool started = p.waitForStarted(20000);
        // Restored before the ASSERT, which may leave the test: the test program itself must not
        // go on ignoring hangups. The child keeps the ignored signal, as that setting survives
        // exec.
        std::signal(SIGHUP, previous);
        ASSERT_TRUE(started);
        const long solver = waitForLogged(log, "pid");
        ASSERT_GT(solver, 0);
        ::kill(pid_t(p.processId()), SIGHUP);
        // Still running a second after the hangup, and the solver with it.
        EXPECT_FALSE(p.waitForFinished(1000));
        EXPECT_FALSE(processGone(solver));
        ::kill(pid_t(p.processId()), SIGTERM);
        EXPECT_TRUE(p.waitForFinished(30000));
        // Only the hangup was ignored; SIGTERM still ends the run and its solver.
        EXPECT_EQ(p.exitCode(), SIGTERM);
        EXPECT_TRUE(processGone(solver));
    }
    const CliRun r =
        vireo(QStringList{"--calculate", q(model), q(dir / "out.vrd"), "--timeout", "0"} + grid);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err,
              "vireo --calculate: --timeout must be a number of seconds above 0, not \"0\"\n");
}

namespace {

// Starts vireo with the same environment as vireo() but does not wait. The caller owns the process
// and has to check waitForStarted(), as a failed start is not reported here. Deleting the object
// kills a run that is still going.
QProcess* startVireo(const QStringList& args, const QStringList& extraEnv) {
    auto* p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    env.insert("VIREO_SOLVER", VIREO_TEST_SOLVER);
    for (const QString& kv : extraEnv)
        env.insert(kv.section('=', 0, 0), kv.section('=', 1));
    p->setProcessEnvironment(env);
    p->start(VIREO_BINARY_DIR "/vireo", args);
    return p;
}

// Gives -1 for a result that is absent or unreadable, which cannot be mistaken for the powers 100
// and 1 used below.
double resultPower(const std::filesystem::path& p) {
    VrdData data;
    std::string error;
    return readVrdFile(p.string(), data, error) ? data.header.power : -1;
}

} // namespace

// Two runs of two models in one folder share the request beside them: the second waits until
// the first has checked its result, and each result holds its own request's power.
TEST(CalculateCommand, RunsSharingARequestFileTakeTurns) {
    const auto dir = calcTempDir("clilock");
    writeBytes(dir / "a.wzk", modelBytes({}));
    writeBytes(dir / "b.wzk", modelBytes({}));
    const QStringList grid{"--x", "-1,1,4", "--y", "-1,1,2", "--z", "1,1,0"};
    // The test solver reads the request only after its delay: the moment another run's
    // request would have replaced it.
    std::unique_ptr<QProcess> a(startVireo(
        QStringList{"--calculate", q(dir / "a.wzk"), q(dir / "a.vrd"), "--power", "100"} + grid,
        {"VIREO_TESTSOLVER_DELAY_MS=1500"}));
    ASSERT_TRUE(a->waitForStarted());
    // Gives the first run time to write its request and start its solver, which then sleeps for
    // 1500 ms. If the second run did not wait, it would replace the request with power 1 in that
    // time, and a.vrd would come out with 1 instead of 100.
    QThread::msleep(400);
    std::unique_ptr<QProcess> b(startVireo(
        QStringList{"--calculate", q(dir / "b.wzk"), q(dir / "b.vrd"), "--power", "1"} + grid, {}));
    ASSERT_TRUE(a->waitForFinished(30000));
    ASSERT_TRUE(b->waitForFinished(30000));
    const std::string aErr = a->readAllStandardError().toStdString();
    const std::string bErr = b->readAllStandardError().toStdString();
    EXPECT_EQ(a->exitCode(), 0) << aErr;
    EXPECT_EQ(b->exitCode(), 0) << bErr;
    EXPECT_EQ(resultPower(dir / "a.vrd"), 100);
    EXPECT_EQ(resultPower(dir / "b.vrd"), 1);
    EXPECT_NE(bErr.find("b.wzk: waiting for another calculation in its folder (process "),
              std::string::npos)
        << bErr;
    EXPECT_FALSE(std::filesystem::exists(dir / "temp.vrdt.lock"));

    // A run that waits longer than its --timeout fails without a result.
    a.reset(startVireo(QStringList{"--calculate", q(dir / "a.wzk"), q(dir / "a2.vrd")} + grid,
                       {"VIREO_TESTSOLVER_DELAY_MS=3000"}));
    // The first run holds the folder for 3 s or more. The second starts after 0.4 s and gives up
    // 0.5 s later, so its limit runs out while it is still waiting: the time spent waiting counts
    // towards --timeout.
    ASSERT_TRUE(a->waitForStarted());
    QThread::msleep(400);
    const CliRun late = vireo(
        QStringList{"--calculate", q(dir / "b.wzk"), q(dir / "b2.vrd"), "--timeout", "0.5"} + grid);
    EXPECT_EQ(late.code, 1);
    EXPECT_NE(late.err.find("another calculation held " + (dir / "temp.vrdt").string()),
              std::string::npos)
        << late.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "b2.vrd"));
    // The run that gave up must not disturb the one holding the folder.
    ASSERT_TRUE(a->waitForFinished(30000));
    EXPECT_EQ(a->exitCode(), 0);

    // The lock of a run killed outright is no lock: its pid is gone.
    writeFileBytes(dir / "temp.vrdt.lock", "999999999");
    // 999999999 lies above the highest pid Linux gives out, so no process can have it. The run has
    // to take over this lock and remove it at its end.
    const CliRun after =
        vireo(QStringList{"--calculate", q(dir / "b.wzk"), q(dir / "b3.vrd")} + grid);
    EXPECT_EQ(after.code, 0) << after.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "temp.vrdt.lock"));
}

// A result that names the model (itself, through a link or another hard link) would replace
// it with the field: refused before anything runs.
TEST(CalculateCommand, AResultThatIsTheModelIsRefused) {
    const auto dir = calcTempDir("cliself");
    const auto deck = dir / "d.nec";
    std::filesystem::copy_file(std::string(VIREO_SOURCE_DIR) + "/examples/yagi2m.nec", deck);
    std::filesystem::create_symlink(deck, dir / "link.nec");
    // A hard link is a second name of the same file, with nothing in its path that leads to the
    // deck. Comparing paths would miss it; the files themselves have to be compared. Its .vrd
    // ending shows that the check does not go by the extension.
    std::filesystem::create_hard_link(deck, dir / "hard.vrd");
    const std::string before = fileBytes(deck);
    const QStringList grid{"--x", "-1,1,4", "--y", "-1,1,2", "--z", "1,1,0"};
    for (const char* result : {"d.nec", "link.nec", "hard.vrd"}) {
        const CliRun r = vireo(QStringList{"--calculate", q(deck), q(dir / result)} + grid);
        EXPECT_EQ(r.code, 1) << result;
        EXPECT_NE(r.err.find("is the model"), std::string::npos) << r.err;
    }
    // The deck is unchanged after all three attempts, and no request was written for any of them.
    EXPECT_EQ(fileBytes(deck), before);
    EXPECT_FALSE(std::filesystem::exists(dir / "temp.vrdt"));
}
