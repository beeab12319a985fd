/*
 * Turns a slice of the E or H set into CSV text, either a whole plane with component amplitudes
 * and phases or a single grid line with a dB column. writeCsvExport ties the steps together:
 * csvExportProblem vets the request, csvExportText builds the whole text in memory, and only then
 * is the file written. The text builder indexes points without checks of its own, so the vetting
 * has to come first.
 */
#include "csvexport.h"

#include "grid.h"
#include "safefile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// std::to_chars gives the shortest digits that read back to the same double, with a point as
// decimal mark in any locale. That form takes at most 24 characters, so the buffer suffices;
// non-finite values come out as words such as "inf".
void number(std::string& out, double v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, std::size_t(r.ptr - buf));
}

// Leaves no comma at the end: callers add their own before further columns.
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

// With nx = 50 the middle index is 49 / 2 = 24; an empty axis gives 0 rather than a negative
// index.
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
    const bool plane = r.along == CsvAlong::Plane;
    // Only the indices that stay fixed are checked: a line along X needs iy and iz, a plane just
    // the index across it. The others may hold anything.
    const bool usesX =
        r.along == CsvAlong::Y || r.along == CsvAlong::Z || (plane && r.cut == CutAxis::X);
    const bool usesY =
        r.along == CsvAlong::X || r.along == CsvAlong::Z || (plane && r.cut == CutAxis::Y);
    const bool usesZ =
        r.along == CsvAlong::X || r.along == CsvAlong::Y || (plane && r.cut == CutAxis::Z);
    auto outside = [](int32_t i, int32_t n) { return i < 0 || i >= n; };
    if ((usesX && outside(r.ix, g.nx)) || (usesY && outside(r.iy, g.ny)) ||
        (usesZ && outside(r.iz, g.nz)))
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
        // The column order here must match the values written per point below.
        for (char c : {'x', 'y', 'z'})
            out += std::string(",") + f + c + " amplitude," + f + c + " phase";
        out += '\n';
        const PlaneLayout layout = planeLayout(g, r.cut);
        const int32_t index = r.cut == CutAxis::Z ? r.iz : r.cut == CutAxis::Y ? r.iy : r.ix;
        const std::size_t first = planeOrigin(g, r.cut, index);
        // 120 bytes a row is only an estimate; a longer text still grows.
        out.reserve(out.size() + std::size_t(layout.cols) * std::size_t(layout.rows) * 120);
        for (int32_t row = 0; row < layout.rows; ++row)
            for (int32_t col = 0; col < layout.cols; ++col) {
                const FieldPoint& p = set.points[first + layout.offset(row, col)];
                point(out, p, value.rule);
                for (double v : {p.ampX, p.phaseX, p.ampY, p.phaseY, p.ampZ, p.phaseZ}) {
                    out += ',';
                    number(out, v);
                }
                out += '\n';
            }
        return out;
    }
    const bool alongX = r.along == CsvAlong::X, alongZ = r.along == CsvAlong::Z;
    out = "position (m),x (m),y (m),z (m)," + name + " (" + unit + "),dB\n";
    const int32_t n = alongX ? g.nx : alongZ ? g.nz : g.ny;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t ix = alongX ? k : r.ix, iy = alongX ? r.iy : alongZ ? r.iy : k;
        const int32_t iz = alongZ ? k : r.iz;
        const FieldPoint& p = set.points[std::size_t(recordIndex(g.nx, g.ny, ix, iy, iz))];
        // The position comes from the grid's axis, while x, y and z are those stored in the point.
        number(out, alongX   ? axisCoord(g.xStart, g.xStop, g.nx, k)
                    : alongZ ? axisCoord(g.zStart, g.zStop, g.nz, k)
                             : axisCoord(g.yStart, g.yStop, g.ny, k));
        out += ',';
        point(out, p, value.rule);
        out += ',';
        const double v = shownValue(value.rule, p);
        // Half of dataMax gives about -6.02 dB; zero, negative or NaN values give "-inf". Without
        // a positive, finite dataMax the cell stays empty, but its comma keeps the column count.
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
