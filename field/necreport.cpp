#include "necreport.h"

#include "necfrequency.h"
#include "numfmt.h"
#include "parallel.h"
#include "rowgrid.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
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

// Fields 1 to 8 of the row [p, end) split at runs of spaces: X, Y, Z and the magnitude and
// phase of the X and Y components and the magnitude of the Z component; its phase, field 9, is
// optional. A phase that is not a number reads as 0. The amplitudes are scaled like the
// magnitude.
RowStatus parseRow(const char* p, const char* const end, double scale, FieldPoint& out,
                   RowFault& fault) {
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

// The rows reports print have fixed columns: X, Y and Z as %W.4f, then each component's
// magnitude as %W.4E and its phase as %W.2f, with widths that differ from one solver to the next
// (nec2c: 10, 13 and 8; the classic solver: 10, 14 and 9; others print wider). The widths are
// learned from a row, and the rows after it that have the same widths, whose fields all have the
// printed shape, each after a space, are read column by column, eight bytes at a time and
// without searching; that gives exactly what parseRow gives. Any other row goes to parseRow.
struct FixedLayout {
    std::size_t length = 0; // 0: none
    uint8_t width[9] = {};
};

// The shortest fields the column readers take: a coordinate "ddd.dddd" or a phase " dddd.dd"
// in eight bytes, a magnitude "-d.ddddE+dd" in eleven.
constexpr uint8_t kLeastWidth[9] = {8, 8, 8, 11, 8, 11, 8, 11, 8};

// The columns of the row [p, e): nine fields, each a run of spaces and the text up to the next
// space, wide enough for its reader. None (length 0) for any other row.
FixedLayout layoutOf(const char* p, const char* e) {
    FixedLayout layout;
    const char* s = p;
    for (int f = 0; f < 9; ++f) {
        const char* q = s;
        while (q < e && *q == ' ')
            ++q;
        if (q == e)
            return {};
        while (q < e && *q != ' ')
            ++q;
        const std::ptrdiff_t width = q - s;
        if (width < kLeastWidth[f] || width > 255)
            return {};
        layout.width[f] = uint8_t(width);
        s = q;
    }
    if (s != e)
        return {};
    layout.length = std::size_t(e - p);
    return layout;
}

bool sameLayout(const FixedLayout& a, const FixedLayout& b) {
    return a.length == b.length && std::memcmp(a.width, b.width, sizeof a.width) == 0;
}

constexpr uint64_t kBytes = 0x0101010101010101u;
constexpr uint64_t kHigh = 0x8080808080808080u;

uint64_t load8At(const char* s) {
    uint64_t v;
    std::memcpy(&v, s, sizeof v);
    return v;
}

// Masks of an ASCII word (no byte above 0x7F): the high bit of each byte that is a digit, a
// space or a minus sign.
uint64_t zeroBytes(uint64_t v) {
    return ~(v + 0x7F * kBytes) & kHigh;
}
uint64_t digitBytes(uint64_t v) {
    return (v + 0x50 * kBytes) & ~(v + 0x46 * kBytes) & kHigh;
}

// Whether the bytes of `v` under `region` (high bits) read "[spaces][-]digits" with at least
// the last one a digit (`last` its high bit); sets `negative`.
[[gnu::always_inline]] inline bool signedDigits(uint64_t v, uint64_t region, uint64_t last,
                                                bool& negative) {
    const uint64_t digit = digitBytes(v) & region;
    const uint64_t space = zeroBytes(v ^ (0x20 * kBytes)) & region;
    const uint64_t minus = zeroBytes(v ^ (0x2D * kBytes)) & region;
    const uint64_t first = region & ~(region << 8); // the region's first byte
    const uint64_t bad = (region & ~(digit | space | minus)) |
                         (space & ~(space << 8) & ~first) | // a space after a non-space
                         (minus & ~(digit >> 8)) |          // a sign not before a digit
                         (minus & (digit << 8)) | (~digit & last);
    negative = minus != 0;
    return bad == 0;
}

// The value of the digit bytes of `v` (high bits in `digit`), the others read as leading
// zeros, most significant first.
uint64_t digitsOf(uint64_t v, uint64_t digit) {
    const uint64_t keep = (digit >> 7) * 0xFF;
    uint64_t d = (v & keep) - (0x30 * kBytes & keep);
    d = d * 10 + (d >> 8);
    return (((d & 0x000000FF000000FFu) * (100 + (1000000ull << 32))) +
            (((d >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32)))) >>
           32;
}

constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// As the number parser computes it: an exact mantissa and power of ten, one rounding.
double scaled(uint64_t mantissa, int exponent, bool negative) {
    const double m = double(mantissa);
    const double v = exponent < 0 ? m / kTens[-exponent] : m * kTens[exponent];
    return negative ? -v : v;
}

bool spacesBefore(const char* s, const char* core) {
    for (; s < core; ++s)
        if (*s != ' ')
            return false;
    return true;
}

// Byte i of a word as a high bit.
constexpr uint64_t byteBit(int i) {
    return uint64_t(0x80) << (8 * i);
}

// "[spaces][-]ddd.dddd" ending at `end`, at most three characters before the point.
bool fixed4(const char* s, const char* end, double& out) {
    const char* core = end - 8;
    const uint64_t v = load8At(core);
    constexpr uint64_t region = byteBit(0) | byteBit(1) | byteBit(2);
    constexpr uint64_t fraction = byteBit(4) | byteBit(5) | byteBit(6) | byteBit(7);
    bool negative = false;
    if ((v & kHigh) || !spacesBefore(s, core) || core[3] != '.' ||
        (digitBytes(v) & fraction) != fraction || !signedDigits(v, region, byteBit(2), negative))
        return false;
    // Without the point: the integer digits move up one byte, next to the fraction.
    const uint64_t joined = ((v & 0xFFFFFF) << 8) | (v & 0xFFFFFFFF00000000u);
    const uint64_t digit = ((digitBytes(v) & region) << 8) | fraction;
    out = scaled(digitsOf(joined, digit), -4, negative);
    return true;
}

// "[spaces][-]ddd.dd" ending at `end`, at most four characters before the point and a space
// in front of them.
bool fixed2(const char* s, const char* end, double& out) {
    const char* core = end - 8;
    const uint64_t v = load8At(core);
    constexpr uint64_t region = byteBit(1) | byteBit(2) | byteBit(3) | byteBit(4);
    constexpr uint64_t fraction = byteBit(6) | byteBit(7);
    bool negative = false;
    if ((v & kHigh) || !spacesBefore(s, core + 1) || core[5] != '.' ||
        (digitBytes(v) & fraction) != fraction || !signedDigits(v, region, byteBit(4), negative))
        return false;
    const uint64_t joined = ((v & 0xFFFFFFFFFF) << 8) | (v & 0xFFFF000000000000u);
    const uint64_t digit = ((digitBytes(v) & region) << 8) | fraction;
    out = scaled(digitsOf(joined, digit), -2, negative);
    return true;
}

// "[spaces][-]d.ddddE+dd" ending at `end`.
bool fixedExp(const char* s, const char* end, double& out) {
    const char* core = end - 11; // "-d.ddddE", then the sign and digits of the exponent
    const uint64_t v = load8At(core);
    constexpr uint64_t digits = byteBit(1) | byteBit(3) | byteBit(4) | byteBit(5) | byteBit(6);
    if ((v & kHigh) || !spacesBefore(s, core) || core[2] != '.' || core[7] != 'E' ||
        (digitBytes(v) & digits) != digits || (core[0] != ' ' && core[0] != '-') ||
        (core[8] != '-' && core[8] != '+') || static_cast<unsigned char>(core[9] - '0') > 9 ||
        static_cast<unsigned char>(core[10] - '0') > 9)
        return false;
    const int e = (core[9] - '0') * 10 + (core[10] - '0');
    const int exponent = (core[8] == '-' ? -e : e) - 4;
    if (exponent < -22 || exponent > 22)
        return false;
    // The five mantissa digits together at the top of the word.
    const uint64_t joined = (((v >> 8) & 0xFF) | ((v >> 24) & 0xFFFFFFFF) << 8) << 24;
    const uint64_t digit = byteBit(3) | byteBit(4) | byteBit(5) | byteBit(6) | byteBit(7);
    out = scaled(digitsOf(joined, digit), exponent, core[0] == '-');
    return true;
}

// The X values read lately, by the text of their column: a grid has few of them.
struct ColumnCache {
    uint64_t head[256] = {}; // the first eight bytes of the column (never all zero)
    uint16_t tail[256] = {}; // the last two
    double value[256] = {};
};

// A row of the fixed layout `layout`; `previous` (or null) is the row before it when it had
// the same layout, whose fields that are the same text need not be read again; `cache` (or
// null) keeps X values. The text compared is the last ten bytes of a field (its value: a
// coordinate is at most ten bytes long) with blanks before them.
bool parseFixedRow(const char* p, const FixedLayout& layout, double scale, const char* previous,
                   const FieldPoint* before, ColumnCache* cache, FieldPoint& out) {
    const uint8_t* w = layout.width;
    double v[9];
    const char* s = p;
    // Unrolled, each field's reader is its own code and the branches of one field do not stand
    // for another's: about a tenth of the import's time.
#pragma GCC unroll 9
    for (int f = 0; f < 9; ++f) {
        const char* end = s + w[f];
        const bool wide = w[f] >= 10;
        const char* last10 = end - 10;
        if ((f == 1 || f == 2) && previous && wide) {
            // Y and Z change seldom from row to row.
            const char* was = previous + (end - p);
            if (load8At(end - 8) == load8At(was - 8) && load8At(last10) == load8At(was - 10) &&
                (w[f] == 10 || spacesBefore(s, last10))) {
                v[f] = f == 1 ? before->y : before->z;
                s = end;
                continue;
            }
        }
        std::size_t slot = 0;
        uint64_t head = 0;
        uint16_t tail = 0;
        const bool cached = f == 0 && cache && wide;
        if (cached) {
            head = load8At(last10);
            std::memcpy(&tail, end - 2, sizeof tail);
            slot = std::size_t(((head ^ tail) * 0x9E3779B97F4A7C15u) >> 56);
            if (cache->head[slot] == head && cache->tail[slot] == tail &&
                (w[0] == 10 || spacesBefore(s, last10))) {
                v[0] = cache->value[slot];
                s = end;
                continue;
            }
        }
        const bool ok = f < 3                        ? fixed4(s, end, v[f])
                        : f == 3 || f == 5 || f == 7 ? fixedExp(s, end, v[f])
                                                     : fixed2(s, end, v[f]);
        if (!ok || (f > 0 && *s != ' '))
            return false;
        if (cached) {
            cache->head[slot] = head;
            cache->tail[slot] = tail;
            cache->value[slot] = v[0];
        }
        s = end;
    }
    const double magnitude = std::sqrt(v[3] * v[3] + v[5] * v[5] + v[7] * v[7]) * scale;
    if (!std::isfinite(magnitude))
        return false; // parseRow reports it
    out = FieldPoint{v[0],         v[1], v[2],         v[3] * scale, v[4],
                     v[5] * scale, v[6], v[7] * scale, v[8],         magnitude};
    return true;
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

// How a run of rows ended.
enum class RunEnd { Range, Empty, Short, Fault };

// Rows parsed (or only counted) from one range of whole lines.
struct RowRun {
    std::size_t rows = 0;
    const char* stop = nullptr; // where the run ended: the start of the line that ended it
    RunEnd end = RunEnd::Range;
    RowStatus status = RowStatus::Ok;
    RowFault fault{};
    Extremes extremes{};
};

// The start of the line after the one that ends at `e` (a CR, an LF or `end`).
const char* afterLineEnd(const char* e, const char* end) {
    if (e == end)
        return end;
    return *e == '\r' && e + 1 < end && e[1] == '\n' ? e + 2 : e + 1;
}

// Rows from [p, end), whole lines, up to `most` of them: parsed into `out` or, without it,
// only counted. An empty line or one too short to be a row ends the run, and so does a row
// that does not parse.
RowRun runRows(const char* p, const char* end, double scale, FieldPoint* out, std::size_t most) {
    RowRun run;
    const char* previous = nullptr; // the last row, when it had the layout
    FixedLayout layout;             // the columns of the last row read by them
    ColumnCache cache;
    while (p < end && run.rows < most) {
        const char* e = nullptr;
        if (out) {
            FieldPoint& point = out[run.rows];
            const FieldPoint* before = run.rows ? &point - 1 : nullptr;
            // A row of the layout holds no line end, so the line end is looked for only where
            // the layout puts it.
            if (layout.length) {
                const char* at = p + layout.length;
                if (at <= end && (at == end || *at == '\n' || *at == '\r') &&
                    parseFixedRow(p, layout, scale,
                                  previous && p - previous == std::ptrdiff_t(layout.length) + 1
                                      ? previous
                                      : nullptr,
                                  before, &cache, point))
                    e = at;
            }
            if (!e) {
                // Another layout from here on, perhaps.
                const char* lineEnd = findLineEnd(p, end);
                const FixedLayout here = layoutOf(p, lineEnd);
                if (here.length && !sameLayout(here, layout)) {
                    layout = here;
                    if (parseFixedRow(p, layout, scale, nullptr, before, &cache, point))
                        e = lineEnd;
                }
            }
            if (e) {
                run.extremes.add(point.magnitude);
                ++run.rows;
                previous = p;
                p = afterLineEnd(e, end);
                continue;
            }
            previous = nullptr;
        }
        e = findLineEnd(p, end);
        if (e == p || std::size_t(e - p) < kShortestRow) {
            run.end = e == p ? RunEnd::Empty : RunEnd::Short;
            break;
        }
        if (out) {
            FieldPoint& point = out[run.rows];
            run.status = parseRow(p, e, scale, point, run.fault);
            if (run.status != RowStatus::Ok) {
                run.end = RunEnd::Fault;
                break;
            }
            run.extremes.add(point.magnitude);
        }
        ++run.rows;
        p = afterLineEnd(e, end);
    }
    run.stop = p;
    return run;
}

// A window of kParallelBytes or more is parsed on several threads, in about equal ranges.
constexpr std::size_t kParallelBytes = 512u << 10;

} // namespace

bool parseReportRow(std::string_view line, double scale, FieldPoint& out) {
    RowFault fault;
    const char* end = line.data() + line.size();
    return parseRow(line.data(), end, scale, out, fault) == RowStatus::Ok;
}

bool parseFixedReportRow(std::string_view line, double scale, FieldPoint& out) {
    const FixedLayout layout = layoutOf(line.data(), line.data() + line.size());
    return layout.length &&
           parseFixedRow(line.data(), layout, scale, nullptr, nullptr, nullptr, out);
}

bool looksLikeNecReport(std::string_view text) {
    LineReader r(text);
    std::string_view line;
    for (int i = 0; i < 10 && r.next(line); ++i)
        if (line.find("NUMERICAL ELECTROMAGNETICS") != std::string_view::npos)
            return true;
    return false;
}

namespace {

// The rows of the table from the position of `lines` on, into `points`: to the first empty line
// or the end of the text. A window of many rows is parsed on `threads` threads. False with
// `error` set at the first row that is not one, in table order.
bool parseRows(TextLines& lines, const std::string& name, int64_t firstRow, double scale,
               unsigned threads, PointArray& points, Extremes& extremes, std::string& error) {
    std::size_t count = 0;
    auto readFailed = [&] {
        error = name + ": cannot open the file (" + lines.readError() + ")";
        return false;
    };
    // Room for every row the window can hold (a row and its line end take 16 bytes or more);
    // pages that no row reaches are never touched.
    auto makeRoom = [&](std::size_t rows) {
        if (count + rows > points.size())
            points.resize(std::max(count + rows, points.size() + points.size() / 2));
    };
    auto fail = [&](const RowRun& run, const char* end) {
        const int64_t at = firstRow + int64_t(count + run.rows);
        switch (run.end) {
        case RunEnd::Short: {
            const char* e = findLineEnd(run.stop, end);
            error =
                lineError(name, at,
                          "expected 8 fields, found " + std::to_string(countFields(std::string_view(
                                                            run.stop, std::size_t(e - run.stop)))));
            return false;
        }
        case RunEnd::Fault:
            break;
        case RunEnd::Range:
        case RunEnd::Empty:
            return true;
        }
        switch (run.status) {
        case RowStatus::TooFewFields:
            error =
                lineError(name, at, "expected 8 fields, found " + std::to_string(run.fault.field));
            break;
        case RowStatus::NotANumber:
            error = lineError(name, at,
                              "field " + std::to_string(run.fault.field) + " " +
                                  quoteField(run.fault.text) + " is not a number");
            break;
        case RowStatus::Overflow:
            error = lineError(name, at, "the field magnitude is too large");
            break;
        case RowStatus::Ok:
            break;
        }
        return false;
    };
    std::vector<RowRun> runs;
    std::vector<const char*> starts;
    for (;;) {
        const TextLines::Window w = lines.window();
        const std::size_t bytes = std::size_t(w.end - w.begin);
        const unsigned ranges = bytes >= kParallelBytes ? threads : 1;
        makeRoom(bytes / 16 + 1);
        bool ended = false;
        if (ranges == 1) {
            const RowRun run = runRows(w.begin, w.end, scale, points.data() + count, SIZE_MAX);
            if (!fail(run, w.end))
                return false;
            extremes.merge(run.extremes);
            count += run.rows;
            lines.consume(run.stop, int64_t(run.rows));
            ended = run.end != RunEnd::Range;
        } else {
            // Ranges that start at line starts; each is counted, then parsed into its place.
            starts.assign(ranges + 1, w.end);
            starts[0] = w.begin;
            for (unsigned i = 1; i < ranges; ++i) {
                const char* from = std::max(starts[i - 1], w.begin + bytes / ranges * i);
                starts[i] = afterLineEnd(findLineEnd(from, w.end), w.end);
            }
            runs.assign(ranges, RowRun{});
            runJobs(ranges, ranges, [&](std::size_t i) {
                runs[i] = runRows(starts[i], starts[i + 1], scale, nullptr, SIZE_MAX);
            });
            std::vector<std::size_t> first(ranges + 1, 0);
            unsigned used = ranges;
            for (unsigned i = 0; i < ranges; ++i) {
                first[i + 1] = first[i] + runs[i].rows;
                if (runs[i].end != RunEnd::Range) {
                    used = i + 1;
                    break;
                }
            }
            const RowRun last = runs[used - 1];
            runJobs(used, used, [&](std::size_t i) {
                runs[i] = runRows(starts[i], starts[i + 1], scale, points.data() + count + first[i],
                                  runs[i].rows);
            });
            for (unsigned i = 0; i < used; ++i) {
                RowRun& run = runs[i];
                if (run.end == RunEnd::Fault) {
                    count += first[i];
                    return fail(run, w.end);
                }
                extremes.merge(run.extremes);
            }
            count += first[used - 1];
            if (!fail(last, w.end))
                return false;
            count += last.rows;
            lines.consume(last.stop, int64_t(first[used]));
            ended = last.end != RunEnd::Range;
        }
        if (count > std::size_t(INT32_MAX)) {
            error = name + ": the table has more than " + std::to_string(INT32_MAX) + " rows";
            return false;
        }
        if (ended || !lines.refill())
            break;
    }
    if (lines.failed())
        return readFailed();
    if (count == 0) {
        error = lineError(name, firstRow, "the table has no rows");
        return false;
    }
    points.resize(count);
    return true;
}

bool parseReport(TextLines& lines, const std::string& name, double knownPower, unsigned threads,
                 ImportedSet& out, std::string& error) {
    auto readFailed = [&] {
        error = name + ": cannot open the file (" + lines.readError() + ")";
        return false;
    };
    // Find the two table headers and the radiated power line of the first power budget.
    TextLines::Mark electric, magnetic;
    int64_t budgetLine = 0, radiatedLine = 0, inputLine = 0;
    std::string radiated, input;
    // The run's frequency as it stood when each table began.
    NecFrequencyScan frequency;
    std::optional<double> electricMHz, magneticMHz;
    {
        std::string_view line;
        while (lines.next(line)) {
            if (!electric.line)
                frequency.feed(line);
            switch (classify(line)) {
            case ReportLine::Electric:
                if (!electric.line) {
                    electric = lines.mark();
                    electricMHz = frequency.value();
                }
                break;
            case ReportLine::Magnetic:
                if (!magnetic.line) {
                    magnetic = lines.mark();
                    magneticMHz = frequency.value();
                }
                break;
            case ReportLine::PowerBudget:
                if (!budgetLine)
                    budgetLine = lines.lineNumber();
                break;
            case ReportLine::Other:
                break;
            }
            if (budgetLine && !radiatedLine && containsIgnoreCase(line, "RADIATED")) {
                radiatedLine = lines.lineNumber();
                radiated = line;
            }
            if (budgetLine && !radiatedLine && !inputLine &&
                containsIgnoreCase(line, "INPUT POWER")) {
                inputLine = lines.lineNumber();
                input = line;
            }
            if (electric.line && radiatedLine)
                break;
        }
        if (lines.failed())
            return readFailed();
        if (lines.lineNumber() == 0) {
            error = name + ": the file is empty";
            return false;
        }
    }
    const TextLines::Mark& table = electric.line ? electric : magnetic;
    if (!table.line) {
        error = name + ": no near-field table (no NEAR ELECTRIC FIELDS or NEAR MAGNETIC FIELDS "
                       "header)";
        return false;
    }

    // The radiated power: the number after the first "=" and before " WATTS".
    double power = knownPower;
    if (radiatedLine) {
        const std::string_view text = radiated;
        const std::size_t eq = text.find('=');
        std::string_view value = eq == std::string_view::npos ? text : text.substr(eq + 1);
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
    // The power at the feed, where the budget gives it: with losses in the antenna or the
    // ground it is more than the radiated power, and it is what a transmitter is rated by.
    double inputPower = 0;
    if (inputLine) {
        std::string_view value = input;
        const std::size_t eq = value.find('=');
        value = trimSpaces(eq == std::string_view::npos ? value : value.substr(eq + 1));
        const std::size_t watts = findIgnoreCase(value, " WATTS");
        if (watts != std::string_view::npos)
            value = trimSpaces(value.substr(0, watts));
        double v = 0;
        if (parseNumber(value, v) && v >= power)
            inputPower = v;
    }

    // The units line among the ten lines after the header decides the field.
    if (!lines.seek(table))
        return readFailed();
    bool isH = false, found = false;
    std::string_view line;
    for (int i = 0; i < 10 && lines.next(line); ++i) {
        if (containsIgnoreCase(line, "VOLTS/M")) {
            found = true;
            break;
        }
        if (containsIgnoreCase(line, "AMPER/M") || containsIgnoreCase(line, "AMPS/M")) {
            found = isH = true;
            break;
        }
    }
    if (lines.failed())
        return readFailed();
    if (!found) {
        error = lineError(name, table.line,
                          "the table header has no units line (VOLTS/M, AMPER/M or AMPS/M) in "
                          "the ten lines after it");
        return false;
    }

    // The rows run to the first empty line or the end of the text. A line too short to be a
    // row ends them and is reported after the rows before it.
    const int64_t firstRow = lines.lineNumber() + 1;
    PointArray points;
    Extremes extremes;
    if (!parseRows(lines, name, firstRow, scale, threads, points, extremes, error))
        return false;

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
    // NEC-2's amplitudes are peak values; the table is kept at 1.2 W radiated.
    out.meta.amplitude = AmplitudeConvention::Peak;
    const std::optional<double> mhz = &table == &electric ? electricMHz : magneticMHz;
    out.meta.frequencyMHz = mhz ? *mhz : 0;
    out.meta.valuesPower = inputPower > 0 ? 1.2 * inputPower / power : 1.2;
    out.meta.sourcePower = inputPower > 0 ? inputPower : power;
    return true;
}

} // namespace

bool parseNecReport(std::string_view text, const std::string& name, double knownPower,
                    ImportedSet& out, std::string& error) {
    TextLines lines(text);
    return parseReport(lines, name, knownPower, threadsFor(8), out, error);
}

bool importNecReport(FieldStore& store, const std::string& name, std::string& error) {
    // A window for each thread.
    const unsigned threads = threadsFor(8);
    TextLines lines;
    std::string reason;
    if (!lines.open(name, reason, textWindow() * threads)) {
        error = name + ": cannot open the file (" + reason + ")";
        return false;
    }
    ImportedSet set;
    if (!parseReport(lines, name, store.currentGrid.power, threads, set, error))
        return false;
    installImportedSet(store, std::move(set));
    return true;
}
