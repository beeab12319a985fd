// The slice lines and the grid lines over a dense field, as the user sees them: in the window
// and in vireo --export-image, on a 401 x 401 grid (more than one point per pixel).
#include "apptest.h"
#include "headlessrun.h"

#include "glpanel.h"

#include <QAction>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A smooth hill on 401 x 401 points, one Z level.
void writeDenseHill(const std::string& path) {
    FieldStore s;
    GridSpec g;
    g.xStart = g.yStart = -1;
    g.xStop = g.yStop = 1;
    g.nx = g.ny = 401;
    g.nz = 1;
    g.power = 1;
    s.e.grid = g;
    s.e.points = PointArray(std::size_t(g.pointTotal()));
    std::size_t i = 0;
    for (int iy = 0; iy < g.ny; ++iy)
        for (int ix = 0; ix < g.nx; ++ix, ++i) {
            const double x = -1 + 2.0 * ix / 400, y = -1 + 2.0 * iy / 400;
            const double m = 1 + 100 * std::exp(-4 * (x * x + y * y));
            s.e.points[i] = FieldPoint{.x = x, .y = y, .magnitude = m};
        }
    const Extremes x = extremesOf(s.e.points.span());
    s.e.max = x.max;
    s.e.min = x.min;
    s.e.loaded = s.anyLoaded = true;
    s.power = 1;
    ASSERT_EQ(saveVrdFile(s, path).status, SaveStatus::Saved);
}

QRgb rgbOf(ColorValue c) {
    return qRgb(redOf(c), greenOf(c), blueOf(c));
}

// The longest count of pixels of exactly `c` in one row (or one column).
int longestPureLine(const QImage& img, QRgb c, bool rows) {
    const QImage a = img.convertToFormat(QImage::Format_RGB32);
    const int outer = rows ? a.height() : a.width(), inner = rows ? a.width() : a.height();
    int best = 0;
    for (int o = 0; o < outer; ++o) {
        int n = 0;
        for (int i = 0; i < inner; ++i)
            n += (a.pixel(rows ? i : o, rows ? o : i) & 0xFFFFFF) == (c & 0xFFFFFF);
        best = std::max(best, n);
    }
    return best;
}

// Colours other than the background in a patch of text: one for aliased strokes, many more for
// smoothed edges.
int textColours(const QImage& img, QRect r, QRgb back) {
    QSet<QRgb> seen;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = img.pixel(x, y) | 0xFF000000;
            if (p != (back | 0xFF000000))
                seen.insert(p);
        }
    return int(seen.size());
}

int runExport(const QStringList& args) {
    return runHeadless(QStringList{"--export-image"} + args, 120000).code;
}

} // namespace

// The surface spans about 200 pixels of the default view; a whole line keeps nearly all of
// them in its own colour (a broken one kept a few).
TEST(DenseSliceLines, WholeAndInTheirColoursInTheWindowAndTheExport) {
    const auto dir = appTempDir("dense-lines");
    const std::string file = (dir / "hill.vrd").string();
    writeDenseHill(file);
    auto w = openWindow();
    w->FileOpen1Accept(QString::fromStdString(file));
    ASSERT_TRUE(fieldStore().anyLoaded) << w->LastMessage.toStdString();
    ASSERT_TRUE(waitFor([&] { return !w->ResizeTimer->isActive(); }));
    const QRgb x = rgbOf(w->Engine->XColor), y = rgbOf(w->Engine->YColor);
    const struct {
        const char* mode;
        QAction* item;
        int least;
    } cases[] = {{"top", w->Vp2, 180}, {"pattern", w->Vp1, 120}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        c.item->trigger();
        const QImage shown = w->VRGLPan->grabFramebuffer();
        const QString out = QString::fromStdString((dir / (std::string(c.mode) + ".png")).string());
        ASSERT_EQ(runExport({out, QString::fromStdString(file), "--mode", c.mode}), 0);
        const QImage exported(out);
        for (const QImage* img : {&shown, &exported}) {
            SCOPED_TRACE(img == &shown ? "window" : "export");
            if (std::string(c.mode) == "top") {
                // Seen from above: the X line is a row, the Y line a column.
                EXPECT_GE(longestPureLine(*img, x, true), c.least);
                EXPECT_GE(longestPureLine(*img, y, false), c.least);
                // And so are the grid lines over the surface (at the middle of the view:
                // 768 pixels whole, 202 broken).
                const QImage a = img->convertToFormat(QImage::Format_RGB32);
                const QRgb rf = rgbOf(w->Engine->RFColor) | 0xFF000000;
                int grid = 0;
                for (int j = a.height() / 2 - 50; j < a.height() / 2 + 50; ++j)
                    for (int i = a.width() / 2 - 50; i < a.width() / 2 + 50; ++i)
                        grid += (a.pixel(i, j) | 0xFF000000) == rf;
                EXPECT_GE(grid, 500);
            } else {
                // Seen from the side the lines run aslant: count their pixels over the picture.
                int nx = 0, ny = 0;
                const QImage a = img->convertToFormat(QImage::Format_RGB32);
                for (int j = 0; j < a.height(); ++j)
                    for (int i = 0; i < a.width(); ++i) {
                        nx += (a.pixel(i, j) | 0xFF000000) == (x | 0xFF000000);
                        ny += (a.pixel(i, j) | 0xFF000000) == (y | 0xFF000000);
                    }
                EXPECT_GE(nx, 4 * c.least); // two lines (surface and wall), two pixels wide
                EXPECT_GE(ny, 4 * c.least);
            }
            // The colour scale's title keeps its smoothed edges: the text stays multisampled.
            EXPECT_GT(textColours(*img, QRect(0, 0, 40, 30), rgbOf(w->Engine->BackGr)), 3);
        }
    }
}
