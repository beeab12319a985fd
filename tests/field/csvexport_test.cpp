// CSV export of a line or a Z plane against the store's records.
#include "csvexport.h"
#include "grid.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// 4 x 3 x 2 points with coordinates and components that need all 17 digits to read back.
FieldStore exportStore(bool withH) {
    FieldStore s;
    // This gives steps of 0.1 along X, 1/6 along Y and 0.7 along Z. The coordinates in fill repeat
    // them by hand, so the two must be changed together.
    const GridSpec g = makeGrid(4, 3, 2, -0.1, 0.2, 1.0 / 3, 2.0 / 3, 0, 0.7);
    auto fill = [&](FieldSet& set, double scale) {
        set.grid = g;
        set.points = PointArray(std::size_t(g.pointTotal()));
        // Records run X fastest, then Y, then Z, so index i stands for ix + 4 × iy + 12 × iz:
        // record 21 is ix 1, iy 2, iz 1. The record lists in the tests rely on this order.
        for (std::size_t i = 0; i < set.points.size(); ++i) {
            // The magnitude rises with the index, so a row taken from a wrong record does not
            // match. It is not the root of the squared amplitudes below, so the export has to copy
            // the stored value rather than work it out again.
            const double m = scale * (1.0 + double(i)) / 7.0;
            set.points[i] = FieldPoint{0.1 * double(i % 4) - 0.1,
                                       1.0 / 3 + double(i / 4 % 3) / 6,
                                       0.7 * double(i / 12),
                                       m / 3,
                                       1.0 / 9 + double(i),
                                       m / 5,
                                       -2.0 / 9,
                                       m / 11,
                                       180.0 / 7,
                                       m};
        }
        // Record 5 is ix 1, iy 1, iz 0, which lies on both the Y line and the H line exported
        // below. It must be cleared before the extremes are taken, or the minimum would miss it.
        set.points[5].magnitude = 0; // a zero has no dB
        const Extremes x = extremesOf(set.points.span());
        set.max = x.max;
        set.min = x.min;
        set.loaded = true;
    };
    fill(s.e, 1.0);
    if (withH)
        fill(s.h, 1.0 / 377);
    s.anyLoaded = true;
    return s;
}

// Splits at every comma with no regard for quotes, which is enough for the plain numbers and
// headings used here. Empty fields are kept, and a newline at the end adds no row.
std::vector<std::vector<std::string>> parseCsv(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        // The loop goes one step past the last character so that the end of the line closes the
        // last field: "a,,b" gives a, an empty field and b.
        for (std::size_t i = 0; i <= line.size(); ++i)
            if (i == line.size() || line[i] == ',') {
                fields.push_back(line.substr(start, i - start));
                start = i + 1;
            }
        rows.push_back(fields);
    }
    return rows;
}

// The whole text must be one number. On failure from_chars leaves v at NAN, which equals nothing,
// so the caller's comparison fails as well.
double num(const std::string& s) {
    double v = NAN;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    EXPECT_TRUE(r.ec == std::errc() && r.ptr == s.data() + s.size()) << "not a number: " << s;
    return v;
}

} // namespace

TEST(CsvExport, LinesAndPlaneHoldTheRecords) {
    const FieldStore s = exportStore(true);
    struct Case {
        const char* what;
        CsvExport r;
        std::vector<int64_t> records; // in file order
        std::vector<double> positions;
    };
    // The expected records follow from the fixed indices: along x at iy 2, iz 1 they start at 4 ×
    // 2 + 12 × 1 = 20 and step by 1; along y at ix 1, iz 0 they step by 4. The plane's list is
    // filled in the loop.
    const Case cases[] = {
        {"along x", {false, CsvAlong::X, 0, 2, 1, 0}, {20, 21, 22, 23}, {-0.1, 0.0, 0.1, 0.2}},
        {"along y", {false, CsvAlong::Y, 1, 0, 0, 0}, {1, 5, 9}, {1.0 / 3, 0.5, 2.0 / 3}},
        {"H along x", {true, CsvAlong::X, 0, 1, 0, 0}, {4, 5, 6, 7}, {-0.1, 0.0, 0.1, 0.2}},
        {"plane", {false, CsvAlong::Plane, 0, 0, 1, 0}, {}, {}},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.what);
        const FieldSet& set = c.r.isH ? s.h : s.e;
        // The dB column is relative to this maximum, so it has to be in place before the text is
        // made.
        c.r.dataMax = set.max;
        ASSERT_EQ(csvExportProblem(s, c.r), "");
        const auto rows = parseCsv(csvExportText(s, c.r));
        if (c.r.along == CsvAlong::Plane)
            for (int64_t i = 12; i < 24; ++i)
                c.records.push_back(i);
        ASSERT_EQ(rows.size(), c.records.size() + 1);
        const char f = c.r.isH ? 'H' : 'E';
        const std::string unit = c.r.isH ? "A/m" : "V/m";
        if (c.r.along == CsvAlong::Plane) {
            EXPECT_EQ(rows[0], (std::vector<std::string>{"x (m)", "y (m)", "z (m)",
                                                         std::string("|") + f + "| (" + unit + ")",
                                                         "Ex amplitude", "Ex phase", "Ey amplitude",
                                                         "Ey phase", "Ez amplitude", "Ez phase"}));
        } else {
            EXPECT_EQ(rows[0],
                      (std::vector<std::string>{"position (m)", "x (m)", "y (m)", "z (m)",
                                                std::string("|") + f + "| (" + unit + ")", "dB"}));
        }
        for (std::size_t k = 0; k < c.records.size(); ++k) {
            const FieldPoint& p = set.points[std::size_t(c.records[k])];
            const auto& row = rows[k + 1];
            if (c.r.along == CsvAlong::Plane) {
                ASSERT_EQ(row.size(), 10u);
                const double want[] = {p.x,      p.y,    p.z,      p.magnitude, p.ampX,
                                       p.phaseX, p.ampY, p.phaseY, p.ampZ,      p.phaseZ};
                for (std::size_t i = 0; i < 10; ++i)
                    EXPECT_EQ(num(row[i]), want[i]) << "row " << k << " field " << i;
            } else {
                ASSERT_EQ(row.size(), 6u);
                // The position is the coordinate along the line, not the distance from its start.
                // A computed step may miss the typed decimal by a rounding, hence the tolerance;
                // the copied columns must match exactly.
                EXPECT_NEAR(num(row[0]), c.positions[k], 1e-15);
                EXPECT_EQ(num(row[1]), p.x);
                EXPECT_EQ(num(row[2]), p.y);
                EXPECT_EQ(num(row[3]), p.z);
                EXPECT_EQ(num(row[4]), p.magnitude);
                if (p.magnitude == 0)
                    EXPECT_EQ(row[5], "-inf");
                else
                    EXPECT_EQ(num(row[5]), 20 * std::log10(p.magnitude / set.max));
            }
        }
    }
}

TEST(CsvExport, BadRequestsAndTargetsWriteNothing) {
    FieldStore eOnly = exportStore(false);
    struct Case {
        CsvExport r;
        const char* problem;
    };
    const Case cases[] = {
        {{true, CsvAlong::X, 0, 0, 0, 1}, "no H field is loaded"},
        {{false, CsvAlong::X, 0, 3, 0, 1}, "slice 0,3,0 lies outside the grid of 4 x 3 x 2 points"},
        {{false, CsvAlong::Y, -1, 0, 0, 1},
         "slice -1,0,0 lies outside the grid of 4 x 3 x 2 points"},
        {{false, CsvAlong::Plane, 0, 0, 2, 1},
         "slice 0,0,2 lies outside the grid of 4 x 3 x 2 points"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(csvExportProblem(eOnly, c.r), c.problem);
    // The index across the line does not matter: along x any X index will do.
    EXPECT_EQ(csvExportProblem(eOnly, {false, CsvAlong::X, 99, 1, 1, 1}), "");

    const auto dir = tempDir("csvexport");
    const std::string target = (dir / "old.csv").string();
    // The temporary stream closes at the end of this statement, so the old text is written out
    // before the export runs.
    std::ofstream(target) << "old\n";
    std::string error;
    EXPECT_FALSE(writeCsvExport(eOnly, cases[1].r, target, error));
    EXPECT_EQ(error, target + ": " + cases[1].problem);
    const std::string missing = (dir / "no-such-folder" / "a.csv").string();
    EXPECT_FALSE(writeCsvExport(eOnly, {false, CsvAlong::X, 0, 1, 0, 1}, missing, error));
    EXPECT_NE(error.find(missing), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(missing));
    // Neither failure may touch the earlier file. Opening the target before checking the request
    // would already have emptied it.
    EXPECT_EQ(fileBytes(target), "old\n");

    ASSERT_TRUE(writeCsvExport(eOnly, {false, CsvAlong::Y, 2, 0, 1, 1}, target, error)) << error;
    EXPECT_EQ(fileBytes(target), csvExportText(eOnly, {false, CsvAlong::Y, 2, 0, 1, 1}));
}

TEST(CsvExport, DefaultSliceIsTheMiddleOfXAndYAtLevelZero) {
    CsvExport r;
    r.iz = 5;
    defaultCsvSlice(makeGrid(4, 5, 3), r);
    // With an even count the lower of the two middle indices is taken: (4 - 1) / 2 = 1, and (5 -
    // 1) / 2 = 2 for Y. iz starts at 5 above to show that it is reset.
    EXPECT_EQ(r.ix, 1);
    EXPECT_EQ(r.iy, 2);
    EXPECT_EQ(r.iz, 0);
}
