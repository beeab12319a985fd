// vireo --boundary: the extent's JSON, the surface file and the exit statuses, on the field of
// a point source worked out by hand (|E| = k / r reaches the level L at r = k / L).
#include "../field/pointsource.h"
#include "apptest.h"
#include "headlessrun.h"

#include "grid.h"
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
         "vireo --boundary: --level takes the place of the exposure options, --source, --percent "
         "and --body"},
        {{weak, "--level", "5", "--field", "e", "--source", weak, "145"},
         "vireo --boundary: --level takes the place of the exposure options, --source, --percent "
         "and --body"},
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

TEST(BoundaryCommand, FaultyRecordsFailTheRunAsALoadAndAnAssessmentName) {
    // The records are read a few planes at a time on several threads: a fault is still named
    // as a whole load (vireo --info) and an assessment (vireo --exposure) name it, the first in
    // the file's order whatever plane is read first.
    const auto dir = appTempDir("boundary-cli-faults");
    GridSpec g;
    g.xStart = g.yStart = g.zStart = -1;
    g.xStop = g.yStop = g.zStop = 1;
    g.nx = g.ny = g.nz = 31;
    const std::size_t n = 31 * 31 * 31, plane = 31 * 31;
    auto fileWith = [&](const char* name, auto&& spoil) {
        FieldStore s;
        s.e = pointSourceSet(g, {27.7 * 0.5, 0.013, -0.021, 0.007});
        s.h = pointSourceSet(g, {27.7 * 0.5 / 377, 0.013, -0.021, 0.007});
        s.anyLoaded = true;
        s.power = 100;
        spoil(s);
        const std::string path = (dir / name).string();
        EXPECT_EQ(saveVrdFile(s, path).status, SaveStatus::Saved);
        return QString::fromStdString(path);
    };
    // Components that disagree with the magnitude in planes 25 and 3 of E: point 3 × 961 + 7
    // is the first.
    const QString mismatch = fileWith("mismatch.vrd", [&](FieldStore& s) {
        s.e.points[25 * plane + 2].ampZ *= 2;
        s.e.points[3 * plane + 6].ampZ *= 2;
    });
    // A magnitude that is not a number in plane 20 of H: record n + 20 × 961 + 1 of the file.
    const QString nan = fileWith(
        "nan.vrd", [&](FieldStore& s) { s.h.points[20 * plane].magnitude = std::nan(""); });
    auto afterMode = [](const std::string& err) { return err.substr(err.find(": ") + 2); };

    const BoundaryRun m = boundary(QStringList{mismatch} + kPublic145);
    EXPECT_EQ(m.code, 1);
    EXPECT_TRUE(m.json.isEmpty());
    const std::string named = afterMode(m.err);
    EXPECT_EQ(named.rfind(mismatch.toStdString() + " (E field): point " +
                              std::to_string(3 * plane + 7) + " at",
                          0),
              0u)
        << m.err;
    EXPECT_EQ(named,
              afterMode(runHeadless(QStringList{"--exposure", mismatch} + kPublic145).errText()));
    // The magnitude of E alone does not rest on the components: that boundary is drawn.
    EXPECT_EQ(boundary({mismatch, "--level", "27.7", "--field", "e"}).code, 2);

    // A set not judged is still read and checked as a load checks it.
    const std::string loadError = nan.toStdString() + ": point record " +
                                  std::to_string(n + 20 * plane + 1) +
                                  " has a magnitude that is not a finite number";
    for (const QStringList& args :
         {QStringList{nan, "--level", "27.7", "--field", "e"}, QStringList{nan} + kPublic145,
          QStringList{mismatch, nan, "--level", "0.07", "--field", "h"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const BoundaryRun r = boundary(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "vireo --boundary: " + loadError);
    }
    EXPECT_EQ(runHeadless({"--info", nan}).errText(), loadError); // a load of the whole file
}

TEST(BoundaryCommand, BodyAverageIsAPrismAtTheRadiusWorkedOutByHand) {
    // Q = (|E| / 27.7)² = c p(z) / (rho² + eps) about (0.013, -0.021), c = 0.5, eps = 0.01, with
    // p = z² on the person's span 0 .. 2 m (levels 0, 0.5, 1, 1.5, 2) and 3 on the levels
    // outside it. The mean of p over the span is 7.5 / 5 = 1.5: the averaged quotient reaches 1
    // at rho² = 1.5 c - eps = 0.74, rho = 0.8602 m, from z = 0 to 2 m. Point by point the
    // largest Q (p = 4 at z = 2) reaches 1 at rho = sqrt(1.99) = 1.4107 m; the mean over all
    // nine levels would give 1.036 m, the mean of |E| squared 0.7 m.
    const auto dir = appTempDir("boundary-cli-body");
    const double cx = 0.013, cy = -0.021, c = 0.5, eps = 0.01;
    const FieldStore s = columnProfileStore({cx, cy, c, eps});
    const std::string path = (dir / "body.vrd").string();
    ASSERT_EQ(saveVrdFile(s, path).status, SaveStatus::Saved);
    const QString f = QString::fromStdString(path);
    const QString stl = QString::fromStdString((dir / "body.stl").string());
    const double rho = std::sqrt(1.5 * c - eps);

    const BoundaryRun r =
        boundary(QStringList{f} + kPublic145 +
                 QStringList{"--body", "0,2", "--feed", "0.013,-0.021,1", "--out", stl});
    ASSERT_EQ(r.code, 2) << r.err;
    EXPECT_EQ(r.json["form"].toString(), "body average");
    const QJsonObject body = r.json["body"].toObject();
    EXPECT_EQ(body["levels"].toInt(), 5);
    EXPECT_EQ(body["z"].toArray()[0].toDouble(), 0);
    EXPECT_EQ(body["z"].toArray()[1].toDouble(), 2);
    EXPECT_TRUE(r.json["closed"].toBool());
    const QJsonObject extent = r.json["extent"].toObject();
    for (const char* side : {"+x", "-x", "+y", "-y"})
        EXPECT_NEAR(extent[side].toObject()["distance"].toDouble(), rho, 0.01) << side;
    for (const char* side : {"+z", "-z"}) {
        EXPECT_NEAR(extent[side].toObject()["distance"].toDouble(), 1, 1e-6) << side;
        EXPECT_FALSE(extent[side].toObject()["atLeast"].toBool());
    }
    const QJsonObject cyl = r.json["cylinder"].toObject();
    EXPECT_NEAR(cyl["radius"].toDouble(), rho, 0.01);
    EXPECT_NEAR(cyl["z"].toArray()[0].toDouble(), 0, 1e-6);
    EXPECT_NEAR(cyl["z"].toArray()[1].toDouble(), 2, 1e-6);

    // The STL: walls on the circle from z = 0 to 2, caps at both ends, wound outward: the
    // volume it encloses is the cylinder's, pi rho² × 2 (a little less for the polygon).
    const std::string bytes = readBytes((dir / "body.stl").string());
    const int n = r.json["triangles"].toInt();
    ASSERT_GT(n, 100);
    ASSERT_EQ(bytes.size(), 84u + 50u * unsigned(n));
    double volume = 0;
    int walls = 0;
    for (int t = 0; t < n; ++t) {
        float p[3][3];
        std::memcpy(p, bytes.data() + 84 + 50 * t + 12, sizeof p);
        bool low = false, high = false;
        for (const auto& q : p) {
            EXPECT_TRUE(q[2] == 0 || q[2] == 2) << q[2];
            low = low || q[2] == 0;
            high = high || q[2] == 2;
            EXPECT_LT(std::hypot(q[0] - cx, q[1] - cy), rho + 0.01);
        }
        if (low && high) {
            ++walls;
            for (const auto& q : p)
                EXPECT_NEAR(std::hypot(q[0] - cx, q[1] - cy), rho, 0.01);
        }
        volume += (double(p[0][0]) * (double(p[1][1]) * p[2][2] - double(p[1][2]) * p[2][1]) -
                   double(p[0][1]) * (double(p[1][0]) * p[2][2] - double(p[1][2]) * p[2][0]) +
                   double(p[0][2]) * (double(p[1][0]) * p[2][1] - double(p[1][1]) * p[2][0])) /
                  6;
    }
    EXPECT_GT(walls, 20);
    EXPECT_NEAR(volume, M_PI * rho * rho * 2, 0.03 * M_PI * rho * rho * 2);

    // Point by point, the same field reaches farther; the JSON says which form it is.
    const BoundaryRun point =
        boundary(QStringList{f} + kPublic145 + QStringList{"--feed", "0.013,-0.021,1"});
    EXPECT_EQ(point.json["form"].toString(), "point");
    EXPECT_TRUE(point.json["body"].isNull());
    EXPECT_NEAR(point.json["cylinder"].toObject()["radius"].toDouble(), std::sqrt(1.99), 0.02);

    // A span of fewer than three levels: the message of the exposure report.
    const BoundaryRun few = boundary(QStringList{f} + kPublic145 + QStringList{"--body", "0,0.6"});
    EXPECT_EQ(few.code, 1);
    const HeadlessRun report =
        runHeadless(QStringList{"--exposure", f} + kPublic145 + QStringList{"--body", "0,0.6"});
    EXPECT_EQ(few.err.substr(few.err.find(": ")),
              report.errText().substr(report.errText().find(": ")));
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
    // With the body average the picture shows its prism in place of the sphere.
    const QImage body = picture("body.png", {"--body", "-0.5,1", "--boundary"});
    ASSERT_EQ(body.size(), plain.size());
    EXPECT_NE(body, with);
    EXPECT_NE(body, picture("bodyplain.png", {"--body", "-0.5,1"}));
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
