// The antenna in the window (File > Show antenna..., View > Antenna, the readout's distance)
// and two fields compared (File > Compare with..., Field > Compare off, the readout, the grid
// message), and vireo --compare.
#include "antennafeature.h"
#include "apptest.h"
#include "comparecmd.h"
#include "comparefeature.h"
#include "exportimage.h"
#include "geometry.h"
#include "glpanel.h"
#include "infocmd.h"
#include "pick.h"
#include "readoutfeature.h"
#include "uitext.h"

#include <QAction>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>

#include <cmath>

namespace fs = std::filesystem;

namespace {

// A .vrd file of one E plane of 3 x 2 points from -1..1 with the given magnitudes (and an H
// set of the magnitudes `h`, when given).
void writeE(const std::string& path, const std::vector<double>& magnitudes, int nx = 3,
            const std::vector<double>& h = {}) {
    // The field is built in memory and saved through saveVrdFile, so the tests open a file in the
    // program's own format.
    FieldStore s;
    GridSpec g;
    g.xStart = -1;
    g.xStop = 1;
    g.nx = nx;
    g.yStart = -1;
    g.yStop = 1;
    // The number of rows follows from the number of values, which must be a multiple of nx. Both
    // nx and ny have to be at least 2, because the steps below divide by nx - 1 and ny - 1.
    g.ny = int32_t(magnitudes.size()) / nx;
    g.nz = 1;
    s.e.grid = g;
    s.e.points = PointArray(magnitudes.size());
    for (std::size_t i = 0; i < magnitudes.size(); ++i) {
        FieldPoint& p = s.e.points[i];
        p = FieldPoint{};
        // X runs fastest. With nx = 3 and two rows, i = 4 gives column 1 and row 1, so the point
        // is at x = 0, y = 1.
        p.x = -1 + 2.0 * double(i % std::size_t(nx)) / (nx - 1);
        p.y = -1 + 2.0 * double(i / std::size_t(nx)) / (g.ny - 1);
        p.magnitude = magnitudes[i];
    }
    // Taken after the loop, since the extremes come from the finished points.
    const Extremes x = extremesOf(s.e.points.span());
    s.e.max = x.max;
    s.e.min = x.min;
    s.e.loaded = s.anyLoaded = true;
    if (!h.empty()) {
        s.h.grid = g;
        s.h.points = PointArray(h.size());
        for (std::size_t i = 0; i < h.size(); ++i) {
            // Copies the E point for its coordinates and then replaces the magnitude, so `h` must
            // not hold more values than `magnitudes`.
            s.h.points[i] = s.e.points[i];
            s.h.points[i].magnitude = h[i];
        }
        s.h.loaded = true;
        const Extremes xh = extremesOf(s.h.points.span());
        s.h.max = xh.max;
        s.h.min = xh.min;
    }
    s.power = 100;
    // A fatal assertion may stand here because the function returns void. It leaves this function
    // alone; the calling test carries on.
    ASSERT_EQ(saveVrdFile(s, path).status, SaveStatus::Saved);
}

// A dipole along Y at x = 0.5 m, z = 0, in 5 segments fed in the middle.
const char* kDeck = "CM dipole\nCE\nGW 1 5 0.5 -0.5 0 0.5 0.5 0 0.001\nGE 0\nEX 0 1 3 0 1 0\n"
                    "FR 0 1 0 0 145 0\nEN\n";

// The tests read the built-in English texts, whatever language a test before them chose.
std::unique_ptr<TVireoForm> englishWindow() {
    setUiTexts({});
    return openWindow();
}

bool haveNec2c() {
    // Looks through PATH, so tests that need the program can be skipped or shortened where it is
    // not installed.
    return !QStandardPaths::findExecutable("nec2c").isEmpty();
}

} // namespace

// Goes through a whole comparison in the window: dB ratio, linear difference, readout, switching
// off, and its end when another field opens.
TEST(Compare, DifferenceOnASymmetricScaleAndBack) {
    const fs::path dir = appTempDir("compare-window");
    const std::string a = (dir / "a.vrd").string(), b = (dir / "b.vrd").string();
    // Point by point against the second file: 1/1, 10/1, 1/10, 2/1, 0/1 and 1/0, or 0, +20, -20
    // and about +6 dB. The last two have no ratio in dB because one side is zero.
    writeE(a, {1, 10, 1, 2, 0, 1});
    writeE(b, {1, 1, 10, 1, 1, 0});
    auto w = englishWindow();
    ASSERT_TRUE(w->OpenDataFile(QString::fromStdString(a)));
    ASSERT_EQ(w->ScaleRG->itemIndex(), 1); // dB
    // Kept to show that the comparison adds to the caption, and that switching it off restores
    // exactly this text.
    const QString caption = w->windowTitle();
    ASSERT_TRUE(w->feature<CompareFeature>()->compareWith(QString::fromStdString(b)))
        << w->LastMessage.toStdString();
    // On screen: what is shown and file B, in the caption and the colour scale's title.
    EXPECT_EQ(w->windowTitle(), caption + "  A/B, B: b.vrd");
    EXPECT_EQ(w->Engine->ScaleUnitText().toStdString().find("A/B dB") != std::string::npos, true)
        << w->Engine->ScaleUnitText().toStdString();
    EXPECT_TRUE(w->feature<CompareFeature>()->comparing());
    EXPECT_TRUE(w->feature<CompareFeature>()->CompareOff1->isEnabled());
    ASSERT_NE(w->Engine->ValueRule, nullptr);
    EXPECT_TRUE(w->Engine->CenteredScale);
    // The dB setting is still selected, but the ratio is already in dB, so the engine draws it on
    // a linear scale. Taking the logarithm again would be wrong, and negative values would have
    // none.
    EXPECT_EQ(w->Engine->ScaleMode, 0);
    EXPECT_EQ(w->Engine->UnitText, "A/B dB");
    // The largest defined difference is 20 dB: the scale runs from -20 to +20 dB.
    EXPECT_DOUBLE_EQ(w->Engine->LinTop, 20);
    const FieldSet& e = fieldStore().e;
    // The rule takes a point of the field shown and gives its difference from B, so the points in
    // the store keep the magnitudes of A.
    EXPECT_NEAR(w->Engine->ValueRule->valueAt(e.points[1]), 20, 1e-12);
    EXPECT_NEAR(w->Engine->ValueRule->valueAt(e.points[2]), -20, 1e-12);

    // Lin: |A| - |B| in V/m.
    w->ScaleRG->setItemIndex(0);
    EXPECT_EQ(w->Engine->ScaleMode, 0);
    EXPECT_EQ(w->Engine->UnitText, "|A|-|B| V/m");
    EXPECT_EQ(w->windowTitle(), caption + "  |A|-|B|, B: b.vrd");
    // 10 - 1 = 9 here, and 1 - 10 = -9 at the next point, so the largest size is 9 and the scale
    // is symmetric about zero.
    EXPECT_DOUBLE_EQ(w->Engine->ValueRule->valueAt(e.points[1]), 9);
    EXPECT_DOUBLE_EQ(w->Engine->LinTop, 9);
    // Back to dB, because the readout is first checked for the ratio.
    w->ScaleRG->setItemIndex(1);

    // The readout over point (1, 0) of the top view: both values and the difference.
    w->Vp2->trigger();
    QTest::qWait(50);
    // Copies the window's present size and view, so that the projection below finds the pixel
    // where this point is drawn. It has to be filled after the top view has been set.
    ViewCamera cam;
    cam.width = w->VRGLPan->width();
    cam.height = w->VRGLPan->height();
    cam.distance = w->Engine->Distance;
    cam.elevation = w->Engine->Elevation;
    cam.azimuth = w->Engine->Azimuth;
    cam.zoom = w->ZoomFactor;
    const UnitFrame f = unitFrame(-1, 1, -1, 1);
    // The target is the point at x = 0, y = -1, where A is 10 and B is 1.
    const PanelPoint at = panelPointOf(cam, {f.sceneX(0), f.sceneY(-1), -1});
    // From elsewhere first: a pointer already at the target moves nowhere.
    QTest::mouseMove(w->VRGLPan, QPoint(int(at.x) + 40, int(at.y) + 40));
    QTest::qWait(50);
    QTest::mouseMove(w->VRGLPan, QPoint(int(at.x), int(at.y)));
    // The readout does not have to follow within the mouse call itself, so the text is polled
    // while events are handled.
    ASSERT_TRUE(waitFor([&] {
        return w->feature<ReadoutFeature>()->ReadoutLb->text().contains("A/B");
    })) << w->feature<ReadoutFeature>()->ReadoutLb->text().toStdString();
    const QString text = w->feature<ReadoutFeature>()->ReadoutLb->text();
    EXPECT_TRUE(text.contains("|E| 10 V/m")) << text.toStdString();
    EXPECT_TRUE(text.contains("B = 1 V/m")) << text.toStdString();
    EXPECT_TRUE(text.contains("A/B = +20.00 dB")) << text.toStdString();
    EXPECT_FALSE(text.contains("A - B"));
    // The pointer stays where it is: changing the scale alone has to refresh the readout.
    w->ScaleRG->setItemIndex(0);
    ASSERT_TRUE(waitFor([&] {
        return w->feature<ReadoutFeature>()->ReadoutLb->text().contains("A - B = +9 V/m");
    })) << w->feature<ReadoutFeature>()->ReadoutLb->text().toStdString();
    EXPECT_FALSE(w->feature<ReadoutFeature>()->ReadoutLb->text().contains("A/B"));
    w->ScaleRG->setItemIndex(1);

    // Everything the comparison replaced must come back: caption, value rule, logarithmic scale,
    // unit, and the maximum of A, which is 10.
    w->feature<CompareFeature>()->CompareOff1->trigger();
    EXPECT_EQ(w->windowTitle(), caption);
    EXPECT_FALSE(w->feature<CompareFeature>()->comparing());
    EXPECT_EQ(w->Engine->ValueRule, nullptr);
    EXPECT_FALSE(w->Engine->CenteredScale);
    EXPECT_EQ(w->Engine->ScaleMode, 1);
    EXPECT_EQ(w->Engine->UnitText, "dB");
    EXPECT_DOUBLE_EQ(w->Engine->DataMax, 10);
    EXPECT_FALSE(w->feature<CompareFeature>()->CompareOff1->isEnabled());

    // Opening another field ends a comparison.
    ASSERT_TRUE(w->feature<CompareFeature>()->compareWith(QString::fromStdString(b)));
    ASSERT_TRUE(w->OpenDataFile(QString::fromStdString(b)));
    EXPECT_FALSE(w->feature<CompareFeature>()->comparing());
    EXPECT_EQ(w->Engine->ValueRule, nullptr);
    // ... and the new field's scale is that of its magnitudes, as when it is opened alone.
    const double top = w->Engine->LinTop, bottom = w->Engine->DbBottom;
    EXPECT_FALSE(w->Engine->CenteredScale);
    ASSERT_TRUE(w->OpenDataFile(QString::fromStdString(b)));
    EXPECT_DOUBLE_EQ(top, w->Engine->LinTop);
    EXPECT_DOUBLE_EQ(bottom, w->Engine->DbBottom);
}

// Three comparisons that must fail, for the grid, the kind of field and a missing file. The state
// is checked after all of them.
TEST(Compare, AnotherGridOrKindSaysSoAndChangesNothing) {
    const fs::path dir = appTempDir("compare-mismatch");
    const std::string a = (dir / "a.vrd").string(), b = (dir / "b.vrd").string();
    const std::string h = (dir / "h.vrd").string();
    writeE(a, {1, 2, 3, 4, 5, 6});
    // The same six values over the same extent, so neither the number of points nor the limits
    // differ; the grids are told apart by the count along each axis.
    writeE(b, {1, 2, 3, 4, 5, 6}, 2); // 2 x 3 points
    writeVrd(h, 3, 2, 1, 100, true, false);
    auto w = englishWindow();
    ASSERT_TRUE(w->OpenDataFile(QString::fromStdString(a)));
    // Saved to show at the end that the scale still belongs to the first field.
    const double top = w->Engine->DataMax;
    EXPECT_FALSE(w->feature<CompareFeature>()->compareWith(QString::fromStdString(b)));
    EXPECT_EQ(w->LastMessage.toStdString(),
              b + ": not on the grid of the shown field (X: 3 points from -1 to 1 m here, 2 "
                  "points from -1 to 1 m there; Y: 2 points from -1 to 1 m here, 3 points from "
                  "-1 to 1 m there)");
    EXPECT_FALSE(w->feature<CompareFeature>()->compareWith(QString::fromStdString(h)));
    // The shown field is E and this file has none, so the reason given is the kind of field and
    // not the grid.
    EXPECT_EQ(w->LastMessage.toStdString(), h + ": no E field to compare with");
    EXPECT_FALSE(w->feature<CompareFeature>()->compareWith(
        QString::fromStdString((dir / "none.vrd").string())));
    EXPECT_TRUE(w->LastMessage.contains("none.vrd"));
    EXPECT_FALSE(w->feature<CompareFeature>()->comparing());
    EXPECT_EQ(w->Engine->ValueRule, nullptr);
    // A comparison would have set this to 0, so 1 shows that none was started even in part.
    EXPECT_EQ(w->Engine->ScaleMode, 1);
    EXPECT_EQ(w->Engine->DataMax, top);
}

// Follows the wires from loading through hiding and a failed load until a field is opened.
TEST(Antenna, DeckBesideAFieldDrawnUntilAnotherFieldOpens) {
    if (!haveNec2c())
        GTEST_SKIP() << "nec2c is not installed";
    const fs::path dir = appTempDir("antenna-window");
    const std::string a = (dir / "a.vrd").string(), deck = (dir / "dipole.nec").string();
    const std::string bad = (dir / "bad.nec").string();
    writeE(a, {1, 2, 3, 4, 5, 6});
    writeFileBytes(deck, kDeck);
    // This wire asks for zero segments and has no length or radius.
    writeFileBytes(bad, "CM nothing\nCE\nGW 1 0 0 0 0 0 0 0 0\nGE 0\nEN\n");
    auto w = englishWindow();
    ASSERT_TRUE(w->OpenDataFile(QString::fromStdString(a)));
    EXPECT_FALSE(w->feature<AntennaFeature>()->Antenna1->isEnabled());
    ASSERT_TRUE(w->feature<AntennaFeature>()->showAntennaFile(QString::fromStdString(deck)))
        << w->LastMessage.toStdString();
    EXPECT_TRUE(w->feature<AntennaFeature>()->Antenna1->isEnabled());
    EXPECT_TRUE(w->feature<AntennaFeature>()->Antenna1->isChecked());
    // Each of the five segments becomes one entry, in order along Y. The EX card feeds segment 3
    // of wire 1, which is index 2 here, and the outer ends are those given on the GW card.
    ASSERT_EQ(w->Engine->Wires.size(), 5u);
    EXPECT_TRUE(w->Engine->Wires[2].feed);
    EXPECT_NEAR(w->Engine->Wires.front().y1, -0.5, 1e-4);
    EXPECT_NEAR(w->Engine->Wires.back().y2, 0.5, 1e-4);
    EXPECT_TRUE(w->Engine->SceneGeom[TVRDRAW::SlotAntenna].built);

    // The readout at point (0, 0) (x = -1, y = -1, z = 0): sqrt(1.5² + 0.5²) m from the end.
    const FieldPoint& p = fieldStore().e.points[0];
    EXPECT_EQ(w->feature<AntennaFeature>()->readoutPart(p).toStdString(), "    wire 1.58 m");

    // Hiding drops the built geometry rather than skipping it when drawing, so `built` tells
    // whether the antenna is on screen.
    w->feature<AntennaFeature>()->Antenna1->trigger(); // off
    EXPECT_FALSE(w->Engine->SceneGeom[TVRDRAW::SlotAntenna].built);
    w->feature<AntennaFeature>()->Antenna1->trigger();
    EXPECT_TRUE(w->Engine->SceneGeom[TVRDRAW::SlotAntenna].built);

    // A deck nec2c cannot segment: its message, the wires shown stay.
    EXPECT_FALSE(w->feature<AntennaFeature>()->showAntennaFile(QString::fromStdString(bad)));
    EXPECT_TRUE(w->LastMessage.contains("bad.nec")) << w->LastMessage.toStdString();
    EXPECT_EQ(w->Engine->Wires.size(), 5u);
    // The remembered file name stays with the wires on screen; the failed deck must not replace
    // it.
    EXPECT_EQ(w->feature<AntennaFeature>()->AntennaFile.toStdString(), deck);

    // Opening the very same file also counts as a new field and clears the wires.
    ASSERT_TRUE(w->OpenDataFile(QString::fromStdString(a)));
    EXPECT_TRUE(w->Engine->Wires.empty());
    EXPECT_FALSE(w->feature<AntennaFeature>()->Antenna1->isEnabled());
    EXPECT_FALSE(w->Engine->SceneGeom[TVRDRAW::SlotAntenna].built);
}

// Runs the built program as a separate process and compares its output and exit codes with values
// worked out by hand.
TEST(CompareCommand, JsonOfHandWorkedPairsAndTheGridMessage) {
    const fs::path dir = appTempDir("compare-cmd");
    const std::string a = (dir / "a.vrd").string(), b = (dir / "b.vrd").string();
    const std::string c = (dir / "c.vrd").string();
    // Differences +20, -6.0206, 0, 0, undefined, undefined.
    writeE(a, {10, 1, 3, 4, 0, 1});
    writeE(b, {1, 2, 3, 4, 1, 0});
    writeE(c, {1, 2, 3, 4, 5, 6}, 2);
    QProcess p;
    p.start(QString(VIREO_BINARY_DIR) + "/vireo",
            {"--compare", QString::fromStdString(a), QString::fromStdString(b)});
    // The same QProcess is started several times below, which is allowed once the previous run has
    // finished.
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const std::string out = p.readAllStandardOutput().toStdString();
    const double d6 = 20 * std::log10(2.0);
    // Formats the expected number with the function from the program's own sources, so the digits
    // can be compared as text.
    auto num = [](double v) { return jsonNumber(v); };
    // Of six points, two are undefined and the other four give 20, -6.02, 0 and 0 dB. The rms is
    // the root of (400 + 36.25) / 4, about 10.44. The shares within each limit count the defined
    // points alone: two of four are within 0.5 dB, and as 6.02 exceeds 3, the share is 0.5
    // throughout.
    EXPECT_EQ(out, "{\"a\": \"" + a + "\", \"b\": \"" + b +
                       "\", \"field\": \"E\", \"points\": 6, \"undefined\": 2, \"largest_db\": 20, "
                       "\"largest_at\": {\"x\": -1, \"y\": -1, \"z\": 0, \"a\": 10, \"b\": 1}, "
                       "\"rms_db\": " +
                       num(std::sqrt((400 + d6 * d6) / 4)) +
                       ", \"within_db\": {\"0.5\": 0.5, \"1\": 0.5, \"3\": 0.5}}\n");

    p.start(QString(VIREO_BINARY_DIR) + "/vireo",
            {"--compare", QString::fromStdString(a), QString::fromStdString(c)});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
    // The message names the second file first, as the one that does not fit, and gives the counts
    // of the first as "here".
    EXPECT_EQ(p.readAllStandardError().toStdString(),
              c + ": not on the grid of " + a +
                  " (X: 3 points from -1 to 1 m here, 2 points from -1 to 1 m there; Y: 2 points "
                  "from -1 to 1 m here, 3 points from -1 to 1 m there)\n");
    p.start(QString(VIREO_BINARY_DIR) + "/vireo",
            {"--compare", QString::fromStdString(a), QString::fromStdString(b), "--field", "h"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_EQ(p.readAllStandardError().toStdString(), a + ": no H field in the file\n");

    // Files holding E and H compare E unless asked for H.
    const std::string ah = (dir / "ah.vrd").string(), bh = (dir / "bh.vrd").string();
    // The H values differ at the last point alone, 4 against 1, which is 12.04 dB or twice d6,
    // with nothing undefined. The E values give 20 dB and two undefined points, so the output
    // shows which field was used.
    writeE(ah, {10, 1, 3, 4, 0, 1}, 3, {1, 1, 1, 1, 1, 4});
    writeE(bh, {1, 2, 3, 4, 1, 0}, 3, {1, 1, 1, 1, 1, 1});
    for (const bool askH : {false, true}) {
        QStringList args{"--compare", QString::fromStdString(ah), QString::fromStdString(bh)};
        if (askH)
            args << "--field"
                 << "h";
        p.start(QString(VIREO_BINARY_DIR) + "/vireo", args);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        const std::string json = p.readAllStandardOutput().toStdString();
        const std::string expected = askH ? "\"field\": \"H\", \"points\": 6, \"undefined\": 0, "
                                            "\"largest_db\": " +
                                                num(2 * d6)
                                          : "\"field\": \"E\", \"points\": 6, \"undefined\": 2, "
                                            "\"largest_db\": 20,";
        // Looks for the part that depends on the field; the layout of the whole object is checked
        // above.
        EXPECT_NE(json.find(expected), std::string::npos) << json;
    }
}

// Renders images in-process and compares them with each other, so no stored reference picture is
// needed.
TEST(CompareCommand, ExportImageDrawsTheComparisonAndTheWires) {
    const fs::path dir = appTempDir("compare-export");
    const std::string a = (dir / "a.vrd").string(), b = (dir / "b.vrd").string();
    writeE(a, {1, 10, 1, 2, 3, 1});
    writeE(b, {1, 1, 10, 1, 3, 1});
    ExportOptions o;
    std::string error;
    ASSERT_TRUE(parseExportArguments({"x.png", a, "--compare", b, "--mode", "top"}, o, error))
        << error;
    EXPECT_EQ(o.compare, b);
    // The same options with the comparison taken out, so any difference between the two images
    // comes from the comparison.
    const QImage plain = [&] {
        ExportOptions q = o;
        q.compare.clear();
        return renderExportImage(q, error);
    }();
    const QImage compared = renderExportImage(o, error);
    ASSERT_FALSE(compared.isNull()) << error;
    EXPECT_NE(compared, plain);

    ExportOptions bad = o;
    bad.compare = (dir / "missing.vrd").string();
    // A second file that cannot be read gives no image at all, not a plain picture of the first
    // field, and the error names the file.
    EXPECT_TRUE(renderExportImage(bad, error).isNull());
    EXPECT_NE(error.find("missing.vrd"), std::string::npos) << error;
    // A condition rather than a skip, so the comparison checks above count even where nec2c is not
    // installed.
    if (haveNec2c()) {
        const std::string deck = (dir / "dipole.nec").string();
        writeFileBytes(deck, kDeck);
        ExportOptions wires = o;
        // The comparison is removed again, which leaves the wires as the one change from `plain`.
        wires.compare.clear();
        wires.antenna = deck;
        const QImage drawn = renderExportImage(wires, error);
        ASSERT_FALSE(drawn.isNull()) << error;
        EXPECT_NE(drawn, plain);
    }
}
