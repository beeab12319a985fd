/*
 * Checks the loading of NEC near-field reports end to end: text is written to a scratch file or
 * taken from a fixture, goes through loadFieldFile into a FieldStore, and the grid, powers,
 * magnitudes and error text are compared with expected values. The expectations come from three
 * places: a second, plain stream reader run over the output of a real nec2c, small reports put
 * together from parts, and generated tables of 75000 rows. Magnitudes are expected at 1.2 W
 * radiated, so the factor sqrt(1.2 / printed power) runs through the tests. The last tests hold
 * the two row parsers, by fields and by fixed columns, to bit-identical results. A store outlives
 * a load, and several tests load twice or prefill it to see what a load leaves untouched.
 */
#include "importtest.h"
#include "loadfile.h"
#include "necreport.h"
#include "textimport.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <locale>
#include <random>
#include <sstream>

using namespace importtest;

namespace {

// The numbers a report prints, read back line by line with the C++ streams: the radiated power
// and the rows (nine numbers each) of the first table with the given title.
struct Printed {
    // Stays 0 until a power line is read; readPrinted takes 0 as "not found yet", and the test
    // asserts that it ends above 0.
    double power = 0;
    std::vector<std::array<double, 9>> rows;
};

// Walks the report with two flags: the title line sets inTable, the units line after it sets
// inRows, and the lines from there to the first blank one are rows. It is deliberately independent
// of the loader's own parsing, so that a mistake in the loader is not repeated in the expected
// values.
Printed readPrinted(const std::string& text, const std::string& title) {
    Printed p;
    std::istringstream in(text);
    std::string line;
    bool inTable = false, inRows = false;
    while (std::getline(in, line)) {
        // Once a nonzero power is held, later power lines are passed over, so the first one
        // counts.
        if (p.power == 0 && line.find("RADIATED POWER=") != std::string::npos) {
            std::istringstream v(line.substr(line.find('=') + 1));
            // The classic locale fixes the point as the decimal sign, whatever global locale the
            // test process runs in.
            v.imbue(std::locale::classic());
            v >> p.power;
        }
        // The dashes are required as well as the title, so a line that merely mentions the table's
        // name does not open it. The flag is never cleared, which keeps the reader on the first
        // matching table.
        if (!inTable && line.find(title) != std::string::npos &&
            line.find("---") != std::string::npos) {
            inTable = true;
        } else if (inTable && !inRows && line.find("METERS") != std::string::npos) {
            // The units line only sets the flag. Because the branches are chained, it is not
            // itself read as a row; the next line is the first one.
            inRows = true;
        } else if (inRows) {
            // The blank line after the rows ends the whole reading, not just the table, so a power
            // printed further down would not be picked up.
            if (line.empty())
                break;
            std::istringstream v(line);
            v.imbue(std::locale::classic());
            // Starts from zeros, so a row with fewer than nine readable numbers leaves the rest at
            // 0 instead of undefined.
            std::array<double, 9> r{};
            for (double& x : r)
                v >> x;
            p.rows.push_back(r);
        }
    }
    return p;
}

// One deck and the grid its table should give. The card states counts, start and step, while the
// stops here are worked out from them: in ElectricSeveralLevels 3 points from x = -0.5 in steps of
// 0.5 end at -0.5 + 2 x 0.5 = 0.5, and 2 points from z = 0.1 in steps of 0.2 end at 0.3.
struct NecCase {
    const char* name;
    const char* cards; // NE and NH cards of the deck
    bool magnetic;     // the table that is loaded
    int32_t nx, ny, nz;
    double xStop, yStop, zStop; // as the card gives them
};

// The cases cover the shapes that grid detection can trip over: several Z levels, a single point
// where no axis has a step, and axes that run downwards (x from 0.5 by -0.25 over 3 points ends at
// 0). BothTablesLoadElectric asks for the magnetic table first and still expects the electric one,
// so the choice does not depend on the order of the cards.
const NecCase kNecCases[] = {
    {"ElectricSeveralLevels", "NE 0 3 2 2 -0.5 -0.25 0.1 0.5 0.5 0.2", false, 3, 2, 2, 0.5, 0.25,
     0.3},
    {"MagneticOnly", "NH 0 4 3 1 -0.3 -0.2 0.15 0.2 0.2 0", true, 4, 3, 1, 0.3, 0.2, 0.15},
    {"BothTablesLoadElectric",
     "NH 0 2 2 1 -0.5 -0.5 0.2 1 1 0\nNE 0 2 3 2 0.1 -0.3 0.2 0.2 0.3 0.25", false, 2, 3, 2, 0.3,
     0.3, 0.45},
    {"SinglePoint", "NE 0 1 1 1 0.3 0.2 0.1 0 0 0", false, 1, 1, 1, 0.3, 0.2, 0.1},
    {"DescendingSteps", "NH 0 3 2 3 0.5 0.25 0.6 -0.25 -0.5 -0.2", true, 3, 2, 3, 0, -0.25, 0.2},
    {"LargerGrid", "NE 0 21 11 3 -0.5 -0.25 0.35 0.05 0.05 0.05", false, 21, 11, 3, 0.5, 0.25,
     0.45},
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in
// messages instead of a dump of the struct's bytes. It must stay in the namespace of NecCase to be
// found.
void PrintTo(const NecCase& c, std::ostream* os) {
    *os << c.name;
}

class Nec2cReport : public testing::TestWithParam<NecCase> {};

// Runs nec2c on the deck, reads its output once with readPrinted and once with the loader, and
// compares the two. Without nec2c on the machine the cases are skipped, not failed.
TEST_P(Nec2cReport, LoadsTheTableNec2cPrinted) {
    if (!haveNec2c())
        GTEST_SKIP() << "nec2c is not installed";
    const NecCase& c = GetParam();
    ScratchDir dir;
    // The fixed part of the deck is a 0.5 m wire along z in 11 segments, driven at segment 6, its
    // middle, at 299.8 MHz: about half a wavelength. Only the near-field cards differ between
    // cases.
    writeFileBytes(dir.file("deck.nec"), std::string("CM test deck\nCE\n"
                                                     "GW 1 11 0 0 -0.25 0 0 0.25 0.001\nGE 0\n"
                                                     "EX 0 1 6 0 1.0 0.0\nFR 0 1 0 0 299.8 0\n") +
                                             c.cards + "\nEN\n");
    ASSERT_TRUE(runNec2c(dir.file("deck.nec"), dir.file("deck.out")));
    const std::string text = fileBytes(dir.file("deck.out"));
    const Printed printed =
        readPrinted(text, c.magnetic ? "NEAR MAGNETIC FIELDS" : "NEAR ELECTRIC FIELDS");
    ASSERT_GT(printed.power, 0);
    // Must hold before the rows are used: front() below needs at least one row, and the loop later
    // pairs row i with point i.
    ASSERT_EQ(printed.rows.size(), std::size_t(c.nx * c.ny * c.nz));

    // The other set was loaded before and stays.
    FieldStore store;
    FieldSet& other = c.magnetic ? store.e : store.h;
    // One point is enough to give the other set an allocation whose address can be compared after
    // the load. An unchanged address shows that the set was neither replaced nor copied, which a
    // comparison of values could not tell.
    other.points = PointArray(1);
    other.points[0] = FieldPoint{};
    other.loaded = true;
    const FieldPoint* otherPoints = other.points.data();

    std::string error;
    ASSERT_TRUE(loadFieldFile(store, dir.file("deck.out"), error)) << error;
    const FieldSet& set = c.magnetic ? store.h : store.e;
    EXPECT_EQ(store.currentIsH, c.magnetic);
    EXPECT_TRUE(set.loaded && store.anyLoaded && store.hasCurrent);
    EXPECT_EQ(other.points.data(), otherPoints);
    EXPECT_TRUE(other.loaded);

    const GridSpec& g = set.grid;
    EXPECT_EQ(g.fieldKind, c.magnetic ? 1 : 0);
    // Compared exactly, not within a tolerance: both readers convert the same printed digits, so
    // they must arrive at the same double. The same holds for the starts and for the coordinates
    // of the points below.
    EXPECT_EQ(g.power, printed.power);
    EXPECT_EQ(store.power, printed.power);
    EXPECT_EQ(g.nx, c.nx);
    EXPECT_EQ(g.ny, c.ny);
    EXPECT_EQ(g.nz, c.nz);
    const auto& first = printed.rows.front();
    EXPECT_EQ(g.xStart, first[0]);
    EXPECT_EQ(g.yStart, first[1]);
    EXPECT_EQ(g.zStart, first[2]);
    // The stops are compared with the card's arithmetic, not with printed text, so they need a
    // tolerance; 1e-4 is one unit of the fourth decimal.
    EXPECT_NEAR(g.xStop, c.xStop, 1e-4);
    EXPECT_NEAR(g.yStop, c.yStop, 1e-4);
    EXPECT_NEAR(g.zStop, c.zStop, 1e-4);
    EXPECT_TRUE(sameGrid(store.currentGrid, g));
    EXPECT_EQ(store.pointCount, c.nx * c.ny * c.nz);

    ASSERT_EQ(set.points.size(), printed.rows.size());
    // Field strength goes with the square root of power, hence the root. Columns 3, 5 and 7 hold
    // the amplitudes of the three components and the columns between them the phases, which do not
    // enter the magnitude.
    const double scale = std::sqrt(1.2 / printed.power);
    double max = 0, min = 1e15;
    for (std::size_t i = 0; i < printed.rows.size(); ++i) {
        const auto& r = printed.rows[i];
        const FieldPoint& p = set.points[i];
        const double m = std::sqrt(r[3] * r[3] + r[5] * r[5] + r[7] * r[7]) * scale;
        EXPECT_EQ(p.x, r[0]) << "row " << i;
        EXPECT_EQ(p.y, r[1]) << "row " << i;
        EXPECT_EQ(p.z, r[2]) << "row " << i;
        EXPECT_DOUBLE_EQ(p.magnitude, m) << "row " << i;
        max = std::max(max, m);
        min = std::min(min, m);
    }
    EXPECT_DOUBLE_EQ(set.max, max);
    EXPECT_DOUBLE_EQ(set.min, min);
}

// The name of a case becomes part of the test's name, so the entries of kNecCases need distinct
// names made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Decks, Nec2cReport, testing::ValuesIn(kNecCases),
                         [](const auto& tp) { return std::string(tp.param.name); });

// The set's grid, the store and the store's current grid each keep the power, and the checks cover
// the three. MagneticTableWithoutPowerBudgetUsesTheKnownPower relies on that value surviving into
// a later load.
TEST(ClassicReport, LoadsTheElectricTableScaledToTheRadiatedPower) {
    FieldStore store;
    std::string error;
    ASSERT_TRUE(loadFieldFile(store, fixture("report_classic.out"), error)) << error;
    EXPECT_FALSE(store.currentIsH);
    EXPECT_FALSE(store.h.loaded); // the magnetic table after it is not read
    const GridSpec& g = store.e.grid;
    EXPECT_EQ(g.fieldKind, 0);
    EXPECT_EQ(g.power, 0.012);
    EXPECT_EQ(store.power, 0.012);
    EXPECT_EQ(store.currentGrid.power, 0.012);
    EXPECT_EQ((std::array{g.nx, g.ny, g.nz}), (std::array{3, 2, 1}));
    EXPECT_EQ((std::array{g.xStart, g.xStop, g.yStart, g.yStop, g.zStart, g.zStop}),
              (std::array{-1.0, 1.0, -1.0, 1.0, 0.5, 0.5}));
    // sqrt(1.2 / 0.012) = 10: the first row (3, 4, 0) gives 50.
    const double expected[] = {50, 10, 20, 1, 100, 70};
    ASSERT_EQ(store.e.points.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(store.e.points[i].magnitude, expected[i]) << "row " << i;
    EXPECT_EQ(store.e.points[0].x, -1);
    EXPECT_EQ(store.e.points[0].y, -1);
    EXPECT_EQ(store.e.points[0].z, 0.5);
    EXPECT_DOUBLE_EQ(store.e.max, 100);
    EXPECT_DOUBLE_EQ(store.e.min, 1);
    EXPECT_EQ(store.pointCount, 6);
    EXPECT_EQ(store.view.nx, 3);
}

// nec2c's report of a deck with a 20 ohm load and the comment card "FREQUENCY = 10 MHz": the
// set is marked peak, its frequency is the run's 145 MHz (not the comment's), and its powers
// are the budget's input power 5.5080E-03 W against the radiated 4.2913E-03 W.
TEST(Nec2cReportMeta, PeakTheRunsFrequencyAndTheInputPower) {
    FieldStore store;
    std::string error;
    ASSERT_TRUE(loadFieldFile(store, fixture("report_nec2c_lossy.out"), error)) << error;
    const FieldMeta& m = store.e.meta;
    EXPECT_EQ(m.amplitude, AmplitudeConvention::Peak);
    EXPECT_EQ(m.frequencyMHz, 145.0);
    EXPECT_EQ(store.e.grid.power, 4.2913e-3);
    EXPECT_DOUBLE_EQ(m.sourcePower, 5.5080e-3);
    // The magnitudes are kept at 1.2 W radiated, which is 1.2 x 5.5080 / 4.2913 W at the feed.
    EXPECT_DOUBLE_EQ(m.valuesPower, 1.2 * 5.5080e-3 / 4.2913e-3);
    // The scale comes from the radiated power even though an input power is known: sqrt(1.2 /
    // 4.2913e-3) is about 16.72, which takes the printed 0.577 to about 9.65. Using the 5.5080E-03
    // W here would give a smaller value.
    EXPECT_DOUBLE_EQ(store.e.points[0].magnitude,
                     std::hypot(1.0170e-9, 5.7702e-1) * std::sqrt(1.2 / 4.2913e-3));
    // The classic report's frequency section; without an input power line the radiated power.
    FieldStore classic;
    ASSERT_TRUE(loadFieldFile(classic, fixture("report_classic.out"), error)) << error;
    EXPECT_EQ(classic.e.meta.amplitude, AmplitudeConvention::Peak);
}

TEST(ClassicReport, MagneticTableWithoutPowerBudgetUsesTheKnownPower) {
    // The electric set of an earlier report stays; the magnetic table has no power budget, so
    // the power of the current grid (0.012 W) scales it. Its rows run to the end of the file.
    FieldStore store;
    std::string error;
    ASSERT_TRUE(loadFieldFile(store, fixture("report_classic.out"), error)) << error;
    const FieldPoint* ePoints = store.e.points.data();
    // Loads into the same store on purpose: the second report can only be scaled with the power
    // the first one left there. In a fresh store this load would have nothing to scale by.
    ASSERT_TRUE(loadFieldFile(store, fixture("report_classic_h.out"), error)) << error;
    EXPECT_TRUE(store.currentIsH);
    EXPECT_TRUE(store.e.loaded);
    EXPECT_EQ(store.e.points.data(), ePoints);
    const GridSpec& g = store.h.grid;
    EXPECT_EQ(g.fieldKind, 1);
    EXPECT_EQ(g.power, 0.012);
    EXPECT_EQ((std::array{g.nx, g.ny, g.nz}), (std::array{2, 1, 3}));
    EXPECT_EQ(g.yStart, 0.123457); // rounded to 6 decimals
    EXPECT_EQ(g.yStop, 0.1234567); // from the unrounded start
    EXPECT_EQ(g.zStart, 0.2);
    EXPECT_DOUBLE_EQ(g.zStop, 0.7);
    ASSERT_EQ(store.h.points.size(), 6u);
    EXPECT_DOUBLE_EQ(store.h.points[5].magnitude, 0.06);
    EXPECT_DOUBLE_EQ(store.h.max, 0.06);
    EXPECT_DOUBLE_EQ(store.h.min, 0.01);
    EXPECT_EQ(store.pointCount, 6);
}

// The classic report with its line ends replaced.
std::string withLineEnds(const std::string& text, const std::string& end) {
    // Replaces each line feed by the given end and copies the other characters, so the text
    // differs from its source in line ends alone.
    std::string out;
    for (char c : text)
        if (c == '\n')
            out += end;
        else
            out += c;
    return out;
}

TEST(ClassicReport, LineEndsCrLfAndCrReadLikeLf) {
    const std::string lf = fileBytes(fixture("report_classic.out"));
    FieldStore reference;
    std::string error;
    ASSERT_TRUE(loadFieldFile(reference, fixture("report_classic.out"), error)) << error;
    ScratchDir dir;
    // The bare carriage return is the harder case, since the file then holds no line feed at all
    // and a reader that splits on line feeds would see one long line. Values are compared exactly
    // with the load of the unchanged fixture.
    for (const char* end : {"\r\n", "\r"}) {
        const std::string path = dir.file("report.out");
        writeFileBytes(path, withLineEnds(lf, end));
        FieldStore store;
        ASSERT_TRUE(loadFieldFile(store, path, error)) << error;
        EXPECT_TRUE(sameGrid(store.e.grid, reference.e.grid));
        ASSERT_EQ(store.e.points.size(), reference.e.points.size());
        for (std::size_t i = 0; i < store.e.points.size(); ++i)
            EXPECT_EQ(store.e.points[i].magnitude, reference.e.points[i].magnitude);
    }
}

// The content decides how a file is read, not its extension: a report under a .csv name gives the
// same grid, power and first magnitude as under .out.
TEST(ClassicReport, CsvFileHoldingAReportIsReadAsAReport) {
    ScratchDir dir;
    writeFileBytes(dir.file("report.csv"), fileBytes(fixture("report_classic.out")));
    FieldStore store;
    std::string error;
    ASSERT_TRUE(loadFieldFile(store, dir.file("report.csv"), error)) << error;
    EXPECT_EQ(store.e.grid.nx, 3);
    EXPECT_EQ(store.power, 0.012);
    EXPECT_DOUBLE_EQ(store.e.points[0].magnitude, 50);
}

// A one-row electric report with the given table header line.
std::string reportWithHeader(const std::string& header) {
    // The radiated power is 1.2 W, so the scale is sqrt(1.2 / 1.2) = 1 and the row's amplitudes 3,
    // 4 and 0 give a magnitude of exactly 5.
    return "                                        - - - POWER BUDGET - - -\n"
           "                                        RADIATED POWER=  1.2000E+00 WATTS\n"
           "\n" +
           header +
           "\n\n   heading\n   heading\n    METERS    METERS    METERS        VOLTS/M   DEGREES\n"
           "    0.5000    0.2500    1.0000    3.0000E+00    10.00    4.0000E+00    20.00    "
           "0.0000E+00    30.00\n";
}

// Two forms count. The spaced one needs exactly 35 blanks in front, nothing behind and the full
// title, in either case of letters; 34 or 36 blanks or one trailing blank rule it out. The dashed
// one needs a run of dashes on both sides, each set off by a blank, but the runs may be of unequal
// length and as short as two.
TEST(ReportHeader, OnlyTheExactClassicLineOrADashedLineIsAHeader) {
    const std::string spaces35(35, ' ');
    struct Case {
        std::string header;
        bool isHeader;
    } cases[] = {
        {spaces35 + "- - - NEAR ELECTRIC FIELDS - - -", true},
        {spaces35 + "- - - near electric fields - - -", true},
        {std::string(34, ' ') + "- - - NEAR ELECTRIC FIELDS - - -", false},
        {std::string(36, ' ') + "- - - NEAR ELECTRIC FIELDS - - -", false},
        {spaces35 + "- - - NEAR ELECTRIC FIELDS - - - ", false},
        {spaces35 + "- - - NEAR ELECTRIC FIELD - - -", false},
        {"                             -------- NEAR ELECTRIC FIELDS --------", true},
        {"-- NEAR ELECTRIC FIELDS ---------", true},
        {"   -------- NEAR ELECTRIC FIELDS", false},
        {"   --------NEAR ELECTRIC FIELDS--------", false},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        writeFileBytes(dir.file("r.out"), reportWithHeader(c.header));
        FieldStore store;
        std::string error;
        // The result of the load is compared with isHeader, so a line accepted by mistake fails
        // the test as surely as one refused by mistake. In the refused cases the message must
        // blame the absent table, not a row or a unit.
        EXPECT_EQ(loadFieldFile(store, dir.file("r.out"), error), c.isHeader)
            << "[" << c.header << "] " << error;
        if (c.isHeader)
            EXPECT_DOUBLE_EQ(store.e.points[0].magnitude, 5);
        else
            EXPECT_NE(error.find("no near-field table"), std::string::npos) << error;
    }
}

// A classic report with one 3 x 2 x 1 electric table, put together from its parts:
// line 1 power budget header, 2 radiated power, 4 table header, 8 units line, 9 to 14 rows.
struct ReportParts {
    std::string budget = std::string(40, ' ') + "- - - POWER BUDGET - - -";
    std::string radiated = std::string(40, ' ') + "RADIATED POWER=  1.2000E-02 WATTS";
    std::string header = std::string(35, ' ') + "- - - NEAR ELECTRIC FIELDS - - -";
    std::string units = "    METERS    METERS    METERS        VOLTS/M   DEGREES";
    // Unscaled, the rows have magnitudes 5, 1, 2, 0.1, 10 and 7; at 0.012 W they are multiplied by
    // sqrt(1.2 / 0.012) = 10. X runs -1, 0, 1 and then Y steps from -1 to 1, the order the loader
    // expects.
    std::vector<std::string> rows = {
        "   -1.0000   -1.0000    0.5000    3.0000E+00    10.00    4.0000E+00    20.00    0.0E+00   "
        " 30.00",
        "    0.0000   -1.0000    0.5000    1.0000E+00    10.00    0.0000E+00    20.00    0.0E+00   "
        " 30.00",
        "    1.0000   -1.0000    0.5000    0.0000E+00    10.00    2.0000E+00    20.00    0.0E+00   "
        " 30.00",
        "   -1.0000    1.0000    0.5000    0.0000E+00    10.00    0.0000E+00    20.00    1.0E-01   "
        " 30.00",
        "    0.0000    1.0000    0.5000    6.0000E+00    10.00    8.0000E+00    20.00    0.0E+00   "
        " 30.00",
        "    1.0000    1.0000    0.5000    2.0000E+00    10.00    3.0000E+00    20.00    6.0E+00   "
        " 30.00",
    };
    std::string text() const {
        std::string t =
            budget + "\n" + radiated + "\n\n" + header + "\n\n   X Y Z\n   M P\n" + units + "\n";
        for (const std::string& r : rows)
            t += r + "\n";
        return t + "\n   END\n";
    }
};

TEST(ReportRows, OnlyFieldsOneToEightAreNeededAndComponentsAreKept) {
    ReportParts r;
    // Eight fields with no ninth, and two phases that are not numbers: still a valid row.
    // Amplitudes 3 and 4 become 30 and 40 at the scale of 10, and the absent Z phase reads as 0
    // like the unreadable ones.
    r.rows[0] =
        "   -1.0000   -1.0000    0.5000    3.0000E+00    ---    4.0000E+00    n/a    0.0E+00";
    r.rows[1] += "    more    fields";
    ScratchDir dir;
    writeFileBytes(dir.file("r.out"), r.text());
    FieldStore store;
    std::string error;
    ASSERT_TRUE(loadFieldFile(store, dir.file("r.out"), error)) << error;
    EXPECT_DOUBLE_EQ(store.e.points[0].magnitude, 50);
    EXPECT_DOUBLE_EQ(store.e.points[1].magnitude, 10);
    // The amplitudes scale with the magnitude; a phase that is not a number reads as 0.
    const FieldPoint& p = store.e.points[0];
    EXPECT_EQ((std::array{p.ampX, p.phaseX, p.ampY, p.phaseY, p.ampZ, p.phaseZ}),
              (std::array{30.0, 0.0, 40.0, 0.0, 0.0, 0.0}));
    EXPECT_EQ(store.e.points[1].phaseX, 10.0);
    EXPECT_EQ(store.e.points[1].phaseZ, 30.0); // fields after the ninth are ignored
}

TEST(ReportErrors, BadReportsNameFileAndLineAndLeaveTheStoreAlone) {
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    std::vector<Case> cases;
    // Starts from a fresh, valid report for each case, so a case has just the fault its edit puts
    // in. The parameter is auto because each lambda has its own type.
    auto add = [&](const char* name, auto edit, std::string message) {
        ReportParts r;
        edit(r);
        cases.push_back({name, r.text(), std::move(message)});
    };
    add(
        "not a number",
        [](ReportParts& r) { r.rows[1].replace(r.rows[1].find("-1.0000"), 7, "-1.0x00"); },
        "line 10: field 2 \"-1.0x00\" is not a number");
    // Many number parsers accept the text "nan", so it needs a case of its own: it must be refused
    // like any other text, before it can reach the magnitudes or the extremes.
    add(
        "not finite",
        [](ReportParts& r) { r.rows[2].replace(r.rows[2].find("0.0000E+00"), 10, "nan"); },
        "line 11: field 4 \"nan\" is not a number");
    add(
        "too few fields", [](ReportParts& r) { r.rows[3].resize(r.rows[3].find("    20.00")); },
        "line 12: expected 8 fields, found 6");
    add(
        "short line", [](ReportParts& r) { r.rows[4] = "  1 2 3"; },
        "line 13: expected 8 fields, found 3");
    add(
        "no units line", [](ReportParts& r) { r.units = "    METERS    METERS    METERS"; },
        "line 4: the table header has no units line (VOLTS/M, AMPER/M or AMPS/M) in the ten "
        "lines after it");
    add(
        "no rows", [](ReportParts& r) { r.rows.clear(); }, "line 9: the table has no rows");
    add(
        "no power known", [](ReportParts& r) { r.budget = r.radiated = ""; },
        "the report has no power budget and no power is known from an earlier load");
    add(
        "no radiated line", [](ReportParts& r) { r.radiated = "   INPUT POWER= 1.0 WATTS"; },
        "the power budget at line 1 gives no radiated power and no power is known from an "
        "earlier load");
    // A power of 0 is a well-formed number, but it would put a zero under the fraction in sqrt(1.2
    // / power), so it is refused separately from text that is not a number.
    add(
        "power 0", [](ReportParts& r) { r.radiated = "   RADIATED POWER=  0.0000E+00 WATTS"; },
        "line 2: the radiated power is 0 W; the fields cannot be scaled to 1.2 W");
    add(
        "power not a number", [](ReportParts& r) { r.radiated = "   RADIATED POWER=  n/a WATTS"; },
        "line 2: the radiated power \"n/a\" is not a number");
    // The first "1.0000" in row 4 is its Y, so the point becomes (0, 0.9). The row before it has Y
    // = 1 and already fixed the second Y value, which is why the message can name the point
    // expected here.
    add(
        "off the grid",
        [](ReportParts& r) { r.rows[4].replace(r.rows[4].find("1.0000"), 6, "0.9000"); },
        "line 13: the point (0, 0.9, 0.5) breaks the 3 x 2 x 1 grid that the first rows give (X "
        "fastest, then Y, then Z); expected (0, 1, 0.5)");
    add(
        "turns back", [](ReportParts& r) { std::swap(r.rows[1], r.rows[2]); },
        "line 11: X = 0 does not continue the X values of the rows before it in one direction");
    // Eight rows against 3 x 2 = 6 per Z layer leave two over. The line given is that of the first
    // leftover row, 9 + 6 = 15; the next case checks the wording for a single one.
    add(
        "two extra rows",
        [](ReportParts& r) {
            r.rows.push_back(r.rows[0]);
            r.rows.push_back(r.rows[1]);
        },
        "line 15: the last 2 rows do not fill a Z layer of the 3 x 2 x 1 grid that the first rows "
        "give (X fastest, then Y, then Z)");
    add(
        "extra row", [](ReportParts& r) { r.rows.push_back(r.rows[0]); },
        "line 15: the last row does not fill a Z layer of the 3 x 2 x 1 grid that the first rows "
        "give (X fastest, then Y, then Z)");
    add(
        "no table", [](ReportParts& r) { r.header = "   NEAR FIELDS"; },
        "no near-field table (no NEAR ELECTRIC FIELDS or NEAR MAGNETIC FIELDS header)");
    // Added directly, since ReportParts::text() puts line ends between the parts and so cannot
    // give an empty text.
    cases.push_back({"empty file", "", "the file is empty"});

    ScratchDir dir;
    const std::string path = dir.file("bad.out");
    for (const Case& c : cases) {
        writeFileBytes(path, c.text);
        FieldStore store;
        // The store holds a set before the failing load, so there is something that could be
        // damaged; the image taken next is compared with one taken afterwards. The cases without a
        // usable power line also depend on no power being known here.
        loadOnePointE(store, 0); // no power known yet
        const StoreImage before(store);
        std::string error;
        EXPECT_FALSE(loadFieldFile(store, path, error)) << c.name;
        EXPECT_EQ(error, path + ": " + c.message) << c.name;
        EXPECT_TRUE(StoreImage(store) == before) << c.name;
    }

    FieldStore store;
    std::string error;
    EXPECT_FALSE(loadFieldFile(store, dir.file("missing.out"), error));
    EXPECT_EQ(error,
              dir.file("missing.out") + ": cannot open the file (No such file or directory)");
}

// A report whose table is large enough to be parsed on several threads: 300 x 250 rows, the
// first on line 6, magnitude 1 + row % 7 at 1.2 W.
std::string largeReport(std::size_t badRow1 = SIZE_MAX, std::size_t badRow2 = SIZE_MAX,
                        std::size_t offGridRow = SIZE_MAX) {
    // Five lines come before the rows, so row i is on line i + 6. The power of 1.2 W makes the
    // scale 1, and only the X amplitude is nonzero, so the magnitude is the printed 1 + i % 7
    // itself.
    std::string t = std::string(40, ' ') + "- - - POWER BUDGET - - -\n" + std::string(40, ' ') +
                    "RADIATED POWER= 1.2000E+00 WATTS\n" + std::string(35, ' ') +
                    "- - - NEAR ELECTRIC FIELDS - - -\n   X Y Z\n   METERS VOLTS/M\n";
    char row[128];
    for (std::size_t i = 0; i < 300 * 250; ++i) {
        const double x = double(i % 300) * 0.01, y = double(i / 300) * 0.01;
        std::snprintf(
            row, sizeof row, "%10.4f%10.4f%10.4f  %12.4E%9.2f  %12.4E%9.2f  %12.4E%9.2f\n", x,
            i == offGridRow ? y + 0.005 : y, 0.0, 1.0 + double(i % 7), 10.0, 0.0, 20.0, 0.0, 30.0);
        t += row;
        // Counted from the end, a row closes with the 10 characters of the Z amplitude, 9 of its
        // phase and the line feed, 20 in total. The replacement therefore hits the start of field
        // 8 and turns 0.0000E+00 into x.y000E+00.
        if (i == badRow1 || i == badRow2)
            t.replace(t.size() - 20, 3, "x.y");
    }
    return t;
}

TEST(LargeReport, ParsedInBlocksLikeASmallOne) {
    ScratchDir dir;
    writeFileBytes(dir.file("large.out"), largeReport());
    FieldStore store;
    std::string error;
    ASSERT_TRUE(loadFieldFile(store, dir.file("large.out"), error)) << error;
    const GridSpec& g = store.e.grid;
    EXPECT_EQ((std::array{g.nx, g.ny, g.nz}), (std::array{300, 250, 1}));
    EXPECT_DOUBLE_EQ(g.xStop, 2.99);
    EXPECT_DOUBLE_EQ(g.yStop, 2.49);
    ASSERT_EQ(store.e.points.size(), 75000u);
    // Samples the first and last rows, the two on either side of index 16384 and one in between. A
    // block placed at the wrong offset would show, since neighbouring rows differ in both x and
    // magnitude.
    for (std::size_t i : {0u, 16383u, 16384u, 40000u, 74999u}) {
        EXPECT_DOUBLE_EQ(store.e.points[i].magnitude, 1.0 + double(i % 7)) << i;
        EXPECT_DOUBLE_EQ(store.e.points[i].x, double(i % 300) * 0.01) << i;
    }
    EXPECT_EQ(store.e.max, 7);
    EXPECT_EQ(store.e.min, 1);
}

TEST(LargeReport, TheFirstFaultInTableOrderIsReported) {
    struct Case {
        std::size_t bad1, bad2, offGrid;
        std::string message;
    } cases[] = {
        {70000, SIZE_MAX, SIZE_MAX, "line 70006: field 8 \"x.y000E+00\" is not a number"},
        {20000, 70000, SIZE_MAX, "line 20006: field 8 \"x.y000E+00\" is not a number"},
        {70000, SIZE_MAX, 20000,
         "line 70006: field 8 \"x.y000E+00\" is not a number"}, // rows are read before the grid
        {SIZE_MAX, SIZE_MAX, 60001, "line 60007: the point (0.01, 2.005, 0) breaks"},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        writeFileBytes(dir.file("large.out"), largeReport(c.bad1, c.bad2, c.offGrid));
        FieldStore store;
        std::string error;
        EXPECT_FALSE(loadFieldFile(store, dir.file("large.out"), error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_FALSE(store.e.loaded);
    }
}

TEST(LargeReport, AFileReadThroughAnyWindowLoadsAsTheTextInMemory) {
    ScratchDir dir;
    const std::string classic = fileBytes(fixture("report_classic.out"));
    std::string crlf, cr;
    for (char c : classic) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        cr += c == '\n' ? '\r' : c;
    }
    // Good and faulty texts are both included, as the window must change neither the values nor
    // the line number in a message. The copies with other line ends are there because an end of
    // two characters can fall across a window's edge.
    const std::string texts[] = {largeReport(),
                                 largeReport(70000),
                                 largeReport(SIZE_MAX, SIZE_MAX, 60001),
                                 classic,
                                 crlf,
                                 cr};
    for (const std::string& text : texts) {
        writeFileBytes(dir.file("r.out"), text);
        ImportedSet fromText;
        std::string textError;
        const bool textOk = parseNecReport(text, dir.file("r.out"), 0, fromText, textError);
        // A row of largeReport takes 100 bytes with its line feed, so at 97 none fits in one
        // window and its pieces have to be joined. At 200000 a window holds many rows, but still
        // not the whole table.
        for (const std::size_t window : {0, 97, 4096, 200000}) {
            setTextWindow(window);
            FieldStore store;
            std::string error;
            const bool ok = loadFieldFile(store, dir.file("r.out"), error);
            // The window is a setting that outlives the call, so it is put back before the
            // assertions: a failed ASSERT leaves the test at once and would otherwise carry the
            // window into the tests after it.
            setTextWindow(0);
            ASSERT_EQ(ok, textOk) << window << error;
            EXPECT_EQ(error, textError) << window;
            if (!ok)
                continue;
            ASSERT_EQ(store.e.points.size(), fromText.points.size()) << window;
            EXPECT_EQ(std::memcmp(store.e.points.data(), fromText.points.data(),
                                  fromText.points.size() * sizeof(FieldPoint)),
                      0)
                << window;
            EXPECT_EQ(store.e.max, fromText.extremes.max);
            EXPECT_EQ(store.e.grid.nx, fromText.grid.nx);
        }
    }
}

bool sameBits(const FieldPoint& a, const FieldPoint& b) {
    // Compares bytes because == would let 0.0 pass for -0.0 and would call two equal NaNs
    // different.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(ReportRows, TheFixedColumnsReadWhatTheFieldsRead) {
    // The fixed seed gives the same rows in each run, so a failure can be repeated.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> unit(0, 1);
    const char* nec2c = "%10.4f%10.4f%10.4f%13.4E%8.2f%13.4E%8.2f%13.4E%8.2f";
    const char* classic = "%10.4f%10.4f%10.4f%14.4E%9.2f%14.4E%9.2f%14.4E%9.2f";
    // Wider columns of the same shape, and a layout of its own in each field.
    const char* wide = "%12.4f%12.4f%12.4f%15.4E%10.2f%15.4E%10.2f%15.4E%10.2f";
    const char* mixed = "%9.4f%11.4f%10.4f%12.4E%8.2f%16.4E%11.2f%13.4E%9.2f";
    const char* layouts[] = {classic, nec2c, wide, mixed};
    std::vector<std::string> rows;
    char buf[160];
    for (int i = 0; i < 4000; ++i) {
        double v[9];
        for (int f = 0; f < 3; ++f)
            v[f] = (unit(rng) - 0.5) * std::pow(10.0, 3 * unit(rng) - 1); // below 100 m
        // Amplitudes spread over many exponents exercise one- and two-digit powers of both signs,
        // and every fiftieth row has zeros. Phases stay within 180 degrees, at most 7 characters,
        // which leaves a blank even in the 8-character field of the nec2c layout.
        for (int f = 3; f < 9; f += 2) {
            v[f] = i % 50 == 0 ? 0 : std::pow(10.0, 35 * unit(rng) - 17); // E-18 to E+18
            v[f + 1] = 360 * unit(rng) - 180;
        }
        std::snprintf(buf, sizeof buf, layouts[i % 4], v[0], v[1], v[2], v[3], v[4], v[5], v[6],
                      v[7], v[8]);
        rows.emplace_back(buf);
    }
    // Every printed row is read by its columns, to the same bits as by its fields.
    for (const std::string& row : rows) {
        FieldPoint byFields{}, byColumns{};
        ASSERT_TRUE(parseReportRow(row, 0.5, byFields)) << row;
        ASSERT_TRUE(parseFixedReportRow(row, 0.5, byColumns)) << row;
        EXPECT_TRUE(sameBits(byFields, byColumns)) << row;
    }
    // Rows changed a little: what the columns accept, the fields read the same; the others are
    // left to the fields (a plus sign, "e", three exponent digits, joined fields, a tab, NUL).
    const std::string base = rows[1];
    // Puts each of the 11 characters at each position of one nec2c row, then adds two rows by
    // hand. Some changes still leave a valid row and others break it; the loop further down sorts
    // them by asking the column parser.
    std::vector<std::string> changed;
    for (std::size_t i = 0; i < base.size(); ++i)
        for (const char c : {'+', '-', 'e', '.', ' ', '0', '9', '\t', '\0', 'x', char(0xE9)}) {
            std::string r = base;
            r[i] = c;
            changed.push_back(r);
        }
    changed.push_back(std::string(base).replace(base.find("E"), 1, "e"));
    changed.push_back("   -1.0000   -1.0000    0.1000   2.7436E-103 -84.46   3.4874E+00  120.87   "
                      "2.0069E-02   21.77");
    // Phases of four digits before the point, in both layouts: nec2c's field then has no blank
    // in front of a negative one (the fields read it joined to the one before, or not at all);
    // whatever the columns read, the fields read the same.
    for (int i = 0; i < 400; ++i) {
        const double big = (1000 + 8999.99 * unit(rng)) * (i % 2 ? -1 : 1);
        std::snprintf(buf, sizeof buf, i % 4 < 2 ? nec2c : classic, 0.5, -0.25, 1.0, 1.5, big,
                      2.5e-3, -big / 3, 1e-9, big / 7);
        const std::string row = buf;
        FieldPoint byFields{}, byColumns{};
        if (parseFixedReportRow(row, 0.5, byColumns)) {
            ASSERT_TRUE(parseReportRow(row, 0.5, byFields)) << row;
            EXPECT_TRUE(sameBits(byFields, byColumns)) << row;
        }
    }
    // The demand runs one way only. The column parser may turn down a row that the fields can
    // read, as the fields are the fallback, but a row it accepts must come out with the same bits.
    int accepted = 0;
    for (const std::string& row : changed) {
        FieldPoint byFields{}, byColumns{};
        if (!parseFixedReportRow(row, 0.5, byColumns))
            continue;
        ++accepted;
        ASSERT_TRUE(parseReportRow(row, 0.5, byFields)) << row;
        EXPECT_TRUE(sameBits(byFields, byColumns)) << row;
    }
    // Without the two bounds the loop could pass for the wrong reason: with nothing accepted it
    // would compare nothing, and with most rows accepted the column parser would hardly be
    // checking the shape.
    EXPECT_GT(accepted, 100); // digits and spaces that keep the shape
    EXPECT_LT(accepted, int(changed.size()) / 2);
}

// A whole table read by its columns: rows that differ from the row before only in the last
// printed digit of Y or of Z (the reuse of the row before must look at every byte of the field),
// and classic rows whose phases have four digits before the point, in both layouts.
TEST(ReportRows, ATableReadByItsColumnsIsReadAsByItsFields) {
    const char* layouts[] = {"%10.4f%10.4f%10.4f%13.4E%8.2f%13.4E%8.2f%13.4E%8.2f",
                             "%10.4f%10.4f%10.4f%14.4E%9.2f%14.4E%9.2f%14.4E%9.2f",
                             "%12.4f%12.4f%12.4f%15.4E%10.2f%15.4E%10.2f%15.4E%10.2f"};
    // X has a single value throughout, so successive rows differ in Y, in Z or in both. The last
    // two grids have four-digit phases, one negative and one positive, whose halves with opposite
    // sign go to the Y component.
    const struct {
        int ny, nz;
        double phase; // of the X component; classic rows only when beyond +-999.99
    } grids[] = {{5, 1, 12.5}, {1, 5, -170}, {3, 3, 45}, {4, 2, -1234.56}, {2, 4, 9876.54}};
    // Layout 3: the rows change between the wide layout and nec2c's every row or two.
    for (int l = 0; l < 4; ++l)
        for (const auto& g : grids) {
            if (std::abs(g.phase) > 999.99 && (l == 0 || l == 3))
                continue; // nec2c's %8.2f joins such a phase to the field before it
            std::string t = std::string(40, ' ') + "- - - POWER BUDGET - - -\n" +
                            std::string(40, ' ') + "RADIATED POWER= 1.2000E+00 WATTS\n" +
                            std::string(35, ' ') +
                            "- - - NEAR ELECTRIC FIELDS - - -\n   X Y Z\n   METERS VOLTS/M\n";
            std::vector<std::string> rows;
            char buf[160];
            for (int k = 0; k < g.nz; ++k)
                for (int j = 0; j < g.ny; ++j) {
                    // Y runs inside Z, the order the loader requires. With l = 3 the layouts go
                    // nec2c, wide, nec2c, nec2c, wide and so on, so column positions learned from
                    // one row do not fit the next for long.
                    const int row = k * g.ny + j;
                    const char* layout = l < 3 ? layouts[l] : layouts[row % 3 == 1 ? 2 : 0];
                    // Steps of 0.0001 are the last digit that %.4f prints: with five Y values the
                    // field reads 0.1234 to 0.1238 and nothing before its last character changes.
                    std::snprintf(buf, sizeof buf, layout, 0.25, 0.1234 + 0.0001 * j,
                                  -2.5 + 0.0001 * k, 1.5 + j + 10 * k, g.phase, 0.25, -g.phase / 2,
                                  1e-3, 0.0);
                    rows.emplace_back(buf);
                    t += rows.back() + "\n";
                }
            ScratchDir dir;
            writeFileBytes(dir.file("rows.out"), t);
            FieldStore store;
            std::string error;
            ASSERT_TRUE(loadFieldFile(store, dir.file("rows.out"), error)) << error;
            ASSERT_EQ(store.e.points.size(), rows.size());
            EXPECT_EQ(store.e.grid.ny, g.ny);
            EXPECT_EQ(store.e.grid.nz, g.nz);
            for (std::size_t i = 0; i < rows.size(); ++i) {
                FieldPoint byFields{}, byColumns{};
                // The scale is 1 here because the table's power is 1.2 W, which makes the result
                // directly comparable with the loaded points.
                ASSERT_TRUE(parseReportRow(rows[i], 1, byFields)) << rows[i];
                // The columns read every row whose phases leave a blank before them (a negative
                // phase of four digits fills the classic field but one: the fields read it).
                const bool read = parseFixedReportRow(rows[i], 1, byColumns);
                // A refusal is allowed only where a negative phase of four digits occurs: -1234.56
                // in X, or -9876.54 / 2 = -4938.27 in Y. For the other three grids the columns
                // must succeed, so a parser that always refused would fail here.
                EXPECT_TRUE(read || g.phase <= -1000 || -g.phase / 2 <= -1000) << rows[i];
                if (read) {
                    EXPECT_TRUE(sameBits(byFields, byColumns)) << rows[i];
                }
                const FieldPoint& p = store.e.points[i];
                // The loaded point is held to the field parser's result even where the columns
                // refused the row, so the fallback inside the loader is covered as well.
                EXPECT_EQ(p.y, byFields.y) << rows[i];
                EXPECT_EQ(p.z, byFields.z) << rows[i];
                EXPECT_EQ(p.phaseX, byFields.phaseX) << rows[i];
                EXPECT_EQ(p.phaseY, byFields.phaseY) << rows[i];
            }
        }
}

} // namespace
