/*
 * Checks that near-field tables in CSV form become E or H sets, and that a bad table changes
 * nothing. The first tests go through loadFieldFile with a store seeded by loadOnePointE, so that
 * what a load replaces and what it keeps can both be seen. Such a table has a heading, whose unit
 * chooses the set, and then three lines a point, one for each component. The last test hands the
 * text of exported planes and profiles, one line a point, straight to parseCsvTable.
 */
#include "csvtable.h"
#include "importtest.h"
#include "loadfile.h"

#include <gtest/gtest.h>

#include <array>

using namespace importtest;

namespace {

TEST(CsvTable, LoadsComponentsOfThreeLinesAPoint) {
    // Seven lines after the heading: two points, the seventh line is left out. The coordinates
    // on the second and third line of a point are not read.
    FieldStore store;
    loadOnePointE(store, 250);
    // The H set is made by hand and marked loaded so that the E load can be seen to leave it in
    // place.
    store.h.points = PointArray(1);
    store.h.points[0] = FieldPoint{};
    store.h.loaded = true;
    std::string error;
    ASSERT_TRUE(loadFieldFile(store, fixture("table_e.csv"), error)) << error;
    EXPECT_FALSE(store.currentIsH);
    EXPECT_TRUE(store.h.loaded);
    ASSERT_EQ(store.e.points.size(), 2u);
    const FieldPoint& p = store.e.points[0];
    EXPECT_EQ((std::array{p.x, p.y, p.z}), (std::array{0.0, 0.5, 1.0}));
    EXPECT_EQ((std::array{p.ampX, p.phaseX, p.ampY, p.phaseY, p.ampZ, p.phaseZ}),
              (std::array{3.0, 10.0, 4.0, -20.0, 0.0, 30.0}));
    // The magnitude is the root of the squared amplitudes, sqrt(3² + 4² + 0²) = 5; the phases do
    // not enter.
    EXPECT_DOUBLE_EQ(p.magnitude, 5);
    EXPECT_DOUBLE_EQ(store.e.points[1].magnitude, 3);
    EXPECT_EQ(store.e.points[1].x, 0.25);
    EXPECT_DOUBLE_EQ(store.e.max, 5);
    EXPECT_DOUBLE_EQ(store.e.min, 3);

    const GridSpec& g = store.e.grid;
    EXPECT_EQ(g.fieldKind, 0);
    EXPECT_EQ(g.power, 250); // the power stays that of the grid before
    EXPECT_EQ(store.power, 250);
    // The grid is worked out from the coordinates: X takes the values 0 and 0.25, so two points; Y
    // and Z keep one value, so one point each with equal start and stop.
    EXPECT_EQ((std::array{g.nx, g.ny, g.nz}), (std::array{2, 1, 1}));
    EXPECT_EQ((std::array{g.xStart, g.xStop, g.yStart, g.yStop, g.zStart, g.zStop}),
              (std::array{0.0, 0.25, 0.5, 0.5, 1.0, 1.0}));
    EXPECT_TRUE(sameGrid(store.currentGrid, g));
    EXPECT_EQ(store.pointCount, 2);
}

TEST(CsvTable, AmpereHeadingLoadsAnHSetAndKeepsE) {
    ScratchDir dir;
    // The upper-case extension, CRLF line ends, empty unused fields and blank lines at the end
    // must not stop the load. The second point has amplitudes 0, 2 and 0, hence the magnitude 2
    // below.
    writeFileBytes(dir.file("h.CSV"), "X(m),Y(m),Z(m),a,b,c,Amplitude (AT/m),Phase\r\n"
                                      "0,0,0,,,,1,0\r\n,,,,,,0,0\r\n,,,,,,0,0\r\n"
                                      "0,1,0,,,,0,0\r\n,,,,,,2,0\r\n,,,,,,0,0\r\n\r\n\r\n");
    FieldStore store;
    loadOnePointE(store, 0);
    const FieldPoint* ePoints = store.e.points.data();
    std::string error;
    ASSERT_TRUE(loadFieldFile(store, dir.file("h.CSV"), error)) << error;
    EXPECT_TRUE(store.currentIsH);
    // The same address shows that the E points were not rebuilt.
    EXPECT_EQ(store.e.points.data(), ePoints);
    EXPECT_EQ(store.h.grid.fieldKind, 1);
    EXPECT_EQ((std::array{store.h.grid.nx, store.h.grid.ny, store.h.grid.nz}),
              (std::array{1, 2, 1}));
    ASSERT_EQ(store.h.points.size(), 2u);
    EXPECT_DOUBLE_EQ(store.h.points[1].magnitude, 2);
}

TEST(CsvTable, BadTablesNameFileAndLineAndLeaveTheStoreAlone) {
    const std::string heading = "X(m),Y(m),Z(m),a,b,c,Amplitude V/m,Phase\n";
    const std::string point = "0,0,0,,,,1,0\n,,,,,,1,0\n,,,,,,1,0\n";
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    } cases[] = {
        {"amplitude not a number", heading + point + "1,0,0,,,,1,0\n,,,,,,x,0\n,,,,,,1,0\n",
         "line 6: field 7 \"x\" is not a number"},
        {"coordinate not a number", heading + "0,0,zero,,,,1,0\n,,,,,,1,0\n,,,,,,1,0\n",
         "line 2: field 3 \"zero\" is not a number"},
        {"seven fields", heading + "0,0,0,,,,1,0\n,,,,,,1,0\n,,,,,,1.0000000\n",
         "line 4: expected 8 fields separated by \",\", found 7"},
        {"short line", heading + point + "1,0,0,,,,1,0\n1,2\n,,,,,,1,0\n",
         "line 6: expected 8 fields separated by \",\", found 2"},
        {"blank line inside", heading + point + "1,0,0,,,,1,0\n\n,,,,,,1,0\n",
         "line 6: expected 8 fields separated by \",\", found 1"},
        {"no column heading", "X,Y,Z,V/m\n" + point,
         "line 1: not a near-field table: the heading lacks X(m),Y(m),Z(m)"},
        {"no unit", "X(m),Y(m),Z(m),a,b,c,Amplitude,Phase\n" + point,
         "line 1: the heading names no unit (V/m or AT/m)"},
        {"heading only", heading + "0,0,0,,,,1,0\n",
         "line 2: the table has no point (three lines a point)"},
        {"empty file", "", "the file is empty"},
        {"off the grid",
         heading + point + "2,0,0,,,,1,0\n,,,,,,1,0\n,,,,,,1,0\n" +
             "1,0,0,,,,1,0\n,,,,,,1,0\n,,,,,,1,0\n",
         "line 8: X = 1 does not continue the X values of the rows before it in one direction"},
    };
    ScratchDir dir;
    const std::string path = dir.file("bad.csv");
    for (const Case& c : cases) {
        writeFileBytes(path, c.text);
        // Each case gets a new store, and its image is taken after seeding, so a difference can
        // only come from the load.
        FieldStore store;
        loadOnePointE(store, 100);
        const StoreImage before(store);
        std::string error;
        EXPECT_FALSE(loadFieldFile(store, path, error)) << c.name;
        EXPECT_EQ(error, path + ": " + c.message) << c.name;
        EXPECT_TRUE(StoreImage(store) == before) << c.name;
    }

    FieldStore store;
    std::string error;
    EXPECT_FALSE(loadFieldFile(store, dir.file("missing.csv"), error));
    EXPECT_EQ(error,
              "Can not open file " + dir.file("missing.csv") + " (No such file or directory)");
}

} // namespace

// The viewer's own exports that do not fit: each named by file and line, the store untouched.
TEST(CsvTable, BadExportsNameTheLine) {
    const struct {
        const char* text;
        const char* what;
    } cases[] = {
        {"x (m),y (m),z (m),|E| (V/m),Ex amplitude,Ex phase,Ey amplitude,Ey phase,Ez amplitude,"
         "Ez phase\n0,0,0,1,1,0,0,0,0\n",
         "line 2: expected 10 fields"},
        {"position (m),x (m),y (m),z (m),|E| (V/m),dB\n0,0,0,0,1,0,7\n", "found more"},
        {"position (m),x (m),y (m),z (m),|E| (V/m),dB\n0,0,0,0,abc,\n", "field 5"},
        {"position (m),x (m),y (m),z (m),|E| (V/m),dB\n0,0,0,0,-1,\n", "negative"},
        {"position (m),x (m),y (m),z (m),|Q| (V/m),dB\n0,0,0,0,1,\n", "no field"},
        {"position (m),x (m),y (m),z (m),|E| (V/m),dB\n", "no point"},
        {"position (m),x (m),y (m),z (m),|E| (V/m),dB\n0,0,0,0,1,\n1,1,0,0,1,\n0,0.5,0,0,1,\n",
         "line 4"},
    };
    // Nothing is read from disk here: t.csv is only the name the messages carry.
    for (const auto& c : cases) {
        ImportedSet set;
        std::string error;
        EXPECT_FALSE(parseCsvTable(c.text, "t.csv", GridSpec{}, set, error)) << c.text;
        EXPECT_NE(error.find("t.csv"), std::string::npos) << error;
        EXPECT_NE(error.find(c.what), std::string::npos) << error;
    }
    // A profile with an empty and an infinite dB reads.
    ImportedSet set;
    std::string error;
    // The magnitude comes from its own column, so the dB field need not hold a finite number. The
    // |H| in the heading makes this an H set.
    ASSERT_TRUE(parseCsvTable("position (m),x (m),y (m),z (m),|H| (A/m),dB\n"
                              "0,0,0,0,0,-inf\n1,1,0,0,2,\n",
                              "t.csv", GridSpec{}, set, error))
        << error;
    EXPECT_TRUE(set.isH);
    EXPECT_EQ(set.grid.nx, 2);
    EXPECT_EQ(set.points[1].magnitude, 2);
}
