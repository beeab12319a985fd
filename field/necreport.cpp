#include "necreport.h"

#include "numfmt.h"
#include "parallel.h"
#include "rowgrid.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace {

enum class ReportLine { Other, Electric, Magnetic, PowerBudget };

struct Heading {
    std::string_view title;
    std::size_t classicIndent; // spaces before "- - -" in the classic layout
    ReportLine kind;
};
constexpr Heading kHeadings[] = {
    {"NEAR ELECTRIC FIELDS", 35, ReportLine::Electric},
    {"NEAR MAGNETIC FIELDS", 35, ReportLine::Magnetic},
    {"POWER BUDGET", 40, ReportLine::PowerBudget},
};

// A table or power budget header: the classic "- - - TITLE - - -" at its fixed indent (the
// whole line must match), or nec2c's "---- TITLE ----" at any indent. Letter case is ignored.
ReportLine classify(std::string_view line) {
    const std::size_t i = line.find_first_not_of(' ');
    if (i == std::string_view::npos || line[i] != '-' || i + 1 >= line.size())
        return ReportLine::Other;
    if (line[i + 1] == ' ') {
        const std::string_view rest = line.substr(i);
        if (rest.size() < 12 || rest.substr(0, 6) != "- - - " ||
            rest.substr(rest.size() - 6) != " - - -")
            return ReportLine::Other;
        const std::string_view title = rest.substr(6, rest.size() - 12);
        for (const Heading& h : kHeadings)
            if (i == h.classicIndent && equalsIgnoreCase(title, h.title))
                return h.kind;
        return ReportLine::Other;
    }
    if (line[i + 1] != '-')
        return ReportLine::Other; // a negative number
    std::size_t a = i;
    while (a < line.size() && line[a] == '-')
        ++a;
    std::size_t b = line.size();
    while (b > a && line[b - 1] == '-')
        --b;
    if (line.size() - b < 2 || b < a + 2 || line[a] != ' ' || line[b - 1] != ' ')
        return ReportLine::Other;
    const std::string_view title = line.substr(a + 1, b - a - 2);
    for (const Heading& h : kHeadings)
        if (equalsIgnoreCase(title, h.title))
            return h.kind;
    return ReportLine::Other;
}

std::string_view trimSpaces(std::string_view s) {
    const std::size_t a = s.find_first_not_of(' ');
    if (a == std::string_view::npos)
        return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// A table row needs eight fields of at least one character between single spaces.
constexpr std::size_t kShortestRow = 15;

enum class RowStatus { Ok, TooFewFields, NotANumber, Overflow };

struct RowFault {
    int field = 0; // the faulty field, or the number of fields found
    std::string_view text;
};

// Fields 1 to 8 of a row split at runs of spaces: X, Y, Z and the magnitude and phase of the
// X and Y components and the magnitude of the Z component; its phase, field 9, is optional.
// A phase that is not a number reads as 0. The amplitudes are scaled like the magnitude.
RowStatus parseRow(std::string_view line, double scale, FieldPoint& out, RowFault& fault) {
    const char* p = line.data();
    const char* const end = p + line.size();
    double v[9] = {};
    for (int f = 1; f <= 9; ++f) {
        while (p < end && *p == ' ')
            ++p;
        if (p == end) {
            if (f == 9)
                break;
            fault.field = f - 1;
            return RowStatus::TooFewFields;
        }
        const char* start = p;
        const bool phase = f == 5 || f == 7 || f == 9;
        if (!parseNumberAt(p, end, v[f - 1])) {
            while (p < end && *p != ' ')
                ++p;
            if (phase) {
                v[f - 1] = 0;
                continue;
            }
            fault.field = f;
            fault.text = std::string_view(start, std::size_t(p - start));
            return RowStatus::NotANumber;
        }
    }
    const double magnitude = std::sqrt(v[3] * v[3] + v[5] * v[5] + v[7] * v[7]) * scale;
    if (!std::isfinite(magnitude))
        return RowStatus::Overflow;
    out = FieldPoint{v[0],         v[1], v[2],         v[3] * scale, v[4],
                     v[5] * scale, v[6], v[7] * scale, v[8],         magnitude};
    return RowStatus::Ok;
}

int countFields(std::string_view line) {
    int n = 0;
    std::size_t i = 0;
    while (true) {
        i = line.find_first_not_of(' ', i);
        if (i == std::string_view::npos)
            return n;
        ++n;
        i = line.find(' ', i);
        if (i == std::string_view::npos)
            return n;
    }
}

// Rows parsed in one piece; a table of kParallelRows or more is parsed on several threads.
constexpr std::size_t kBlockRows = 16384;
constexpr std::size_t kParallelRows = 4 * kBlockRows;

struct RowBlock {
    std::size_t offset;   // of the block's first row in the text
    std::size_t firstRow; // its index in the table
    Extremes extremes{};
    RowStatus status = RowStatus::Ok;
    std::size_t faultRow = 0;
    RowFault fault{};
};

struct Mark {
    LineReader after{std::string_view()}; // positioned after the marked line
    int64_t line = 0;                     // 0 when not found
};

} // namespace

bool looksLikeNecReport(std::string_view text) {
    LineReader r(text);
    std::string_view line;
    for (int i = 0; i < 10 && r.next(line); ++i)
        if (line.find("NUMERICAL ELECTROMAGNETICS") != std::string_view::npos)
            return true;
    return false;
}

bool parseNecReport(std::string_view text, const std::string& name, double knownPower,
                    ImportedSet& out, std::string& error) {
    // Find the two table headers and the radiated power line of the first power budget.
    Mark electric, magnetic;
    int64_t budgetLine = 0, radiatedLine = 0;
    std::string_view radiated;
    {
        LineReader r(text);
        std::string_view line;
        while (r.next(line)) {
            switch (classify(line)) {
            case ReportLine::Electric:
                if (!electric.line)
                    electric = {r, r.lineNumber()};
                break;
            case ReportLine::Magnetic:
                if (!magnetic.line)
                    magnetic = {r, r.lineNumber()};
                break;
            case ReportLine::PowerBudget:
                if (!budgetLine)
                    budgetLine = r.lineNumber();
                break;
            case ReportLine::Other:
                break;
            }
            if (budgetLine && !radiatedLine && containsIgnoreCase(line, "RADIATED")) {
                radiatedLine = r.lineNumber();
                radiated = line;
            }
            if (electric.line && radiatedLine)
                break;
        }
        if (r.lineNumber() == 0) {
            error = name + ": the file is empty";
            return false;
        }
    }
    const Mark& table = electric.line ? electric : magnetic;
    if (!table.line) {
        error = name + ": no near-field table (no NEAR ELECTRIC FIELDS or NEAR MAGNETIC FIELDS "
                       "header)";
        return false;
    }

    // The radiated power: the number after the first "=" and before " WATTS".
    double power = knownPower;
    if (radiatedLine) {
        const std::size_t eq = radiated.find('=');
        std::string_view value = eq == std::string_view::npos ? radiated : radiated.substr(eq + 1);
        value = trimSpaces(value);
        const std::size_t watts = findIgnoreCase(value, " WATTS");
        if (watts != std::string_view::npos)
            value = trimSpaces(value.substr(0, watts));
        if (!parseNumber(value, power)) {
            error = lineError(name, radiatedLine,
                              "the radiated power " + quoteField(value) + " is not a number");
            return false;
        }
        if (!(power > 0)) {
            error = lineError(name, radiatedLine,
                              "the radiated power is " + formatGeneral(power) +
                                  " W; the fields cannot be scaled to 1.2 W");
            return false;
        }
    } else if (!(knownPower > 0) || !std::isfinite(knownPower)) {
        error = name +
                (budgetLine ? ": the power budget at line " + std::to_string(budgetLine) +
                                  " gives no radiated power"
                            : std::string(": the report has no power budget")) +
                " and no power is known from an earlier load";
        return false;
    }
    const double scale = std::sqrt(1.2 / power);

    // The units line among the ten lines after the header decides the field.
    LineReader rows = table.after;
    bool isH = false, found = false;
    std::string_view line;
    for (int i = 0; i < 10 && rows.next(line); ++i) {
        if (containsIgnoreCase(line, "VOLTS/M")) {
            found = true;
            break;
        }
        if (containsIgnoreCase(line, "AMPER/M") || containsIgnoreCase(line, "AMPS/M")) {
            found = isH = true;
            break;
        }
    }
    if (!found) {
        error = lineError(name, table.line,
                          "the table header has no units line (VOLTS/M, AMPER/M or AMPS/M) in "
                          "the ten lines after it");
        return false;
    }

    // The rows run to the first empty line or the end of the text. A line too short to be a
    // row ends the count, so that the allocation stays within a few times the file size; it
    // is reported after the rows before it. The count notes where each block of rows starts,
    // so that large tables are parsed on several threads.
    const int64_t firstRow = rows.lineNumber() + 1;
    std::vector<RowBlock> blocks;
    std::size_t count = 0, shortOffset = 0;
    bool shortLine = false;
    {
        LineReader c = rows;
        while (c.next(line) && !line.empty()) {
            if (line.size() < kShortestRow) {
                shortLine = true;
                shortOffset = std::size_t(line.data() - text.data());
                break;
            }
            if (count % kBlockRows == 0)
                blocks.push_back(RowBlock{std::size_t(line.data() - text.data()), count});
            ++count;
        }
    }
    if (count == 0 && !shortLine) {
        error = lineError(name, firstRow, "the table has no rows");
        return false;
    }
    if (count > std::size_t(INT32_MAX)) {
        error = name + ": the table has more than " + std::to_string(INT32_MAX) + " rows";
        return false;
    }

    PointArray points(count);
    auto parseBlock = [&](std::size_t b) {
        RowBlock& block = blocks[b];
        const std::size_t last = b + 1 < blocks.size() ? blocks[b + 1].firstRow : count;
        LineReader r(text.substr(block.offset));
        std::string_view row;
        for (std::size_t i = block.firstRow; i < last; ++i) {
            r.next(row);
            block.status = parseRow(row, scale, points[i], block.fault);
            if (block.status != RowStatus::Ok) {
                block.faultRow = i;
                return;
            }
            block.extremes.add(points[i].magnitude);
        }
    };
    runJobs(blocks.size(), count >= kParallelRows ? threadsFor(blocks.size()) : 1, parseBlock);

    Extremes extremes;
    for (const RowBlock& block : blocks) {
        const int64_t at = firstRow + int64_t(block.faultRow);
        switch (block.status) {
        case RowStatus::Ok:
            extremes.max = std::max(extremes.max, block.extremes.max);
            extremes.min = std::min(extremes.min, block.extremes.min);
            continue;
        case RowStatus::TooFewFields:
            error = lineError(name, at,
                              "expected 8 fields, found " + std::to_string(block.fault.field));
            return false;
        case RowStatus::NotANumber:
            error = lineError(name, at,
                              "field " + std::to_string(block.fault.field) + " " +
                                  quoteField(block.fault.text) + " is not a number");
            return false;
        case RowStatus::Overflow:
            error = lineError(name, at, "the field magnitude is too large");
            return false;
        }
    }
    if (shortLine) {
        LineReader r(text.substr(shortOffset));
        r.next(line);
        error = lineError(name, firstRow + int64_t(count),
                          "expected 8 fields, found " + std::to_string(countFields(line)));
        return false;
    }

    const RowGrid grid = deriveRowGrid(points.span());
    std::size_t badRow = 0;
    std::string what;
    if (!checkRowGrid(points.span(), grid, badRow, what)) {
        error = lineError(name, firstRow + int64_t(badRow), what);
        return false;
    }

    out.points = std::move(points);
    out.grid = GridSpec{};
    out.grid.fieldKind = int32_t(isH ? FieldKind::H : FieldKind::E);
    out.grid.power = power;
    applyRowGrid(out.grid, grid);
    out.extremes = extremes;
    out.isH = isH;
    out.setsPower = true;
    return true;
}

bool importNecReport(FieldStore& store, const std::string& name, std::string& error) {
    TextFile file;
    std::string reason;
    if (!readTextFile(name, file, reason)) {
        error = name + ": cannot open the file (" + reason + ")";
        return false;
    }
    ImportedSet set;
    if (!parseNecReport(file.view(), name, store.currentGrid.power, set, error))
        return false;
    installImportedSet(store, std::move(set));
    return true;
}
