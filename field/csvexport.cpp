/*
 * Writes a field set as comma-separated text, either a whole Z plane or one row or column of it
 * with a dB column. writeCsvExport runs csvExportProblem first and builds the text only when that
 * returns no reason, because csvExportText indexes the points without checks of its own. Both
 * layouts pass each point through the same helper, so position and shown value are formatted
 * alike.
 */
#include "csvexport.h"

#include "grid.h"
#include "safefile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// The shortest form of a double takes at most 24 characters, so the buffer suffices and the
// result's error code needs no test.
void number(std::string& out, double v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, std::size_t(r.ptr - buf));
}

void point(std::string& out, const FieldPoint& p, const PointValueRule* rule) {
    number(out, p.x);
    out += ',';
    number(out, p.y);
    out += ',';
    number(out, p.z);
    out += ',';
    number(out, shownValue(rule, p));
}

} // namespace

// An axis of 50 points gives index 24, one of 5 gives 2 and an empty one gives 0.
void defaultCsvSlice(const GridSpec& g, CsvExport& r) {
    r.ix = std::max(g.nx - 1, 0) / 2;
    r.iy = std::max(g.ny - 1, 0) / 2;
    r.iz = 0;
}

std::string csvExportProblem(const FieldStore& store, const CsvExport& r) {
    const FieldSet& set = r.isH ? store.h : store.e;
    if (!set.loaded)
        return std::string("no ") + (r.isH ? "H" : "E") + " field is loaded";
    const GridSpec& g = set.grid;
    // A profile along Y holds ix fixed and one along X holds iy fixed. An index the request does
    // not use is not checked, so a stale value there is no error; a plane needs only iz.
    const bool usesX = r.along == CsvAlong::Y, usesY = r.along == CsvAlong::X;
    auto outside = [](int32_t i, int32_t n) { return i < 0 || i >= n; };
    if ((usesX && outside(r.ix, g.nx)) || (usesY && outside(r.iy, g.ny)) || outside(r.iz, g.nz))
        return "slice " + std::to_string(r.ix) + "," + std::to_string(r.iy) + "," +
               std::to_string(r.iz) + " lies outside the grid of " + std::to_string(g.nx) + " x " +
               std::to_string(g.ny) + " x " + std::to_string(g.nz) + " points";
    if (int64_t(set.points.size()) < g.pointTotal())
        return "the set holds fewer points than its grid";
    return {};
}

std::string csvExportText(const FieldStore& store, const CsvExport& r, const CsvValue& value) {
    const FieldSet& set = r.isH ? store.h : store.e;
    const GridSpec& g = set.grid;
    const char f = r.isH ? 'H' : 'E';
    const std::string unit = r.isH ? "A/m" : "V/m";
    const std::string name = value.name.empty() ? "|" + std::string(1, f) + "|" : value.name;
    std::string out;
    if (r.along == CsvAlong::Plane) {
        out = "x (m),y (m),z (m)," + name + " (" + unit + ")";
        for (char c : {'x', 'y', 'z'})
            out += std::string(",") + f + c + " amplitude," + f + c + " phase";
        out += '\n';
        // The 120 bytes a row are an estimate that spares reallocations; longer rows just make the
        // string grow.
        out.reserve(out.size() + std::size_t(g.nx) * std::size_t(g.ny) * 120);
        for (int32_t iy = 0; iy < g.ny; ++iy)
            for (int32_t ix = 0; ix < g.nx; ++ix) {
                const FieldPoint& p =
                    set.points[std::size_t(recordIndex(g.nx, g.ny, ix, iy, r.iz))];
                point(out, p, value.rule);
                for (double v : {p.ampX, p.phaseX, p.ampY, p.phaseY, p.ampZ, p.phaseZ}) {
                    out += ',';
                    number(out, v);
                }
                out += '\n';
            }
        return out;
    }
    const bool alongX = r.along == CsvAlong::X;
    out = "position (m),x (m),y (m),z (m)," + name + " (" + unit + "),dB\n";
    const int32_t n = alongX ? g.nx : g.ny;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t ix = alongX ? k : r.ix, iy = alongX ? r.iy : k;
        const FieldPoint& p = set.points[std::size_t(recordIndex(g.nx, g.ny, ix, iy, r.iz))];
        // The position comes from the grid's range, while the x, y and z after it come from the
        // stored point.
        number(out, alongX ? axisCoord(g.xStart, g.xStop, g.nx, k)
                           : axisCoord(g.yStart, g.yStop, g.ny, k));
        out += ',';
        point(out, p, value.rule);
        out += ',';
        const double v = shownValue(value.rule, p);
        // Without a usable maximum the field stays empty, but its comma is already written, so the
        // row keeps six fields. With dataMax 2, a value of 1 gives about -6.02.
        if (r.dataMax > 0 && std::isfinite(r.dataMax))
            number(out, v > 0 ? 20.0 * std::log10(v / r.dataMax)
                              : -std::numeric_limits<double>::infinity());
        out += '\n';
    }
    return out;
}

bool writeCsvExport(const FieldStore& store, const CsvExport& r, const std::string& path,
                    std::string& error, const CsvValue& value) {
    if (std::string problem = csvExportProblem(store, r); !problem.empty()) {
        error = path + ": " + problem;
        return false;
    }
    return writeFileSafely(path, csvExportText(store, r, value), error);
}
