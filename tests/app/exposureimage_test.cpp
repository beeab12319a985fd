// vireo --export-image --scale exposure: the picture with its 100 % line.
#include "apptest.h"
#include "headlessrun.h"

#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

int exportImage(const QStringList& args, QString* err = nullptr) {
    const HeadlessRun r = runHeadless(QStringList{"--export-image"} + args);
    if (err)
        *err = QString::fromUtf8(r.err);
    return r.code;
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

// The exposure ramp in a top view of a field whose quotients span 100 %: along rows across the
// 100 % line every coloured pixel outside it (within) has a green-to-yellow hue, every one
// inside (over) an orange, red or magenta hue, with no blend between them beside the line.
TEST(ExposureImage, TheRampBreaksAtTheHundredPercentLine) {
    const auto dir = appTempDir("exposure-ramp");
    const QString dipole = QString(VIREO_BINARY_DIR) + "/dipole.vrd";
    const QString out = QString::fromStdString((dir / "x.png").string());
    ASSERT_EQ(
        exportImage({out, dipole, "--scale", "exposure", "--standard", "icnirp2020", "--people",
                     "occupational", "--frequency", "145", "--slice", "25,25,4", "--mode", "top"}),
        0);
    const QImage im(out);
    ASSERT_FALSE(im.isNull());
    auto dark = [&](int x, int y) {
        const QColor c = im.pixelColor(x, y);
        return std::max({c.red(), c.green(), c.blue()}) < 60;
    };
    // The 100 % line: the box of its dark pixels right of the colour scale.
    int x0 = im.width(), x1 = -1, y0 = im.height(), y1 = -1;
    for (int y = 0; y < im.height(); ++y)
        for (int x = 180; x < im.width(); ++x)
            if (dark(x, y)) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    ASSERT_GT(x1 - x0, 40);
    ASSERT_GT(y1 - y0, 40);
    const int cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, r = (x1 - x0) / 2;
    for (const int y : {cy - r / 2, cy + r / 2}) {
        SCOPED_TRACE(y);
        // From well outside the line to short of the vertical slice line at the centre.
        int lastWithin = -1, firstOver = -1, within = 0, over = 0, blend = 0;
        bool crossed = false;
        for (int x = std::max(180, cx - 2 * r); x < cx - 6; ++x) {
            const QColor c = im.pixelColor(x, y);
            if (dark(x, y) && lastWithin >= 0)
                crossed = true;
            if (c.saturation() < 120 || c.value() < 100)
                continue; // the line, the grid's grey, the white around the plot
            const int h = c.hue();
            const bool isWithin = h >= 52 && h <= 160;
            const bool isOver = h <= 42 || h >= 280;
            if (isWithin) {
                ++within;
                lastWithin = x;
                EXPECT_FALSE(crossed) << "within inside the line at x = " << x << ", hue " << h;
            } else if (isOver) {
                ++over;
                if (firstOver < 0)
                    firstOver = x;
                EXPECT_TRUE(crossed) << "over outside the line at x = " << x << ", hue " << h;
            } else {
                ++blend;
            }
        }
        EXPECT_GT(within, 10);
        EXPECT_GT(over, 10);
        EXPECT_LE(blend, 2);
        EXPECT_LT(firstOver - lastWithin, 10); // the break is the line, not a gradient
    }
}
