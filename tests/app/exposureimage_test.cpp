// vireo --export-image --scale exposure: the picture with its 100 % line.
#include "apptest.h"

#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

int exportImage(const QStringList& args, QString* err = nullptr) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "QT_QPA_PLATFORM"})
        env.remove(v);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QString(VIREO_BINARY_DIR) + "/vireo", QStringList{"--export-image"} + args);
    if (!p.waitForFinished(60000))
        return -1;
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
}

// Pixels of `image` right of `left` whose colour is within 40 of (r, g, b) on every channel.
int pixelsLike(const QImage& image, int left, int r, int g, int b) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = left; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - r) < 40 && std::abs(c.green() - g) < 40 &&
                std::abs(c.blue() - b) < 40)
                ++n;
        }
    return n;
}

} // namespace

TEST(ExposureImage, TheHundredPercentLineInEveryView) {
    const auto dir = appTempDir("exposure-image");
    const QString dipole = QString(VIREO_BINARY_DIR) + "/dipole.vrd";
    const QStringList exposure = {"--scale",  "exposure",     "--standard",  "icnirp2020",
                                  "--people", "occupational", "--frequency", "145",
                                  "--slice",  "25,25,4"};
    struct Case {
        QStringList view;
        bool red; // the 2D profile draws the level in red, the 3D views in black
    };
    const Case cases[] = {{{"--mode", "top"}, false},
                          {{"--mode", "pattern"}, false},
                          {{"--mode", "flat"}, false},
                          {{"--view", "2d"}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view.join(' ').toStdString());
        const QString out = QString::fromStdString((dir / "x.png").string());
        QString err;
        ASSERT_EQ(exportImage(QStringList{out, dipole} + exposure + c.view, &err), 0)
            << err.toStdString();
        const QImage with(out);
        ASSERT_FALSE(with.isNull());
        ASSERT_EQ(exportImage(QStringList{out, dipole, "--slice", "25,25,4"} + c.view), 0);
        const QImage without(out);
        // Right of the colour scale (3D) or of the labels (2D).
        const int left = c.red ? 60 : 180;
        if (c.red) {
            EXPECT_GT(pixelsLike(with, left, 200, 0, 0), 300);
            EXPECT_EQ(pixelsLike(without, left, 200, 0, 0), 0);
        } else {
            EXPECT_GT(pixelsLike(with, left, 0, 0, 0), 100);
            EXPECT_EQ(pixelsLike(without, left, 0, 0, 0), 0);
        }
    }
    // The exposure options without the scale, and the scale without a frequency, are refused.
    QString err;
    EXPECT_EQ(exportImage({"/tmp/none.png", dipole, "--standard", "fcc"}, &err), 1);
    EXPECT_TRUE(err.contains("--standard needs --scale exposure")) << err.toStdString();
    EXPECT_EQ(exportImage({"/tmp/none.png", dipole, "--scale", "exposure", "--standard", "fcc",
                           "--people", "public"},
                          &err),
              1);
    EXPECT_TRUE(err.contains("frequency")) << err.toStdString();
}

// The 100 % line is bold and whole in every 3D view: many of its pixels lie inside a run of
// three dark pixels across it (a line of two pixels, or faint dashes cut by the surface, have
// few such pixels).
TEST(ExposureImage, TheHundredPercentLineIsBoldInEveryView) {
    const auto dir = appTempDir("exposure-bold");
    const QString dipole = QString(VIREO_BINARY_DIR) + "/dipole.vrd";
    const QString out = QString::fromStdString((dir / "x.png").string());
    for (const char* mode : {"pattern", "grid", "top", "flat"}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(exportImage({out, dipole, "--scale", "exposure", "--standard", "icnirp2020",
                               "--people", "occupational", "--frequency", "145", "--slice",
                               "25,25,4", "--mode", mode}),
                  0);
        const QImage im(out);
        ASSERT_FALSE(im.isNull());
        auto dark = [&](int x, int y) {
            if (x < 180 || y < 0 || x >= im.width() || y >= im.height())
                return false;
            const QColor c = im.pixelColor(x, y);
            return std::max({c.red(), c.green(), c.blue()}) < 60;
        };
        int all = 0, inside = 0;
        for (int y = 0; y < im.height(); ++y)
            for (int x = 180; x < im.width(); ++x)
                if (dark(x, y)) {
                    ++all;
                    if ((dark(x - 1, y) && dark(x + 1, y)) || (dark(x, y - 1) && dark(x, y + 1)))
                        ++inside;
                }
        // Before: 75 .. 378 pixels, 13 .. 132 inside; now 391 .. 778, 209 .. 513.
        EXPECT_GT(all, 300);
        EXPECT_GT(inside, 180);
        EXPECT_GT(inside, all / 3);
    }
}
