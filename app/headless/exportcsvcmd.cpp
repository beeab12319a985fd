#include "exportcsvcmd.h"

#include "csvexport.h"
#include "loadfile.h"
#include "modeargs.h"

#include <charconv>
#include <filesystem>
#include <optional>

namespace {

constexpr const char* kMode = "vireo --export-csv: ";

// "IX,IY,IZ": three whole numbers.
bool parseSlice(const std::string& text, CsvExport& r) {
    int32_t v[3];
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 3; ++i) {
        const auto res = std::from_chars(p, end, v[i]);
        if (res.ec != std::errc())
            return false;
        p = res.ptr;
        if (i < 2) {
            if (p == end || *p != ',')
                return false;
            ++p;
        }
    }
    if (p != end)
        return false;
    r.ix = v[0];
    r.iy = v[1];
    r.iz = v[2];
    return true;
}

} // namespace

std::string exportCsvHelp() {
    return "          load FILE as File > Open would and write one line of a Z plane as CSV:\n"
           "          position, x, y, z, magnitude and dB below the set's maximum; or with\n"
           "          --along plane the whole plane with the six components\n"
           "  --field e|h        the set to write (default: the one the window would show)\n"
           "  --slice IX,IY,IZ   grid indices from 0 (default: the middle of X and Y, Z 0)\n"
           "  --along x|y|plane  x: the row through IY; y: the column through IX; plane: the\n"
           "                     whole level IZ (default x)\n";
}

int runExportCsv(const std::vector<std::string>& args) {
    std::optional<bool> isH;
    std::optional<CsvExport> slice;
    CsvAlong along = CsvAlong::X;
    ModeArguments parsed;
    std::string problem;
    if (!splitModeArguments(args, {"--field", "--slice", "--along"}, {}, parsed, problem))
        return failWith(kMode + problem + " (see vireo --help)");
    for (const auto& option : parsed.options) {
        const std::string& a = option.first;
        const std::string& v = option.second;
        if (a == "--field") {
            if (v != "e" && v != "h" && v != "E" && v != "H")
                return failWith(kMode + std::string("--field must be e or h, not \"") + v + "\"");
            isH = v == "h" || v == "H";
        } else if (a == "--slice") {
            CsvExport s;
            if (!parseSlice(v, s))
                return failWith(kMode + std::string("--slice must be IX,IY,IZ, not \"") + v + "\"");
            slice = s;
        } else {
            if (v == "x")
                along = CsvAlong::X;
            else if (v == "y")
                along = CsvAlong::Y;
            else if (v == "plane")
                along = CsvAlong::Plane;
            else
                return failWith(kMode + std::string("--along must be x, y or plane, not \"") + v +
                                "\"");
        }
    }
    const std::vector<std::string>& names = parsed.names;
    if (names.size() != 2)
        return failWith(kMode + std::string("expected OUT.csv and FILE (see vireo --help)"));
    const std::string& out = names[0];
    const std::string& in = names[1];
    std::error_code ec;
    if (std::filesystem::equivalent(out, in, ec))
        return failWith(kMode + std::string("OUT is the input file ") + in);

    FieldStore store;
    std::string error;
    if (!loadFieldFile(store, in, error))
        return failWith(error);
    CsvExport r;
    r.isH = isH.value_or(store.currentIsH);
    const FieldSet& set = r.isH ? store.h : store.e;
    if (!set.loaded)
        return failWith(in + ": has no " + (r.isH ? "H" : "E") + " field");
    defaultCsvSlice(set.grid, r);
    if (slice) {
        r.ix = slice->ix;
        r.iy = slice->iy;
        r.iz = slice->iz;
    }
    r.along = along;
    r.dataMax = set.max;
    if (const std::string wrong = csvExportProblem(store, r); !wrong.empty())
        return failWith(in + ": " + wrong);
    if (!writeCsvExport(store, r, out, error))
        return failWith(error);
    return 0;
}
