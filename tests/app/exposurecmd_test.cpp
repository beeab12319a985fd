// vireo --exposure: the JSON report and its exit statuses on fields worked out by hand.
#include "everyday_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

struct ExposureRun {
    int code;
    QJsonObject json;
    std::string err;
};

ExposureRun exposure(const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(v); // the mode needs no display
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QString(VIREO_BINARY_DIR) + "/vireo", QStringList{"--exposure"} + args);
    if (!p.waitForFinished(60000))
        return {-1, {}, "timed out"};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2,
            QJsonDocument::fromJson(p.readAllStandardOutput()).object(),
            QString::fromUtf8(p.readAllStandardError()).trimmed().toStdString()};
}

// The everyday grid with E = scale × (1 + index) and, when `h` > 0, H = h × (1 + index).
void writeField(const std::string& path, double e, double h) {
    FieldStore s;
    if (e > 0)
        fillEverydaySet(s.e, everydayGrid(), e);
    if (h > 0)
        fillEverydaySet(s.h, everydayGrid(), h);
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
    EXPECT_FALSE(r.json.contains("note"));
    EXPECT_NEAR(r.json["max"].toObject()["q"].toDouble(), std::pow(40 / (377 * 0.073), 2), 1e-9);
    EXPECT_EQ(r.json["max"].toObject()["field"].toString(), "H");
    // H only, from the same file.
    r = exposure(QStringList{both} + icnirpPublic145() + QStringList{"--field", "h"});
    ASSERT_EQ(r.code, 2) << r.err;
    EXPECT_EQ(r.json["assessed"].toString(), "h");
    EXPECT_NEAR(r.json["max"].toObject()["q"].toDouble(), std::pow(40 / (377 * 0.073), 2), 1e-9);

    // Occupational levels at 145 MHz are 61 V/m: everything within, exit 0.
    r = exposure(
        {eOnly, "--standard", "icnirp2020", "--people", "occupational", "--frequency", "145"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(r.json["within"].toBool());
    EXPECT_EQ(r.json["over"].toInt(), 0);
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
    r = exposure(QStringList{QString::fromStdString(zeros)} + icnirpPublic145());
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.json["max"].toObject()["q"].toDouble(), 0);
}

TEST(ExposureCommand, BadInputExitsOneNamingTheValue) {
    const auto dir = appTempDir("exposure-bad");
    const std::string e = (dir / "e.vrd").string();
    const std::string other = (dir / "other.vrd").string();
    writeField(e, 1.0, 0);
    writeVrd(other, 3, 3, 1, 100, /*withH=*/true, /*withE=*/false);
    const QString E = QString::fromStdString(e);
    struct Case {
        QStringList args;
        std::string named;
    };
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
