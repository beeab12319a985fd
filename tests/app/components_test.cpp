// Field > "Component", the Phase control with Play / Pause, the readout of the components, and
// --component, --phase and --export-frames, with real input events and the real program.
#include "../common/filebytes.h"
#include "everyday_fixture.h"
#include "exportfeature.h"
#include "headlessrun.h"
#include "windowfiles.h"

#include "componentreadout.h"
#include "componentsfeature.h"
#include "dbrangefeature.h"
#include "extremes.h"
#include "glpanel.h"
#include "loadfile.h"
#include "numfmt.h"
#include "scale.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Returns a window that has come to rest: the start's timer has run out, the file is loaded and no
// resize is pending. Tests that count surface builds rely on this, since a late rebuild would
// change their numbers.
std::unique_ptr<TVireoForm> windowWith(const std::string& file) {
    auto w = openWindow();
    // The start's own open first, so that it does not load the file again later.
    EXPECT_TRUE(waitFor([&] { return !w->StartTimer->isActive(); }));
    w->FileOpen1Accept(QString::fromStdString(file));
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(fieldStore().anyLoaded) << w->LastMessage.toStdString();
    EXPECT_TRUE(waitFor([&] { return !w->ResizeTimer->isActive(); }));
    return w;
}

struct CliRun {
    int code;
    std::string err;
};

// Keeps only the exit code and the error text: these tests look at the files a run writes, not at
// its standard output.
CliRun vireo(const QStringList& args) {
    const HeadlessRun r = runHeadless(args);
    return {r.code, r.errText()};
}

// The magnitude column (the fifth) of a profile CSV.
std::vector<double> profileValues(const fs::path& p, std::string* header = nullptr) {
    std::ifstream in(p);
    std::string line;
    // Takes the header off first, so that the loop below meets only rows of numbers.
    std::getline(in, line);
    if (header)
        *header = line;
    std::vector<double> v;
    while (std::getline(in, line)) {
        std::stringstream s(line);
        std::string cell;
        // Each pass overwrites cell, so after five passes it holds the fifth column: a row
        // "0,1,2,3,4.5,-19" leaves 4.5.
        for (int k = 0; k < 5 && std::getline(s, cell, ','); ++k) {
        }
        // stod throws on a cell without a number, which fails the test instead of adding a zero.
        v.push_back(std::stod(cell));
    }
    return v;
}

} // namespace

TEST(Components, MenuChoosesTheValueAndItsScaleEnds) {
    const std::string file = (appTempDir("comp-menu") / "grid.vrd").string();
    writeEverydayVrd(file);
    auto w = windowWith(file);
    // A reference to the shared store, so the values read below follow each change the window
    // makes.
    const FieldStore& s = fieldStore();
    ASSERT_TRUE(w->feature<ComponentsFeature>()->CompX1->isEnabled());
    EXPECT_TRUE(w->feature<ComponentsFeature>()->CompMag1->isChecked());
    EXPECT_EQ(w->Engine->ValueRule, nullptr); // the magnitude: the engine's own value
    EXPECT_DOUBLE_EQ(s.currentMax, 40);

    // |Z| = 0.3 * magnitude: the scale ends follow over the whole set.
    w->feature<ComponentsFeature>()->CompZ1->trigger();
    ASSERT_NE(w->Engine->ValueRule, nullptr);
    EXPECT_TRUE(w->feature<ComponentsFeature>()->CompZ1->isChecked());
    // The set's magnitudes run from 1 to 40, so the scale of |Z| runs from 0.3 to 12. The products
    // are rounded, hence a tolerance here where the plain 40 above needs none.
    EXPECT_NEAR(s.currentMax, 0.3 * 40, 1e-12);
    EXPECT_NEAR(s.currentMin, 0.3 * 1, 1e-12);
    EXPECT_FALSE(w->feature<ComponentsFeature>()->PhasePan->isVisible());

    // Instantaneous: the top is the largest major semi-axis, the same at every phase.
    w->feature<ComponentsFeature>()->CompInst1->trigger();
    ASSERT_TRUE(waitFor([&] { return w->feature<ComponentsFeature>()->PhasePan->isVisible(); }));
    // Finds the expected top without the engine's help. The major semi-axis is the greatest length
    // the field vector reaches in a full turn, so no phase can exceed it.
    double top = 0;
    for (const FieldPoint& p : s.currentSet().points.span())
        top = std::max(top, polarisationEllipse(p).major);
    EXPECT_NEAR(s.currentMax, top, 1e-12);
    // Kept to show that turning the phase leaves the scale alone. If the top followed the phase,
    // one colour would mean another value in each frame.
    const double dataMax = w->Engine->DataMax;
    w->feature<ComponentsFeature>()->PhaseTB->setFocus();
    QTest::keyClick(w->feature<ComponentsFeature>()->PhaseTB,
                    Qt::Key_Right); // one step of 5 degrees
    EXPECT_DOUBLE_EQ(w->feature<ComponentsFeature>()->phase(), 5);
    EXPECT_EQ(w->feature<ComponentsFeature>()->PhaseValueLb->text(), QString("5\u00b0"));
    QTest::keyClick(w->feature<ComponentsFeature>()->PhaseTB, Qt::Key_End);
    EXPECT_DOUBLE_EQ(w->feature<ComponentsFeature>()->phase(), 0); // 360 is the phase 0
    EXPECT_EQ(w->Engine->DataMax, dataMax);

    // File > "Export profile...": the shown value and its name, dB below the top of its scale.
    w->feature<ComponentsFeature>()->setPhase(90);
    const fs::path out = appTempDir("comp-menu") / "profile.csv";
    ASSERT_TRUE(
        w->feature<ExportFeature>()->exportCsvTo(true, QString::fromStdString(out.string())));
    std::string header;
    const std::vector<double> v = profileValues(out, &header);
    EXPECT_NE(header.find("E(90\u00b0) (V/m)"), std::string::npos) << header;
    const GridSpec g = s.currentGrid;
    // One row for each sample along X: the line runs in that direction.
    ASSERT_EQ(v.size(), std::size_t(g.nx));
    // Within a layer the points lie with X running fastest, so the row of the shown slice starts
    // at slice.y * nx. With nx = 5 and slice.y = 2, for example, ix = 3 would be point 13.
    for (int ix = 0; ix < g.nx; ++ix)
        EXPECT_DOUBLE_EQ(
            v[std::size_t(ix)],
            instantaneousLength(s.currentPoints()[std::size_t(s.slice.y * g.nx + ix)], 90));

    w->feature<ComponentsFeature>()->CompMag1->trigger();
    EXPECT_EQ(w->Engine->ValueRule, nullptr);
    EXPECT_DOUBLE_EQ(s.currentMax, 40);
    EXPECT_FALSE(w->feature<ComponentsFeature>()->PhasePan->isVisible());
    ASSERT_TRUE(
        w->feature<ExportFeature>()->exportCsvTo(true, QString::fromStdString(out.string())));
    profileValues(out, &header);
    // The full header is compared, so the magnitude's export must keep its column names and their
    // order after another value was shown.
    EXPECT_EQ(header, "position (m),x (m),y (m),z (m),|E| (V/m),dB");
}

TEST(Components, PlayTurnsThePhaseWithReducedFramesAndPauseSettles) {
    // A slice big enough for the moving view to draw reduced lists.
    const std::string file = (appTempDir("comp-play") / "big.vrd").string();
    {
        // The store lives only in this block: the window has to get the data from the file.
        FieldStore st;
        GridSpec g = everydayGrid();
        // 400 x 400 points in one level, 160000 in all.
        g.nx = g.ny = 400;
        g.nz = 1;
        fillEverydaySet(st.e, g, 1.0);
        st.anyLoaded = true;
        st.power = 100;
        ASSERT_EQ(saveVrdFile(st, file).status, SaveStatus::Saved);
    }
    auto w = windowWith(file);
    // A precondition: if moving views were not reduced for this file, the checks of reduced frames
    // below would prove nothing.
    ASSERT_TRUE(w->Engine->MotionReduces(w->ZoomFactor));
    w->feature<ComponentsFeature>()->CompInst1->trigger();
    ASSERT_TRUE(waitFor([&] { return w->feature<ComponentsFeature>()->PlayBtn->isVisible(); }));
    // Read after the switch to the instantaneous value has settled, so that the surface built for
    // the switch is not counted as one of the animation's.
    const uint64_t builds = w->Engine->SurfaceBuilds();
    QTest::mouseClick(w->feature<ComponentsFeature>()->PlayBtn, Qt::LeftButton);
    EXPECT_TRUE(w->feature<ComponentsFeature>()->playing());
    EXPECT_EQ(w->feature<ComponentsFeature>()->PlayBtn->text(), "Pause");
    // Three steps of 10 degrees from 0, which shows that the timer keeps firing and not just once.
    ASSERT_TRUE(waitFor([&] { return w->feature<ComponentsFeature>()->phase() >= 30; }, 10000))
        << w->feature<ComponentsFeature>()->phase();
    // Playing moves in whole steps of 10 degrees, while the bar moves by 5. Such whole numbers are
    // exact in a double, so the remainder can be compared with 0.
    EXPECT_EQ(std::fmod(w->feature<ComponentsFeature>()->phase(), 10.0), 0.0);
    EXPECT_TRUE(w->Engine->Moving());
    // The frames drawn while playing come from the reduced geometry, so it must have been built by
    // now.
    EXPECT_TRUE(w->Engine->MotionGeometry(TVRDRAW::SlotPattern).built);
    EXPECT_EQ(w->Engine->SurfaceBuilds(), builds); // no full surface while it plays
    QTest::mouseClick(w->feature<ComponentsFeature>()->PlayBtn, Qt::LeftButton);
    EXPECT_FALSE(w->feature<ComponentsFeature>()->playing());
    EXPECT_EQ(w->feature<ComponentsFeature>()->PlayBtn->text(), "Play");
    EXPECT_FALSE(w->Engine->Moving());
    EXPECT_EQ(w->Engine->SurfaceBuilds(), builds + 1); // the still frame of the phase reached
    const double stopped = w->feature<ComponentsFeature>()->phase();
    // Three intervals are enough for a timer that was left running to move the phase.
    QTest::qWait(3 * ComponentsFeature::kPlayIntervalMs);
    EXPECT_EQ(w->feature<ComponentsFeature>()->phase(), stopped);

    // Dragging the phase bar: reduced frames while it is held, the still frame at its release.
    {
        // The press must hit the handle: on the groove it would not start a drag. The slider's own
        // way to fill the style option is protected, so the fields that place the handle are
        // copied by hand.
        QSlider* bar = w->feature<ComponentsFeature>()->PhaseTB;
        QStyleOptionSlider opt;
        opt.initFrom(bar);
        opt.orientation = bar->orientation();
        opt.minimum = bar->minimum();
        opt.maximum = bar->maximum();
        opt.sliderPosition = opt.sliderValue = bar->value();
        const QRect handle =
            bar->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, bar);
        // Counted anew, since pausing has built a surface in between.
        const uint64_t before = w->Engine->SurfaceBuilds();
        const double from = w->feature<ComponentsFeature>()->phase();
        QTest::mousePress(bar, Qt::LeftButton, {}, handle.center());
        // True only if the press caught the handle. Without it the moves below would drag nothing.
        ASSERT_TRUE(bar->isSliderDown());
        // Ten moves of 4 pixels, as a hand would drag, instead of one jump.
        for (int dx = 4; dx <= 40; dx += 4)
            QTest::mouseMove(bar, handle.center() + QPoint(dx, 0));
        // Waits for the change, because the new phase need not be in force as soon as the last
        // move returns.
        ASSERT_TRUE(waitFor([&] { return w->feature<ComponentsFeature>()->phase() != from; }));
        EXPECT_TRUE(w->Engine->Moving());
        EXPECT_EQ(w->Engine->SurfaceBuilds(), before);
        // Released where the last move ended, so the release itself does not shift the bar.
        QTest::mouseRelease(bar, Qt::LeftButton, {}, handle.center() + QPoint(40, 0));
        EXPECT_FALSE(w->Engine->Moving());
        // Exactly one surface for the whole drag, built at its end.
        EXPECT_EQ(w->Engine->SurfaceBuilds(), before + 1);
        EXPECT_EQ(std::fmod(w->feature<ComponentsFeature>()->phase(), 5.0), 0.0);
    }

    // Another component stops the animation and hides the control.
    QTest::mouseClick(w->feature<ComponentsFeature>()->PlayBtn, Qt::LeftButton);
    EXPECT_TRUE(w->feature<ComponentsFeature>()->playing());
    w->feature<ComponentsFeature>()->CompX1->trigger();
    EXPECT_FALSE(w->feature<ComponentsFeature>()->playing());
    EXPECT_FALSE(w->feature<ComponentsFeature>()->PhasePan->isVisible());
    EXPECT_FALSE(w->Engine->Moving());
}

TEST(Components, ReadoutShowsComponentsAndAxialRatio) {
    const std::string file = (appTempDir("comp-readout") / "grid.vrd").string();
    writeEverydayVrd(file);
    auto w = windowWith(file);
    // The texts expected below are this point's values: its Z part of 4.2 is 0.3 * 14, so its
    // magnitude is 14. The reference leads into the store and stays good because no other file is
    // loaded in this test.
    const FieldPoint& p = fieldStore().currentPoints()[13];
    const QString before = w->feature<ComponentsFeature>()->readoutPart(p);
    EXPECT_TRUE(before.isEmpty()); // the magnitude: the readout as it is
    w->feature<ComponentsFeature>()->CompInst1->trigger();
    w->feature<ComponentsFeature>()->setPhase(90);
    // Read after the phase is set, since the first line of the text depends on it.
    const std::string text = w->feature<ComponentsFeature>()->readoutPart(p).toStdString();
    const PolarisationEllipse e = polarisationEllipse(p);
    EXPECT_NE(text.find(formatC("E(90\u00b0) = %.4g V/m", instantaneousLength(p, 90))),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Ex 1.4 \u222010.0\u00b0  Ey 2.8 \u222020.0\u00b0"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Ez 4.2 \u222030.0\u00b0"), std::string::npos) << text;
    // The ratio is optional. This point has one, so it can be dereferenced here.
    EXPECT_NE(text.find(formatC("axial ratio %.3g", *e.axialRatio)), std::string::npos) << text;
    // The readout's own dB refers to the magnitude's scale: left out while a rule is shown.
    EXPECT_EQ(polarisationText(FieldPoint{}, false).substr(0, 2), "Ex");
    // In a point without field there is no ellipse and so no ratio: a dash takes the place of the
    // number.
    EXPECT_NE(polarisationText(FieldPoint{}, false).find("axial ratio -"), std::string::npos);
}

TEST(Components, FilesWithoutComponentsDisableTheChoices) {
    const auto dir = appTempDir("comp-none");
    const std::string file = (dir / "plain.vrd").string();
    // This writer leaves the component columns at zero and fills only the magnitude, unlike
    // writeEverydayVrd().
    writeVrd(file, 6, 5, 1);
    auto w = windowWith(file);
    for (QAction* a :
         {w->feature<ComponentsFeature>()->CompX1, w->feature<ComponentsFeature>()->CompY1,
          w->feature<ComponentsFeature>()->CompZ1, w->feature<ComponentsFeature>()->CompInst1}) {
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
        EXPECT_TRUE(a->toolTip().contains("all zero")) << a->toolTip().toStdString();
    }
    EXPECT_TRUE(w->feature<ComponentsFeature>()->CompMag1->isEnabled());
    // A call from code goes past the disabled menu entry, so setComponent() has to refuse the
    // choice itself and leave the magnitude in place.
    w->feature<ComponentsFeature>()->setComponent(FieldComponent::X);
    EXPECT_TRUE(w->feature<ComponentsFeature>()->CompMag1->isChecked());
    EXPECT_EQ(w->Engine->ValueRule, nullptr);

    // A file with components chosen first, then this one: back to the magnitude.
    const std::string with = (dir / "grid.vrd").string();
    writeEverydayVrd(with);
    w->FileOpen1Accept(QString::fromStdString(with));
    w->feature<ComponentsFeature>()->CompY1->trigger();
    ASSERT_NE(w->Engine->ValueRule, nullptr);
    // Loaded while the rule for Y is on. If the rule stayed, the new file would be shown as zero
    // everywhere although its magnitudes are not.
    w->FileOpen1Accept(QString::fromStdString(file));
    EXPECT_EQ(w->Engine->ValueRule, nullptr);
    EXPECT_TRUE(w->feature<ComponentsFeature>()->CompMag1->isChecked());

    // The command line has no disabled entries to prevent the choice, so it ends with an error
    // that gives the same reason as the tool tip.
    const CliRun r = vireo({"--export-csv", QString::fromStdString((dir / "x.csv").string()),
                            QString::fromStdString(file), "--component", "x"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("all zero"), std::string::npos) << r.err;
    const CliRun i = vireo({"--export-image", QString::fromStdString((dir / "x.png").string()),
                            QString::fromStdString(file), "--component", "inst"});
    EXPECT_EQ(i.code, 1);
    EXPECT_NE(i.err.find("all zero"), std::string::npos) << i.err;
}

TEST(Components, HeadlessCsvFollowsTheComponent) {
    const auto dir = appTempDir("comp-csv");
    const std::string file = (dir / "grid.vrd").string();
    writeEverydayVrd(file);
    // The expected values are read back from the file, so the rounding of its format is the same
    // on both sides of the comparison.
    FieldStore store;
    std::string error;
    ASSERT_TRUE(loadFieldFile(store, file, error)) << error;
    const GridSpec g = store.e.grid;
    // The default line: the row through the middle of Y at level 0.
    auto pointOf = [&](int ix) {
        // The division is in whole numbers: 5 rows give the middle row 2, 4 rows give row 1.
        return store.e.points[std::size_t(recordIndex(g.nx, g.ny, ix, (g.ny - 1) / 2, 0))];
    };
    struct Case {
        QStringList options;
        std::string header;
        // Computes from a point of the file what the fifth column should hold.
        std::function<double(const FieldPoint&)> value;
    };
    // No option and "mag" have to give the same column. The last case mixes a value after "=" with
    // one as the next argument.
    const Case cases[] = {
        {{}, "|E| (V/m)", [](const FieldPoint& p) { return p.magnitude; }},
        {{"--component", "mag"}, "|E| (V/m)", [](const FieldPoint& p) { return p.magnitude; }},
        {{"--component", "y"}, "|Ey| (V/m)", [](const FieldPoint& p) { return p.ampY; }},
        {{"--component=inst", "--phase", "90"},
         "E(90\u00b0) (V/m)",
         [](const FieldPoint& p) { return instantaneousLength(p, 90); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header + " " + std::to_string(n));
        // Each case writes to its own name, so the output of an earlier case cannot pass for this
        // one's.
        const fs::path out = dir / ("out" + std::to_string(n++) + ".csv");
        const CliRun r = vireo(QStringList{"--export-csv", QString::fromStdString(out.string()),
                                           QString::fromStdString(file)} +
                               c.options);
        ASSERT_EQ(r.code, 0) << r.err;
        std::string header;
        const std::vector<double> v = profileValues(out, &header);
        EXPECT_NE(header.find(c.header), std::string::npos) << header;
        ASSERT_EQ(v.size(), std::size_t(g.nx));
        for (int ix = 0; ix < g.nx; ++ix)
            EXPECT_DOUBLE_EQ(v[std::size_t(ix)], c.value(pointOf(ix))) << ix;
    }
    // Refused in turn: a phase without a component, a phase with a component that does not depend
    // on it, an unknown component, a phase that is no number, and one that is finite but too
    // large. Near 1e20 neighbouring doubles are 16384 apart, so nothing of an angle would be left.
    for (const QStringList& bad :
         {QStringList{"--phase", "30"}, QStringList{"--component", "x", "--phase", "30"},
          QStringList{"--component", "w"}, QStringList{"--component", "inst", "--phase", "nan"},
          QStringList{"--component", "inst", "--phase", "1e20"}}) {
        const CliRun r =
            vireo(QStringList{"--export-csv", QString::fromStdString((dir / "bad.csv").string()),
                              QString::fromStdString(file)} +
                  bad);
        EXPECT_EQ(r.code, 1) << bad.join(' ').toStdString();
        // The cases share one name, so it is looked for after each run: a refused run must not
        // even create the file.
        EXPECT_FALSE(fs::exists(dir / "bad.csv"));
    }
}

TEST(Components, HeadlessPicturesAndFrames) {
    const auto dir = appTempDir("comp-frames");
    const std::string file = (dir / "grid.vrd").string();
    writeEverydayVrd(file);
    // Draws one picture through the program and reads it back. A file that cannot be read gives a
    // null image.
    auto picture = [&](const std::string& name, const QStringList& options) {
        const std::string out = (dir / name).string();
        const CliRun r = vireo(QStringList{"--export-image", QString::fromStdString(out),
                                           QString::fromStdString(file), "--size", "200x150"} +
                               options);
        EXPECT_EQ(r.code, 0) << r.err;
        return QImage(QString::fromStdString(out));
    };
    const QImage plain = picture("plain.png", {});
    // Two null images compare equal, so an unreadable picture has to fail here, before it serves
    // as a reference.
    ASSERT_FALSE(plain.isNull());
    EXPECT_EQ(picture("mag.png", {"--component", "mag"}), plain); // the magnitude's own picture
    // Both pictures use the linear scale, so the difference comes from the component and not from
    // the scale.
    EXPECT_NE(picture("x.png", {"--component", "x", "--scale", "lin"}),
              picture("plainlin.png", {"--scale", "lin"}));
    // Without --phase the picture shows phase 0, which makes it the reference for the first frame
    // below.
    const QImage at0 = picture("i0.png", {"--component", "inst", "--scale", "lin"});
    const QImage at90 =
        picture("i90.png", {"--component", "inst", "--phase", "90", "--scale", "lin"});
    EXPECT_NE(at0, at90);

    const fs::path frames = dir / "frames";
    // Frames left by an earlier run of the tests could hide one that is no longer written.
    fs::remove_all(frames);
    // No --component is given: the frames show the instantaneous value by themselves, as their
    // match with the pictures above proves.
    const CliRun r = vireo({"--export-frames", QString::fromStdString(frames.string()),
                            QString::fromStdString(file), "--frames", "4", "--size", "200x150",
                            "--scale", "lin"});
    ASSERT_EQ(r.code, 0) << r.err;
    for (const char* name : {"frame-000.png", "frame-001.png", "frame-002.png", "frame-003.png"})
        EXPECT_TRUE(fs::exists(frames / name)) << name;
    // The numbers start at 0, so four frames end at 003.
    EXPECT_FALSE(fs::exists(frames / "frame-004.png"));
    // 360 / 4: the frames are the pictures at 0 and 90 degrees, drawn through one window.
    EXPECT_EQ(QImage(QString::fromStdString((frames / "frame-000.png").string())), at0);
    EXPECT_EQ(QImage(QString::fromStdString((frames / "frame-001.png").string())), at90);
    // --phase is the first frame's.
    const fs::path later = dir / "later";
    // Two frames are half a turn apart, here 90 and 270 degrees. Only the first has a picture to
    // compare with.
    const CliRun p = vireo({"--export-frames", QString::fromStdString(later.string()),
                            QString::fromStdString(file), "--frames", "2", "--phase", "90",
                            "--size", "200x150", "--scale", "lin"});
    ASSERT_EQ(p.code, 0) << p.err;
    EXPECT_EQ(QImage(QString::fromStdString((later / "frame-000.png").string())), at90);

    // Refused in turn: no frames at all, the number left out, and a component that is the same at
    // each phase.
    for (const QStringList& bad : {QStringList{"--frames", "0"}, QStringList{},
                                   QStringList{"--frames", "3", "--component", "x"}}) {
        const CliRun b =
            vireo(QStringList{"--export-frames", QString::fromStdString((dir / "bad").string()),
                              QString::fromStdString(file)} +
                  bad);
        EXPECT_EQ(b.code, 1) << bad.join(' ').toStdString();
    }
    // --frames belongs to --export-frames alone. A single picture refuses it instead of ignoring
    // it.
    const CliRun f = vireo({"--export-image", QString::fromStdString((dir / "f.png").string()),
                            QString::fromStdString(file), "--frames", "3"});
    EXPECT_EQ(f.code, 1);

    // A shorter run into the same folder: the earlier run's later frames go, and say so; a
    // link at a frame's name is replaced, its target outside the folder left alone.
    const fs::path outside = dir / "outside.png";
    writeFileBytes(outside, "not a frame");
    // The earlier frame has to go first, since a link cannot be created under a name that is
    // taken.
    fs::remove(frames / "frame-001.png");
    fs::create_symlink(outside, frames / "frame-001.png");
    // Four digits instead of three: the name still counts as a frame and is removed. notes.txt
    // does not match and stays.
    writeFileBytes(frames / "frame-0099.png", "x");
    writeFileBytes(frames / "notes.txt", "kept");
    const CliRun shorter = vireo({"--export-frames", QString::fromStdString(frames.string()),
                                  QString::fromStdString(file), "--frames", "2", "--size",
                                  "200x150", "--scale", "lin"});
    ASSERT_EQ(shorter.code, 0) << shorter.err;
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(frames))
        left.push_back(e.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before the comparison.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"frame-000.png", "frame-001.png", "notes.txt"}));
    // The new run writes 000 and 001, which leaves 002, 003 and 0099 of the earlier files: three,
    // named by the first and the last.
    EXPECT_NE(shorter.err.find("removed 3 frames of an earlier run (frame-002.png to "
                               "frame-0099.png)"),
              std::string::npos)
        << shorter.err;
    EXPECT_FALSE(fs::is_symlink(frames / "frame-001.png"));
    // Writing through the link would have put a picture in place of this text.
    EXPECT_EQ(fileBytes(outside), "not a frame");
    // A FILE that does not load leaves no folder behind.
    const CliRun none =
        vireo({"--export-frames", QString::fromStdString((dir / "new" / "f").string()),
               QString::fromStdString((dir / "missing.vrd").string()), "--frames", "2"});
    EXPECT_EQ(none.code, 1);
    // OUT lies two levels below an existing folder. The upper one is missing too, so nothing was
    // created before the input had been loaded.
    EXPECT_FALSE(fs::exists(dir / "new"));
}

// The shipped language files give every text of the feature.
TEST(Components, TextsFollowTheShippedLanguages) {
    // Set before the form is made, so that the form can find the languages as it starts.
    LanguageFolder = QString(VIREO_BINARY_DIR) + "/Language";
    auto w = std::make_unique<TVireoForm>();
    w->QuietMessages = true;
    // Finds a language by its caption, so the test does not depend on the order of the list. An
    // unknown caption is recorded as a failure and the first entry returned, so the other checks
    // still run.
    auto item = [&](const QString& caption) {
        for (QAction* a : w->LanguageItems)
            if (a->text() == caption)
                return a;
        ADD_FAILURE() << "no language item " << caption.toStdString();
        return w->LanguageItems.front();
    };
    w->N11Click(item("Russian"));
    EXPECT_EQ(w->feature<ComponentsFeature>()->ComponentMenu->title(),
              QString::fromUtf8("Компонента"));
    EXPECT_EQ(w->feature<ComponentsFeature>()->CompInst1->text(), QString::fromUtf8("Мгновенное"));
    EXPECT_EQ(w->feature<ComponentsFeature>()->PlayBtn->text(), QString::fromUtf8("Пуск"));
    EXPECT_EQ(w->feature<ComponentsFeature>()->PlayBtn->toolTip(),
              QString::fromUtf8("Вращает фазу, 10° за кадр"));
    w->N11Click(item("German"));
    EXPECT_EQ(w->feature<ComponentsFeature>()->CompMag1->text(), "Betrag");
    EXPECT_EQ(w->feature<ComponentsFeature>()->PhaseLb->text(), "Phase");
    // Back to English after two other languages: the built-in texts must return and no German one
    // may stay.
    w->N11Click(item("English"));
    EXPECT_EQ(w->feature<ComponentsFeature>()->CompInst1->text(), "Instantaneous");
    // The window goes first, so that it is not left using a folder that has been cleared.
    w.reset();
    LanguageFolder.clear();
}

// A component that is zero, or nearly, somewhere (a field polarised along another axis there)
// reaches hundreds of dB down: its dB scale starts 60 dB below its maximum, and Scale > dB range
// still sets it.
TEST(Components, AComponentsDbScaleHasAFloorSixtyDbDown) {
    const std::string file = (appTempDir("comp-floor") / "axial.vrd").string();
    {
        FieldStore s;
        GridSpec g{.fieldKind = 0,
                   .power = 1,
                   .xStart = -1,
                   .xStop = 1,
                   .nx = 4,
                   .yStart = -1,
                   .yStop = 1,
                   .ny = 3,
                   .zStart = 0,
                   .zStop = 0,
                   .nz = 1};
        s.e.grid = g;
        // 4 x 3 x 1 points. The X part runs from 1 to 12, the Y part up to 0.5 * 12 = 6.
        s.e.points = PointArray(12);
        for (std::size_t i = 0; i < 12; ++i) {
            const double m = 1 + double(i);
            // Along X everywhere; a Y part at every other point, 1e-11 (-220 dB) at the rest.
            const double y = i % 2 ? 0.5 * m : 1e-11 * m;
            s.e.points[i] = FieldPoint{.ampX = m, .ampY = y, .magnitude = std::hypot(m, y)};
        }
        // The store is filled by hand, so its largest and smallest values have to be set from the
        // points before it is saved.
        const Extremes x = extremesOf(s.e.points.span());
        s.e.max = x.max;
        s.e.min = x.min;
        s.e.loaded = s.anyLoaded = true;
        s.power = 1;
        ASSERT_EQ(saveVrdFile(s, file).status, SaveStatus::Saved);
    }
    auto w = windowWith(file);
    ComponentsFeature* c = w->feature<ComponentsFeature>();
    // Clicks near the left edge at half height, where the radio button's mark is. The widget may
    // be wider than the part that reacts to a click.
    QTest::mouseClick(w->ScaleRG->button(1), Qt::LeftButton, {},
                      QPoint(6, w->ScaleRG->button(1)->height() / 2)); // dB
    const double magnitudeBottom = w->Engine->DbBottom;
    EXPECT_DOUBLE_EQ(magnitudeBottom, -30); // 1 .. 12.04: 21.6 dB
    c->CompY1->trigger();
    // The Y part runs from 1e-11 to 6, about 236 dB. A bottom taken from the data would squeeze
    // the useful points into the top of the scale.
    EXPECT_DOUBLE_EQ(w->Engine->DbBottom, -60); // not -240
    // The colours spread over the 60 dB: the points of the Y part are apart from the floor.
    const ScaleState st = w->Engine->scaleState();
    // The top of the Y part is 6, and 0.5 lies 21.6 dB below it, well inside the 60 dB.
    EXPECT_GT(placeMagnitude(st, 6).colorIndex, placeMagnitude(st, 0.5).colorIndex);
    // Both values lie more than 200 dB below the top, under the floor, so they share the lowest
    // colour.
    EXPECT_EQ(placeMagnitude(st, 1e-10).colorIndex, placeMagnitude(st, 1e-12).colorIndex);
    // 12 to 1 is 21.6 dB, which goes to the next full ten, -30. The floor does not step in, since
    // the data stay within 60 dB.
    c->CompX1->trigger(); // 1 .. 12: the data's own bottom
    EXPECT_DOUBLE_EQ(w->Engine->DbBottom, -30);
    c->CompY1->trigger();
    // A range chosen by the user goes before the floor of 60 dB.
    w->feature<DbRangeFeature>()->setDbRange(40); // Scale > dB range
    EXPECT_DOUBLE_EQ(w->Engine->DbBottom, -40);
    // 0 gives the range back to the automatic choice, so the magnitude must find its first bottom
    // again.
    w->feature<DbRangeFeature>()->setDbRange(0);
    c->CompMag1->trigger();
    EXPECT_DOUBLE_EQ(w->Engine->DbBottom, magnitudeBottom);
    // 0 means that no floor is needed: 1 to 1000 spans exactly 60 dB, which still fits.
    EXPECT_DOUBLE_EQ(dbFloorRange(1, 1000, 60), 0);
    EXPECT_DOUBLE_EQ(dbFloorRange(1e-12, 1, 60), 60);
    // A smallest value of zero has no finite distance in dB, so the floor applies.
    EXPECT_DOUBLE_EQ(dbFloorRange(0, 1, 60), 60);
    // With a limit of 0 there is no floor, even for data that reach zero.
    EXPECT_DOUBLE_EQ(dbFloorRange(0, 1, 0), 0);
}
