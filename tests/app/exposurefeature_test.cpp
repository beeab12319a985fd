// The exposure feature on a stand-in host, without a window: where its item goes, the scale it
// switches on with quotients worked out by hand, its readout, giving way to another quantity,
// a choice that does not fit, a new field and its settings section.
#include "apptest.h"
#include "exposure.h"
#include "exposurefeature.h"
#include "inifile.h"
#include "scale.h"
#include "standinhost.h"

#include <gtest/gtest.h>

namespace {

// ICNIRP 2020, general public, 30 to 400 MHz: 27.7 V/m and 0.073 A/m.
constexpr double kLevelE = 27.7, kLevelH = 0.073;

// A 2 x 2 plane at z = 0 over -1 .. 1 m: |E| half the level, the level, twice the level, zero
// (records in grid order: (-1, -1), (1, -1), (-1, 1), (1, 1)); the H set, when asked for, is
// the same in units of its own level.
void loadPlane(FieldStore& store, bool withE, bool withH) {
    FieldStore s;
    GridSpec g;
    g.xStart = g.yStart = -1;
    g.xStop = g.yStop = 1;
    g.nx = g.ny = 2;
    g.nz = 1;
    const double scale[4] = {0.5, 1, 2, 0};
    for (FieldSet* set : {&s.e, &s.h}) {
        if ((set == &s.e && !withE) || (set == &s.h && !withH))
            continue;
        const double level = set == &s.e ? kLevelE : kLevelH;
        set->grid = g;
        set->points = PointArray(4);
        for (std::size_t i = 0; i < 4; ++i)
            set->points[i] = FieldPoint{.x = i % 2 ? 1.0 : -1.0,
                                        .y = i < 2 ? -1.0 : 1.0,
                                        .ampX = scale[i] * level,
                                        .magnitude = scale[i] * level};
        set->max = 2 * level;
        set->min = 0;
        set->loaded = true;
    }
    s.anyLoaded = true;
    s.power = 100;
    const std::string file = (appTempDir("exposure-feature") / "plane.vrd").string();
    ASSERT_EQ(saveVrdFile(s, file).status, SaveStatus::Saved);
    std::string error;
    ASSERT_TRUE(loadVrdFile(store, file, error)) << error;
}

ExposureSetup icnirp2020Public(int fields) {
    ExposureSetup c;
    c.standard = int(ExposureStandard::Icnirp2020);
    c.people = int(ExposurePeople::Public);
    c.fields = fields;
    c.mhz = 145;
    return c;
}

// Another quantity the views may show.
struct OtherQuantity : DerivedQuantity {
    void giveWay() override {}
    std::string valueName() const override { return "other"; }
};

struct Rig {
    StandInHost host;
    ExposureFeature feature{host};
    Rig() {
        feature.build();
        feature.languageChanged();
    }
};

} // namespace

TEST(ExposureFeature, ScaleInPercentOfTheLevelAndItsReadout) {
    Rig r;
    // The item follows the scale items.
    const QList<QAction*> items = r.host.menu(WindowMenu::Scale)->actions();
    ASSERT_EQ(items.indexOf(r.feature.Exposure1), items.indexOf(r.host.scaleItem(2)) + 1);
    EXPECT_EQ(r.feature.Exposure1->text(), "Exposure...");

    loadPlane(r.host.store(), true, false);
    ASSERT_TRUE(r.feature.setExposure(icnirp2020Public(int(ExposureFields::E))));
    EXPECT_TRUE(r.feature.exposureOn());
    EXPECT_TRUE(r.feature.Exposure1->isChecked());
    EXPECT_TRUE(r.host.quantity().shows(r.feature));
    const TVRDRAW& e = *r.host.engine();
    ASSERT_NE(e.ValueRule, nullptr);
    EXPECT_EQ(e.ScaleMode, int32_t(ScaleKind::Exposure));
    EXPECT_EQ(e.UnitText, "%");
    EXPECT_FALSE(r.host.linearTopEnabled());
    EXPECT_GT(r.host.listsBuilt, 0);
    // Q = (|E| / 27.7 V/m)^2, in percent: 25, 100, 400 and 0.
    const FieldSet& set = r.host.store().e;
    const double percent[4] = {25, 100, 400, 0};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(e.ValueRule->valueAt(set.points[i]), percent[i]) << i;
    EXPECT_EQ(r.feature.valueName(), "Q (% of reference level)");

    // The slice: the largest quotient and where, and the one point over 100 % (the level
    // itself is within it).
    const QString slice = r.feature.readoutOf(nullptr).value_or("none");
    EXPECT_TRUE(slice.contains("Largest Q(E) = 400 % at x = -1 m, y = 1 m")) << slice.toStdString();
    EXPECT_TRUE(slice.contains("over 100 %: 1 points, x -1 .. -1 m, y 1 .. 1 m"))
        << slice.toStdString();
    EXPECT_TRUE(slice.contains("145 MHz")) << slice.toStdString();
    // ICNIRP 2020's local level at 145 MHz, 62 V/m: the 2 × 27.7 V/m point is (55.4 / 62)².
    EXPECT_TRUE(slice.contains("local levels (Table 7): largest Q = 79.84 % at x = -1 m, y = 1 m, "
                               "z = 0 m, 0 points over 100 %"))
        << slice.toStdString();
    const QString point = r.feature.readoutOf(&set.points[0]).value_or("none");
    EXPECT_TRUE(point.contains("Q(E) = 25 % of the reference level")) << point.toStdString();
    EXPECT_TRUE(r.host.messages.isEmpty());

    // Lin leaves the scale, back to the window's choice.
    const int before = r.host.chosenScales;
    r.host.scaleItem(0)->trigger();
    EXPECT_FALSE(r.feature.exposureOn());
    EXPECT_EQ(e.ValueRule, nullptr);
    EXPECT_EQ(r.host.quantity().shown(), nullptr);
    EXPECT_EQ(r.host.chosenScales, before + 1);
    EXPECT_FALSE(r.feature.readoutOf(nullptr).has_value());
}

TEST(ExposureFeature, GivesWayToAnotherQuantityAndRefusesWhatDoesNotFit) {
    Rig r;
    loadPlane(r.host.store(), true, false);
    ASSERT_TRUE(r.feature.setExposure(icnirp2020Public(int(ExposureFields::E))));
    OtherQuantity other;
    r.host.quantity().take(other);
    EXPECT_FALSE(r.feature.exposureOn());
    EXPECT_FALSE(r.feature.Exposure1->isChecked());
    EXPECT_EQ(r.host.engine()->ValueRule, nullptr);
    EXPECT_TRUE(r.host.quantity().shows(other));

    // E and H asked for, E alone loaded: refused with a message, nothing changed.
    EXPECT_FALSE(r.feature.setExposure(icnirp2020Public(int(ExposureFields::EH))));
    ASSERT_EQ(r.host.messages.size(), 1);
    EXPECT_FALSE(r.feature.exposureOn());
    EXPECT_TRUE(r.host.quantity().shows(other));
    // ... and the exposure taking the views makes the other quantity give way.
    ASSERT_TRUE(r.feature.setExposure(icnirp2020Public(int(ExposureFields::E))));
    EXPECT_TRUE(r.host.quantity().shows(r.feature));

    // E and H on different grids: "E and H" refused, naming both grids; either alone is fine.
    loadPlane(r.host.store(), true, true);
    r.host.store().h.grid.yStop = 3;
    r.host.messages.clear();
    EXPECT_FALSE(r.feature.setExposure(icnirp2020Public(int(ExposureFields::EH))));
    ASSERT_EQ(r.host.messages.size(), 1);
    EXPECT_TRUE(r.host.messages[0].contains(
        "Y: 2 points from -1 to 1 m for E, 2 points from -1 to 3 m for H"))
        << r.host.messages[0].toStdString();
    EXPECT_TRUE(r.feature.setExposure(icnirp2020Public(int(ExposureFields::E))));
    EXPECT_TRUE(r.feature.setExposure(icnirp2020Public(int(ExposureFields::H))));
}

TEST(ExposureFeature, ANewFieldKeepsTheChoiceOnItsOwnSets) {
    Rig r;
    loadPlane(r.host.store(), true, false);
    ASSERT_TRUE(r.feature.setExposure(icnirp2020Public(int(ExposureFields::E))));
    // The next file holds H alone, at 146 MHz: the same standard on its H set, quietly.
    r.host.store() = FieldStore{};
    loadPlane(r.host.store(), false, true);
    r.host.mhz = 146;
    r.feature.fieldLoaded();
    ASSERT_TRUE(r.feature.exposureOn());
    EXPECT_TRUE(r.host.messages.isEmpty());
    const FieldSet& h = r.host.store().h;
    EXPECT_DOUBLE_EQ(r.host.engine()->ValueRule->valueAt(h.points[2]), 400);
    const QString slice = r.feature.readoutOf(nullptr).value_or("none");
    EXPECT_TRUE(slice.contains("Largest Q(H) = 400 %")) << slice.toStdString();
    EXPECT_TRUE(slice.contains("146 MHz")) << slice.toStdString();
}

// The plane marked peak: every quotient half of the rms one; the power scales it; the readout
// names the convention; another source on the grid adds its quotient.
TEST(ExposureFeature, PeakPowerAndAnotherSource) {
    Rig r;
    loadPlane(r.host.store(), true, false);
    FieldSet& set = r.host.store().e;
    set.meta.amplitude = AmplitudeConvention::Peak;
    ASSERT_TRUE(r.feature.setExposure(icnirp2020Public(int(ExposureFields::E))));
    const double peakPercent[4] = {12.5, 50, 200, 0};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(r.host.engine()->ValueRule->valueAt(set.points[i]), peakPercent[i]) << i;
    QString slice = r.feature.readoutOf(nullptr).value_or("none");
    EXPECT_TRUE(slice.contains("peak amplitudes, judged as rms")) << slice.toStdString();
    EXPECT_TRUE(slice.contains("100 W")) << slice.toStdString();
    // 400 W: four times the quotient; with a duty factor of 0.5, twice.
    ExposureSetup c = icnirp2020Public(int(ExposureFields::E));
    c.powerW = 400;
    c.duty = 0.5;
    ASSERT_TRUE(r.feature.setExposure(c));
    EXPECT_DOUBLE_EQ(r.host.engine()->ValueRule->valueAt(set.points[1]), 100);
    // Taken as rms on request.
    c = icnirp2020Public(int(ExposureFields::E));
    c.amplitude = 2;
    ASSERT_TRUE(r.feature.setExposure(c));
    EXPECT_DOUBLE_EQ(r.host.engine()->ValueRule->valueAt(set.points[1]), 100);
    // Not stated: rms, and the readout says so.
    set.meta.amplitude = AmplitudeConvention::NotStated;
    ASSERT_TRUE(r.feature.setExposure(icnirp2020Public(int(ExposureFields::E))));
    slice = r.feature.readoutOf(nullptr).value_or("none");
    EXPECT_TRUE(slice.contains("not stated: taken as rms")) << slice.toStdString();

    // The same plane as a second source (its file: rms not stated, 100 W) at 145 MHz: the
    // quotients double.
    const auto dir = appTempDir("exposure-feature-sources");
    const std::string file = (dir / "plane.vrd").string();
    ASSERT_EQ(saveVrdFile(r.host.store(), file).status, SaveStatus::Saved);
    ASSERT_TRUE(r.feature.addExposureSource(file, 145, 0, 1))
        << (r.host.messages.isEmpty() ? "" : r.host.messages.back().toStdString());
    EXPECT_DOUBLE_EQ(r.host.engine()->ValueRule->valueAt(set.points[0]), 50);
    EXPECT_EQ(r.feature.extraSources().size(), 1u);
    slice = r.feature.readoutOf(nullptr).value_or("none");
    EXPECT_TRUE(slice.contains("the sources at the largest total: 400 % + 400 %"))
        << slice.toStdString();
    EXPECT_TRUE(slice.contains("largest Q = 159.7 %")) << slice.toStdString(); // twice 79.84
    // A source on another grid is refused with a message.
    const std::string far = (dir / "other.vrd").string();
    writeVrd(far, 3, 1, 1);
    EXPECT_FALSE(r.feature.addExposureSource(far, 145, 0, 1));
    EXPECT_FALSE(r.host.messages.isEmpty());
    EXPECT_EQ(r.feature.extraSources().size(), 1u);
    EXPECT_TRUE(r.feature.ClearSources1->isEnabled());
    r.feature.ClearSources1->trigger();
    EXPECT_FALSE(r.feature.ClearSources1->isEnabled());
    EXPECT_TRUE(r.feature.extraSources().empty());
    EXPECT_DOUBLE_EQ(r.host.engine()->ValueRule->valueAt(set.points[0]), 25);
    // E alone at 145 MHz: the zone rule says the assessment is incomplete.
    EXPECT_TRUE(r.feature.zoneText().startsWith("Incomplete"))
        << r.feature.zoneText().toStdString();
}

// A 2 x 1 x 5 tower, z = 0 .. 2 m, Q at x = -1: 0.5, 1.5, 1.0, 0.4, 9 by level, at x = 1: 0.1.
// Averaged over a person from 0 to 1.8 m every level shows (0.5 + 1.5 + 1 + 0.4) / 4 = 85 %.
TEST(ExposureFeature, TheBodyAverageIsShownOnEveryLevel) {
    Rig r;
    FieldStore s;
    GridSpec g;
    g.xStart = -1;
    g.xStop = 1;
    g.nx = 2;
    g.ny = 1;
    g.nz = 5;
    g.zStop = 2;
    const double q[5] = {0.5, 1.5, 1.0, 0.4, 9};
    s.e.grid = g;
    s.e.points = PointArray(10);
    for (std::size_t i = 0; i < 10; ++i) {
        const double m = kLevelE * std::sqrt(i % 2 ? 0.1 : q[i / 2]);
        s.e.points[i] = FieldPoint{
            .x = i % 2 ? 1.0 : -1.0, .z = 0.5 * double(i / 2), .ampX = m, .magnitude = m};
    }
    s.e.loaded = s.anyLoaded = true;
    s.power = 100;
    const std::string file = (appTempDir("exposure-feature-body") / "tower.vrd").string();
    ASSERT_EQ(saveVrdFile(s, file).status, SaveStatus::Saved);
    std::string error;
    ASSERT_TRUE(loadVrdFile(r.host.store(), file, error)) << error;
    ExposureSetup c = icnirp2020Public(int(ExposureFields::E));
    c.body = true;
    c.bodyZ0 = 0;
    c.bodyHeight = 1.8;
    ASSERT_TRUE(r.feature.setExposure(c));
    const FieldSet& set = r.host.store().e;
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_NEAR(r.host.engine()->ValueRule->valueAt(set.points[i]), i % 2 ? 10 : 85, 1e-9) << i;
    const QString slice = r.feature.readoutOf(nullptr).value_or("none");
    EXPECT_TRUE(slice.contains("averaged over a person's height, z 0 .. 1.8 m (4 levels)"))
        << slice.toStdString();
    EXPECT_TRUE(slice.contains("Largest Q(E) = 85 %")) << slice.toStdString();
    // Two levels only: refused with a message, nothing changed.
    c.bodyHeight = 0.6;
    EXPECT_FALSE(r.feature.setExposure(c));
    ASSERT_FALSE(r.host.messages.isEmpty());
    EXPECT_TRUE(r.host.messages.back().contains("at least three"));
}

TEST(ExposureFeature, SettingsSection) {
    Rig r;
    TIniFile ini = TIniFile::fromText("[Other]\nA=1\n");
    r.feature.writeSettings(ini);
    EXPECT_FALSE(ini.SectionExists("Exposure")); // nothing chosen: no section
    loadPlane(r.host.store(), true, false);
    ExposureSetup c;
    c.standard = int(ExposureStandard::Fcc);
    c.people = int(ExposurePeople::Occupational);
    c.fields = int(ExposureFields::E);
    c.mhz = 300;
    ASSERT_TRUE(r.feature.setExposure(c));
    r.feature.writeSettings(ini);
    Rig next;
    next.feature.readSettings(TIniFile::fromText(ini.text()));
    const ExposureSetup& read = next.feature.ExposureChoice;
    EXPECT_EQ(read.standard, c.standard);
    EXPECT_EQ(read.people, c.people);
    EXPECT_EQ(read.fields, c.fields);
    EXPECT_EQ(read.mhz, 300);
    // Values out of range are kept in range; a frequency that is no frequency is the default.
    next.feature.readSettings(
        TIniFile::fromText("[Exposure]\nStandard=7\nPeople=-3\nField=9\nFrequencyMHz=-5\n"));
    EXPECT_EQ(next.feature.ExposureChoice.standard, 2);
    EXPECT_EQ(next.feature.ExposureChoice.people, 0);
    EXPECT_EQ(next.feature.ExposureChoice.fields, 2);
    EXPECT_EQ(next.feature.ExposureChoice.mhz, 145);
}
