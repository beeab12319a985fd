// Scale > "dB range...": the bottom of the dB scales fixed below the maximum.
#include "dbrangefeature.h"
#include "everyday_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

// Lowest height of the surface list.
double lowestHeight(const TVRDRAW& e) {
    const DrawList* l = e.ListGeometry(e.ListPattern);
    double low = 1e9;
    if (l)
        for (const Primitive& p : l->prims)
            for (std::size_t i = 2; i < p.xyz.size(); i += 3)
                low = std::min(low, double(p.xyz[i]));
    return low;
}

} // namespace

TEST(DbRange, DialogFixesTheBottomAndGivesItBack) {
    const std::string file = (appTempDir("dbrange") / "grid.vrd").string();
    writeEverydayVrd(file);
    auto w = openWindow();
    w->FileOpen1Accept(QString::fromStdString(file));
    ASSERT_TRUE(fieldStore().anyLoaded);
    TVRDRAW& e = *w->Engine;
    ASSERT_EQ(e.ScaleMode, 1);
    ASSERT_EQ(e.DbBottom, -40); // 1 .. 40: the data span 32 dB
    EXPECT_NEAR(lowestHeight(e), 0.5 - 20 * std::log10(40.0) / 40, 1e-6);

    struct Answer {
        bool accept, own;
        int bottom;
    } answer{};
    int offered = 0;
    w->ExecDialog = [&](QDialog& dlg) {
        auto* own = dlg.findChild<QCheckBox*>("OwnRangeCB");
        auto* bottom = dlg.findChild<QSpinBox*>("DbBottomSE");
        offered = bottom->value();
        EXPECT_EQ(bottom->isEnabled(), !own->isChecked());
        own->setChecked(answer.own);
        bottom->setValue(answer.bottom);
        return answer.accept;
    };
    answer = {true, false, -20};
    w->feature<DbRangeFeature>()->DbRange1->trigger();
    EXPECT_EQ(offered, -40); // what the data span now
    EXPECT_EQ(e.DbRange, 20);
    EXPECT_EQ(e.DbBottom, -20);
    // Points more than 20 dB down (magnitudes below 4) lie on the bottom, not under the box.
    EXPECT_NEAR(lowestHeight(e), -0.5, 1e-6);
    EXPECT_EQ(e.DbuvTop, 153);
    EXPECT_EQ(e.DbuvBottom, 132);

    answer = {false, true, -60}; // cancelled: nothing changes
    w->feature<DbRangeFeature>()->DbRange1->trigger();
    EXPECT_EQ(offered, -20);
    EXPECT_EQ(e.DbBottom, -20);

    answer = {true, true, -60}; // the data's own range again
    w->feature<DbRangeFeature>()->DbRange1->trigger();
    EXPECT_EQ(e.DbRange, 0);
    EXPECT_EQ(e.DbBottom, -40);
    EXPECT_NEAR(lowestHeight(e), 0.5 - 20 * std::log10(40.0) / 40, 1e-6);
}
