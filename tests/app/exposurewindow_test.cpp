// Scale > "Exposure...": the dialog's checks, the scale it switches on, the readout, leaving it
// through Lin / dB / dBuV, and the frequency kept with a report.
#include "everyday_fixture.h"
#include "readoutfeature.h"

#include "contour.h"
#include "exposurefeature.h"
#include "numfmt.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <fstream>

namespace {

struct Answer {
    int standard = 0, people = 0, fields = 2;
    QString mhz = "145";
    bool accept = true;
};

// Answers the dialog; `okEnabled` and `red` tell what the dialog showed for the answer.
void answerWith(TVireoForm& w, const Answer& a, bool* okEnabled = nullptr, bool* red = nullptr,
                QString* mhzOffered = nullptr) {
    w.ExecDialog = [=](QDialog& dlg) {
        auto* f = dlg.findChild<QLineEdit*>("FrequencyEd");
        if (mhzOffered)
            *mhzOffered = f->text();
        dlg.findChild<QComboBox*>("StandardCB")->setCurrentIndex(a.standard);
        dlg.findChild<QComboBox*>("PeopleCB")->setCurrentIndex(a.people);
        dlg.findChild<QComboBox*>("FieldsCB")->setCurrentIndex(a.fields);
        f->setText(a.mhz);
        auto* ok = dlg.findChild<QPushButton*>();
        for (QPushButton* b : dlg.findChildren<QPushButton*>())
            if (b->text().contains("OK"))
                ok = b;
        if (okEnabled)
            *okEnabled = ok->isEnabled();
        if (red)
            *red = f->styleSheet().contains("background");
        return a.accept;
    };
}

} // namespace

TEST(ExposureWindow, DialogSwitchesTheScaleOnAndLinLeavesIt) {
    const std::string file = (appTempDir("exposure-window") / "grid.vrd").string();
    writeEverydayVrd(file, /*withH=*/true, /*forExposure=*/true); // E 1 .. 40 V/m, H = E / 377
    auto w = openWindow();
    w->QuietMessages = true;
    w->FileOpen1Accept(QString::fromStdString(file));
    ASSERT_TRUE(fieldStore().anyLoaded);
    TVRDRAW& e = *w->Engine;

    // Bad values: the box turns red and OK is disabled; nothing changes.
    bool ok = true, red = false;
    for (const char* bad : {"abc", "-1", "0", "400000"}) {
        Answer a;
        a.mhz = bad;
        answerWith(*w, a, &ok, &red);
        w->feature<ExposureFeature>()->Exposure1->trigger();
        EXPECT_FALSE(ok) << bad;
        EXPECT_TRUE(red) << bad;
        EXPECT_FALSE(w->feature<ExposureFeature>()->exposureOn());
    }

    // ICNIRP 2020, general public, 145 MHz, both fields: H gives the larger quotient.
    answerWith(*w, Answer{}, &ok, &red);
    w->feature<ExposureFeature>()->Exposure1->trigger();
    EXPECT_TRUE(ok);
    EXPECT_FALSE(red);
    ASSERT_TRUE(w->feature<ExposureFeature>()->exposureOn());
    EXPECT_TRUE(w->feature<ExposureFeature>()->Exposure1->isChecked());
    EXPECT_EQ(e.ScaleMode, int32_t(ScaleKind::Exposure));
    const double top = 100 * std::pow(40 / (377 * 0.073), 2); // the largest value, percent
    EXPECT_NEAR(e.DataMax, top, 1e-9);
    EXPECT_EQ(e.DbTop, 10);
    const DrawList* contour = e.ListGeometry(e.ListPattern + TVRDRAW::SlotContour);
    ASSERT_TRUE(contour && contour->built);
    w->refreshReadout();
    EXPECT_TRUE(w->feature<ReadoutFeature>()->ReadoutLb->text().contains("Largest Q(E, H)"))
        << w->feature<ReadoutFeature>()->ReadoutLb->text().toStdString();
    EXPECT_TRUE(w->feature<ReadoutFeature>()->ReadoutLb->text().contains("ICNIRP 2020"));
    // Level 0 holds E = 1 .. 20: its largest quotient is H's at 20 / 377 A/m, none over 100 %.
    EXPECT_TRUE(w->feature<ReadoutFeature>()->ReadoutLb->text().contains(
        QString::fromStdString("= " + formatPercent(100 * std::pow(20 / (377 * 0.073), 2)) +
                               " % at x = 1 m, y = 0.6 m, z = 0 m")))
        << w->feature<ReadoutFeature>()->ReadoutLb->text().toStdString();
    EXPECT_TRUE(w->feature<ReadoutFeature>()->ReadoutLb->text().contains("no point over 100 %"));

    // The Scale group chooses none of its items while the exposure scale is on; clicking the
    // item that was chosen before leaves the exposure scale and shows that item again.
    auto checkedItems = [&] {
        QList<int> on;
        for (int i = 0; i < w->ScaleRG->count(); ++i)
            if (w->ScaleRG->button(i)->isChecked())
                on << i;
        return on;
    };
    const int before = w->ScaleRG->itemIndex();
    ASSERT_GE(before, 0);
    EXPECT_EQ(checkedItems(), QList<int>{});
    w->ScaleRG->button(before)->click();
    EXPECT_FALSE(w->feature<ExposureFeature>()->exposureOn());
    EXPECT_EQ(checkedItems(), QList<int>{before});
    answerWith(*w, Answer{});
    w->feature<ExposureFeature>()->Exposure1->trigger();
    ASSERT_TRUE(w->feature<ExposureFeature>()->exposureOn());
    EXPECT_EQ(checkedItems(), QList<int>{});

    // Lin leaves it, back to the scale and the magnitudes.
    w->Linear1->trigger();
    EXPECT_EQ(checkedItems(), QList<int>{0});
    EXPECT_FALSE(w->feature<ExposureFeature>()->exposureOn());
    EXPECT_FALSE(w->feature<ExposureFeature>()->Exposure1->isChecked());
    EXPECT_EQ(e.ScaleMode, 0);
    EXPECT_EQ(e.ValueRule, nullptr);
    EXPECT_FALSE(e.ListGeometry(e.ListPattern + TVRDRAW::SlotContour)->built);
    EXPECT_EQ(w->feature<ExposureFeature>()->ExposureChoice.mhz,
              145); // remembered for the next time

    // E alone: the H set, shown, gives the quotient of E at its points.
    Answer onlyE;
    onlyE.fields = 0;
    answerWith(*w, onlyE);
    w->feature<ExposureFeature>()->Exposure1->trigger();
    ASSERT_TRUE(w->feature<ExposureFeature>()->exposureOn());
    w->FielRG->setItemIndex(1);
    ASSERT_TRUE(fieldStore().currentIsH);
    EXPECT_NEAR(e.ValueRule->valueAt(fieldStore().h.points[39]), 100 * std::pow(40 / 27.7, 2),
                1e-9);
}

TEST(ExposureWindow, AReportBringsItsFrequencyAndANewFileKeepsTheScale) {
    const auto dir = appTempDir("exposure-report-window");
    std::ifstream in(std::string(VIREO_FIXTURES) + "/report_classic.out");
    std::string text{std::istreambuf_iterator<char>(in), {}};
    text.insert(0, "  - - - FREQUENCY - - -\n   FREQUENCY=  9.0000E+02 MHZ\n");
    const std::string report = (dir / "run.out").string();
    std::ofstream(report) << text;
    auto w = openWindow();
    w->QuietMessages = true;
    w->FileOpen1Accept(QString::fromStdString(report));
    ASSERT_TRUE(fieldStore().anyLoaded);
    ASSERT_TRUE(w->ShownFieldMHz.has_value());
    EXPECT_EQ(*w->ShownFieldMHz, 900);
    QString offered;
    Answer a;
    a.fields = 0;
    a.mhz = "900";
    answerWith(*w, a, nullptr, nullptr, &offered);
    w->feature<ExposureFeature>()->Exposure1->trigger();
    EXPECT_EQ(offered, "900");
    ASSERT_TRUE(w->feature<ExposureFeature>()->exposureOn());
    // A .vrd file has no frequency of its own: the scale stays with the last one, on the new sets.
    const std::string file = (dir / "grid.vrd").string();
    writeEverydayVrd(file, false, /*forExposure=*/true);
    w->FileOpen1Accept(QString::fromStdString(file));
    EXPECT_FALSE(w->ShownFieldMHz.has_value());
    ASSERT_TRUE(w->feature<ExposureFeature>()->exposureOn()) << w->LastMessage.toStdString();
    const FieldPoint& p = fieldStore().e.points[39];
    EXPECT_NEAR(w->Engine->ValueRule->valueAt(p), 100 * std::pow(40 / 41.25, 2),
                1e-6); // ICNIRP 2020, 900 MHz
}

// The dialog names the levels the quotients are taken against, and follows the people and the
// frequency as they are changed (values from the standard's table, worked by hand).
TEST(ExposureWindow, DialogShowsTheReferenceLevelsItUses) {
    const std::string file = (appTempDir("exposure-levels") / "grid.vrd").string();
    writeEverydayVrd(file, /*withH=*/true, /*forExposure=*/true);
    auto w = openWindow();
    w->QuietMessages = true;
    w->FileOpen1Accept(QString::fromStdString(file));
    ASSERT_TRUE(fieldStore().anyLoaded);
    QStringList seen;
    w->ExecDialog = [&](QDialog& dlg) {
        auto* levels = dlg.findChild<QLabel*>("LevelsLb");
        if (!levels)
            return false;
        dlg.findChild<QComboBox*>("StandardCB")->setCurrentIndex(0); // ICNIRP 2020
        dlg.findChild<QComboBox*>("PeopleCB")->setCurrentIndex(0);
        dlg.findChild<QLineEdit*>("FrequencyEd")->setText("145");
        seen << levels->text();
        dlg.findChild<QComboBox*>("PeopleCB")->setCurrentIndex(1);
        seen << levels->text();
        dlg.findChild<QComboBox*>("PeopleCB")->setCurrentIndex(0);
        for (const char* mhz : {"900", "0.5", "400000", "abc"}) {
            dlg.findChild<QLineEdit*>("FrequencyEd")->setText(mhz);
            seen << levels->text();
        }
        return false;
    };
    w->feature<ExposureFeature>()->Exposure1->trigger();
    const QStringList expected = {
        QString("Reference levels: E = 27.7 V/m, H = 0.073 A/m, S = 2 W/m\u00b2"),
        QString("Reference levels: E = 61 V/m, H = 0.16 A/m, S = 10 W/m\u00b2"),
        // 1.375 × √900, 0.0037 × √900, 900 / 200
        QString("Reference levels: E = 41.25 V/m, H = 0.111 A/m, S = 4.5 W/m\u00b2"),
        // 300 / 0.5^0.7 = 487.35, 2.2 / 0.5; no S below 30 MHz
        QString("Reference levels: E = 487.4 V/m, H = 4.4 A/m"),
        QString("No reference level at this frequency"), QString()};
    EXPECT_EQ(seen, expected);
}
