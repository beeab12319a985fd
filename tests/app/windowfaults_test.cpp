// The window shows every set on its own grid, and its captions read whole.
#include "apptest.h"

#include "vrdraw.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QRadioButton>
#include <QStyle>

#include <gtest/gtest.h>

namespace {

// Writes a .vrd file with only the H set on nx x ny x nz points over -2..3 (Z 0..0.5).
void writeHOnly(const std::string& path, int nx, int ny, int nz) {
    // A store of its own, so writing the file leaves the store of the window alone.
    FieldStore s;
    GridSpec g;
    g.fieldKind = 1;
    g.xStart = -2;
    g.xStop = 3;
    g.nx = nx;
    g.yStart = -2;
    g.yStop = 3;
    g.ny = ny;
    g.zStart = 0;
    g.zStop = 0.5;
    g.nz = nz;
    s.h.grid = g;
    s.h.points = PointArray(std::size_t(g.pointTotal()));
    // The values count up from 0.5 in steps of 1, so 7 x 6 x 1 points run from 0.5 to 41.5. The
    // extremes are then taken from the points so that they agree with them.
    for (std::size_t i = 0; i < s.h.points.size(); ++i)
        s.h.points[i] = FieldPoint{.magnitude = 0.5 + double(i)};
    const Extremes x = extremesOf(s.h.points.span());
    s.h.max = x.max;
    s.h.min = x.min;
    s.h.loaded = s.anyLoaded = true;
    s.power = 100;
    // A failed ASSERT leaves only this helper; the calling test goes on and would fail when it
    // opens the file.
    ASSERT_EQ(saveVrdFile(s, path).status, SaveStatus::Saved);
}

} // namespace

TEST(WindowFaults, TheViewFollowsTheGridOfTheSetItShows) {
    const auto dir = appTempDir("grid-follows");
    writeVrd((dir / "e.vrd").string(), 4, 3, 2); // E over -1..1, Z 0..1
    writeHOnly((dir / "h.vrd").string(), 7, 6, 1);
    auto w = openWindow();
    w->FileOpen1Accept(QString::fromStdString((dir / "e.vrd").string()));
    w->FileOpen1Accept(QString::fromStdString((dir / "h.vrd").string()));
    FieldStore& s = fieldStore();
    // Opening the second file must keep the E set of the first, otherwise there would be nothing
    // to switch between.
    ASSERT_TRUE(s.e.loaded && s.h.loaded && s.currentIsH);
    struct Expect {
        const char* field;
        int radio;
        int32_t nx, ny, nz;
        double xStart, zStop;
    };
    // The sets differ in every count, and E comes round twice. The way back from H to E matters
    // most: H allows X indices up to 6, while E ends at 3, so an index or bar range left over from
    // H would point outside the E grid.
    const Expect cases[] = {
        {"E", 0, 4, 3, 2, -1, 1},
        {"H", 1, 7, 6, 1, -2, 0.5},
        {"E again", 0, 4, 3, 2, -1, 1},
    };
    for (const Expect& c : cases) {
        SCOPED_TRACE(c.field);
        auto* radio = w->FielRG->findChildren<QRadioButton*>()[c.radio];
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
        EXPECT_EQ(s.currentIsH, c.radio == 1);
        EXPECT_EQ(s.currentGrid.nx, c.nx);
        EXPECT_EQ(s.currentGrid.ny, c.ny);
        EXPECT_EQ(s.currentGrid.nz, c.nz);
        EXPECT_EQ(s.view.nx, c.nx);
        EXPECT_EQ(s.view.xStart, c.xStart);
        EXPECT_EQ(w->Engine->XStart, c.xStart);
        EXPECT_EQ(w->Engine->ZStop, c.zStop);
        EXPECT_EQ(w->XSliceTB->maximum(), c.nx - 1);
        EXPECT_EQ(w->YSliceTB->maximum(), c.ny - 1);
        EXPECT_LT(s.slice.x, c.nx);
        EXPECT_LT(s.slice.y, c.ny);
        EXPECT_LT(s.slice.z, c.nz);
        // The current points run from the chosen plane to the last one. E with plane 0 gives 4 x 3
        // x 2 = 24 points, with plane 1 only 12; H has one plane and gives 42.
        ASSERT_EQ(s.currentPoints().size(), std::size_t(c.nx * c.ny * (c.nz - s.slice.z)));
    }
}

namespace {

// Every shown caption of the window that does not read whole: a text wider or taller than its
// control leaves room for, or a control that its parent cuts off.
QStringList cutCaptions(QWidget* window) {
    QStringList cut;
    for (QWidget* c : window->findChildren<QWidget*>()) {
        // Visibility is taken relative to the window, so a control counts only if neither it nor a
        // parent below the window is hidden. Menus are skipped.
        if (!c->isVisibleTo(window) || c->inherits("QMenu") || c->inherits("QMenuBar"))
            continue;
        const QFontMetrics fm = c->fontMetrics();
        QString text;
        int extra = 0; // room beside the text: an indicator, a frame
        if (auto* b = qobject_cast<QAbstractButton*>(c)) {
            text = b->text();
            if (qobject_cast<QCheckBox*>(c))
                extra = c->style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                        c->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
            else if (qobject_cast<QRadioButton*>(c))
                extra = c->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                        c->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing);
            else
                extra = 8;
        } else if (auto* l = qobject_cast<QLabel*>(c)) {
            text = l->text();
        } else if (auto* g = qobject_cast<QGroupBox*>(c)) {
            text = g->title();
            extra = 8;
        } else {
            continue;
        }
        if (text.isEmpty())
            continue;
        const QString name = c->objectName() + " \"" + text + "\"";
        // The text is measured in the font of the control itself, and the room for the indicator
        // or frame is added to the width only.
        const int needW = fm.horizontalAdvance(text) + extra, needH = fm.height();
        if (c->width() < needW || c->height() < needH)
            cut << name + QString(" needs %1x%2, has %3x%4")
                              .arg(needW)
                              .arg(needH)
                              .arg(c->width())
                              .arg(c->height());
        // Goes through each parent up to the window, because a control can fit its direct parent
        // and still be cut off by one further out. Each parent that cuts it adds its own entry.
        for (QWidget* p = c->parentWidget(); p && p != window; p = p->parentWidget())
            if (!QRect(QPoint(0, 0), p->size())
                     .contains(QRect(c->mapTo(p, QPoint(0, 0)), c->size())))
                cut << name + " is cut by " + p->objectName();
    }
    return cut;
}

} // namespace

TEST(WindowFaults, CaptionsReadWholeAtTheDefaultSize) {
    auto w = openWindow();
    ASSERT_EQ(w->frameGeometry().size(), QSize(660, 480));
    // Comparing the joined list with an empty text makes a failure print each cut caption with its
    // sizes.
    EXPECT_EQ(cutCaptions(w.get()).join("; ").toStdString(), "");
    // The 2D controls that replace the zoom bar.
    QTest::mouseClick(w->SliceCB, Qt::LeftButton, {}, QPoint(6, w->SliceCB->height() / 2));
    EXPECT_EQ(cutCaptions(w.get()).join("; ").toStdString(), "");
}

TEST(WindowFaults, CaptionsReadWholeAtAScaleFactorOf1point5) {
    // The variable is set only for the child process below. It keeps that process from starting
    // another one if this test should ever run there.
    if (qEnvironmentVariableIsSet("VIREO_TEST_SCALED"))
        GTEST_SKIP() << "the scaled run itself";
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Qt reads the scale factor when the application object is created, so it cannot be changed in
    // this process. The same program is started again with it and runs just the test above.
    env.insert("QT_SCALE_FACTOR", "1.5");
    env.insert("VIREO_TEST_SCALED", "1");
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(),
            {"--gtest_filter=WindowFaults.CaptionsReadWholeAtTheDefaultSize"});
    ASSERT_TRUE(p.waitForFinished(60000));
    // The test program exits with a code other than 0 when a check fails, and its output then
    // tells which caption was cut.
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString();
}

TEST(WindowFaults, FileDialogFiltersReadOnce) {
    auto w = openWindow();
    QFileDialog open;
    open.setOption(QFileDialog::DontUseNativeDialog);
    // The handler sets up the dialog without showing it. The whole filter text is compared, so a
    // list of patterns that appeared twice would fail.
    w->FileOpen1BeforeExecute(open);
    EXPECT_EQ(open.nameFilters().first(), "Field files (*.vrd *.csv *.out *.nec *.wzk)");
    QString filter;
    w->ExecDialog = [&filter](QDialog& d) {
        filter = static_cast<QFileDialog&>(d).nameFilters().first();
        // Answers as Cancel, so only the filter is read and no file is written.
        return false;
    };
    w->Save1Click();
    EXPECT_EQ(filter, "(*.vrd)");
}
