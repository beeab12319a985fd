// The deck solver across an MPI job: 1 and 3 ranks on this host through the wrapper script give
// the result of one nec2c run bit for bit; a rank whose host has no nec2c is named, no result.
#include "calctest.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <signal.h>

#include <algorithm>
#include <cstring>
#include <sstream>

namespace fs = std::filesystem;

#ifdef VIREO_MPI_SOLVER

namespace {

// The tests start the deck solver as an MPI job, through the vireo-nec2c-cluster script or with
// mpirun directly, and judge it by exit code, error text and files left behind. Each test puts the
// example deck and a temp.vrdt request in one folder, because the solver is given only the deck
// and the result name. The first compares result files with one from the plain deck solver, the
// second takes nec2c away from one rank, and the third signals a running job whose nec2c is a
// sleeping script.
const std::string kYagi = std::string(VIREO_SOURCE_DIR) + "/examples/yagi2m.nec";

struct MpiRun {
    // Stays -1 when the program does not end in time or ends by a signal, so it can not pass for
    // success.
    int exitCode = -1;
    std::string err;
};

MpiRun runProgram(const QString& program, const QStringList& args,
                  const std::vector<std::pair<QString, QString>>& env) {
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // Open MPI refuses root unless told; a CI machine may have fewer cores than ranks.
    e.insert("OMPI_ALLOW_RUN_AS_ROOT", "1");
    e.insert("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1");
    // With one job the plain solver makes a single run over the whole grid, which is the
    // reference. The strip minimum of 1 lets even this small grid be divided among ranks.
    e.insert("VIREO_NEC2C_JOBS", "1");
    e.insert("VIREO_NEC2C_STRIP_POINTS", "1");
    // The caller's values go in last, so they win over the defaults above.
    for (const auto& [k, v] : env)
        e.insert(k, v);
    p.setProcessEnvironment(e);
    p.start(program, args);
    MpiRun r;
    if (!p.waitForFinished(120000)) {
        // The process is killed and waited for before returning, so a hung job does not run on
        // into the next test.
        p.kill();
        p.waitForFinished(5000);
        ADD_FAILURE() << program.toStdString() << " did not end";
        return r;
    }
    // Qt's exit code means nothing after a crash, so only a normal end passes it on.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.err = p.readAllStandardError().toStdString();
    return r;
}

// The grid has 7 x 11 x 1 = 77 points, the total in the progress line checked below. Its 11 rows
// do not divide evenly by 3 ranks.
GridSpec request() {
    return GridSpec{.fieldKind = 2,
                    .power = 20,
                    .xStart = -1.2,
                    .xStop = 1.2,
                    .nx = 7,
                    .yStart = -2,
                    .yStop = 2,
                    .ny = 11,
                    .zStart = 0.8,
                    .zStop = 0.8,
                    .nz = 1};
}

} // namespace

TEST(NecMpi, OneAndThreeRanksGiveOneRunBitForBit) {
    const auto dir = calcTempDir("mpi");
    fs::copy_file(kYagi, dir / "yagi.nec");
    std::string error;
    ASSERT_TRUE(writeRequest((dir / "temp.vrdt").string(), request(), error)) << error;
    const MpiRun one = runProgram(VIREO_DECK_SOLVER, {q(dir / "yagi.nec"), q(dir / "one.vrd")}, {});
    ASSERT_EQ(one.exitCode, 0) << one.err;
    const std::string reference = fileBytes(dir / "one.vrd");
    ASSERT_GT(reference.size(), 240u);
    double mhz = 0;
    std::memcpy(&mhz, reference.data() + 112, 8);
    EXPECT_EQ(reference[104], char(AmplitudeConvention::Peak));
    EXPECT_EQ(mhz, 145.0);

    const QString cluster = VIREO_BINARY_DIR "/vireo-nec2c-cluster";
    // The ranks from the environment, and from the settings' own section.
    const auto config = dir / "config";
    fs::create_directories(config / "vireo");
    writeFileBytes(config / "vireo" / "Vireo.ini",
                   "[Window]\nRanks=9\n[Cluster]\nRanks=3\nArguments=--oversubscribe\n");
    const bool iniBesideProgram = fs::exists(VIREO_BINARY_DIR "/Vireo.ini");
    struct Case {
        const char* name;
        std::vector<std::pair<QString, QString>> env;
    } cases[] = {
        {"1 rank", {{"VIREO_MPI_RANKS", "1"}, {"VIREO_MPI_ARGS", "--oversubscribe"}}},
        {"3 ranks", {{"VIREO_MPI_RANKS", "3"}, {"VIREO_MPI_ARGS", "--oversubscribe"}}},
        {"3 ranks from Vireo.ini", {{"XDG_CONFIG_HOME", q(config)}}},
    };
    for (const Case& c : cases) {
        if (iniBesideProgram && c.env.size() == 1)
            continue; // the settings beside the program win over the user's
        fs::remove(dir / "mpi.vrd");
        const MpiRun r = runProgram(cluster, {q(dir / "yagi.nec"), q(dir / "mpi.vrd")}, c.env);
        ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
        EXPECT_TRUE(fileBytes(dir / "mpi.vrd") == reference) << c.name;
        // Rank 0 tells the progress of every rank's strips, up to the whole grid.
        EXPECT_NE(r.err.find("progress 77 77\n"), std::string::npos) << c.name << ": " << r.err;
    }
}

TEST(NecMpi, AHostWithoutNec2cIsNamedAndGivesNoResult) {
    const auto dir = calcTempDir("mpinonec");
    fs::copy_file(kYagi, dir / "yagi.nec");
    fs::create_directories(dir / "empty");
    std::string error;
    ASSERT_TRUE(writeRequest((dir / "temp.vrdt").string(), request(), error)) << error;
    // Rank 2 runs with a PATH that has no nec2c.
    const QString mpi = VIREO_MPI_SOLVER;
    // The ":" splits the job in two: the first part starts ranks 0 and 1, the second starts rank 2
    // through env. As env looks up its program in the new PATH, the solver must be given with its
    // folder.
    const MpiRun r = runProgram(
        "mpirun",
        {"--oversubscribe", "--quiet", "-n", "2", mpi, q(dir / "yagi.nec"), q(dir / "r.vrd"), ":",
         "-n", "1", "env", "PATH=" + q(dir / "empty"), mpi, q(dir / "yagi.nec"), q(dir / "r.vrd")},
        {});
    // One rank without nec2c fails the whole job, although the other two could compute their
    // strips.
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("(rank 2): nec2c is not installed"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("host "), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "r.vrd"));
}

// A signal to mpirun, or a rank killed outright (it cannot clean up after itself): every nec2c
// ends and no scratch is left in TMPDIR, since the ranks keep theirs in Open MPI's session folder.
TEST(NecMpi, ASignalToTheJobEndsEveryNec2cAndLeavesNoScratch) {
    for (const bool killARank : {false, true}) {
        SCOPED_TRACE(killARank ? "a rank killed" : "SIGTERM to mpirun");
        const auto dir = calcTempDir(killARank ? "mpirankkill" : "mpisignal");
        fs::copy_file(kYagi, dir / "yagi.nec");
        const auto bin = dir / "bin", tmp = dir / "tmp", pids = dir / "pids";
        fs::create_directories(bin);
        fs::create_directories(tmp);
        // Each stand-in nec2c logs itself and its rank.
        writeFileBytes(bin / "nec2c",
                       "#!/bin/sh\necho $$ $PPID >> \"$VIREO_TEST_PIDS\"\nexec sleep 60\n");
        fs::permissions(bin / "nec2c", fs::perms::owner_all);
        std::string error;
        ASSERT_TRUE(writeRequest((dir / "temp.vrdt").string(), request(), error)) << error;
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("OMPI_ALLOW_RUN_AS_ROOT", "1");
        e.insert("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1");
        e.insert("VIREO_NEC2C_JOBS", "1");
        e.insert("VIREO_NEC2C_STRIP_POINTS", "1");
        e.insert("VIREO_MPI_RANKS", "3");
        e.insert("VIREO_MPI_ARGS", "--oversubscribe");
        e.insert("PATH", q(bin) + ":" + e.value("PATH"));
        e.insert("TMPDIR", q(tmp));
        e.insert("VIREO_TEST_PIDS", q(pids));
        p.setProcessEnvironment(e);
        p.start(VIREO_BINARY_DIR "/vireo-nec2c-cluster", {q(dir / "yagi.nec"), q(dir / "r.vrd")});
        ASSERT_TRUE(p.waitForStarted(10000));
        std::vector<pid_t> children, ranks;
        for (int i = 0; i < 600 && children.size() < 3; ++i) {
            QThread::msleep(50);
            children.clear();
            ranks.clear();
            std::istringstream in(fileBytes(pids));
            for (pid_t pid = 0, rank = 0; in >> pid >> rank;) {
                children.push_back(pid);
                ranks.push_back(rank);
            }
        }
        ASSERT_EQ(children.size(), 3u) << "a nec2c on each rank";
        if (killARank)
            ::kill(ranks[0], SIGKILL);
        else
            ::kill(pid_t(p.processId()), SIGTERM); // the script is mpirun by now (exec)
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_NE(p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, 0);
        for (int i = 0; i < 40 && std::any_of(children.begin(), children.end(),
                                              [](pid_t c) { return ::kill(c, 0) == 0; });
             ++i)
            QThread::msleep(50);
        for (pid_t child : children)
            EXPECT_NE(::kill(child, 0), 0) << "nec2c " << child << " still runs";
        EXPECT_TRUE(fs::is_empty(tmp)) << "scratch left in " << tmp;
        EXPECT_FALSE(fs::exists(dir / "r.vrd"));
    }
}

#else

// Leaves a skipped test with its reason in the report, where a build without MPI would otherwise
// show nothing.
TEST(NecMpi, NotBuilt) {
    GTEST_SKIP() << "MPI was not found: vireo-nec2c-mpi is not built";
}

#endif
