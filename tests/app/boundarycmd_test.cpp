// vireo --boundary: the extent's JSON, the surface file and the exit statuses, on the field of
// a point source worked out by hand (|E| = k / r reaches the level L at r = k / L).
#include "../field/pointsource.h"
#include "apptest.h"
#include "headlessrun.h"

#include "vrdfile.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

struct BoundaryRun {
    int code;
    QJsonObject json;
    std::string err;
};

BoundaryRun boundary(const QStringList& args) {
    const HeadlessRun r = runHeadless(QStringList{"--boundary"} + args);
    return {r.code, QJsonDocument::fromJson(r.out).object(), r.errText()};
}

// |E| = k / r about (0.013, -0.021, 0.007) on X, Y, Z from `lo` to `hi` (31 points an axis,
// a step of (hi - lo) / 30); H = |E| / 377.
QString pointSourceFile(const std::filesystem::path& dir, const char* name, double k, double lo,
                        double hi, int nz = 31) {
    GridSpec g;
    g.xStart = g.yStart = g.zStart = lo;
    g.xStop = g.yStop = g.zStop = hi;
    g.nx = g.ny = 31;
    g.nz = nz;
    FieldStore s;
    s.e = pointSourceSet(g, {k, 0.013, -0.021, 0.007});
    s.h = pointSourceSet(g, {k / 377, 0.013, -0.021, 0.007});
    s.anyLoaded = true;
    s.power = 100;
    const std::string path = (dir / name).string();
    EXPECT_EQ(saveVrdFile(s, path).status, SaveStatus::Saved);
    return QString::fromStdString(path);
}

std::string readBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

const QStringList kPublic145 = {"--standard", "icnirp2020",  "--people",
                                "public",     "--frequency", "145"};

} // namespace

TEST(BoundaryCommand, PointSourceExtentAtTheReferenceLevel) {
    const auto dir = appTempDir("boundary-cli");
    // E_RL = 27.7 V/m at 145 MHz: k = 27.7 × 0.5 gives the sphere of radius 0.5 m.
    const QString f = pointSourceFile(dir, "p.vrd", 27.7 * 0.5, -1, 1);
    const double step = 2.0 / 30;
    const QString stl = QString::fromStdString((dir / "p.stl").string());
    const BoundaryRun r =
        boundary(QStringList{f} + kPublic145 +
                 QStringList{"--field", "e", "--feed", "0.013,-0.021,0.007", "--out", stl});
    ASSERT_EQ(r.code, 2) << r.err;
    EXPECT_EQ(r.json["quantity"].toString(), "exposure");
    EXPECT_DOUBLE_EQ(r.json["levels"].toObject()["E"].toDouble(), 27.7);
    EXPECT_DOUBLE_EQ(r.json["percent"].toDouble(), 100);
    EXPECT_TRUE(r.json["closed"].toBool());
    EXPECT_EQ(r.json["centre"].toObject()["from"].toString(), "feed");
    const QJsonObject extent = r.json["extent"].toObject();
    for (const char* side : {"+x", "-x", "+y", "-y", "+z", "-z"}) {
        EXPECT_NEAR(extent[side].toObject()["distance"].toDouble(), 0.5, step) << side;
        EXPECT_FALSE(extent[side].toObject()["atLeast"].toBool());
    }
    const QJsonObject cyl = r.json["cylinder"].toObject();
    EXPECT_NEAR(cyl["radius"].toDouble(), 0.5, step);
    EXPECT_NEAR(cyl["z"].toArray()[0].toDouble(), 0.007 - 0.5, step);
    EXPECT_NEAR(r.json["box"].toObject()["x"].toArray()[1].toDouble(), 0.513, step);
    // The STL holds the triangles counted, every corner on the sphere.
    const std::string bytes = readBytes((dir / "p.stl").string());
    const int n = r.json["triangles"].toInt();
    ASSERT_GT(n, 100);
    ASSERT_EQ(bytes.size(), 84u + 50u * unsigned(n));
    for (int t = 0; t < n; ++t)
        for (int q = 0; q < 3; ++q) {
            float p[3];
            std::memcpy(p, bytes.data() + 84 + 50 * t + 12 + 12 * q, sizeof p);
            EXPECT_NEAR(std::hypot(p[0] - 0.013, p[1] + 0.021, p[2] - 0.007), 0.5, 0.25 * step);
        }

    // E and H assessed, H at 0.073 A/m: |H| = 27.7 × 0.5 / 377 / r reaches it at r = 0.503 m.
    const BoundaryRun eh = boundary(QStringList{f} + kPublic145);
    ASSERT_EQ(eh.code, 2) << eh.err;
    EXPECT_EQ(eh.json["assessed"].toString(), "eh");
    EXPECT_EQ(eh.json["centre"].toObject()["from"].toString(), "grid centre");
    EXPECT_NEAR(eh.json["cylinder"].toObject()["radius"].toDouble(),
                27.7 * 0.5 / 377 / 0.073 + std::hypot(0.013, 0.021), step);

    // |E| at a value: 27.7 V/m is the same sphere; at 400 % of the level (|E| twice the
    // level), half as far.
    const BoundaryRun level = boundary({f, "--level", "27.7", "--field", "e"});
    EXPECT_EQ(level.code, 2);
    EXPECT_NEAR(level.json["extent"].toObject()["+z"].toObject()["distance"].toDouble(),
                0.5 + 0.007, step);
    const BoundaryRun quarter =
        boundary(QStringList{f, "--field", "e", "--percent", "400"} + kPublic145);
    EXPECT_NEAR(quarter.json["cylinder"].toObject()["radius"].toDouble(),
                0.25 + std::hypot(0.013, 0.021), step);
    EXPECT_EQ(quarter.json["message"].toString(), QString());
}

TEST(BoundaryCommand, SourcesAddUpAndFileHGivesItsOwnH) {
    const auto dir = appTempDir("boundary-sources");
    // Alone, Q = (r0 / r)^2 with r0 = 0.5 m. Each further source adds its own quotient: the
    // same field at the same power doubles Q (r = r0 sqrt 2), at twice the power triples it
    // (r0 sqrt 3), at duty 0.5 adds half (r0 sqrt 1.5).
    const QString f = pointSourceFile(dir, "p.vrd", 27.7 * 0.5, -1, 1);
    const double step = 2.0 / 30;
    const QStringList at = QStringList{"--field", "e", "--feed", "0.013,-0.021,0.007"};
    struct Case {
        QStringList source;
        double radius;
    } cases[] = {
        {{}, 0.5},
        {{"--source", f, "145"}, 0.5 * std::sqrt(2.0)},
        {{"--source", f, "145", "200"}, 0.5 * std::sqrt(3.0)},
        {{"--source", f, "145", "100", "0.5"}, 0.5 * std::sqrt(1.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.join(' ').toStdString());
        const BoundaryRun r = boundary(QStringList{f} + kPublic145 + at + c.source);
        ASSERT_EQ(r.code, 2) << r.err;
        EXPECT_TRUE(r.json["closed"].toBool());
        for (const char* side : {"+x", "-y", "+z"})
            EXPECT_NEAR(r.json["extent"].toObject()[side].toObject()["distance"].toDouble(),
                        c.radius, step)
                << side;
        EXPECT_NEAR(r.json["cylinder"].toObject()["radius"].toDouble(), c.radius, step);
    }

    // A FILE_H that holds only an E field is refused, not judged as H.
    GridSpec g;
    g.xStart = g.yStart = g.zStart = -1;
    g.xStop = g.yStop = g.zStop = 1;
    g.nx = g.ny = g.nz = 5;
    FieldStore only;
    only.e = pointSourceSet(g, {1, 0.013, -0.021, 0.007});
    only.anyLoaded = true;
    only.power = 100;
    const std::string eOnly = (dir / "e.vrd").string();
    ASSERT_EQ(saveVrdFile(only, eOnly).status, SaveStatus::Saved);
    const BoundaryRun h =
        boundary({f, QString::fromStdString(eOnly), "--level", "0.05", "--field", "h"});
    EXPECT_EQ(h.code, 1);
    EXPECT_EQ(h.err, "vireo --boundary: " + eOnly + ": holds no H field (only an E field)");
}

TEST(BoundaryCommand, OpenRegionNothingOverAndErrors) {
    const auto dir = appTempDir("boundary-cli-open");
    // The grid reaches 0.3 m beyond the source in +x, +y and +z; the sphere 0.5 m.
    const QString cut = pointSourceFile(dir, "cut.vrd", 27.7 * 0.5, -1, 0.3);
    const BoundaryRun open =
        boundary(QStringList{cut} + kPublic145 + QStringList{"--field", "e", "--feed", "0,0,0"});
    EXPECT_EQ(open.code, 2);
    EXPECT_FALSE(open.json["closed"].toBool());
    EXPECT_EQ(
        open.json["message"].toString(),
        "the region over 100 % reaches the grid's +x, +y and +z sides: compute a larger grid");
    const QJsonObject px = open.json["extent"].toObject()["+x"].toObject();
    EXPECT_TRUE(px["atLeast"].toBool());
    EXPECT_DOUBLE_EQ(px["distance"].toDouble(), 0.3);
    EXPECT_TRUE(open.json["cylinder"].toObject()["radiusAtLeast"].toBool());

    // Every point within the level: no boundary, exit status 0, an empty surface.
    const QString weak = pointSourceFile(dir, "weak.vrd", 0.01, -1, 1);
    const QString ply = QString::fromStdString((dir / "weak.ply").string());
    const BoundaryRun none = boundary(QStringList{weak} + kPublic145 + QStringList{"--out", ply});
    EXPECT_EQ(none.code, 0) << none.err;
    EXPECT_FALSE(none.json["over"].toBool());
    EXPECT_TRUE(none.json["extent"].isNull());
    EXPECT_TRUE(std::filesystem::exists(dir / "weak.ply"));

    const QString flat = pointSourceFile(dir, "flat.vrd", 1, -1, 1, 1);
    struct Case {
        QStringList args;
        std::string error;
    } cases[] = {
        {{weak},
         "vireo --boundary: give the exposure options (--standard, --people) or --level "
         "VALUE --field e|h"},
        {{weak, "--level", "5"}, "vireo --boundary: --level needs --field e or h"},
        {{weak, "--level", "-5", "--field", "e"},
         "vireo --boundary: --level expects a positive number, not \"-5\""},
        {{weak, "--level", "5", "--field", "e", "--standard", "fcc"},
         "vireo --boundary: --level takes the place of the exposure options, --source and "
         "--percent"},
        {{weak, "--level", "5", "--field", "e", "--source", weak, "145"},
         "vireo --boundary: --level takes the place of the exposure options, --source and "
         "--percent"},
        {{weak, "--source", weak},
         "vireo --boundary: --source needs FILE[,FILE_H] MHZ [W [DUTY]] "
         "(see vireo --help)"},
        {{weak, "--level", "5", "--field", "e", "--out", "x.obj"},
         "vireo --boundary: --out x.obj: the surface is written as .stl, .ply or .vtp"},
        {{weak, "--level", "5", "--field", "e", "--feed", "1,2"},
         "vireo --boundary: --feed expects X,Y,Z in metres, not \"1,2\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const BoundaryRun r = boundary(c.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, c.error);
    }
    const BoundaryRun f = boundary({flat, "--level", "5", "--field", "e"});
    EXPECT_EQ(f.err, "vireo --boundary: " + flat.toStdString() +
                         ": the field has 31 x 31 x 1 points: a boundary needs a 3-D grid of at "
                         "least 2 points on every axis");
}

TEST(BoundaryCommand, ExportImageDrawsTheBoundary) {
    const auto dir = appTempDir("boundary-image");
    const QString f = pointSourceFile(dir, "p.vrd", 27.7 * 0.5, -1, 1);
    auto picture = [&](const char* name, const QStringList& extra, std::string* err = nullptr) {
        const QString out = QString::fromStdString((dir / name).string());
        QProcess p;
        p.start(QString(VIREO_BINARY_DIR) + "/vireo",
                QStringList{"--export-image", out, f, "--mode", "flat", "--scale", "exposure"} +
                    kPublic145 + extra);
        p.waitForFinished(60000);
        if (err)
            *err = p.readAllStandardError().trimmed().toStdString();
        return p.exitCode() == 0 ? QImage(out) : QImage();
    };
    const QImage plain = picture("plain.png", {});
    const QImage with = picture("with.png", {"--boundary"});
    ASSERT_FALSE(plain.isNull());
    ASSERT_EQ(with.size(), plain.size());
    // The surface's orange: red well above blue where it lies over the white background.
    int orange = 0, orangeBefore = 0;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x) {
            auto isOrange = [](QRgb c) {
                return qRed(c) > 200 && qBlue(c) < 170 && qRed(c) - qBlue(c) > 60 &&
                       qGreen(c) < qRed(c) - 30;
            };
            orange += isOrange(with.pixel(x, y));
            orangeBefore += isOrange(plain.pixel(x, y));
        }
    EXPECT_GT(orange, orangeBefore + 1000);
    std::string err;
    QProcess p;
    p.start(QString(VIREO_BINARY_DIR) + "/vireo",
            {"--export-image", QString::fromStdString((dir / "x.png").string()), f, "--boundary"});
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_EQ(p.readAllStandardError().trimmed().toStdString(),
              "vireo --export-image: --boundary needs --scale exposure (it draws where the "
              "quotient reaches 100 %) (see vireo --help)");
}
