// vireo --exposure: the JSON report and its exit statuses on fields worked out by hand.
#include "../field/pointsource.h"
#include "everyday_fixture.h"
#include "headlessrun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// Each test writes its field files into a temporary folder, runs the built vireo program on them
// as a child process and compares what comes back with numbers worked out by hand. The helper
// exposure() is the one way in: it starts the program and packs its exit status, the JSON from
// standard output and the text from standard error into one value. Status 0 goes with a field
// within the levels, 2 with one over them and 1 with refused input. The field file must be written
// before the run, as the child reads it from disk.
struct ExposureRun {
    int code;
    QJsonObject json;
    std::string err;
};

ExposureRun exposure(const QStringList& args) {
    const HeadlessRun r = runHeadless(QStringList{"--exposure"} + args);
    return {r.code, QJsonDocument::fromJson(r.out).object(), r.errText()};
}

// The everyday grid with E = scale × (1 + index) and, when `h` > 0, H = h × (1 + index).
void writeField(const std::string& path, double e, double h) {
    FieldStore s;
    if (e > 0)
        fillExposureSet(s.e, everydayGrid(), e);
    if (h > 0)
        fillExposureSet(s.h, everydayGrid(), h);
    s.anyLoaded = true;
    s.power = 100;
    ASSERT_EQ(saveVrdFile(s, path).status, SaveStatus::Saved);
}

QStringList icnirpPublic145() {
    return {"--standard", "icnirp2020", "--people", "public", "--frequency", "145"};
}

} // namespace

TEST(ExposureCommand, ReportOfAFieldWorkedOutByHand) {
    const auto dir = appTempDir("exposure-cli");
    const QString eOnly = QString::fromStdString((dir / "e.vrd").string());
    const QString both = QString::fromStdString((dir / "eh.vrd").string());
    writeField(eOnly.toStdString(), 1.0, 0);
    writeField(both.toStdString(), 1.0, 1.0 / 377);

    // E = 1 .. 20 on level 0 (within 27.7 V/m), 21 .. 40 on level 1: 28 .. 40 are over, the
    // last 13 points of the level (rows iy 1 from ix 2 on, rows 2 and 3 whole).
    ExposureRun r = exposure(QStringList{eOnly} + icnirpPublic145());
    ASSERT_EQ(r.code, 2) << r.err;
    EXPECT_EQ(r.json["levels"].toObject()["E"].toDouble(), 27.7);
    EXPECT_EQ(r.json["levels"].toObject()["H"].toDouble(), 0.073);
    EXPECT_EQ(r.json["assessed"].toString(), "e");
    EXPECT_FALSE(r.json["note"].toString().isEmpty()); // one set: says what was not assessed
    EXPECT_FALSE(r.json["within"].toBool());
    const QJsonObject max = r.json["max"].toObject();
    EXPECT_NEAR(max["q"].toDouble(), (40 / 27.7) * (40 / 27.7), 1e-12);
    EXPECT_EQ(max["x"].toDouble(), 1);
    EXPECT_NEAR(max["y"].toDouble(), 0.6, 1e-12);
    EXPECT_EQ(max["z"].toDouble(), 0.5);
    const QJsonArray planes = r.json["planes"].toArray();
    ASSERT_EQ(planes.size(), 2);
    EXPECT_NEAR(planes[0].toObject()["max"].toObject()["q"].toDouble(), (20 / 27.7) * (20 / 27.7),
                1e-12);
    EXPECT_EQ(planes[0].toObject()["over"].toInt(), 0);
    EXPECT_TRUE(planes[0].toObject()["box"].isNull());
    EXPECT_EQ(planes[1].toObject()["over"].toInt(), 13);
    const QJsonObject box = planes[1].toObject()["box"].toObject();
    EXPECT_EQ(box["x"].toArray()[0].toDouble(), -1);
    EXPECT_EQ(box["x"].toArray()[1].toDouble(), 1);
    EXPECT_NEAR(box["y"].toArray()[0].toDouble(), -0.2, 1e-12);
    EXPECT_NEAR(box["y"].toArray()[1].toDouble(), 0.6, 1e-12);

    // Both sets: H = E / 377 against 0.073 A/m gives the larger quotient everywhere.
    r = exposure(QStringList{both} + icnirpPublic145());
    ASSERT_EQ(r.code, 2) << r.err;
    EXPECT_EQ(r.json["assessed"].toString(), "eh");
    EXPECT_TRUE(r.json["zone"].toObject()["complete"].toBool());
    // The file does not state its convention: taken as rms, and the report says so.
    EXPECT_TRUE(r.json["note"].toString().contains("not stated"));
    EXPECT_EQ(r.json["amplitude"].toObject()["E"].toString(), "rms (not stated)");
    EXPECT_NEAR(r.json["max"].toObject()["q"].toDouble(), std::pow(40 / (377 * 0.073), 2), 1e-9);
    EXPECT_EQ(r.json["max"].toObject()["field"].toString(), "H");
    // H only, from the same file.
    r = exposure(QStringList{both} + icnirpPublic145() + QStringList{"--field", "h"});
    ASSERT_EQ(r.code, 2) << r.err;
    EXPECT_EQ(r.json["assessed"].toString(), "h");
    EXPECT_NEAR(r.json["max"].toObject()["q"].toDouble(), std::pow(40 / (377 * 0.073), 2), 1e-9);

    // Occupational levels at 145 MHz are 61 V/m: nothing over, but E alone in the near field
    // is not enough (exit 3); in the far field it is (exit 0).
    const QStringList occupational = {eOnly,          "--standard",  "icnirp2020", "--people",
                                      "occupational", "--frequency", "145"};
    r = exposure(occupational);
    EXPECT_EQ(r.code, 3) << r.err;
    EXPECT_EQ(r.json["verdict"].toString(), "incomplete");
    EXPECT_FALSE(r.json["within"].toBool());
    EXPECT_EQ(r.json["over"].toInt(), 0);
    EXPECT_FALSE(r.json["zone"].toObject()["complete"].toBool());
    EXPECT_TRUE(r.json["zone"].toObject()["rule"].toString().contains("both E and H"));
    r = exposure(occupational + QStringList{"--far-field"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(r.json["within"].toBool());
    EXPECT_EQ(r.json["verdict"].toString(), "within");
    EXPECT_EQ(r.json["exit"].toInt(), 0);
}

TEST(ExposureCommand, EveryPlaneCountsAndFileHGivesItsOwnH) {
    const auto dir = appTempDir("exposure-planes");
    // Over the level at one point of the first Z level only: 30 V/m at record 0, 1 V/m else.
    const std::string first = (dir / "first.vrd").string();
    FieldStore s;
    fillEverydaySet(s.e, everydayGrid(), 1.0);
    for (std::size_t i = 0; i < s.e.points.size(); ++i) {
        FieldPoint& p = s.e.points[i];
        p.magnitude = p.ampX = i == 0 ? 30 : 1;
        p.ampY = p.ampZ = 0;
    }
    s.e.max = 30;
    s.e.min = 1;
    s.anyLoaded = true;
    s.power = 100;
    ASSERT_EQ(saveVrdFile(s, first).status, SaveStatus::Saved);
    ExposureRun r = exposure(QStringList{QString::fromStdString(first)} + icnirpPublic145());
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_FALSE(r.json["within"].toBool());
    EXPECT_EQ(r.json["over"].toInt(), 1);
    EXPECT_NEAR(r.json["max"].toObject()["q"].toDouble(), (30 / 27.7) * (30 / 27.7), 1e-12);
    EXPECT_EQ(r.json["planes"].toArray()[0].toObject()["over"].toInt(), 1);

    // FILE_H holding E and H: its H is the H assessed, never its E. E = 1 .. 40 V/m of FILE,
    // H = 0.01 .. 0.4 A/m of FILE_H: Q_H = (0.4 / 0.073)² is the largest.
    const std::string e = (dir / "e.vrd").string(), eh = (dir / "eh.vrd").string();
    writeField(e, 1.0, 0);
    writeField(eh, 0.001, 0.01);
    r = exposure(QStringList{QString::fromStdString(e), QString::fromStdString(eh)} +
                 icnirpPublic145());
    ASSERT_EQ(r.code, 2) << r.err;
    EXPECT_EQ(r.json["assessed"].toString(), "eh");
    EXPECT_NEAR(r.json["max"].toObject()["q"].toDouble(), std::pow(0.4 / 0.073, 2), 1e-9);
    EXPECT_EQ(r.json["max"].toObject()["field"].toString(), "H");
}

TEST(ExposureCommand, ZerosAreWithinAndTheReportGivesItsFrequency) {
    const auto dir = appTempDir("exposure-report");
    // The classic report with a frequency line: its E table is the assessed field.
    std::ifstream in(std::string(VIREO_FIXTURES) + "/report_classic.out");
    std::string text{std::istreambuf_iterator<char>(in), {}};
    text.insert(0, "  - - - FREQUENCY - - -\n   FREQUENCY=  9.0000E+02 MHZ\n");
    const std::string report = (dir / "run.out").string();
    std::ofstream(report) << text;
    // Its largest E, 100 V/m at 1.2 W, is within the occupational 106 V/m at 900 MHz.
    ExposureRun r =
        exposure({QString::fromStdString(report), "--standard", "fcc", "--people", "occupational"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.json["frequencyMHz"].toDouble(), 900);
    EXPECT_EQ(r.json["frequencyFrom"].toString(), "report");
    EXPECT_NEAR(r.json["levels"].toObject()["E"].toDouble(), std::sqrt(30 * 376.73), 1e-9);

    const std::string zeros = (dir / "zeros.vrd").string();
    writeField(zeros, 1e-300, 0); // magnitudes that square to 0
    r = exposure(QStringList{QString::fromStdString(zeros)} + icnirpPublic145() +
                 QStringList{"--far-field"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.json["max"].toObject()["q"].toDouble(), 0);
}

TEST(ExposureCommand, BadInputExitsOneNamingTheValue) {
    const auto dir = appTempDir("exposure-bad");
    const std::string e = (dir / "e.vrd").string();
    const std::string other = (dir / "other.vrd").string();
    writeField(e, 1.0, 0);
    // A 3 × 3 × 1 grid with H alone, which does not match the everyday grid of the first file.
    writeVrd(other, 3, 3, 1, 100, /*withH=*/true, /*withE=*/false);
    const QString E = QString::fromStdString(e);
    struct Case {
        QStringList args;
        std::string named;
    };
    // Each row departs in one place from a complete command line, so the message can be tied to
    // that mistake. The values "0" and "x" are searched with their quotes, since the bare
    // characters could turn up elsewhere in a message.
    const Case cases[] = {
        {{E, "--standard", "icnirp2021", "--people", "public", "--frequency", "145"}, "icnirp2021"},
        {{E, "--standard", "fcc", "--people", "everyone", "--frequency", "145"}, "everyone"},
        {{E, "--standard", "fcc", "--people", "public", "--frequency", "0"}, "\"0\""},
        {{E, "--standard", "fcc", "--people", "public", "--frequency", "abc"}, "abc"},
        {{E, "--standard", "fcc", "--people", "public", "--frequency", "200000"}, "200000"},
        {{E, "--standard", "fcc", "--people", "public"}, "--frequency"},
        {{E, "--people", "public", "--frequency", "145"}, "--standard"},
        {{E, QString::fromStdString(other), "--standard", "fcc", "--people", "public",
          "--frequency", "145"},
         "other.vrd"},
        {{E, "--standard", "fcc", "--people", "public", "--frequency", "145", "--field", "h"}, "H"},
        {{E, "--standard", "fcc", "--people", "public", "--frequency", "145", "--field", "x"},
         "\"x\""},
    };
    for (const Case& c : cases) {
        const ExposureRun r = exposure(c.args);
        EXPECT_EQ(r.code, 1) << c.args.join(' ').toStdString();
        EXPECT_NE(r.err.find(c.named), std::string::npos) << c.named << ": " << r.err;
    }
}

namespace {

// One E value everywhere on a grid of nx × ny × nz points (X, Y from -1 to 1, Z from 0 to
// zTop), with the convention and powers given; `q0` by level: magnitude = level × sqrt(q).
void writeUniform(const std::string& path, int nz, double zTop, const std::vector<double>& q,
                  double level, AmplitudeConvention c, double power = 100) {
    FieldStore s;
    GridSpec g;
    g.xStart = g.yStart = -1;
    g.xStop = g.yStop = 1;
    g.nx = g.ny = 2;
    g.nz = nz;
    g.zStart = 0;
    g.zStop = zTop;
    s.e.grid = g;
    s.e.points = PointArray(std::size_t(g.pointTotal()));
    for (std::size_t i = 0; i < s.e.points.size(); ++i) {
        const int iz = int(i / 4);
        const double m = level * std::sqrt(q[std::size_t(iz) % q.size()]);
        s.e.points[i] = FieldPoint{.x = i % 2 ? 1.0 : -1.0,
                                   .y = i % 4 < 2 ? -1.0 : 1.0,
                                   .z = axisCoord(0, zTop, nz, iz),
                                   .ampX = m,
                                   .magnitude = m};
    }
    s.e.loaded = s.anyLoaded = true;
    s.e.meta.amplitude = c;
    s.e.meta.valuesPower = s.e.meta.sourcePower = power;
    s.power = power;
    ASSERT_EQ(saveVrdFile(s, path).status, SaveStatus::Saved);
}

QString qs(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

} // namespace

// The same numbers marked peak give half the quotient of them marked rms; not stated is taken
// as rms and said so; --amplitude overrides the file; --power and --duty scale the quotient by
// the average power.
TEST(ExposureCommand, RmsValuesAtThePowerAndDutyOfTheAssessment) {
    const auto dir = appTempDir("exposure-rms");
    // 27.7 V/m × sqrt(1.6): Q = 1.6 taken as rms.
    writeUniform((dir / "peak.vrd").string(), 1, 0, {1.6}, 27.7, AmplitudeConvention::Peak);
    writeUniform((dir / "rms.vrd").string(), 1, 0, {1.6}, 27.7, AmplitudeConvention::Rms);
    writeUniform((dir / "unstated.vrd").string(), 1, 0, {1.6}, 27.7,
                 AmplitudeConvention::NotStated);
    const QStringList far = icnirpPublic145() + QStringList{"--far-field"};
    struct Case {
        const char* file;
        QStringList more;
        double q; // by hand
        int code;
        const char* amplitude;
    };
    const Case cases[] = {
        {"rms.vrd", {}, 1.6, 2, "rms"},
        {"peak.vrd", {}, 0.8, 0, "peak"},
        {"unstated.vrd", {}, 1.6, 2, "rms (not stated)"},
        {"unstated.vrd", {"--amplitude", "peak"}, 0.8, 0, "peak"},
        {"peak.vrd", {"--power", "300"}, 2.4, 2, "peak"},
        {"peak.vrd", {"--power", "300", "--duty", "0.5"}, 1.2, 2, "peak"},
        {"rms.vrd", {"--duty", "0.25"}, 0.4, 0, "rms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.more.join(' ').toStdString());
        const ExposureRun r = exposure(QStringList{qs(dir / c.file)} + far + c.more);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NEAR(r.json["max"].toObject()["q"].toDouble(), c.q, 1e-12);
        EXPECT_EQ(r.json["amplitude"].toObject()["E"].toString(), c.amplitude);
        EXPECT_EQ(r.json["format"].toString(), "vireo-exposure");
        EXPECT_EQ(r.json["version"].toInt(), 2);
        EXPECT_EQ(r.json["exit"].toInt(), c.code);
    }
    const ExposureRun r = exposure(QStringList{qs(dir / "peak.vrd")} + far +
                                   QStringList{"--power", "300", "--duty", "0.5"});
    EXPECT_EQ(r.json["powerW"].toDouble(), 300);
    EXPECT_EQ(r.json["powerFrom"].toString(), "option");
    EXPECT_EQ(r.json["duty"].toDouble(), 0.5);
    EXPECT_EQ(exposure(QStringList{qs(dir / "rms.vrd")} + far).json["powerFrom"].toString(),
              "field");
}

// nec2c's report of the Yagi fed with 500 V radiates 3.0975 kW: its table gives |E| = 507.47
// V/m (peak) 2 m ahead, 358.83 V/m rms, Q = (358.83 / 27.7)² = 167.8 at ICNIRP's public level.
// Judged at the 1.2 W the import keeps it at, it would be "within".
TEST(ExposureCommand, AReportIsJudgedAtItsOwnPower) {
    const QString report =
        QString::fromStdString(std::string(VIREO_FIXTURES) + "/report_yagi_3k1.out");
    ExposureRun r = exposure({report, "--standard", "icnirp2020", "--people", "public"});
    ASSERT_EQ(r.code, 2) << r.err;
    EXPECT_EQ(r.json["frequencyMHz"].toDouble(), 145);
    EXPECT_EQ(r.json["frequencyFrom"].toString(), "report");
    EXPECT_DOUBLE_EQ(r.json["powerW"].toDouble(), 3097.5);
    EXPECT_EQ(r.json["amplitude"].toObject()["E"].toString(), "peak");
    const double e2 = std::hypot(4.1020e-07, 5.0747e+02) / std::sqrt(2.0);
    EXPECT_NEAR(r.json["max"].toObject()["q"].toDouble(), std::pow(e2 / 27.7, 2), 1e-9);
    EXPECT_EQ(r.json["max"].toObject()["x"].toDouble(), 2);
    EXPECT_EQ(r.json["over"].toInt(), 3); // at 6 m still (173.51 / sqrt 2 / 27.7)² = 19.6
    // Table 7 beside Table 5: 62 V/m at 145 MHz.
    const QJsonObject local = r.json["local"].toObject();
    EXPECT_EQ(local["levels"].toObject()["E"].toDouble(), 62);
    EXPECT_NEAR(local["max"].toObject()["q"].toDouble(), std::pow(e2 / 62, 2), 1e-9);
    EXPECT_FALSE(local["within"].toBool());
    // At 1.2 W the same table: sqrt(1.2 / 3097.5) of it.
    r = exposure({report, "--standard", "icnirp2020", "--people", "public", "--power", "1.2"});
    EXPECT_NEAR(r.json["max"].toObject()["q"].toDouble(), std::pow(e2 / 27.7, 2) * 1.2 / 3097.5,
                1e-12);
    EXPECT_EQ(r.code, 3); // nothing over, but E alone in the near field
}

// The lossy report: the comment card "FREQUENCY = 10 MHz" is not its frequency (145 MHz), and
// its own power is the input power 5.508 mW, at which its table stands.
TEST(ExposureCommand, ALossyReportAtItsRunsFrequencyAndInputPower) {
    const QString report =
        QString::fromStdString(std::string(VIREO_FIXTURES) + "/report_nec2c_lossy.out");
    const ExposureRun r =
        exposure({report, "--standard", "icnirp2020", "--people", "occupational"});
    EXPECT_EQ(r.code, 3) << r.err;
    EXPECT_EQ(r.json["frequencyMHz"].toDouble(), 145);
    EXPECT_EQ(r.json["levels"].toObject()["E"].toDouble(), 61);
    EXPECT_DOUBLE_EQ(r.json["powerW"].toDouble(), 5.508e-3);
    const double e = std::hypot(1.0170e-09, 5.7702e-01) / std::sqrt(2.0);
    EXPECT_NEAR(r.json["max"].toObject()["q"].toDouble(), std::pow(e / 61, 2), 1e-12);
}

// The zone rules, Table 7 and every exit status on one small field.
TEST(ExposureCommand, EveryExitStatus) {
    const auto dir = appTempDir("exposure-exits");
    writeUniform((dir / "half.vrd").string(), 1, 0, {0.5}, 27.7, AmplitudeConvention::Rms);
    const QString f = qs(dir / "half.vrd");
    struct Case {
        QStringList args;
        int code;
    };
    const Case cases[] = {
        {QStringList{f} + icnirpPublic145(), 3},                                 // E alone
        {QStringList{f} + icnirpPublic145() + QStringList{"--far-field"}, 0},    // enough there
        {QStringList{f} + icnirpPublic145() + QStringList{"--power", "300"}, 2}, // 150 %
        {{f, "--standard", "icnirp2020", "--people", "public", "--frequency", "14", "--far-field"},
         3}, // below 30 MHz both always
        {{f, "--standard", "fcc", "--people", "public", "--frequency", "900"}, 0},
        {QStringList{f} + icnirpPublic145() + QStringList{"--duty", "0"}, 1},
    };
    for (const Case& c : cases) {
        const ExposureRun r = exposure(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString() << ": " << r.err;
        if (c.code != 1) {
            EXPECT_EQ(r.json["exit"].toInt(), c.code);
        }
    }
}

// Two transmitters at 60 % and 50 % of their own levels: 110 %, over, where neither is.
TEST(ExposureCommand, SeveralSourcesAddUp) {
    const auto dir = appTempDir("exposure-sources");
    writeUniform((dir / "a.vrd").string(), 1, 0, {0.6}, 27.7, AmplitudeConvention::Rms, 100);
    // At 1000 MHz the public level is 1.375 × sqrt(1000) V/m; 50 % at 40 W, given at 20 W.
    const double l1000 = 1.375 * std::sqrt(1000.0);
    writeUniform((dir / "b.vrd").string(), 1, 0, {1.0}, l1000, AmplitudeConvention::Rms, 40);
    const QStringList base = {qs(dir / "a.vrd"), "--standard",  "icnirp2020", "--people",
                              "public",          "--frequency", "145",        "--far-field"};
    ExposureRun r = exposure(base);
    EXPECT_EQ(r.code, 0) << r.err;
    r = exposure(base + QStringList{"--source", qs(dir / "b.vrd"), "1000", "20"});
    ASSERT_EQ(r.code, 2) << r.err;
    EXPECT_NEAR(r.json["max"].toObject()["q"].toDouble(), 1.1, 1e-12);
    const QJsonArray sources = r.json["sources"].toArray();
    ASSERT_EQ(sources.size(), 2);
    EXPECT_NEAR(sources[0].toObject()["qAtMax"].toDouble(), 0.6, 1e-12);
    EXPECT_NEAR(sources[1].toObject()["qAtMax"].toDouble(), 0.5, 1e-12);
    EXPECT_EQ(sources[1].toObject()["frequencyMHz"].toDouble(), 1000);
    EXPECT_EQ(sources[1].toObject()["powerW"].toDouble(), 20);
    // With a duty factor of 0.5 the second gives 25 %: 85 % in all.
    r = exposure(base + QStringList{"--source", qs(dir / "b.vrd"), "1000", "20", "0.5"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NEAR(r.json["max"].toObject()["q"].toDouble(), 0.85, 1e-12);
    // A source on another grid is refused.
    writeUniform((dir / "c.vrd").string(), 2, 1, {0.1}, 27.7, AmplitudeConvention::Rms);
    r = exposure(base + QStringList{"--source", qs(dir / "c.vrd"), "145"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("c.vrd"), std::string::npos) << r.err;
}

// Levels z = 0, 0.5, .. 2 m with Q 0.5, 1.5, 1.0, 0.4, 9: a person from 0 to 1.8 m averages
// (0.5 + 1.5 + 1.0 + 0.4) / 4 = 0.85, within, where the point-by-point form is over.
TEST(ExposureCommand, TheBodyAverage) {
    const auto dir = appTempDir("exposure-body");
    writeUniform((dir / "tower.vrd").string(), 5, 2, {0.5, 1.5, 1.0, 0.4, 9}, 27.7,
                 AmplitudeConvention::Rms);
    const QStringList base =
        QStringList{qs(dir / "tower.vrd")} + icnirpPublic145() + QStringList{"--far-field"};
    ExposureRun r = exposure(base);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.json["body"].isNull());
    EXPECT_TRUE(r.json["comparison"].toString().contains("every point"));
    r = exposure(base + QStringList{"--body", "0,1.8"});
    // Table 7 (62 V/m) still sees the 9 × 27.7² point: (3 × 27.7 / 62)² = 1.797, over.
    EXPECT_EQ(r.code, 2) << r.err;
    const QJsonObject body = r.json["body"].toObject();
    EXPECT_EQ(body["levels"].toInt(), 4);
    EXPECT_NEAR(body["max"].toObject()["q"].toDouble(), 0.85, 1e-12);
    EXPECT_EQ(body["over"].toInt(), 0);
    EXPECT_TRUE(body["box"].isNull());
    EXPECT_NEAR(r.json["local"].toObject()["max"].toObject()["q"].toDouble(),
                std::pow(3 * 27.7 / 62, 2), 1e-12);
    // ICNIRP 1998 has no local table: the body average decides.
    r = exposure({qs(dir / "tower.vrd"), "--standard", "icnirp1998", "--people", "public",
                  "--frequency", "145", "--far-field", "--body", "0,1.8"});
    EXPECT_NEAR(r.json["body"].toObject()["max"].toObject()["q"].toDouble(),
                0.85 * std::pow(27.7 / 28, 2), 1e-12);
    EXPECT_EQ(r.code, 0) << r.err;
    // From 0.5 m: 2.975, over everywhere.
    r = exposure(base + QStringList{"--body", "0.5,1.5"});
    EXPECT_EQ(r.json["body"].toObject()["over"].toInt(), 4);
    // Two levels only.
    r = exposure(base + QStringList{"--body", "0,0.6"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("at least three"), std::string::npos) << r.err;
}

// FILE_H without an H set is refused, naming it and what it holds; so is a record whose
// magnitude is negative or not the length of its components, with the point and its values.
TEST(ExposureCommand, WhatCannotBeAssessedIsRefused) {
    const auto dir = appTempDir("exposure-refused");
    writeUniform((dir / "e.vrd").string(), 1, 0, {0.5}, 27.7, AmplitudeConvention::Rms);
    ExposureRun r = exposure(QStringList{qs(dir / "e.vrd"), qs(dir / "e.vrd")} + icnirpPublic145());
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("holds no H field (only an E field)"), std::string::npos) << r.err;
    for (const auto& [name, value] : {std::pair{"negative", -5.0}, std::pair{"short", 1.0}}) {
        SCOPED_TRACE(name);
        FieldStore s;
        fillExposureSet(s.e, everydayGrid(), 1.0);
        s.e.points[7].magnitude = value;
        if (value > 0)
            s.e.points[7].ampX = 3; // its components say 3 V/m
        s.anyLoaded = true;
        const std::string file = (dir / (std::string(name) + ".vrd")).string();
        ASSERT_EQ(saveVrdFile(s, file).status, SaveStatus::Saved);
        r = exposure(QStringList{QString::fromStdString(file)} + icnirpPublic145());
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("point 8"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
    }
}

TEST(ExposureCommand, AThreeDFieldNamesItsBoundary) {
    const auto dir = appTempDir("exposure-boundary");
    // |E| = k / r with k = 27.7 x 0.5 about (0.013, -0.021, 0.007): the 100 % boundary is the
    // sphere of radius 0.5 m; about the grid's centre it reaches 0.5 + 0.013 along +x, 0.5 -
    // 0.013 along -x, 0.5 + 0.021 along -y, 0.5 - 0.007 along -z (within a grid step).
    auto write = [&](const char* name, int nz) {
        GridSpec g;
        g.xStart = g.yStart = g.zStart = -1;
        g.xStop = g.yStop = g.zStop = 1;
        g.nx = g.ny = 31;
        g.nz = nz;
        FieldStore st;
        st.e = pointSourceSet(g, {27.7 * 0.5, 0.013, -0.021, 0.007});
        st.anyLoaded = true;
        st.power = 100;
        const std::string path = (dir / name).string();
        EXPECT_EQ(saveVrdFile(st, path).status, SaveStatus::Saved);
        return QString::fromStdString(path);
    };
    const double step = 2.0 / 30;
    const ExposureRun r =
        exposure(QStringList{write("p.vrd", 31)} + icnirpPublic145() + QStringList{"--far-field"});
    ASSERT_EQ(r.code, 2) << r.err;
    const QJsonObject b = r.json["boundary"].toObject();
    EXPECT_TRUE(b["closed"].toBool());
    EXPECT_EQ(b["centre"].toObject()["from"].toString(), "grid centre");
    const QJsonObject extent = b["extent"].toObject();
    const std::pair<const char*, double> want[] = {{"+x", 0.513}, {"-x", 0.487}, {"-y", 0.521},
                                                   {"+y", 0.479}, {"+z", 0.507}, {"-z", 0.493}};
    for (const auto& [side, d] : want) {
        EXPECT_NEAR(extent[side].toObject()["distance"].toDouble(), d, step) << side;
        EXPECT_FALSE(extent[side].toObject()["atLeast"].toBool()) << side;
    }
    // One level holds no surface: no boundary to name.
    const ExposureRun flat = exposure(QStringList{write("flat.vrd", 1)} + icnirpPublic145() +
                                      QStringList{"--far-field"});
    EXPECT_EQ(flat.code, 0) << flat.err; // level z = -1 lies 1 m or more from the source
    EXPECT_TRUE(flat.json.contains("boundary"));
    EXPECT_TRUE(flat.json["boundary"].isNull());
}
