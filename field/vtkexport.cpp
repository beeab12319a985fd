/*
 * Turns the loaded field into one VTK XML file. The request is checked first, then each array is
 * listed as a name, a component count and a function giving a value by record index. The XML
 * states every array's byte offset before any data is written, so the data loop must go through
 * the same list in the same order and with the same sizes. SafeFile is opened only after the
 * checks, and the closing commit puts the file in place.
 */
#include "vtkexport.h"

#include "safefile.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace {

// Without a precision, to_chars gives the shortest text that reads back to the same double,
// whatever the locale; 32 characters hold any double.
std::string number(double v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

struct Array {
    std::string name;
    int components = 1;
    // The value of component c at record i.
    std::function<double(std::size_t i, int c)> value;
};

// n points span n - 1 steps: 0 to 10 with 11 points gives 1. One point has no step, and 1.0 avoids
// dividing by zero.
double axisSpacing(double a, double b, int32_t n) {
    return n > 1 ? (b - a) / double(n - 1) : 1.0;
}

// Phases are in degrees: amplitude 2 at 90 degrees gives a real part of about 0 and an imaginary
// part of 2.
double component(const FieldPoint& p, int c, bool imag) {
    const double amp = c == 0 ? p.ampX : c == 1 ? p.ampY : p.ampZ;
    const double ph = (c == 0 ? p.phaseX : c == 1 ? p.phaseY : p.phaseZ) * (std::numbers::pi / 180);
    return amp * (imag ? std::sin(ph) : std::cos(ph));
}

} // namespace

bool writeVtkImageData(const FieldStore& store, const std::string& path, const VtkExport& what,
                       std::string& error) {
    if (!store.anyLoaded || !store.currentSet().loaded) {
        error = path + ": no field is loaded";
        return false;
    }
    const FieldSet& shown = store.currentSet();
    const GridSpec& g = shown.grid;
    const bool both = store.e.loaded && store.h.loaded && store.e.grid.sameSampling(store.h.grid) &&
                      store.e.points.size() == store.h.points.size();
    // Both sets are read with the same record index, so they go together only when their sampling
    // and sizes match. At least one entry is not null, which arrays.front() relies on.
    const FieldSet* sets[2] = {both || !store.currentIsH ? &store.e : nullptr,
                               both || store.currentIsH ? &store.h : nullptr};
    // The box of grid indices written: the whole grid, or one index along the cut's axis.
    int32_t lo[3] = {0, 0, 0}, hi[3] = {g.nx - 1, g.ny - 1, g.nz - 1};
    if (what.cut) {
        const int axis = cutAxisNumber(*what.cut);
        if (what.index < 0 || what.index > hi[axis]) {
            error = path + ": there is no " + axisName(axis) + " index " +
                    std::to_string(what.index) + " (0 to " + std::to_string(hi[axis]) + ")";
            return false;
        }
        // A 4 x 3 x 2 grid cut at Z index 1 leaves 4 * 3 * 1 = 12 points.
        lo[axis] = hi[axis] = what.index;
    }
    const std::size_t count = std::size_t(hi[0] - lo[0] + 1) * std::size_t(hi[1] - lo[1] + 1) *
                              std::size_t(hi[2] - lo[2] + 1);
    // The quotient is indexed by whole-grid records even for a cut, so its size is compared with
    // all points, not with count.
    if (what.quotient && what.quotient->size() != shown.points.size()) {
        error = path + ": the exposure quotient is not of the shown field's grid";
        return false;
    }

    std::vector<Array> arrays;
    const char* names[2] = {"E", "H"};
    for (int k = 0; k < 2; ++k) {
        const FieldSet* s = sets[k];
        if (!s)
            continue;
        const std::string n = names[k];
        arrays.push_back(
            {n + "_magnitude", 1, [s](std::size_t i, int) { return s->points[i].magnitude; }});
        arrays.push_back({n + "_real", 3,
                          [s](std::size_t i, int c) { return component(s->points[i], c, false); }});
        arrays.push_back({n + "_imag", 3,
                          [s](std::size_t i, int c) { return component(s->points[i], c, true); }});
    }
    if (what.quotient) {
        const ExposureRule* q = what.quotient;
        arrays.push_back(
            {kVtkQuotientName, 1, [q](std::size_t i, int) { return q->quotientAt(i); }});
    }

    // Origin and spacing stay those of the whole grid for a cut too; the extent alone places the
    // plane at its true coordinates.
    const double dx = axisSpacing(g.xStart, g.xStop, g.nx),
                 dy = axisSpacing(g.yStart, g.yStop, g.ny),
                 dz = axisSpacing(g.zStart, g.zStop, g.nz);
    std::string extent;
    for (int a = 0; a < 3; ++a)
        extent += (a ? " " : "") + std::to_string(lo[a]) + " " + std::to_string(hi[a]);
    std::string xml = "<?xml version=\"1.0\"?>\n"
                      "<VTKFile type=\"ImageData\" version=\"1.0\" byte_order=\"LittleEndian\" "
                      "header_type=\"UInt64\">\n"
                      "  <ImageData WholeExtent=\"" +
                      extent + "\" Origin=\"" + number(g.xStart) + " " + number(g.yStart) + " " +
                      number(g.zStart) + "\" Spacing=\"" + number(dx) + " " + number(dy) + " " +
                      number(dz) + "\">\n    <Piece Extent=\"" + extent +
                      "\">\n      <PointData Scalars=\"" + arrays.front().name + "\">\n";
    uint64_t offset = 0;
    for (const Array& a : arrays) {
        xml += "        <DataArray type=\"Float64\" Name=\"" + a.name + "\" NumberOfComponents=\"" +
               std::to_string(a.components) + "\" format=\"appended\" offset=\"" +
               std::to_string(offset) + "\"/>\n";
        // Each array takes an 8-byte size and 8 bytes a value. With 12 points a magnitude takes
        // 104 bytes, so the real parts start at 104 and the imaginary parts at 400.
        offset += 8 + 8 * uint64_t(a.components) * count;
    }
    // Offsets count from the byte after the underscore, so nothing may come between it and the
    // first array.
    xml += "      </PointData>\n      <CellData/>\n    </Piece>\n  </ImageData>\n"
           "  <AppendedData encoding=\"raw\">\n   _";

    SafeFile f(path);
    if (!f.open(error))
        return false;
    f.write(xml);
    std::vector<double> buf;
    const std::size_t nx = std::size_t(g.nx), ny = std::size_t(g.ny);
    for (const Array& a : arrays) {
        const uint64_t bytes = 8 * uint64_t(a.components) * count;
        f.write(&bytes, sizeof bytes);
        // VTK's order, X fastest, is the records' own; a row at a time keeps the buffer small.
        for (int32_t z = lo[2]; z <= hi[2]; ++z)
            for (int32_t y = lo[1]; y <= hi[1]; ++y) {
                buf.clear();
                // The row's first record in the whole grid: with nx = 4, ny = 3, y = 2 and z = 1
                // it is 4 * (2 + 3) = 20.
                const std::size_t row = nx * (std::size_t(y) + ny * std::size_t(z));
                for (int32_t x = lo[0]; x <= hi[0]; ++x)
                    for (int c = 0; c < a.components; ++c)
                        buf.push_back(a.value(row + std::size_t(x), c));
                f.write(buf.data(), buf.size() * sizeof(double));
            }
    }
    f.write("\n  </AppendedData>\n</VTKFile>\n");
    return f.commit(error);
}
