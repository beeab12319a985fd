#include "plotlayout.h"
#include "vrdraw.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <vector>

namespace {

QRgb rgbOf(ColorValue c) {
    return qRgb(redOf(c), greenOf(c), blueOf(c));
}

// An engine drawing into a 537 x 374 canvas over an 11 x 3 grid from -5 to 5 m.
struct PlotFixture : testing::Test {
    QImage img{537, 374, QImage::Format_RGB32};
    TVRDRAW engine;
    std::vector<FieldPoint> plane = std::vector<FieldPoint>(33);

    void SetUp() override {
        img.fill(Qt::red); // the plot must clear all of it
        engine.Canvas = &img;
        engine.PlotFont = QFont("DejaVu Sans", 8);
        engine.SetGrid(-5, 5, -5, 5, 0, 0, 11, 3, 1);
        engine.LinTop = 1.0;
        engine.SetScaleRange(0.0, 1.0);
        engine.UnitText = "V/m";
        // Row 1 rises from 0 to 0.9 and ends above the top of the scale.
        for (int k = 0; k < 11; ++k)
            plane[std::size_t(11 + k)].magnitude = k < 10 ? k / 10.0 : 2.0;
        for (int j = 0; j < 3; ++j)
            plane[std::size_t(j * 11 + 4)].magnitude = 0.5;
    }

    PlotRect rect() const {
        return {engine.PlotLeft, engine.PlotTop, engine.PlotWidth, engine.PlotHeight};
    }
    bool inRect(int x, int y) const {
        const PlotRect r = rect();
        return x >= r.left && x < r.left + r.width && y >= r.top && y < r.top + r.height;
    }
    int countColour(QRgb c, bool inside) const {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) == c && inRect(x, y) == inside)
                    ++n;
        return n;
    }
    // The picture of a failed test, for a look.
    void TearDown() override {
        if (HasFailure())
            img.save(QString(VIREO_BINARY_DIR "/") +
                     testing::UnitTest::GetInstance()->current_test_info()->name() + ".png");
    }
    bool anyBlackIn(int x0, int y0, int w, int h) const {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                if (img.valid(x, y) && qGray(img.pixel(x, y)) < 100)
                    return true;
        return false;
    }
};

} // namespace

TEST_F(PlotFixture, FrameGridAndCurveAlongX) {
    engine.PlotAxesDirty = true;
    engine.PlotAlongX(&img, plane, 1, false);
    EXPECT_FALSE(engine.PlotAxesDirty);
    const PlotRect r = rect();
    ASSERT_EQ(r.left, 50);
    ASSERT_GT(r.width, 0);
    ASSERT_EQ(r.width % 10, 0);
    ASSERT_EQ(r.height % 10, 0);

    EXPECT_EQ(img.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(536, 373), qRgb(255, 255, 255));
    // The frame: black just outside the rectangle on all four sides, never inside it.
    const int midX = r.left + r.width / 2 + 3, midY = r.top + r.height / 2 + 3;
    for (int d : {1, 2}) {
        EXPECT_EQ(img.pixel(r.left - d, midY), qRgb(0, 0, 0));
        EXPECT_EQ(img.pixel(r.left + r.width - 1 + d, midY), qRgb(0, 0, 0));
        EXPECT_EQ(img.pixel(midX, r.top - d), qRgb(0, 0, 0));
        EXPECT_EQ(img.pixel(midX, r.top + r.height - 1 + d), qRgb(0, 0, 0));
    }
    EXPECT_EQ(img.pixel(r.left - 3, midY), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(r.left + 1, r.top + 1), qRgb(255, 255, 255));

    // Dotted grey grid line on the third cell border: every other pixel.
    int grey = 0;
    const int gy = r.top + 3 * (r.height / 10);
    for (int x = r.left; x < r.left + r.width; ++x)
        grey += img.pixel(x, gy) == qRgb(170, 170, 170);
    EXPECT_GT(grey, r.width / 3);
    EXPECT_LT(grey, r.width * 2 / 3);

    // Curve in YFColor through each point, nothing of it outside the rectangle although
    // the last point lies far above the frame.
    const auto pts = curvePoints(engine.scaleState(), r, plane, 11, 3, 1, false);
    ASSERT_EQ(pts.size(), 11u);
    for (int k = 1; k < 10; ++k)
        EXPECT_EQ(img.pixel(pts[std::size_t(k)].x, pts[std::size_t(k)].y), rgbOf(engine.YFColor))
            << "point " << k;
    EXPECT_EQ(countColour(rgbOf(engine.YFColor), false), 0);
    EXPECT_EQ(countColour(rgbOf(engine.XFColor), true), 0);
    bool reachesTop = false; // the last segment leaves through the top edge
    for (int x = r.left; x < r.left + r.width; ++x)
        reachesTop = reachesTop || img.pixel(x, r.top) == rgbOf(engine.YFColor);
    EXPECT_TRUE(reachesTop);

    // Tick labels left of and below the frame, the position label on the title row.
    EXPECT_TRUE(anyBlackIn(0, r.top, r.left - 4, r.height));
    EXPECT_TRUE(anyBlackIn(r.left, r.top + r.height + 3, r.width, 12));
    const QFontMetrics fm(engine.PlotFont, &img);
    EXPECT_TRUE(anyBlackIn(fm.horizontalAdvance("H/(max H)dB") + 30, 0, 60, r.top - 3));
}

TEST_F(PlotFixture, CurveAlongYUsesXColour) {
    engine.PlotAlongY(&img, plane, 4, false);
    EXPECT_GT(countColour(rgbOf(engine.XFColor), true), 100);
    EXPECT_EQ(countColour(rgbOf(engine.YFColor), true), 0);
    // A constant 0.5 along Y: the middle of the rectangle.
    const PlotRect r = rect();
    EXPECT_EQ(img.pixel(r.left + r.width / 2, r.top + r.height / 2), rgbOf(engine.XFColor));
}

TEST_F(PlotFixture, NoLineSelectedDrawsTheFrameOnly) {
    engine.PlotAlongX(&img, plane, -1, false);
    const PlotRect r = rect();
    EXPECT_EQ(img.pixel(r.left - 1, r.top + 5), qRgb(0, 0, 0));
    EXPECT_EQ(countColour(rgbOf(engine.YFColor), true), 0);
    const QFontMetrics fm(engine.PlotFont, &img);
    EXPECT_FALSE(anyBlackIn(fm.horizontalAdvance("H/(max H)dB") + 30, 0, 60, r.top - 3));
}

TEST_F(PlotFixture, ZeroMagnitudeOnDbScaleStillDrawsTheCurve) {
    engine.ScaleMode = int32_t(ScaleKind::Db);
    engine.SetScaleRange(0.01, 1.0);
    engine.PlotAlongX(&img, plane, 1, false); // plane[11] is 0
    EXPECT_GT(countColour(rgbOf(engine.YFColor), true), 100);
    EXPECT_EQ(countColour(rgbOf(engine.YFColor), false), 0);
}

TEST_F(PlotFixture, RefreshDrawsTheFrameOnTheCanvas) {
    engine.RefreshPlotFrame(true);
    EXPECT_EQ(engine.PlotLeft, 50);
    EXPECT_EQ(img.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(49, engine.PlotTop + 10), qRgb(0, 0, 0));
    engine.Canvas = nullptr;
    engine.RefreshPlotFrame(false); // nothing to draw on: no effect
    engine.PlotAlongX(nullptr, plane, 1, false);
}

namespace {

// The labels of a layout drawn as the plot draws them, on white.
QImage labelsOnly(const QSize& size, const QFont& font, const std::vector<PlotLabel>& labels) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setFont(font);
    const QFontMetrics fm = p.fontMetrics();
    p.setPen(Qt::black);
    for (const PlotLabel& l : labels)
        p.drawText(QPoint(l.x, l.y + fm.ascent()), QString::fromStdString(l.text));
    return img;
}

int differingIn(const QImage& a, const QImage& b, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

} // namespace

// On an off-centre grid of unequal counts (41 x 21, X 0 .. 4, Y -3 .. -1) the user reads the
// axis of the projection under the frame and the position of the other slice above it.
TEST_F(PlotFixture, OffCentreGridLabelsTheAxisOfTheProjection) {
    engine.SetGrid(0, 4, -3, -1, 0, 0, 41, 21, 1);
    std::vector<FieldPoint> offCentre(41 * 21);
    for (std::size_t i = 0; i < offCentre.size(); ++i)
        offCentre[i].magnitude = 0.5;
    const PlotTextMetrics m{
        [this](const std::string& s) {
            return QFontMetrics(engine.PlotFont, &img).horizontalAdvance(QString::fromStdString(s));
        },
        [this](const std::string&) { return QFontMetrics(engine.PlotFont, &img).height(); }};
    const struct {
        bool alongY;
        int index;
        const char* first;
        const char* last;
        const char* position;
    } cases[] = {
        {false, 20, "0", "4", "Y = -1.0000 m"}, // the last row
        {true, 40, "-3", "-1", "X = 4.0000 m"}, // the last column
        {true, 10, "-3", "-1", "X = 1.0000 m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        if (c.alongY)
            engine.PlotAlongY(&img, offCentre, c.index, false);
        else
            engine.PlotAlongX(&img, offCentre, c.index, false);
        PlotFrameInput in;
        in.low = c.alongY ? -3 : 0;
        in.high = c.alongY ? -1 : 4;
        in.alongY = c.alongY;
        in.scale = engine.scaleState();
        in.unitText = "V/m";
        const PlotFrameLayout L = layoutPlotFrame(img.width(), img.height(), in, m);
        ASSERT_EQ(L.horizontalLabels.front().text, c.first);
        ASSERT_EQ(L.horizontalLabels.back().text, c.last);
        const PlotLabel pos =
            positionLabel(L.rect, c.alongY, c.alongY ? 4.0 * c.index / 40 : -1.0, m);
        ASSERT_EQ(pos.text, c.position);
        std::vector<PlotLabel> labels(L.horizontalLabels.begin(), L.horizontalLabels.end());
        labels.push_back(L.horizontalTitle);
        const QImage want = labelsOnly(img.size(), engine.PlotFont, labels);
        const int h = m.height("0");
        const int below = L.rect.top + L.rect.height + 3;
        EXPECT_EQ(differingIn(img, want, QRect(0, below, img.width(), h)), 0);
        const PlotLabel& t = L.horizontalTitle;
        EXPECT_EQ(t.text, c.alongY ? "Y(m)" : "X(m)");
        EXPECT_EQ(differingIn(img, want, QRect(t.x, t.y, img.width() - t.x, h)), 0);
        const QImage wantPos = labelsOnly(img.size(), engine.PlotFont, {pos});
        EXPECT_EQ(differingIn(img, wantPos, QRect(pos.x, pos.y, img.width() - pos.x, h)), 0);
        // The curve of the last line is drawn.
        EXPECT_GT(countColour(rgbOf(c.alongY ? engine.XFColor : engine.YFColor), true), 100);
    }
}
