// The example Yagi computed on a 3-D grid by nec2c: its boundary reaches farther ahead of the
// boom (+x, towards the director) than behind it (towards the reflector), and its surface file
// holds what the extent says.
#include "calctest.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

struct VireoRun {
    int code = -1;
    QByteArray out;
    std::string err;
};

VireoRun vireo(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    p.setProcessEnvironment(env);
    p.start(VIREO_BINARY_DIR "/vireo", args);
    VireoRun r;
    if (!p.waitForFinished(120000))
        return r;
    r.code = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

} // namespace

TEST(YagiBoundary, LongerAheadOfTheBoomThanBehind) {
    const auto dir = calcTempDir("yagi-boundary");
    const QString field = q(dir / "yagi.vrd");
    const VireoRun calc =
        vireo({"--calculate", VIREO_SOURCE_DIR "/examples/yagi2m.nec", field, "--x", "-3,3,30",
               "--y", "-2,2,20", "--z", "-1.5,1.5,15", "--field", "eh", "--power", "100"});
    ASSERT_EQ(calc.code, 0) << calc.err;
    const QString vtp = q(dir / "yagi.vtp");
    const VireoRun b = vireo(
        {"--boundary", field, "--level", "100", "--field", "e", "--feed", "0,0,0", "--out", vtp});
    ASSERT_EQ(b.code, 2) << b.err;
    const QJsonObject j = QJsonDocument::fromJson(b.out).object();
    ASSERT_TRUE(j["closed"].toBool()) << b.out.toStdString();
    const QJsonObject x = j["extent"].toObject();
    const double ahead = x["+x"].toObject()["distance"].toDouble();
    const double behind = x["-x"].toObject()["distance"].toDouble();
    // The reflector lies 0.42 m behind the feed: the boundary goes past it, and the beam
    // carries it more than twice as far ahead.
    EXPECT_GT(behind, 0.42);
    EXPECT_GT(ahead, 2 * behind);
    // The elements lie along Y, symmetric about the boom: so is the boundary (to a grid step).
    EXPECT_NEAR(x["+y"].toObject()["distance"].toDouble(),
                x["-y"].toObject()["distance"].toDouble(), 0.2);
    std::ifstream in(dir / "yagi.vtp", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(bytes.rfind("<?xml", 0), 0u);
    EXPECT_NE(bytes.find("NumberOfPolys=\"" + std::to_string(j["triangles"].toInt()) + "\""),
              std::string::npos);
}
