// What follows the cut beyond the views: the exposure's status answer and 100 % line over a
// vertical plane, the readout's point, the exports, and --cut of every headless mode.
#include "apptest.h"
#include "comparefeature.h"
#include "componentsfeature.h"
#include "contour.h"
#include "csvexport.h"
#include "cutfeature.h"
#include "exportfeature.h"
#include "exposure.h"
#include "exposurefeature.h"
#include "geometry.h"
#include "grid.h"
#include "headlessrun.h"
#include "loadfile.h"
#include "pick.h"
#include "readout.h"
#include "readoutfeature.h"
#include "standinhost.h"
#include "vrdfile.h"
#include "wires.h"

#include <QCheckBox>
#include <QLabel>
#include <QProcess>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// 3 x 3 x 3 points over -1 .. 1 m (x, y) and 0 .. 1 m (z): |E| = 27.7 V/m (the ICNIRP 2020
// public level at 145 MHz) x (0.5, 1, 1.5) up the levels at X index 0, a tenth of it elsewhere.
FieldStore verticalExposureField() {
    FieldStore s;
    GridSpec g;
    g.xStart = g.yStart = -1;
    g.xStop = g.yStop = 1;
    g.zStop = 1;
    g.nx = g.ny = g.nz = 3;
    s.e.grid = g;
    s.e.points = PointArray(27);
    for (int iz = 0; iz < 3; ++iz)
        for (int iy = 0; iy < 3; ++iy)
            for (int ix = 0; ix < 3; ++ix) {
                const double m = 27.7 * (0.5 + 0.5 * iz) * (ix == 0 ? 1 : 0.1);
                s.e.points[std::size_t(recordIndex(3, 3, ix, iy, iz))] = FieldPoint{
                    .x = ix - 1.0, .y = iy - 1.0, .z = 0.5 * iz, .ampX = m, .magnitude = m};
            }
    const Extremes x = extremesOf(s.e.points.span());
    s.e.max = x.max;
    s.e.min = x.min;
    s.e.loaded = s.anyLoaded = true;
    s.power = 1;
    return s;
}

struct ProcessRun {
    int code;
    std::string out, err;
};

ProcessRun vireo(const QStringList& args) {
    const HeadlessRun r = runHeadless(args);
    return {r.code, r.out.toStdString(), r.errText()};
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

TEST(CutFeatures, ExposureAnswerAndLineOverAVerticalPlane) {
    StandInHost host;
    ExposureFeature feature{host};
    feature.build();
    feature.languageChanged();
    FieldStore& s = host.store();
    s = verticalExposureField();
    makeSetCurrent(s, false);
    s.slice = {0, 1, 0};
    s.cut = CutAxis::X; // the Y–Z plane through X index 0
    s.selectCutPlane();
    ExposureSetup c;
    c.standard = int(ExposureStandard::Icnirp2020);
    c.people = int(ExposurePeople::Public);
    c.fields = int(ExposureFields::E);
    c.mhz = 145;
    ASSERT_TRUE(feature.setExposure(c));
    // Q = (|E| / 27.7)^2: 25 %, 100 % (within) and 225 % up the plane; the top row is over.
    const QString answer = feature.readoutOf(nullptr).value_or("none");
    EXPECT_TRUE(answer.contains("Largest Q(E) = 225 % at x = -1 m, y = -1 m, z = 1 m"))
        << answer.toStdString();
    EXPECT_TRUE(answer.contains("over 100 %: 3 points, y -1 .. 1 m, z 1 .. 1 m"))
        << answer.toStdString();
    // Another plane of the same cut: nothing over (the answer is not the last one's).
    s.slice.x = 1;
    s.selectCutPlane();
    EXPECT_TRUE(feature.readoutOf(nullptr).value_or("").contains("no point over 100 %"));
    // The level through the top: its own answer in x and y.
    s.cut = CutAxis::Z;
    s.slice.z = 2;
    s.selectCutPlane();
    EXPECT_TRUE(
        feature.readoutOf(nullptr).value_or("").contains("over 100 %: 3 points, x -1 .. -1 m, y "
                                                         "-1 .. 1 m"));

    // The 100 % line of the Y–Z plane at X 0: where 100 % turns to 225 %, the row of z = 0.5 m,
    // across the whole plane. The plane spans 2 m (Y) by 1 m (Z): the row lies at scene y 0,
    // from scene x -0.5 to 0.5.
    s.cut = CutAxis::X;
    s.slice.x = 0;
    s.selectCutPlane();
    TVRDRAW& e = *host.engine();
    e.SetPlane(planeExtents(s.currentGrid, s.cut), s.plane());
    e.SetScaleRange(2.25, 225.0); // the ends the window's scale takes from the shown values
    const std::vector<ContourSegment> line = contourSegments(e, s.currentPoints(), 100.0);
    ASSERT_FALSE(line.empty());
    double from = 1, to = -1;
    for (const ContourSegment& k : line) {
        EXPECT_NEAR(k.y0, 0.0, 1e-12);
        EXPECT_NEAR(k.y1, 0.0, 1e-12);
        from = std::min({from, k.x0, k.x1});
        to = std::max({to, k.x0, k.x1});
    }
    EXPECT_NEAR(from, -0.5, 1e-12);
    EXPECT_NEAR(to, 0.5, 1e-12);

    // The readout's point of the plane: (column, row) is (iy, iz).
    const FieldPoint* p = planePoint(s, 2, 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p, &s.e.points[std::size_t(recordIndex(3, 3, 0, 2, 1))]);
    EXPECT_EQ(planePoint(s, 0, 3), nullptr); // beyond the top row
}

// The readout and a click in a vertical plane seen face on: the point is the plane's (Y, Z).
TEST(CutFeatures, ReadoutAndClickInAVerticalPlane) {
    const auto dir = appTempDir("cut-readout");
    const std::string data = (dir / "f.vrd").string();
    FieldStore f = verticalExposureField();
    ASSERT_EQ(saveVrdFile(f, data).status, SaveStatus::Saved);
    auto w = openWindow();
    ASSERT_TRUE(w->OpenDataFile(QString::fromStdString(data)));
    w->Vp2->trigger();                                // "2D Pattern": face on
    w->feature<CutFeature>()->CutItems[2]->trigger(); // Y–Z through X 1
    ASSERT_TRUE(waitFor([&] { return !w->ResizeTimer->isActive(); }));
    const TVRDRAW& e = *w->Engine;
    // Point (y 1, z 0.5) of the plane: |E| = 27.7 x 1 / 10 = 2.77 V/m, 20 log10(2.77e6) =
    // 128.85 dBuV/m, and 20 log10(2.77 / 41.55) = -23.5 dB below the field's maximum.
    const UnitFrame u = unitFrame(e.XStart, e.XStop, e.YStart, e.YStop);
    const ViewCamera cam{double(w->VRGLPan->width()),
                         double(w->VRGLPan->height()),
                         e.Distance,
                         e.Elevation,
                         e.Azimuth,
                         w->ZoomFactor};
    const PanelPoint px = panelPointOf(cam, {u.sceneX(1.0), u.sceneY(0.5), -1});
    const QPoint at(int(std::lround(px.x)), int(std::lround(px.y)));
    QLabel* label = w->feature<ReadoutFeature>()->ReadoutLb;
    QTest::mouseMove(w->VRGLPan, at);
    const std::string want = "(0, 1, 0.5) m  |E| 2.77 V/m, 128.8 dBuV/m, -23.5 dB";
    waitFor([&] { return label->text().toStdString() == want; }, 1000);
    EXPECT_EQ(label->text().toStdString(), want);
    // A click moves the bars of the plane's two axes, Y and Z; the plane stays.
    QTest::mouseClick(w->VRGLPan, Qt::LeftButton, {}, at);
    const FieldStore& s = fieldStore();
    EXPECT_EQ(s.slice.x, 1);
    EXPECT_EQ(s.slice.y, 2);
    EXPECT_EQ(s.slice.z, 1);
    EXPECT_EQ(s.currentPoints().data(), s.e.points.data() + 1);
}

// The wires in a vertical plane: projected onto it, a wire up Z runs up the plane; where one
// passes through the plane it is marked.
TEST(CutFeatures, WiresLieInThePlanesAxes) {
    TVRDRAW e;
    GridSpec g;
    g.xStart = g.yStart = -1;
    g.xStop = g.yStop = 1;
    g.zStop = 2;
    g.nx = g.ny = g.nz = 5;
    e.SetPlane(planeExtents(g, CutAxis::Y), planeLayout(g, CutAxis::Y));
    e.ViewMode = 1; // from above: at the pattern's top
    const WireLine mast{0.5, 0.25, 0, 0.5, 0.25, 2, false};
    const DrawList d = wiresGeometry(e, std::span(&mast, 1));
    const Primitive& l = *d.primsOf(PrimKind::Lines).front();
    ASSERT_EQ(l.vertexCount(), 2u);
    // The X–Z plane spans 2 m (X) by 2 m (Z), centred on (0, 1): x 0.5 at 0.25, z 0 .. 2 at
    // -0.5 .. 0.5.
    EXPECT_FLOAT_EQ(l.xyz[0], 0.25f);
    EXPECT_FLOAT_EQ(l.xyz[1], -0.5f);
    EXPECT_FLOAT_EQ(l.xyz[3], 0.25f);
    EXPECT_FLOAT_EQ(l.xyz[4], 0.5f);
    EXPECT_TRUE(d.primsOf(PrimKind::Quads).empty()); // no plane chosen yet: nothing crosses

    // A wire across Y at x 0, z 1 passes through the plane y = 0 (Y index 2): a mark there,
    // at scene (0, 0); the mast beside the plane (y 0.25) does not.
    e.ZSlice = 2;
    const WireLine wires[] = {mast, {0, -1, 1, 0, 1, 1, false}};
    const DrawList c = wiresGeometry(e, wires);
    const auto marks = c.primsOf(PrimKind::Quads);
    ASSERT_EQ(marks.size(), 1u);
    ASSERT_EQ(marks.front()->vertexCount(), 4u);
    EXPECT_FLOAT_EQ(marks.front()->xyz[0], -0.012f);
    EXPECT_FLOAT_EQ(marks.front()->xyz[1], -0.012f);
    EXPECT_FLOAT_EQ(marks.front()->xyz[6], 0.012f);
    // The crossings by hand: an end on the plane counts, a wire in the plane does not.
    const WireLine touching[] = {{1, 2, 1, 3, 4, 3, false}, {0, 0, 1, 5, 5, 1, false}};
    const std::vector<PlaneCrossing> x = planeCrossings(touching, 1.0);
    ASSERT_EQ(x.size(), 1u);
    EXPECT_DOUBLE_EQ(x[0].u, 1);
    EXPECT_DOUBLE_EQ(x[0].v, 2);
}

// A comparison and a component in a vertical plane: each point of the plane pairs with its own
// record. B is A times (1 + ix), so across the Y–Z plane through X index 2 the difference is
// 20 log10(1 / 3) = -9.54 dB everywhere; |X| is the magnitude of this field (its only part).
TEST(CutFeatures, ComparisonAndComponentReadThePlanesOwnRecords) {
    const auto dir = appTempDir("cut-compare");
    const std::string a = (dir / "a.vrd").string(), b = (dir / "b.vrd").string();
    FieldStore fa = verticalExposureField();
    ASSERT_EQ(saveVrdFile(fa, a).status, SaveStatus::Saved);
    FieldStore fb = verticalExposureField();
    for (FieldPoint& p : fb.e.points.span())
        p.magnitude *= 2 + p.x; // x = ix - 1
    fb.e.max *= 3;
    ASSERT_EQ(saveVrdFile(fb, b).status, SaveStatus::Saved);
    auto w = openWindow();
    ASSERT_TRUE(w->OpenDataFile(QString::fromStdString(a)));
    w->feature<CutFeature>()->CutItems[2]->trigger();
    w->XSliceTB->setValue(2);
    ASSERT_TRUE(w->feature<CompareFeature>()->compareWith(QString::fromStdString(b)))
        << w->LastMessage.toStdString();
    const FieldStore& s = fieldStore();
    const PointValueRule* rule = w->Engine->ValueRule;
    ASSERT_NE(rule, nullptr);
    int seen = 0;
    forEachPlanePoint(s.currentPoints(), s.plane(), [&](int32_t, int32_t, const FieldPoint& p) {
        EXPECT_NEAR(rule->valueAt(p), 20 * std::log10(1.0 / 3), 1e-9);
        ++seen;
    });
    EXPECT_EQ(seen, 9);
    w->feature<CompareFeature>()->CompareOff1Click();
    w->feature<ComponentsFeature>()->CompX1->trigger();
    rule = w->Engine->ValueRule;
    ASSERT_NE(rule, nullptr);
    forEachPlanePoint(s.currentPoints(), s.plane(), [&](int32_t r, int32_t, const FieldPoint& p) {
        EXPECT_DOUBLE_EQ(rule->valueAt(p), 0.1 * 27.7 * (0.5 + 0.5 * r));
    });
}

// The window's exports follow the cut: the profile up Z and the whole vertical plane.
TEST(CutFeatures, FileExportsFollowTheCut) {
    const auto dir = appTempDir("cut-exports");
    const std::string data = (dir / "f.vrd").string();
    FieldStore f = verticalExposureField();
    ASSERT_EQ(saveVrdFile(f, data).status, SaveStatus::Saved);
    auto w = openWindow();
    ASSERT_TRUE(w->OpenDataFile(QString::fromStdString(data)));
    w->feature<CutFeature>()->CutItems[1]->trigger(); // X–Z through Y 1
    FieldStore& s = fieldStore();
    ASSERT_EQ(s.slice.x, 1);
    ASSERT_EQ(s.slice.y, 1);
    struct Case {
        bool profile, alongX;
        CsvExport want;
    };
    // The slice: the X–Z plane; the profile along X: the plane's row at level 0; the other
    // profile: up Z through X 1.
    const Case cases[] = {{false, true, {false, CsvAlong::Plane, 1, 1, 0, 0, CutAxis::Y}},
                          {true, true, {false, CsvAlong::X, 1, 1, 0, 0}},
                          {true, false, {false, CsvAlong::Z, 1, 1, 0, 0}}};
    const fs::path out = dir / "out.csv";
    for (const Case& k : cases) {
        w->SliceCB->setChecked(k.profile);
        w->SliceCBClick();
        (k.alongX ? w->SliceXRB : w->SliceYRB)->setChecked(true);
        fs::remove(out);
        CsvExport want = k.want;
        want.dataMax = w->Engine->DataMax;
        EXPECT_TRUE(w->feature<ExportFeature>()->exportCsvTo(k.profile,
                                                             QString::fromStdString(out.string())));
        EXPECT_EQ(readFile(out), csvExportText(s, want));
    }
}

// --cut of every headless mode: the plane it names, a single level refused, a bad word.
TEST(CutFeatures, EveryHeadlessModeTakesTheCut) {
    const auto dir = appTempDir("cut-headless");
    const std::string data = (dir / "f.vrd").string(), flat = (dir / "flat.vrd").string();
    FieldStore f = verticalExposureField();
    ASSERT_EQ(saveVrdFile(f, data).status, SaveStatus::Saved);
    writeVrd(flat, 3, 3, 1);
    const QString d = QString::fromStdString(data);
    auto path = [&](const char* name) { return QString::fromStdString((dir / name).string()); };

    // --exposure: the planes through each X, with their boxes in Y and Z.
    const ProcessRun x = vireo({"--exposure", d, "--standard", "icnirp2020", "--people", "public",
                                "--frequency", "145", "--cut", "x"});
    EXPECT_EQ(x.code, 2) << x.err;
    EXPECT_NE(x.out.find("\"cut\": \"x\""), std::string::npos) << x.out;
    EXPECT_NE(x.out.find("{\"x\": -1, \"max\": {\"q\": 2.25"), std::string::npos) << x.out;
    EXPECT_NE(x.out.find("\"over\": 3, \"box\": {\"y\": [-1, 1], \"z\": [1, 1]}"),
              std::string::npos)
        << x.out;
    EXPECT_NE(x.out.find("{\"x\": 0, \"max\": {\"q\": 0.0225"), std::string::npos) << x.out;
    const ProcessRun z = vireo(
        {"--exposure", d, "--standard", "icnirp2020", "--people", "public", "--frequency", "145"});
    EXPECT_EQ(z.out.find("\"cut\""), std::string::npos); // the default output as before
    EXPECT_NE(z.out.find("{\"z\": 1, "), std::string::npos) << z.out;

    // --export-csv: the vertical line through IX, IY.
    const ProcessRun c = vireo(
        {"--export-csv", path("up.csv"), d, "--cut", "y", "--along", "z", "--slice", "0,2,0"});
    ASSERT_EQ(c.code, 0) << c.err;
    CsvExport up{false, CsvAlong::Z, 0, 2, 0, f.e.max};
    EXPECT_EQ(readFile(dir / "up.csv"), csvExportText(f, up));
    const ProcessRun p = vireo(
        {"--export-csv", path("p.csv"), d, "--cut", "x", "--along", "plane", "--slice", "2,0,0"});
    ASSERT_EQ(p.code, 0) << p.err;
    CsvExport plane{false, CsvAlong::Plane, 2, 0, 0, f.e.max, CutAxis::X};
    EXPECT_EQ(readFile(dir / "p.csv"), csvExportText(f, plane));

    // --export-image and --export-frames draw the plane; --cut z is the default picture.
    ASSERT_EQ(vireo({"--export-image", path("z.png"), d}).code, 0);
    ASSERT_EQ(vireo({"--export-image", path("z2.png"), d, "--cut", "z"}).code, 0);
    ASSERT_EQ(vireo({"--export-image", path("y.png"), d, "--cut", "y", "--mode", "top"}).code, 0);
    EXPECT_EQ(readFile(dir / "z.png"), readFile(dir / "z2.png"));
    EXPECT_NE(readFile(dir / "z.png"), readFile(dir / "y.png"));
    for (const char* cut : {"x", "z"}) {
        const QString folder = path(cut);
        const ProcessRun frames = vireo(
            {"--export-frames", folder, d, "--frames", "2", "--component", "inst", "--cut", cut});
        ASSERT_EQ(frames.code, 0) << frames.err;
        EXPECT_TRUE(fs::exists(dir / cut / "frame-001.png"));
    }
    EXPECT_NE(readFile(dir / "x" / "frame-000.png"), readFile(dir / "z" / "frame-000.png"));

    for (const QStringList& bad :
         {QStringList{"--export-image", path("n.png"), QString::fromStdString(flat), "--cut", "y"},
          QStringList{"--export-csv", path("n.csv"), QString::fromStdString(flat), "--cut", "x"},
          QStringList{"--exposure", QString::fromStdString(flat), "--standard", "fcc", "--people",
                      "public", "--frequency", "145", "--cut", "y"}}) {
        SCOPED_TRACE(bad.join(' ').toStdString());
        const ProcessRun r = vireo(bad);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("needs more than one Z level"), std::string::npos) << r.err;
    }
    for (const QStringList& bad :
         {QStringList{"--export-image", path("n.png"), d, "--cut", "xz"},
          QStringList{"--export-csv", path("n.csv"), d, "--cut", "xz"},
          QStringList{"--export-csv", path("n.csv"), d, "--cut", "y", "--along", "y"},
          QStringList{"--exposure", d, "--standard", "fcc", "--people", "public", "--cut", "q"}}) {
        SCOPED_TRACE(bad.join(' ').toStdString());
        EXPECT_EQ(vireo(bad).code, 1);
    }
}
