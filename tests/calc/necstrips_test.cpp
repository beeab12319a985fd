// The deck solver in strips: the plan of strips, the strips joined against one nec2c run bit for
// bit, the progress lines, and the end of a run: a signal, a strip that dies, a refused deck.
#include "calctest.h"
#include "necsolve.h"
#include "stalefiles.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

const std::string kYagi = std::string(VIREO_SOURCE_DIR) + "/examples/yagi2m.nec";

struct SolverRunResult {
    int exitCode = -1;
    bool crashed = false;
    std::string err;
};

// Runs vireo-nec2c on DECK with the request `g` beside it and `env` added to the environment.
SolverRunResult runDeckSolver(const fs::path& deck, const fs::path& result, const GridSpec& g,
                              const std::vector<std::pair<QString, QString>>& env) {
    std::string error;
    EXPECT_TRUE(writeRequest(requestPathBeside(deck.string()), g, error)) << error;
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const auto& [k, v] : env)
        e.insert(k, v);
    p.setProcessEnvironment(e);
    p.start(VIREO_DECK_SOLVER, {q(deck), q(result)});
    SolverRunResult r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished(5000);
        ADD_FAILURE() << "vireo-nec2c did not end";
        return r;
    }
    r.exitCode = p.exitCode();
    r.crashed = p.exitStatus() == QProcess::CrashExit;
    r.err = p.readAllStandardError().toStdString();
    return r;
}

GridSpec grid(int nx, int ny, int nz, int kind = 2) {
    // Y runs through 0, where the symmetric components are rounding noise: a coordinate one
    // ulp off shows there.
    return GridSpec{.fieldKind = kind,
                    .power = 75,
                    .xStart = -1.5,
                    .xStop = 0.9,
                    .nx = nx,
                    .yStart = -2,
                    .yStop = 2,
                    .ny = ny,
                    .zStart = nz > 1 ? -0.7 : 1.2,
                    .zStop = 1.2,
                    .nz = nz};
}

// A stand-in nec2c: a shell script in its own folder, first on the PATH.
fs::path standInNec2c(const fs::path& dir, const std::string& body) {
    fs::create_directories(dir);
    writeFileBytes(dir / "nec2c", "#!/bin/sh\n" + body);
    fs::permissions(dir / "nec2c", fs::perms::owner_all);
    return dir;
}

QString pathWith(const fs::path& dir) {
    return q(dir) + ":" + qEnvironmentVariable("PATH");
}

bool alive(pid_t pid) {
    return ::kill(pid, 0) == 0;
}

} // namespace

TEST(NecStrips, ThePlanCoversTheGridInOrderWithWholeRows) {
    struct Case {
        int nx, ny, nz, jobs;
        long minPoints;
        std::size_t strips;
    } cases[] = {
        {101, 101, 1, 1, 1, 1},      // one job: one run over the whole grid
        {101, 101, 1, 15, 1000, 10}, // no strip under 1000 points: 10 rows or more
        {101, 101, 1, 4, 1, 16},     // 17 and 6 rows a round of four, then single rows
        {5, 6, 1, 2, 1, 4},          // 2 2 1 1
        {5, 5, 1, 2, 1, 4},          // 1 1 2 1
        {5, 3, 1, 8, 1, 3},          // more jobs than rows: a row each
        {4, 4, 9, 2, 1, 10},         // planes of 4 rows cut into rows as the grid runs out
        {4, 30, 2, 4, 1, 12},        // planes cut into rows, never across a plane
        {3, 1, 40, 3, 7, 6},         // an XZ plane: rows are planes
        {7, 7, 7, 3, 10000, 1},      // a grid under the least strip is one strip
    };
    for (const Case& c : cases) {
        const GridSpec g = grid(c.nx, c.ny, c.nz);
        const auto plan = planNecStrips(g, c.jobs, c.minPoints);
        SCOPED_TRACE(testing::Message() << c.nx << "x" << c.ny << "x" << c.nz << " J=" << c.jobs);
        EXPECT_EQ(plan.size(), c.strips);
        std::size_t next = 0;
        for (const NecStrip& s : plan) {
            EXPECT_EQ(s.firstPoint, next);
            EXPECT_EQ(s.points, std::size_t(s.rows) * s.planes * c.nx);
            EXPECT_GE(s.rows, 1);
            EXPECT_TRUE(s.planes == 1 || s.rows == c.ny) << "a strip across a plane";
            EXPECT_EQ(s.firstPoint, (std::size_t(s.plane) * c.ny + s.firstRow) * c.nx);
            if (plan.size() > 1) {
                EXPECT_GE(long(s.points), std::min<long>(c.minPoints, long(g.pointTotal())));
            }
            next += s.points;
        }
        EXPECT_EQ(next, std::size_t(g.pointTotal()));
    }
    // A step whose sum nec2c cannot start exactly anywhere is still covered.
    GridSpec odd = grid(3, 200, 1);
    odd.yStart = 0.1;
    odd.yStop = 0.1 + 199 * 0.3;
    std::size_t total = 0;
    for (const NecStrip& s : planNecStrips(odd, 7, 1))
        total += s.points;
    EXPECT_EQ(total, 600u);
}

// The strips run as they would: each, in the run order, goes to whichever process is free
// first; a process takes `fixed` plus its time a point for each. The end of the last strip
// over the end had the work been shared out evenly.
double simulatedEnd(const std::vector<NecStrip>& plan, const std::vector<double>& perPoint,
                    double fixed) {
    std::vector<double> freeAt(perPoint.size(), 0.0);
    for (int i : necRunOrder(plan)) {
        const auto w = std::min_element(freeAt.begin(), freeAt.end()) - freeAt.begin();
        freeAt[std::size_t(w)] +=
            fixed + double(plan[std::size_t(i)].points) * perPoint[std::size_t(w)];
    }
    double total = 0, rate = 0;
    for (const NecStrip& s : plan)
        total += double(s.points);
    for (double p : perPoint)
        rate += 1 / p;
    return *std::max_element(freeAt.begin(), freeAt.end()) / (total / rate);
}

TEST(NecStrips, NoProcessWaitsLongForTheLastStrip) {
    // 15 processes and 8 on the example's planes; some processes slower than the rest, as
    // when other work shares their cores. Even strips (three a process) ended at 1.27 to 1.31 x
    // the even share with one to three processes 1.3 to 1.5 x slower: the last strips must be
    // short.
    struct Case {
        int n, jobs;
        std::vector<double> slow; // the slower processes' time a point
        double within;
    } cases[] = {
        {401, 15, {}, 1.06},     {401, 15, {1.5}, 1.15}, {401, 15, {1.4, 1.4, 1.4}, 1.15},
        {1001, 15, {1.5}, 1.15}, {401, 8, {1.3}, 1.18},  {1001, 8, {}, 1.03},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.n << "^2, J=" << c.jobs << ", " << c.slow.size() << " slower");
        const auto plan = planNecStrips(grid(c.n, c.n, 1), c.jobs, kMinStripPoints);
        std::vector<double> perPoint(std::size_t(c.jobs), 1.0);
        std::copy(c.slow.begin(), c.slow.end(), perPoint.begin());
        // nec2c's start is worth about 100 points of the example deck.
        EXPECT_LT(simulatedEnd(plan, perPoint, 100), c.within);
        // And a run does not start nec2c for every row to get there.
        EXPECT_LE(plan.size(), std::size_t(6 * c.jobs));
    }
}

TEST(NecStrips, RanksShareTheStripsByTheirProcesses) {
    const auto plan = planNecStrips(grid(101, 301, 1), 4 + 2 + 1, 1);
    const std::vector<int> jobs = {4, 2, 1};
    std::vector<int> seen(plan.size(), 0);
    std::vector<double> perProcess;
    for (int rank = 0; rank < 3; ++rank) {
        const std::vector<int> mine = necRankStrips(plan, jobs, rank);
        std::size_t points = 0, last = SIZE_MAX;
        for (int i : mine) {
            ++seen[std::size_t(i)];
            EXPECT_LE(plan[std::size_t(i)].points, last) << "most points first";
            last = plan[std::size_t(i)].points;
            points += last;
        }
        perProcess.push_back(double(points) / jobs[std::size_t(rank)]);
    }
    for (int n : seen)
        EXPECT_EQ(n, 1) << "every strip on one rank";
    const auto [lo, hi] = std::minmax_element(perProcess.begin(), perProcess.end());
    EXPECT_LT(*hi / *lo, 1.1);
}

TEST(NecStrips, JoinedStripsAreOneRunBitForBit) {
    const auto dir = calcTempDir("strips");
    fs::copy_file(kYagi, dir / "yagi.nec");
    struct Case {
        GridSpec g;
        std::vector<int> jobs;
    } cases[] = {
        {grid(9, 101, 1), {2, 3}},   // 101 rows: neither divides
        {grid(4, 6, 1, 0), {2, 3}},  // 6 rows: both divide
        {grid(5, 3, 1, 1), {2, 7}},  // more jobs than rows
        {grid(3, 5, 6), {2, 4, 40}}, // planes, and planes cut into rows
    };
    for (const Case& c : cases) {
        const auto whole = dir / "whole.vrd";
        const SolverRunResult one =
            runDeckSolver(dir / "yagi.nec", whole, c.g, {{"VIREO_NEC2C_JOBS", "1"}});
        ASSERT_EQ(one.exitCode, 0) << one.err;
        const std::string reference = fileBytes(whole);
        ASSERT_GT(reference.size(), 240u);
        for (int j : c.jobs) {
            const auto part = dir / ("j" + std::to_string(j) + ".vrd");
            const SolverRunResult r = runDeckSolver(
                dir / "yagi.nec", part, c.g,
                {{"VIREO_NEC2C_JOBS", QString::number(j)}, {"VIREO_NEC2C_STRIP_POINTS", "1"}});
            ASSERT_EQ(r.exitCode, 0) << r.err;
            EXPECT_TRUE(fileBytes(part) == reference)
                << "J=" << j << " on " << c.g.nx << "x" << c.g.ny << "x" << c.g.nz;
        }
    }
}

TEST(NecStrips, ProgressLinesCountThePointsOfEachStrip) {
    const auto dir = calcTempDir("progress");
    fs::copy_file(kYagi, dir / "yagi.nec");
    const GridSpec g = grid(6, 10, 1, 0);
    const SolverRunResult r =
        runDeckSolver(dir / "yagi.nec", dir / "r.vrd", g,
                      {{"VIREO_NEC2C_JOBS", "2"}, {"VIREO_NEC2C_STRIP_POINTS", "12"}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream in(r.err);
    std::vector<long> done;
    for (std::string line; std::getline(in, line);) {
        long d = 0, t = 0;
        char tail = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "progress %ld %ld%c", &d, &t, &tail), 2) << line;
        EXPECT_EQ(t, 60);
        done.push_back(d);
    }
    // None done at the start, then a line a strip, each adding that strip's points, in the
    // order they end.
    std::vector<long> steps, strips;
    for (const NecStrip& s : planNecStrips(g, 2, 12))
        strips.push_back(long(s.points));
    ASSERT_GE(strips.size(), 3u);
    ASSERT_EQ(done.size(), strips.size() + 1) << r.err;
    EXPECT_EQ(done.front(), 0);
    for (std::size_t i = 1; i < done.size(); ++i)
        steps.push_back(done[i] - done[i - 1]);
    std::sort(steps.begin(), steps.end());
    std::sort(strips.begin(), strips.end());
    EXPECT_EQ(steps, strips);
}

TEST(NecStrips, ASignalEndsEveryNec2cAndLeavesNoScratch) {
    const auto dir = calcTempDir("signal");
    fs::copy_file(kYagi, dir / "yagi.nec");
    const auto bin = standInNec2c(dir / "bin", "echo $$ >> \"$VIREO_TEST_PIDS\"\nexec sleep 60\n");
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        const auto tmp = dir / ("tmp" + std::to_string(sig));
        const auto pids = dir / ("pids" + std::to_string(sig));
        fs::create_directories(tmp);
        std::string error;
        ASSERT_TRUE(writeRequest((dir / "temp.vrdt").string(), grid(4, 8, 1), error));
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("PATH", pathWith(bin));
        e.insert("TMPDIR", q(tmp));
        e.insert("VIREO_TEST_PIDS", q(pids));
        e.insert("VIREO_NEC2C_JOBS", "2");
        e.insert("VIREO_NEC2C_STRIP_POINTS", "1");
        p.setProcessEnvironment(e);
        p.start(VIREO_DECK_SOLVER, {q(dir / "yagi.nec"), q(dir / "r.vrd")});
        ASSERT_TRUE(p.waitForStarted(10000));
        // Both stand-ins running, and their files in the scratch folder.
        std::vector<pid_t> children;
        for (int i = 0; i < 200 && children.size() < 2; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            children.clear();
            std::istringstream in(fileBytes(pids));
            for (pid_t pid = 0; in >> pid;)
                children.push_back(pid);
        }
        ASSERT_EQ(children.size(), 2u);
        ASSERT_FALSE(fs::is_empty(tmp));
        const auto t0 = std::chrono::steady_clock::now();
        ::kill(pid_t(p.processId()), sig);
        ASSERT_TRUE(p.waitForFinished(5000));
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        EXPECT_LT(took, 5.0);
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit); // ended by the signal, as it was sent
        for (pid_t child : children)
            EXPECT_FALSE(alive(child)) << "nec2c " << child << " still runs";
        EXPECT_TRUE(fs::is_empty(tmp)) << "scratch left in " << tmp;
        EXPECT_FALSE(fs::exists(dir / "r.vrd"));
    }
}

TEST(NecStrips, AStripThatDiesOrARefusedDeckFailsTheRunOnce) {
    const auto dir = calcTempDir("stripfail");
    fs::copy_file(kYagi, dir / "yagi.nec");
    const auto tmp = dir / "tmp";
    fs::create_directories(tmp);
    // The nec2c of the third strip is killed; the others compute.
    const auto bin = standInNec2c(dir / "bin", "case \"$2\" in */strip2.nec) kill -KILL $$;; esac\n"
                                               "exec " +
                                                   findProgram("nec2c") + " \"$@\"\n");
    const SolverRunResult died = runDeckSolver(dir / "yagi.nec", dir / "r.vrd", grid(4, 8, 1),
                                               {{"PATH", pathWith(bin)},
                                                {"TMPDIR", q(tmp)},
                                                {"VIREO_NEC2C_JOBS", "2"},
                                                {"VIREO_NEC2C_STRIP_POINTS", "4"}});
    EXPECT_EQ(died.exitCode, 1);
    EXPECT_NE(died.err.find("nec2c ended by signal 9 (strip 3 of 4)"), std::string::npos)
        << died.err;
    EXPECT_FALSE(fs::exists(dir / "r.vrd"));
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find("r.vrd.part"), std::string::npos) << e.path();
    EXPECT_TRUE(fs::is_empty(tmp));

    // Every strip of a deck nec2c refuses fails: one message.
    const std::string bad = "CM bad\nCE\nGW 1 0 0 0 0 0 0 0 0\nGE 0\nEX 0 1 1 0 1 0\n"
                            "FR 0 1 0 0 144 0\nEN\n";
    writeFileBytes(dir / "bad.nec", bad);
    const SolverRunResult refused = runDeckSolver(
        dir / "bad.nec", dir / "r.vrd", grid(4, 8, 1),
        {{"TMPDIR", q(tmp)}, {"VIREO_NEC2C_JOBS", "4"}, {"VIREO_NEC2C_STRIP_POINTS", "1"}});
    EXPECT_EQ(refused.exitCode, 1);
    // Beside the progress lines (the first figure, none done, comes before any strip).
    std::istringstream lines(refused.err);
    int messages = 0;
    for (std::string line; std::getline(lines, line);)
        messages += line.rfind("progress ", 0) != 0;
    EXPECT_EQ(messages, 1) << refused.err;
    EXPECT_NE(refused.err.find("nec2c refused the deck"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(dir / "r.vrd"));
    EXPECT_TRUE(fs::is_empty(tmp));

    // A bad job count or strip size is a message, not a guess.
    for (const auto& [name, value] :
         std::vector<std::pair<QString, QString>>{{"VIREO_NEC2C_JOBS", "0"},
                                                  {"VIREO_NEC2C_JOBS", "abc"},
                                                  {"VIREO_NEC2C_STRIP_POINTS", "abc"},
                                                  {"VIREO_NEC2C_STRIP_POINTS", "0"}}) {
        const SolverRunResult jobs =
            runDeckSolver(dir / "yagi.nec", dir / "r.vrd", grid(4, 8, 1), {{name, value}});
        EXPECT_EQ(jobs.exitCode, 1) << name.toStdString();
        EXPECT_NE(jobs.err.find(name.toStdString() + " must be a whole number"), std::string::npos)
            << jobs.err;
    }
}

// What a run killed outright (SIGKILL) leaves carries its pid: the scratch folder in $TMPDIR and
// the temporary beside the result are removed by the next run once that pid is gone; those of a
// live process stay.
TEST(NecStrips, LeftoversOfAKilledRunGoAtTheNextRun) {
    const auto dir = calcTempDir("stale");
    const auto tmp = dir / "tmp";
    fs::create_directories(tmp);
    fs::copy_file(kYagi, dir / "yagi.nec");
    const std::string live = std::to_string(::getpid());
    fs::create_directories(tmp / "vireo-nec2c-999999999-AbCdEf" / "strip0.nec");
    fs::create_directories(tmp / ("vireo-nec2c-" + live + "-AbCdEf"));
    writeFileBytes(dir / "r.vrd.part-999999999.vrd", std::string(4096, 'x'));
    writeFileBytes(dir / ("r.vrd.part-" + live + ".vrd"), "y");
    writeFileBytes(dir / "other.vrd.part-999999999.vrd", "z"); // another result's
    const SolverRunResult r =
        runDeckSolver(dir / "yagi.nec", dir / "r.vrd", grid(4, 4, 1), {{"TMPDIR", q(tmp)}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(fs::exists(tmp / "vireo-nec2c-999999999-AbCdEf"));
    EXPECT_TRUE(fs::exists(tmp / ("vireo-nec2c-" + live + "-AbCdEf")));
    EXPECT_FALSE(fs::exists(dir / "r.vrd.part-999999999.vrd"));
    EXPECT_TRUE(fs::exists(dir / ("r.vrd.part-" + live + ".vrd")));
    EXPECT_TRUE(fs::exists(dir / "other.vrd.part-999999999.vrd"));
    struct Name {
        const char* name;
        pid_t owner;
    } names[] = {{"vireo-sweep-123-x", 123}, {"vireo-sweep-123.vrd", 123},
                 {"vireo-sweep-x-1", 0},     {"vireo-sweep-123", 0},
                 {"vireo-sweep--5-x", 0},    {"vireo-sweep-99999999999-x", 0}};
    for (const Name& n : names)
        EXPECT_EQ(ownerOfName(n.name, "vireo-sweep-"), n.owner) << n.name;
}
