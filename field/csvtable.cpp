#include "csvtable.h"

#include "necreport.h"
#include "rowgrid.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace {

bool isBlank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

std::string_view trim(std::string_view s) {
    const std::size_t a = s.find_first_not_of(" \t");
    if (a == std::string_view::npos)
        return {};
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// The shortest line that can carry a component: seven commas and two one-digit numbers.
constexpr std::size_t kShortestLine = 9;

// Splits a line at "," into at most `max` fields; returns how many there are, `max` + 1 when the
// line has more.
int splitFields(std::string_view line, std::string_view* fields, int max) {
    int n = 0;
    const char* p = line.data();
    const char* const end = p + line.size();
    while (true) {
        const void* c = std::memchr(p, ',', std::size_t(end - p));
        const char* stop = c ? static_cast<const char*>(c) : end;
        fields[n++] = std::string_view(p, std::size_t(stop - p));
        if (!c)
            return n;
        if (n == max)
            return max + 1;
        p = stop + 1;
    }
}

// A table's points are read: the grid from their positions, then the set. `linesPerPoint`
// gives the line of the point that breaks the grid.
bool finishTable(PointArray&& points, const Extremes& extremes, bool isH, std::size_t linesPerPoint,
                 const std::string& name, const GridSpec& currentGrid, ImportedSet& out,
                 std::string& error) {
    const RowGrid grid = deriveRowGrid(points.span());
    std::size_t badRow = 0;
    std::string what;
    if (!checkRowGrid(points.span(), grid, badRow, what)) {
        error = lineError(name, int64_t(linesPerPoint * badRow) + 2, what);
        return false;
    }
    out.points = std::move(points);
    out.grid = GridSpec{};
    out.grid.fieldKind = int32_t(isH ? FieldKind::H : FieldKind::E);
    out.grid.power = currentGrid.power;
    applyRowGrid(out.grid, grid);
    out.extremes = extremes;
    out.isH = isH;
    out.setsPower = false;
    return true;
}

// The headings of the viewer's own exports (see csvexport.h), with the number of fields of
// their lines and the field of the magnitude.
struct ExportLayout {
    const char* heading; // up to the field's name
    int fields;
    int magnitude; // 1-based
    int firstCoordinate;
};
constexpr ExportLayout kPlaneExport{"x (m),y (m),z (m),|", 10, 4, 1};
constexpr ExportLayout kProfileExport{"position (m),x (m),y (m),z (m),|", 6, 5, 2};

// A table written by File > Export profile... or Export slice... (or --export-csv): one line a
// point with its position and magnitude, and the components for a slice. The grid comes from
// the points, as for the other tables.
bool parseExportTable(std::string_view text, const ExportLayout& layout, const std::string& name,
                      const GridSpec& currentGrid, ImportedSet& out, std::string& error) {
    LineReader r(text);
    std::string_view line;
    r.next(line);
    const bool isH = line.find("|H| (A/m)") != std::string_view::npos;
    if (!isH && line.find("|E| (V/m)") == std::string_view::npos) {
        error = lineError(name, 1, "the heading names no field (|E| (V/m) or |H| (A/m))");
        return false;
    }
    std::size_t count = 0;
    {
        LineReader c = r;
        std::size_t i = 0;
        while (c.next(line)) {
            ++i;
            if (!isBlank(line))
                count = i;
        }
    }
    if (count == 0) {
        error = lineError(name, 2, "the table has no point");
        return false;
    }
    if (count > std::size_t(INT32_MAX) || count > text.size() / 2) {
        error = name + ": the table has more points than it can hold";
        return false;
    }
    PointArray points(count);
    Extremes extremes;
    std::string_view fields[10];
    for (std::size_t i = 0; i < count; ++i) {
        r.next(line);
        const int64_t lineNo = int64_t(i) + 2;
        const int n = splitFields(line, fields, layout.fields);
        if (n != layout.fields) {
            error = lineError(name, lineNo,
                              "expected " + std::to_string(layout.fields) +
                                  " fields separated by \",\", found " +
                                  (n > layout.fields ? "more" : std::to_string(n)));
            return false;
        }
        double v[10] = {};
        for (int f = 0; f < layout.fields; ++f) {
            const std::string_view t = trim(fields[f]);
            // The dB column of a profile may be empty or -inf; it is not read.
            if (layout.fields == 6 && f == 5)
                continue;
            if (!parseNumber(t, v[f]) || !std::isfinite(v[f])) {
                error = lineError(name, lineNo,
                                  "field " + std::to_string(f + 1) + " " + quoteField(t) +
                                      " is not a number");
                return false;
            }
        }
        const int c = layout.firstCoordinate - 1;
        const double magnitude = v[layout.magnitude - 1];
        if (magnitude < 0) {
            error = lineError(name, lineNo, "the magnitude is negative");
            return false;
        }
        FieldPoint& p = points[i];
        p = FieldPoint{v[c], v[c + 1], v[c + 2], 0, 0, 0, 0, 0, 0, magnitude};
        if (layout.fields == 10) {
            p.ampX = v[4], p.phaseX = v[5], p.ampY = v[6], p.phaseY = v[7], p.ampZ = v[8],
            p.phaseZ = v[9];
        }
        extremes.add(magnitude);
    }
    return finishTable(std::move(points), extremes, isH, 1, name, currentGrid, out, error);
}

} // namespace

bool parseCsvTable(std::string_view text, const std::string& name, const GridSpec& currentGrid,
                   ImportedSet& out, std::string& error) {
    LineReader r(text);
    std::string_view heading;
    if (!r.next(heading)) {
        error = name + ": the file is empty";
        return false;
    }
    for (const ExportLayout* layout : {&kPlaneExport, &kProfileExport})
        if (heading.rfind(layout->heading, 0) == 0)
            return parseExportTable(text, *layout, name, currentGrid, out, error);
    if (heading.find("X(m),Y(m),Z(m)") == std::string_view::npos) {
        error = lineError(name, 1, "not a near-field table: the heading lacks X(m),Y(m),Z(m)");
        return false;
    }
    std::string unit;
    for (char c : heading)
        if (c != '/')
            unit += c;
    const bool isH = unit.find("ATm") != std::string::npos;
    if (!isH && unit.find("Vm") == std::string::npos) {
        error = lineError(name, 1, "the heading names no unit (V/m or AT/m)");
        return false;
    }

    // Three lines a point; blank lines at the end and a last group of one or two lines are
    // left out. A line too short to carry a component ends the points before it, so that the
    // allocation stays within a few times the file size; it is reported after them.
    std::size_t lines = 0, firstShort = SIZE_MAX;
    {
        LineReader c = r;
        std::string_view line;
        std::size_t i = 0;
        while (c.next(line)) {
            ++i;
            if (!isBlank(line))
                lines = i;
            if (line.size() < kShortestLine && firstShort == SIZE_MAX)
                firstShort = i - 1;
        }
    }
    const std::size_t count = lines / 3;
    if (count == 0) {
        error = lineError(name, 2, "the table has no point (three lines a point)");
        return false;
    }
    if (count > std::size_t(INT32_MAX)) {
        error = name + ": the table has more than " + std::to_string(INT32_MAX) + " points";
        return false;
    }
    const std::size_t parsed = firstShort < 3 * count ? firstShort / 3 : count;

    PointArray points(parsed);
    Extremes extremes;
    std::string_view fields[8];
    std::string_view line;
    auto fail = [&](std::size_t lineIndex, const std::string& what) {
        error = lineError(name, int64_t(lineIndex) + 2, what);
        return false;
    };
    auto number = [&](std::size_t lineIndex, int field, double& v) {
        const std::string_view f = trim(fields[field - 1]);
        if (parseNumber(f, v))
            return true;
        return fail(lineIndex,
                    "field " + std::to_string(field) + " " + quoteField(f) + " is not a number");
    };
    auto parsePoint = [&](std::size_t i, FieldPoint& p) {
        double amp[3], phase[3];
        double x = 0, y = 0, z = 0;
        for (std::size_t d = 0; d < 3; ++d) {
            const std::size_t li = 3 * i + d;
            r.next(line);
            const int n = splitFields(line, fields, 8);
            if (n < 8)
                return fail(li, "expected 8 fields separated by \",\", found " + std::to_string(n));
            if (d == 0 && !(number(li, 1, x) && number(li, 2, y) && number(li, 3, z)))
                return false;
            if (!(number(li, 7, amp[d]) && number(li, 8, phase[d])))
                return false;
        }
        const double magnitude = std::sqrt(amp[0] * amp[0] + amp[1] * amp[1] + amp[2] * amp[2]);
        if (!std::isfinite(magnitude))
            return fail(3 * i, "the field magnitude is too large");
        p = FieldPoint{x, y, z, amp[0], phase[0], amp[1], phase[1], amp[2], phase[2], magnitude};
        return true;
    };
    for (std::size_t i = 0; i < parsed; ++i) {
        if (!parsePoint(i, points[i]))
            return false;
        extremes.add(points[i].magnitude);
    }
    if (parsed < count) {
        // The point with the short line; its fault is reported in line order.
        FieldPoint scratch;
        if (!parsePoint(parsed, scratch))
            return false;
        return fail(firstShort, "the line is too short to hold a field component");
    }

    return finishTable(std::move(points), extremes, isH, 3, name, currentGrid, out, error);
}

bool importCsvFile(FieldStore& store, const std::string& name, std::string& error) {
    TextFile file;
    std::string reason;
    if (!readTextFile(name, file, reason)) {
        error = "Can not open file " + name + " (" + reason + ")";
        return false;
    }
    ImportedSet set;
    const bool ok = looksLikeNecReport(file.view())
                        ? parseNecReport(file.view(), name, store.currentGrid.power, set, error)
                        : parseCsvTable(file.view(), name, store.currentGrid, set, error);
    if (!ok)
        return false;
    installImportedSet(store, std::move(set));
    return true;
}
