// vireo --export-csv, and File > "Export profile..." / "Export slice..." in the window.
#include "everyday_fixture.h"
#include "exportfeature.h"
#include "headlessrun.h"

#include "csvexport.h"
#include "loadfile.h"

#include <QAction>
#include <QFileDialog>
#include <QProcess>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// Exit code and error text of one command run. The error texts are compared whole and without a
// line end.
struct CsvRun {
    int code;
    std::string err;
};

CsvRun vireo(const QStringList& args) {
    const HeadlessRun r = runHeadless(args);
    return {r.code, r.errText()};
}

// Binary mode keeps the line ends as they are, so texts compare byte for byte. A file that cannot
// be opened gives an empty string, which then fails the comparison instead of stopping the test.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

// The expected text comes from csvExportText in this process, the actual one from the command run
// on the same file. So the test ties the options to the exporter's request; it does not pin the
// CSV layout itself.
TEST(ExportCsv, CommandLineWritesWhatTheExporterGives) {
    const auto dir = appTempDir("csv-cli");
    const std::string data = (dir / "grid.vrd").string();
    writeEverydayVrd(data, /*withH=*/true);
    FieldStore store;
    std::string error;
    // Loaded back from the file instead of taken from the fixture, so both sides start from the
    // values the file holds.
    ASSERT_TRUE(loadFieldFile(store, data, error)) << error;
    // The last member is the maximum of the exported field, so it has to switch with isH: the
    // fixture's E ends at 40, its H at 40 / 377.
    auto want = [&](bool isH, CsvAlong along, int ix, int iy, int iz) {
        CsvExport r{isH, along, ix, iy, iz, (isH ? store.h : store.e).max};
        return csvExportText(store, r);
    };
    struct Case {
        QStringList options;
        std::string text;
    };
    // Without --slice the indices are 2,1,0: the middle of 0 .. 4, and the lower middle of 0 .. 3
    // and 0 .. 1. The last row gives its options in another order than the third.
    const Case cases[] = {
        {{}, want(false, CsvAlong::X, 2, 1, 0)}, // the default slices
        {{"--along", "y", "--slice", "4,3,1"}, want(false, CsvAlong::Y, 4, 3, 1)},
        {{"--field", "h", "--along", "plane", "--slice", "0,0,1"},
         want(true, CsvAlong::Plane, 0, 0, 1)},
        {{"--slice", "0,3,1", "--field", "e"}, want(false, CsvAlong::X, 0, 3, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const fs::path out = dir / "out.csv";
        // Without this a run that wrote nothing could pass on the file of the case before.
        fs::remove(out);
        QStringList args{"--export-csv", QString::fromStdString(out.string()),
                         QString::fromStdString(data)};
        args += c.options;
        const CsvRun r = vireo(args);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(readFile(out), c.text);
    }
}

// Messages that start with the data path need the loaded file; those that start with the command
// name concern the arguments. The fixture is written without H, which the first case relies on.
TEST(ExportCsv, CommandLineErrorsExitOneWithTheReason) {
    const auto dir = appTempDir("csv-cli-bad");
    const std::string data = (dir / "e.vrd").string();
    writeEverydayVrd(data);
    const QString d = QString::fromStdString(data);
    const QString out = QString::fromStdString((dir / "out.csv").string());
    struct Case {
        QStringList args;
        std::string message;
    };
    // The indices out of range are one past the end of an axis the export depends on: a line along
    // Y stands at a fixed X (0 .. 4, so 5 fails), a plane at a fixed Z (0 .. 1, so 2 fails).
    // Spaces around a value are not trimmed, and a fourth index is not dropped.
    const Case cases[] = {
        {{out, d, "--field", "h"}, data + ": has no H field"},
        {{out, d, "--slice", "5,0,0", "--along", "y"},
         data + ": slice 5,0,0 lies outside the grid of 5 x 4 x 2 points"},
        {{out, d, "--slice", "0,0,2", "--along", "plane"},
         data + ": slice 0,0,2 lies outside the grid of 5 x 4 x 2 points"},
        {{out, d, "--slice", "1,2"}, "vireo --export-csv: --slice must be IX,IY,IZ, not \"1,2\""},
        {{out, d, "--slice", "1,2,3x"},
         "vireo --export-csv: --slice must be IX,IY,IZ, not \"1,2,3x\""},
        {{out, d, "--slice", "1,2,3,4"},
         "vireo --export-csv: --slice must be IX,IY,IZ, not \"1,2,3,4\""},
        {{out, d, "--slice", "1,2,1 "},
         "vireo --export-csv: --slice must be IX,IY,IZ, not \"1,2,1 \""},
        {{out, d, "--slice", " 1,2,1"},
         "vireo --export-csv: --slice must be IX,IY,IZ, not \" 1,2,1\""},
        {{out, d, "--along", "x "},
         "vireo --export-csv: --along must be x, y or plane, not \"x \""},
        {{out, d, "--along", "z"}, "vireo --export-csv: --along must be x, y or plane, not \"z\""},
        {{out, d, "--field"}, "vireo --export-csv: --field needs a value (see vireo --help)"},
        {{out, d, "--step", "2"}, "vireo --export-csv: unknown option --step (see vireo --help)"},
        {{out}, "vireo --export-csv: expected OUT.csv and FILE (see vireo --help)"},
        {{d, d}, "vireo --export-csv: OUT is the input file " + data},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QStringList args{"--export-csv"};
        args += c.args;
        const CsvRun r = vireo(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, c.message);
        // No case may create the output, so the file stays absent through the whole loop and needs
        // no removal between cases.
        EXPECT_FALSE(fs::exists(dir / "out.csv"));
    }
    // A folder that cannot take the file: the system's reason, nothing written.
    const std::string missing = (dir / "none" / "out.csv").string();
    // The folder "none" does not exist. Only the path is looked for in the message, as the rest is
    // the system's wording.
    const CsvRun r = vireo({"--export-csv", QString::fromStdString(missing), d});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(missing), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(missing));
    // "--" ends the options: a file named like one.
    EXPECT_NE(vireo({"--export-csv", out, "--", "--slice"}).err.find("--slice"), std::string::npos);
}

// Y is left where the load put it, at index 1; X and Z are moved first, so an export that ignored
// the sliders would differ from the expected text.
TEST(ExportCsv, FileMenuExportsTheShownLineAndPlane) {
    const auto dir = appTempDir("csv-menu");
    const std::string data = (dir / "grid.vrd").string();
    writeEverydayVrd(data);
    auto w = openWindow();
    w->FileOpen1Accept(QString::fromStdString(data));
    ASSERT_TRUE(fieldStore().anyLoaded);
    w->ZSliceTB->setValue(1);
    w->XSliceTB->setValue(3);
    QString offered;
    QString answer;
    // Takes the place of the user in the file dialog. The offered name must be read before
    // selectFile replaces it, and returning true accepts the dialog. The cast holds only while the
    // triggered actions open a QFileDialog.
    w->ExecDialog = [&](QDialog& dlg) {
        auto& fd = static_cast<QFileDialog&>(dlg);
        offered = fd.selectedFiles().value(0);
        fd.selectFile(answer);
        return true;
    };
    const FieldStore& s = fieldStore();
    // DataMax is read at each call, so the expected text follows the scale the window has at that
    // moment.
    auto want = [&](CsvAlong along) {
        return csvExportText(s, {false, along, 3, 1, 1, w->Engine->DataMax});
    };

    // The hook captures answer by reference, so the path must be set before the action is
    // triggered.
    answer = QString::fromStdString((dir / "profile.csv").string());
    w->feature<ExportFeature>()->ExportProfile1->trigger();
    EXPECT_EQ(fs::path(offered.toStdString()).filename(), "grid-profile.csv");
    EXPECT_EQ(readFile(dir / "profile.csv"), want(CsvAlong::X));
    w->SliceYRB->setChecked(true); // the projection chooses the line
    w->feature<ExportFeature>()->ExportProfile1->trigger();
    // The second export goes to the same path, so this also shows that an accepted dialog replaces
    // the earlier file.
    EXPECT_EQ(readFile(dir / "profile.csv"), want(CsvAlong::Y));
    answer = QString::fromStdString((dir / "slice.csv").string());
    // The Y projection is still chosen here, and the slice export must give the whole plane all
    // the same.
    w->feature<ExportFeature>()->ExportSlice1->trigger();
    EXPECT_EQ(fs::path(offered.toStdString()).filename(), "grid-slice.csv");
    EXPECT_EQ(readFile(dir / "slice.csv"), want(CsvAlong::Plane));

    // A folder that cannot be written: a message with the reason, the old file untouched.
    fs::create_directories(dir / "taken.csv");
    answer = QString::fromStdString((dir / "taken.csv").string());
    // Cleared so that a message left by an earlier step cannot satisfy the checks below.
    w->LastMessage.clear();
    w->feature<ExportFeature>()->ExportSlice1->trigger();
    EXPECT_TRUE(w->LastMessage.startsWith("Can not export ")) << w->LastMessage.toStdString();
    EXPECT_TRUE(w->LastMessage.contains("taken.csv")) << w->LastMessage.toStdString();
    EXPECT_TRUE(fs::is_directory(dir / "taken.csv"));
}

TEST(ExportCsv, NothingLoadedSaysSo) {
    auto w = openWindow();
    bool asked = false;
    // The assignment is also the return value: it records that a dialog came up and accepts it.
    w->ExecDialog = [&](QDialog&) { return asked = true; };
    w->feature<ExportFeature>()->ExportProfile1->trigger();
    EXPECT_FALSE(asked);
    EXPECT_EQ(w->LastMessage, "No field data to export");
}

// What File > Export writes opens again through File > Open as a field with the same values:
// the slice with every component, the profile with its magnitudes, E and H alike.
TEST(ExportCsv, ExportsOpenAgainWithTheSameValues) {
    const fs::path dir = appTempDir("csv-roundtrip");
    const std::string data = (dir / "eh.vrd").string();
    writeEverydayVrd(data, true);
    auto w = openWindow();
    for (bool h : {false, true}) {
        SCOPED_TRACE(h ? "H" : "E");
        // The original is opened again in each pass, since the pass before ended with the exported
        // profile in the window.
        w->FileOpen1Accept(QString::fromStdString(data));
        ASSERT_TRUE(fieldStore().anyLoaded) << w->LastMessage.toStdString();
        if (h)
            w->FielRG->button(1)->click();
        ASSERT_EQ(fieldStore().currentIsH, h);
        // Both differ from the indices a fresh load gives (Z 0, Y 1), so the export has to use the
        // sliders.
        w->ZSliceTB->setValue(1);
        w->YSliceTB->setValue(2);
        // Grid and points are copied here because opening the exported files replaces the store
        // that currentPoints looks into. The points are those of the shown Z level: 5 x 4 = 20.
        const GridSpec g = fieldStore().currentSet().grid;
        const std::span<const FieldPoint> shown = fieldStore().currentPoints();
        const std::vector<FieldPoint> plane(shown.begin(), shown.end());
        const QString slice = QString::fromStdString((dir / "slice.csv").string());
        const QString profile = QString::fromStdString((dir / "profile.csv").string());
        // The first argument chooses the kind: false writes the slice, true the profile. Both must
        // be written before either is opened.
        ASSERT_TRUE(w->feature<ExportFeature>()->exportCsvTo(false, slice));
        ASSERT_TRUE(
            w->feature<ExportFeature>()->exportCsvTo(true, profile)); // along X at Y index 2

        w->FileOpen1Accept(slice);
        const FieldStore& s = fieldStore();
        // The field kind has to come back from the file alone: an H slice must open as H without a
        // click.
        ASSERT_EQ(s.currentIsH, h) << w->LastMessage.toStdString();
        const GridSpec& sg = s.currentSet().grid;
        EXPECT_EQ((std::array{sg.nx, sg.ny, sg.nz}), (std::array{g.nx, g.ny, 1}));
        ASSERT_EQ(s.currentSet().points.size(), plane.size());
        // Compared without a tolerance, so the exported text must carry enough digits to give back
        // the same values.
        for (std::size_t i = 0; i < plane.size(); ++i) {
            const FieldPoint &a = plane[i], &b = s.currentSet().points[i];
            EXPECT_EQ((std::array{a.x, a.y, a.z, a.ampX, a.phaseX, a.ampY, a.phaseY, a.ampZ,
                                  a.phaseZ, a.magnitude}),
                      (std::array{b.x, b.y, b.z, b.ampX, b.phaseX, b.ampY, b.phaseY, b.ampZ,
                                  b.phaseZ, b.magnitude}))
                << i;
        }
        w->FileOpen1Accept(profile);
        const FieldSet& line = fieldStore().currentSet();
        EXPECT_EQ((std::array{line.grid.nx, line.grid.ny, line.grid.nz}), (std::array{g.nx, 1, 1}));
        ASSERT_EQ(line.points.size(), std::size_t(g.nx));
        for (int32_t ix = 0; ix < g.nx; ++ix) {
            // Row Y = 2 of the plane: with nx = 5 the records 10 .. 14. Only the position and the
            // magnitude are compared, as the profile does not carry the components.
            const FieldPoint& a = plane[std::size_t(2 * g.nx + ix)];
            EXPECT_EQ(line.points[std::size_t(ix)].x, a.x);
            EXPECT_EQ(line.points[std::size_t(ix)].magnitude, a.magnitude);
        }
    }
}
