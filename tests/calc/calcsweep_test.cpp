// --calculate beyond the dialog: a deck's sweep (its cards, the frequencies, the result names),
// every or one frequency through the real vireo-nec2c, fine grids for decks, the memory check
// and the progress line on a terminal.
#include "calcsweep.h"
#include "calctest.h"
#include "memory.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace fs = std::filesystem;

namespace {

// Tests copy this deck into their own folder before a run, so results and request files do not
// land among the examples.
const std::string kYagi = std::string(VIREO_SOURCE_DIR) + "/examples/yagi2m.nec";

// The code stays -1 when the program did not end in time, which matches neither success (0) nor a
// refusal (1).
struct Cli {
    int code = -1;
    std::string out, err;
};

// Runs the program with the display variables removed, so a run that needed a display would fail
// here. stdout and stderr are pipes, kept apart for the checks.
Cli vireoCli(const QString& program, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    env.insert("VIREO_NEC2C_JOBS", "2");
    p.setProcessEnvironment(env);
    p.start(program, args);
    Cli r;
    // The second wait reaps the killed process before p is destroyed. The failure is recorded
    // here, so callers need no check of their own for a hang.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished(5000);
        ADD_FAILURE() << "did not end";
        return r;
    }
    r.code = p.exitCode();
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

Cli vireo(const QStringList& args) {
    return vireoCli(VIREO_BINARY_DIR "/vireo", args);
}

// The example deck with a sweep card in place of its one frequency.
fs::path sweepDeck(const fs::path& dir, const std::string& fr) {
    std::string deck = fileBytes(kYagi);
    // The 16 characters are the exact length of the card searched for. If the example's card
    // changes, find gives npos and replace throws, so the test cannot go on with an unswept deck.
    deck.replace(deck.find("FR 0 1 0 0 145 0"), 16, fr);
    writeFileBytes(dir / "sweep.nec", deck);
    return dir / "sweep.nec";
}

// Steps are one less than points: this is a 7 x 5 x 1 grid, small enough to be solved several
// times.
const QStringList kSmallGrid{"--x", "-1,1,6", "--y", "-1,1,4", "--z", "0.7,0.7,0"};

} // namespace

TEST(CalcSweep, TheRunsToComputeAndTheirNames) {
    std::vector<DeckRun> out;
    std::string error;
    const NecDeckInfo sweep = necDeckInfo("FR 0 3 0 0 144 2\nFR 0 1 0 0 430 0\n");
    struct One {
        double asked;
        int card;
    } ones[] = {{146.0004, 0}, {146.1, 0}, {430, 1}, {147, 0}, {1e-3, 0}};
    for (const One& o : ones) {
        // Any frequency is computed as asked, with the run of the card it belongs to.
        ASSERT_TRUE(sweepFrequencies(sweep, o.asked, false, out, error)) << error;
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].mhz, o.asked);
        EXPECT_EQ(out[0].card, o.card) << o.asked;
    }
    ASSERT_TRUE(sweepFrequencies(sweep, std::nullopt, true, out, error));
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[3].mhz, 430);
    EXPECT_EQ(out[3].card, 1);
    EXPECT_FALSE(sweepFrequencies(necDeckInfo("GW 1\nEN\n"), std::nullopt, true, out, error));
    EXPECT_NE(error.find("no FR card"), std::string::npos) << error;
    EXPECT_FALSE(sweepFrequencies(necDeckInfo("FR 0 5000 0 0 1 1\nFR 0 5001 0 0 1 1\n"),
                                  std::nullopt, true, out, error));

    // Names tell every frequency apart, with 3 decimals at least; equal ones are an error.
    struct Names {
        std::vector<double> mhz;
        std::vector<std::string> names; // empty: refused
    } sweeps[] = {
        {{144, 146}, {"r-144.000MHz.vrd", "r-146.000MHz.vrd"}},
        {{144, 144.0001, 144.0002},
         {"r-144.0000MHz.vrd", "r-144.0001MHz.vrd", "r-144.0002MHz.vrd"}},
        {{144.1234567, 144.1234568}, {"r-144.1234567MHz.vrd", "r-144.1234568MHz.vrd"}},
        {{144, 430, 144}, {}},
    };
    for (const Names& n : sweeps) {
        std::vector<DeckRun> runs;
        for (double f : n.mhz)
            runs.push_back({0, f});
        std::vector<std::string> got;
        error.clear();
        EXPECT_EQ(sweepResultNames("r.vrd", runs, got, error), !n.names.empty());
        if (n.names.empty())
            EXPECT_NE(error.find("would both be written to r-144.0000000000000"), std::string::npos)
                << error;
        else
            EXPECT_EQ(got, n.names);
    }

    struct Name {
        const char* result;
        double mhz;
        const char* name;
    } names[] = {
        {"yagi.vrd", 144, "yagi-144.000MHz.vrd"},
        {"/a.b/run.VRD", 145.0625, "/a.b/run-145.062MHz.VRD"},
        {"out", 7.1, "out-7.100MHz"},
    };
    for (const Name& n : names)
        EXPECT_EQ(sweepResultName(n.result, n.mhz), n.name);

    EXPECT_EQ(withoutProgressLines("The solver wrote no result x (exit code 1):\nprogress 5 10\n"
                                   "progress 10 10\nthe deck: nec2c refused the deck\n"),
              "The solver wrote no result x (exit code 1):\nthe deck: nec2c refused the deck");
}

TEST(CalcSweep, EveryFrequencyOrOneOfTheSweep) {
    const auto dir = calcTempDir("sweep");
    const fs::path deck = sweepDeck(dir, "FR 0 3 0 0 144 2");
    const fs::path result = dir / "yagi.vrd";
    Cli r =
        vireo(QStringList{"--calculate", q(deck), q(result), "--field", "eh", "--all-frequencies"} +
              kSmallGrid);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(fs::exists(result));
    std::vector<std::string> bytes;
    for (const char* name : {"yagi-144.000MHz.vrd", "yagi-146.000MHz.vrd", "yagi-148.000MHz.vrd"}) {
        EXPECT_NE(r.out.find(name), std::string::npos) << r.out;
        bytes.push_back(fileBytes(dir / name));
        EXPECT_GT(bytes.back().size(), 240u) << name;
    }
    EXPECT_NE(bytes[0], bytes[1]);
    EXPECT_NE(bytes[1], bytes[2]);
    // One frequency alone gives the same result, under RESULT's own name.
    r = vireo(
        QStringList{"--calculate", q(deck), q(result), "--field", "eh", "--frequency", "146"} +
        kSmallGrid);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(fileBytes(result), bytes[1]);
    // No scratch copy of the deck is left beside it or in the temporary folder.
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_TRUE(e.path().extension() != ".nec" || e.path() == deck) << e.path();

    struct Bad {
        QStringList args;
        const char* says;
    } bad[] = {
        {{"--frequency", "0"}, "--frequency must be a number of MHz above 0"},
        {{"--frequency", "x"}, "--frequency must be a number"},
        {{"--frequency", "146", "--all-frequencies"}, "exclude each other"},
    };
    for (const Bad& b : bad) {
        r = vireo(QStringList{"--calculate", q(deck), q(dir / "bad.vrd")} + b.args + kSmallGrid);
        EXPECT_EQ(r.code, 1) << b.says;
        EXPECT_NE(r.err.find(b.says), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir / "bad.vrd"));
    }
    // A model has no sweep.
    writeBytes(dir / "m.wzk", modelBytes({}));
    r = vireo(
        QStringList{"--calculate", q(dir / "m.wzk"), q(dir / "bad.vrd"), "--frequency", "146"} +
        kSmallGrid);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("are for NEC-2 decks"), std::string::npos) << r.err;
}

TEST(CalcSweep, FineGridsForDecksAfterTheMemoryCheck) {
    const auto dir = calcTempDir("fine");
    fs::copy_file(kYagi, dir / "yagi.nec");
    // 2000 steps on an axis of a deck; one more is refused before anything is written.
    Cli r = vireo({"--calculate", q(dir / "yagi.nec"), q(dir / "r.vrd"), "--x", "-2,2,2000", "--y",
                   "0.3,0.3,0", "--z", "1,1,0"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("E on 2001 x 1 x 1 points"), std::string::npos) << r.out;
    // The successful run left its request here. It is removed so that the check further down shows
    // that neither refused run wrote one.
    fs::remove(dir / "temp.vrdt");
    r = vireo({"--calculate", q(dir / "yagi.nec"), q(dir / "r2.vrd"), "--x", "-2,2,2001", "--y",
               "0.3,0.3,0", "--z", "1,1,0"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("--x: STEPS must be 0 to 2000 for a deck"), std::string::npos) << r.err;
    // 2001 cubed points of E and H are 1.28 TB: a message, no request, no solver.
    r = vireo({"--calculate", q(dir / "yagi.nec"), q(dir / "r2.vrd"), "--x", "-2,2,2000", "--y",
               "-2,2,2000", "--z", "0,2,2000", "--field", "eh"});
    EXPECT_EQ(r.code, 1);
    // 2001 cubed is 8012006001 points, at 160 bytes for both fields about 1.28e12 bytes. Divided
    // by 1024 to the fourth that is 1.17, hence 1.2 TB and not 1.3.
    EXPECT_NE(r.err.find("not enough memory for 8012006001 points (1.2 TB"), std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(dir / "temp.vrdt"));
    EXPECT_FALSE(fs::exists(dir / "r2.vrd"));
    // The check itself, against what this machine has.
    std::string error;
    // This request has 5 x 3 x 1 = 15 points, which should fit on a machine able to run the tests.
    GridSpec g = planeRequest();
    EXPECT_TRUE(calculationMemoryFits(g, error)) << error;
    g.nx = g.ny = g.nz = 2001;
    // Whether 641 GB fit depends on the machine, so the expected answer comes from memoryFits. One
    // field takes 80 bytes a point, half of the E and H case above.
    EXPECT_EQ(calculationMemoryFits(g, error), memoryFits(uint64_t(g.pointTotal()) * 80));
}

TEST(CalcSweep, AProgressLineOnATerminal) {
    const auto dir = calcTempDir("tty");
    fs::copy_file(kYagi, dir / "yagi.nec");
    // script(1) gives vireo a terminal for its stderr.
    const QString command =
        QString("%1 --calculate %2 %3 --x -2,2,60 --y -2,2,60 --z 1,1,0")
            .arg(VIREO_BINARY_DIR "/vireo", q(dir / "yagi.nec"), q(dir / "r.vrd"));
    // With -e script returns the exit code of the command instead of its own, and /dev/null takes
    // the transcript it would otherwise save to a file.
    const Cli tty = vireoCli("script", {"-qec", command, "/dev/null"});
    ASSERT_EQ(tty.code, 0) << tty.out << tty.err;
    // script passes on what the terminal shows through its own stdout, so the progress line is
    // looked for in out. 60 steps on two axes are 61 x 61 = 3721 points.
    EXPECT_NE(tty.out.find("yagi.nec: 100 % of 3721 points"), std::string::npos) << tty.out;
    // Not on a pipe.
    const Cli pipe = vireo({"--calculate", q(dir / "yagi.nec"), q(dir / "r.vrd"), "--x", "-2,2,60",
                            "--y", "-2,2,60", "--z", "1,1,0"});
    // The run must succeed first, or a missing progress line would prove nothing.
    ASSERT_EQ(pipe.code, 0) << pipe.err;
    EXPECT_EQ(pipe.err.find("% of"), std::string::npos) << pipe.err;
}
