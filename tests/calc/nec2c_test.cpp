// NEC-2 decks: the ground and sweep of a deck, the copy with the request's NE/NH cards, and the
// whole calculation with nec2c checked against nec2c run by hand.
#include "calctest.h"
#include "necdeck.h"
#include "necsolve.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <cmath>
#include <sstream>

namespace {

// The tests check deck handling on three levels: necDeckInfo, isNecDeck and necDeckForRequest on
// literal strings, the vireo program started with --calculate, and solveNecDeck called directly.
// For the reference run the test adds the NE and NH cards itself, runs nec2c and reads its report
// with printedRows and radiatedPower. Since the report holds fields at the power the deck
// radiates, they are scaled to the requested power before they are compared with the result file.
// The tests that compute need nec2c on the PATH.
const std::string kYagi = std::string(VIREO_SOURCE_DIR) + "/examples/yagi2m.nec";

// The rows of a printed near-field table: X, Y, Z and three magnitude and phase pairs.
std::vector<std::array<double, 9>> printedRows(const std::string& report, const char* title) {
    std::vector<std::array<double, 9>> rows;
    const auto at = report.find(title);
    if (at == std::string::npos)
        return rows;
    std::istringstream in(report.substr(at));
    std::string line;
    // The condition does the skipping: it consumes lines up to and including the units line, so
    // the next read must be the first data row.
    while (std::getline(in, line) && line.find("METERS") == std::string::npos) {
    }
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::array<double, 9> r{};
        bool ok = true;
        // Once one value fails, ok stays false and nothing more is extracted, so a line counts as
        // a row only with nine numbers at its start.
        for (double& v : r)
            ok = ok && static_cast<bool>(f >> v);
        // The first line that is not a row ends the table, which keeps tables further down the
        // report out of the result.
        if (!ok)
            break;
        rows.push_back(r);
    }
    return rows;
}

double radiatedPower(const std::string& report) {
    const auto at = report.find("RADIATED POWER=");
    if (at == std::string::npos)
        return 0;
    // 15 is the length of "RADIATED POWER=". stod skips the blanks before the number and stops at
    // the text after it.
    return std::stod(report.substr(at + 15));
}

int runVireo(const QStringList& args, std::string& err) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these two variables the calculation can not lean on the display settings of the
    // session that runs the tests.
    env.remove("DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    p.setProcessEnvironment(env);
    p.start(VIREO_BINARY_DIR "/vireo", args);
    // A failed start ends here as well as a timeout. The -1 differs from both exit codes the tests
    // expect, 0 and 1, and err is left as it was.
    if (!p.waitForFinished(60000))
        return -1;
    err = p.readAllStandardError().toStdString();
    return p.exitCode();
}

} // namespace

TEST(NecDeck, GroundAndSweepFromTheCards) {
    struct Case {
        const char* deck;
        bool ground;
        int frequencies;
    } cases[] = {
        {"CM free\nCE\nGW 1 5 0 0 0 0 0 1 0.01\nGE 0\nEN\n", false, 0},
        {"GW 1 5 0 0 0 0 0 1 0.01\nGE 1\nGN 1\nFR 0 1 0 0 14 0\nEN\n", true, 1},
        {"GE 1\nGN 2 0 0 0 13 0.005\ngn -1\nEN\n", false, 0},
        {"GE 1\nGN -1\nGN 0,0,0,0,13,0.005\nEN\n", true, 0},
        // every FR card's frequencies count
        {"GN -1\nFR 0 3 0 0 144 1\nFR 0 5 0 0 10 1\nEN\nGN 1\n", false, 8},
        // counts beyond an int, or not whole, are no counts: no sweep
        {"FR 0 4444444444444444 0 0 144 1\nGN -4444444444444444\nEN\n", true, 0},
        {"FR 0 2.5 0 0 144 1\nGN -1e300\nEN\n", true, 0},
    };
    for (const Case& c : cases) {
        const NecDeckInfo info = necDeckInfo(c.deck);
        EXPECT_EQ(info.ground, c.ground) << c.deck;
        EXPECT_EQ(info.sweep.total, c.frequencies) << c.deck;
    }
    EXPECT_EQ(necDeckInfo("FR 0 3 0 0 144 1\n").sweep.mhz.front(), 144);
    // The extension as every file type reads it: from the last "." of the file name.
    for (const char* deck : {"/a/b/Yagi.NEC", "yagi.nec", ".nec", "/a/.nec", "/a.out/x.Nec"})
        EXPECT_TRUE(isNecDeck(deck)) << deck;
    for (const char* other : {"/a/b/yagi.out", "/a.nec/yagi", "/a/b.nec/", "nec", "yagi.nec.txt"})
        EXPECT_FALSE(isNecDeck(other)) << other;
}

TEST(NecDeck, TheCopyAsksForTheRequestOnly) {
    const GridSpec g{.fieldKind = 2,
                     .power = 100,
                     .xStart = -1,
                     .xStop = 1,
                     .nx = 5,
                     .yStart = 2,
                     .yStop = -2,
                     .ny = 3,
                     .zStart = 1.5,
                     .zStop = 1.5,
                     .nz = 1};
    const std::string deck = "CM x\nCE\nGW 1 5 0 0 0 0 0 1 0.01\nGE 0\nEX 0 1 3 0 1 0\n"
                             "FR 0 3 0 0 144 1\nRP 0 10 10 1 0 0 10 10\nXQ\nne 0 1 1 1 0 0 0 0 0 "
                             "0\nNH 0 1 1 1 0 0 0 0 0 0\nEN\n";
    const std::string out = necDeckForRequest(deck, g);
    EXPECT_EQ(out, "CM x\nCE\nGW 1 5 0 0 0 0 0 1 0.01\nGE 0\nEX 0 1 3 0 1 0\nFR 0 1 0 0 144 0\n"
                   "NE 0 5 3 1 -1 2 1.5 0.5 -2 0\nNH 0 5 3 1 -1 2 1.5 0.5 -2 0\nEN\n");
    GridSpec e = g;
    e.fieldKind = 0;
    const std::string onlyE = necDeckForRequest("GW 1 5 0 0 0 0 0 1 0.01\nGE 0\n", e);
    EXPECT_EQ(onlyE, "GW 1 5 0 0 0 0 0 1 0.01\nGE 0\nNE 0 5 3 1 -1 2 1.5 0.5 -2 0\nEN\n");
}

// nec2c is given one FR card for one frequency: the first of the first card; the next card's
// run is left out (its tables would be taken for the first's).
TEST(NecDeck, TheCopyHoldsOneFrCardAtTheFirstFrequency) {
    GridSpec g{.xStart = 0,
               .xStop = 1,
               .nx = 2,
               .yStart = 0,
               .yStop = 0,
               .ny = 1,
               .zStart = 1,
               .zStop = 1,
               .nz = 1};
    const struct {
        const char *card, *sent;
    } cases[] = {
        {"FR 0 3 0 0 144 1", "FR 0 1 0 0 144 0"},
        {"FR 1 5 0 0 50 1.1", "FR 0 1 0 0 50 0"},
        {"FR 0 1 0 0 14.2 0", "FR 0 1 0 0 14.2 0"},
        {"fr 0 12 0 0 7 0.5", "FR 0 1 0 0 7 0"},
    };
    for (const auto& c : cases) {
        const std::string out =
            necDeckForRequest(std::string(c.card) + "\nLD 5 1 1 1 1e7\nFR 0 4 0 0 200 5\nEN\n", g);
        EXPECT_EQ(out, std::string(c.sent) + "\nLD 5 1 1 1 1e7\nNE 0 2 1 1 0 0 1 1 0 0\nEN\n")
            << c.card;
    }
}

TEST(NecSolver, MatchesNec2cRunByHand) {
    const auto dir = calcTempDir("nec2c");
    const auto deck = dir / "yagi.nec";
    std::filesystem::copy_file(kYagi, deck);
    const auto result = dir / "yagi.vrd";
    std::string err;
    ASSERT_EQ(runVireo({"--calculate", q(deck), q(result), "--x", "-1,1,4", "--y", "-1,1,2", "--z",
                        "0.5,0.5,0", "--field", "eh", "--power", "50"},
                       err),
              0)
        << err;

    // The same cards by hand.
    std::string byHand = fileBytes(kYagi);
    byHand.replace(byHand.find("EN\n"), 3,
                   "NE 0 5 3 1 -1 -1 0.5 0.5 1 0\nNH 0 5 3 1 -1 -1 0.5 0.5 1 0\nEN\n");
    writeBytes(dir / "hand.nec", std::vector<uint8_t>(byHand.begin(), byHand.end()));
    QProcess nec;
    nec.start("nec2c", {"-i", q(dir / "hand.nec"), "-o", q(dir / "hand.out")});
    ASSERT_TRUE(nec.waitForFinished(60000));
    const std::string report = fileBytes(dir / "hand.out");
    const double prad = radiatedPower(report);
    ASSERT_GT(prad, 0);
    const double scale = std::sqrt(50 / prad);

    VrdData data;
    std::string error;
    ASSERT_TRUE(readVrdFile(result.string(), data, error)) << error;
    EXPECT_EQ(data.header.kind, 3);
    EXPECT_EQ(data.header.power, 50);
    // nec2c's amplitudes are peak values, and the run's frequency goes with them.
    EXPECT_EQ(data.header.amplitude, uint8_t(AmplitudeConvention::Peak));
    EXPECT_EQ(data.header.frequencyMHz, 145.0);
    EXPECT_EQ(vrdMetaOf(data.header).valuesPower, 50.0);
    EXPECT_EQ(data.header.grid.nx, 5);
    EXPECT_EQ(data.header.grid.ny, 3);
    for (const auto& [set, title] :
         {std::pair{&data.e, "NEAR ELECTRIC FIELDS"}, std::pair{&data.h, "NEAR MAGNETIC FIELDS"}}) {
        const auto rows = printedRows(report, title);
        ASSERT_EQ(rows.size(), 15u) << title;
        ASSERT_EQ(set->size(), 15u);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const auto& r = rows[i];
            const FieldPoint& p = (*set)[i];
            EXPECT_NEAR(p.x, r[0], 1e-9);
            EXPECT_NEAR(p.y, r[1], 1e-9);
            const double printed = std::sqrt(r[3] * r[3] + r[5] * r[5] + r[7] * r[7]) * scale;
            EXPECT_NEAR(p.magnitude, printed, printed * 1e-12) << title << " row " << i;
            EXPECT_NEAR(p.ampX, r[3] * scale, r[3] * scale * 1e-12 + 1e-300);
            EXPECT_EQ(p.phaseY, r[6]);
            EXPECT_EQ(p.phaseZ, r[8]);
        }
    }
}

namespace {

// The power the budget of a report gives for `label` ("INPUT POWER", "RADIATED POWER").
double budgetPower(const std::string& report, const std::string& label) {
    const auto at = report.find(label);
    if (at == std::string::npos)
        return 0;
    return std::stod(report.substr(report.find('=', at) + 1));
}

std::string runNec2c(const std::filesystem::path& dir, const std::string& name,
                     const std::string& deck) {
    writeBytes(dir / (name + ".nec"), std::vector<uint8_t>(deck.begin(), deck.end()));
    QProcess nec;
    nec.start("nec2c", {"-i", q(dir / (name + ".nec")), "-o", q(dir / (name + ".out"))});
    nec.waitForFinished(60000);
    return fileBytes(dir / (name + ".out"));
}

} // namespace

// A 20 ohm load at the feed: nec2c's budget gives more input power than radiated power. The
// transmitter's power is the input power, so the field is scaled to it, not to the radiated
// power (which would overstate it by sqrt(P_in / P_rad)).
TEST(NecSolver, ALossyDeckIsScaledToItsInputPower) {
    const auto dir = calcTempDir("nec2c-lossy");
    const std::string deck = "CM lossy dipole\nCE\nGW 2 21 0 -0.485 0 0 0.485 0 0.003\nGE 0\n"
                             "LD 0 2 11 11 20 0 0\nEX 0 2 11 0 1 0\nFR 0 1 0 0 145 0\nEN\n";
    writeBytes(dir / "lossy.nec", std::vector<uint8_t>(deck.begin(), deck.end()));
    std::string err;
    ASSERT_EQ(runVireo({"--calculate", q(dir / "lossy.nec"), q(dir / "lossy.vrd"), "--x", "1,2,1",
                        "--y", "0,0.5,1", "--z", "0,0,0", "--field", "eh", "--power", "50"},
                       err),
              0)
        << err;
    std::string byHand = deck;
    byHand.replace(byHand.find("EN\n"), 3,
                   "NE 0 2 2 1 1 0 0 1 0.5 0\nNH 0 2 2 1 1 0 0 1 0.5 0\nEN\n");
    const std::string report = runNec2c(dir, "hand", byHand);
    const double pin = budgetPower(report, "INPUT POWER"), prad = budgetPower(report, "RADIATED");
    ASSERT_GT(pin, 1.2 * prad); // the load takes a fifth of the power
    VrdData data;
    std::string error;
    ASSERT_TRUE(readVrdFile((dir / "lossy.vrd").string(), data, error)) << error;
    const double scale = std::sqrt(50 / pin);
    for (const auto& [set, title] :
         {std::pair{&data.e, "NEAR ELECTRIC FIELDS"}, std::pair{&data.h, "NEAR MAGNETIC FIELDS"}}) {
        const auto rows = printedRows(report, title);
        ASSERT_EQ(rows.size(), 4u) << title;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const auto& r = rows[i];
            const double printed = std::sqrt(r[3] * r[3] + r[5] * r[5] + r[7] * r[7]) * scale;
            EXPECT_NEAR((*set)[i].magnitude, printed, printed * 1e-12) << title << " row " << i;
        }
    }
}

// Far from an antenna |E|rms × r tends to sqrt(30 P G), with G the power gain that nec2c's
// radiation pattern gives: the computed field at 100 W, judged by the exposure assessment (its
// rms values at its power), agrees with it to 1 %.
TEST(NecSolver, FarFieldAgreesWithThePatternsGain) {
    const auto dir = calcTempDir("nec2c-far");
    std::filesystem::copy_file(kYagi, dir / "yagi.nec");
    std::string rp = fileBytes(kYagi);
    rp.replace(rp.find("EN\n"), 3, "RP 0 1 1 1000 90 0 0 0\nEN\n");
    const std::string pattern = runNec2c(dir, "rp", rp);
    const auto at = pattern.find("RADIATION PATTERNS");
    ASSERT_NE(at, std::string::npos);
    std::istringstream in(pattern.substr(pattern.find("DEGREES   DEGREES", at)));
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    double theta = 0, phi = 0, vert = 0, hor = 0, totalDb = 0;
    std::istringstream(line) >> theta >> phi >> vert >> hor >> totalDb;
    ASSERT_EQ(theta, 90);
    const double gain = std::pow(10, totalDb / 10); // about 5.8 (7.65 dBi)
    ASSERT_GT(gain, 4);
    for (double r : {150.0, 300.0}) {
        SCOPED_TRACE(r);
        const std::string x = std::to_string(r) + "," + std::to_string(r) + ",0";
        const auto result = dir / "far.vrd";
        std::string err;
        ASSERT_EQ(runVireo({"--calculate", q(dir / "yagi.nec"), q(result), "--x",
                            QString::fromStdString(x), "--y", "0,0,0", "--z", "0,0,0", "--field",
                            "e", "--power", "100"},
                           err),
                  0)
            << err;
        QProcess p;
        p.start(VIREO_BINARY_DIR "/vireo", {"--exposure", q(result), "--standard", "icnirp2020",
                                            "--people", "public", "--far-field"});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        const std::string json = p.readAllStandardOutput().toStdString();
        const auto qAt = json.find("\"q\": ");
        ASSERT_NE(qAt, std::string::npos) << json;
        const double quotient = std::stod(json.substr(qAt + 5));
        const double erms = 27.7 * std::sqrt(quotient);
        EXPECT_NEAR(erms * r, std::sqrt(30 * 100 * gain), 0.01 * std::sqrt(30 * 100 * gain));
    }
}

TEST(NecSolver, RefusedDecksAndAMissingNec2cAreMessages) {
    const auto dir = calcTempDir("nec2cbad");
    const auto deck = dir / "bad.nec";
    // The GW card has no segments and no length, which nec2c answers with a data card error. The
    // message must carry both the program's own sentence and the text from nec2c.
    const std::string bad = "CM bad\nCE\nGW 1 0 0 0 0 0 0 0 0\nGE 0\nEX 0 1 1 0 1 0\n"
                            "FR 0 1 0 0 144 0\nEN\n";
    writeBytes(deck, std::vector<uint8_t>(bad.begin(), bad.end()));
    std::string err;
    EXPECT_EQ(runVireo({"--calculate", q(deck), q(dir / "r.vrd"), "--x", "-1,1,4", "--y", "-1,1,2",
                        "--z", "0.5,0.5,0"},
                       err),
              1);
    EXPECT_NE(err.find("nec2c refused the deck"), std::string::npos) << err;
    EXPECT_NE(err.find("DATA CARD ERROR"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(dir / "r.vrd"));

    // A missing nec2c (the request is read first: give the deck one).
    std::string error;
    std::filesystem::copy_file(kYagi, dir / "yagi.nec");
    ASSERT_TRUE(writeRequest((dir / "temp.vrdt").string(), planeRequest(), error));
    // The program name is passed in, so the missing nec2c is tested without changing the PATH.
    EXPECT_FALSE(solveNecDeck((dir / "yagi.nec").string(), (dir / "r.vrd").string(), error, nullptr,
                              "vireo-there-is-no-such-nec2c"));
    EXPECT_NE(error.find("the nec2c package is needed"), std::string::npos) << error;
}

// vireo-nec2c by hand: what it refuses before nec2c starts (nec2c would never end on a frequency
// at or below 0; a FIFO at the request's name would hold it for ever).
TEST(NecSolver, RefusesNonPositiveFrequenciesAndARequestThatIsNoRegularFile) {
    const auto dir = calcTempDir("nec2crefuse");
    std::string error;
    struct Case {
        const char* fr;
        const char* says;
    } cases[] = {
        {"FR 0 1 0 0 -145 0", "line 6: the FR card asks for a frequency of -145 MHz"},
        {"FR 0 3 0 0 1 -1", "frequency of -1 MHz"},
        {"FR 0 1 0 0 0 0", "frequency of 0 MHz"},
    };
    for (const Case& c : cases) {
        const auto deck = dir / "neg.nec";
        writeFileBytes(deck,
                       std::string("CM\nCE\nGW 1 5 0 0 0 0 0 1 0.01\nGE 0\nEX 0 1 3 0 1 0\n") +
                           c.fr + "\nEN\n");
        ASSERT_TRUE(writeRequest((dir / "temp.vrdt").string(), planeRequest(), error));
        EXPECT_FALSE(solveNecDeck(deck.string(), (dir / "r.vrd").string(), error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        // --calculate refuses it when it reads the deck, before a request is written.
        std::filesystem::remove(dir / "temp.vrdt");
        std::string err;
        EXPECT_EQ(runVireo({"--calculate", q(deck), q(dir / "r.vrd"), "--x", "-1,1,4", "--y",
                            "-1,1,2", "--z", "0.5,0.5,0"},
                           err),
                  1);
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_FALSE(std::filesystem::exists(dir / "temp.vrdt"));
    }
    std::filesystem::copy_file(kYagi, dir / "yagi.nec");
    ASSERT_EQ(::mkfifo((dir / "temp.vrdt").c_str(), 0600), 0);
    QProcess p;
    p.start(VIREO_BINARY_DIR "/vireo-nec2c", {q(dir / "yagi.nec"), q(dir / "r.vrd")});
    ASSERT_TRUE(p.waitForFinished(10000)) << "vireo-nec2c waits on the FIFO";
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_NE(p.readAllStandardError().indexOf("not a regular file"), -1);
    EXPECT_FALSE(std::filesystem::exists(dir / "r.vrd"));
}
