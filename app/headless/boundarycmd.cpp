/*
 * Turns the arguments of --boundary into a surface and a JSON report. runBoundary first sorts out
 * the options, then sets up one source of values for the grid points, either |E| or |H| through
 * levelValues or the exposure quotient, and hands it with the level to the extraction of an
 * isosurface or of a body prism. The values may be read from the files only while the surface is
 * extracted, so faults in the records are asked for afterwards, before the surface file is written
 * and the JSON printed. The store or the opened files behind |E| or |H| have to live until then.
 */
#include "boundarycmd.h"

#include "bodyboundary.h"
#include "parallel.h"

#include "exposurecmd.h"
#include "infocmd.h"
#include "loadfile.h"
#include "modeargs.h"
#include "numfmt.h"
#include "streamedvalues.h"
#include "surfacefile.h"
#include "vrdplanes.h"

#include <array>
#include <cmath>
#include <iostream>
#include <memory>
#include <optional>

namespace {

constexpr const char* kMode = "vireo --boundary: ";

// The first two numbers end at a comma and the third takes the rest of the text. For "0,0,1.5" the
// parts start at 0, 2 and 4; with fewer than two commas find gives npos and the result is false.
// On false `out` may already hold the first numbers, so callers must not use it.
bool parseTriple(const std::string& text, std::array<double, 3>& out) {
    std::size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        const std::size_t comma = i < 2 ? text.find(',', at) : text.size();
        if (comma == std::string::npos ||
            !parseDouble(std::string_view(text).substr(at, comma - at), out[std::size_t(i)]) ||
            !std::isfinite(out[std::size_t(i)]))
            return false;
        at = comma + 1;
    }
    return true;
}

// The magnitude of E or H of FILE [FILE_H] (FILE_H gives its H). The .vrd files on the grid of
// the set are opened and read as the values are asked for; the others are loaded whole, as are
// all files of other formats. Every set of every file gets a load's checks.
bool levelValues(const std::vector<std::string>& names, bool isH, FieldStore& store,
                 std::vector<std::unique_ptr<VrdPlanes>>& opened,
                 std::unique_ptr<BoundaryValues>& values, GridSpec& grid, std::string& problem) {
    bool allVrd = true;
    for (const std::string& n : names)
        allVrd = allVrd && formatForName(n) == FileFormat::Vrd;
    if (!allVrd) {
        if (!loadFieldFile(store, names[0], problem))
            return false;
        if (names.size() > 1) {
            FieldStore second;
            if (!loadFieldFile(second, names[1], problem))
                return false;
            // FILE_H gives its H field: an E field in its place would be judged as H.
            if (!second.h.loaded) {
                problem = names[1] + ": holds no H field (only an E field)";
                return false;
            }
            // The first file keeps its E field; an H field it may hold is replaced by the one of
            // FILE_H.
            store.h = std::move(second.h);
        }
        const FieldSet& set = isH ? store.h : store.e;
        if (!set.loaded) {
            problem = std::string("--field ") + (isH ? "h" : "e") + ": no " + (isH ? "H" : "E") +
                      " field loaded";
            return false;
        }
        grid = set.grid;
        // The values refer to the points inside `store`, which is why the caller owns the store
        // and must keep it as long as the values.
        values = std::make_unique<MagnitudeValues>(set.points.span());
        return true;
    }
    for (const std::string& n : names) {
        opened.push_back(std::make_unique<VrdPlanes>());
        if (!opened.back()->open(n, problem))
            return false;
    }
    if (names.size() > 1 && !opened[1]->hasH()) {
        problem = names[1] + ": holds no H field (only an E field)";
        return false;
    }
    // E is taken from the first file, H from the second when there is one: two names give 1 for H
    // and 0 for E, a single name gives 0 for both.
    const int file = isH && names.size() > 1 ? 1 : 0;
    if (!(isH ? opened[std::size_t(file)]->hasH() : opened[0]->hasE())) {
        problem = std::string("--field ") + (isH ? "h" : "e") + ": no " + (isH ? "H" : "E") +
                  " field loaded";
        return false;
    }
    grid = opened[std::size_t(file)]->header().grid;
    // A file on another grid has other records at the same numbers: it is loaded for its checks.
    std::vector<const VrdPlanes*> files;
    // `index` is the position in `files`, not in `opened`, as files on another grid are left out.
    // With two names, H asked for and the first file on another grid, `file` is 1 but the only
    // entry of `files` is the second file, so `index` is 0. The chosen file is not left out, since
    // `grid` is its own.
    int index = 0;
    for (std::size_t k = 0; k < opened.size(); ++k) {
        if (!opened[k]->header().grid.sameSampling(grid)) {
            FieldStore other;
            if (!loadFieldFile(other, names[k], problem))
                return false;
            continue;
        }
        if (int(k) == file)
            index = int(files.size());
        files.push_back(opened[k].get());
    }
    StreamedSet set;
    set.file = index;
    set.h = isH;
    values = std::make_unique<StreamedValues>(std::move(files), std::move(set));
    return true;
}

// The planes of the grid outside levels [first, first + count), read for their records' checks
// alone.
void readOtherPlanes(const BoundaryValues& values, const GridSpec& grid, int32_t first,
                     int32_t count) {
    // Values are numbered plane by plane, so plane k starts at k * nx * ny. With nx 50, ny 40, nz
    // 10, first 3 and count 4, planes 0 to 2 and 7 to 9 are read, and plane 7 starts at value
    // 14000.
    const std::size_t plane = std::size_t(grid.nx) * std::size_t(grid.ny);
    std::vector<std::size_t> others;
    for (int32_t k = 0; k < grid.nz; ++k)
        if (k < first || k >= first + count)
            others.push_back(std::size_t(k));
    // Each job fills a buffer of its own, as jobs may run at the same time, and the numbers are
    // dropped. What counts is that a bad record is noted on reading, for fault() to report in
    // runBoundary.
    runJobs(others.size(), threadsFor(others.size()), [&](std::size_t j) {
        std::vector<double> scratch(plane);
        values.fill(plane * others[j], plane, scratch.data());
    });
}

std::string distanceJson(double d, bool atLeast) {
    return "{\"distance\": " + jsonNumber(d) + ", \"atLeast\": " + (atLeast ? "true" : "false") +
           "}";
}

} // namespace

std::string boundaryHelp() {
    return "          the surface where the field reaches a level: the exposure quotient at\n"
           "          100 % of a standard's reference level (the --exposure options, with\n"
           "          --percent P for another share), or |E| or |H| at --level VALUE (V/m,\n"
           "          A/m). Prints JSON: the largest distance of the boundary from the feed\n"
           "          (--feed X,Y,Z; default: the grid's centre) along +x, -x, +y, -y, +z,\n"
           "          -z, its box and the vertical cylinder about the feed that hold it, and\n"
           "          whether the region over the level reaches a side of the grid (then the\n"
           "          distances there are only lower bounds). --out writes the surface as\n"
           "          binary STL, PLY or VTK PolyData by the name's extension (.stl, .ply,\n"
           "          .vtp). Exit status 0: no point over the level; 2: a boundary; 1: an error\n"
           "  --level VALUE --field e|h    |E| or |H| at VALUE in place of the exposure quotient\n"
           "  --percent P                  the share of the reference level (default 100)\n"
           "  --body Z0,HEIGHT             the boundary of the whole-body average over a person\n"
           "                               standing at Z0, HEIGHT tall: the averaged map's level\n"
           "                               curve swept over the span, a prism; its distances in\n"
           "                               x and y are how far a person is over the level\n"
           "  --source FILE[,FILE_H] MHZ [W [DUTY]]  another transmitter on the same grid, as\n"
           "                               for --exposure: the quotients of all sources add up\n"
           "  --feed X,Y,Z                 the point the distances are measured from, m\n"
           "  --out SURFACE.stl|.ply|.vtp  the surface as a file\n";
}

// The text has to start with "{" and end with its "}": runBoundary cuts off the first character
// and joins the rest to its own open object.
std::string boundaryExtentJson(const Isosurface& s, const BoundaryExtent& x,
                               const std::string& level, const std::string& centreFrom) {
    std::string j = "{\"centre\": {\"x\": " + jsonNumber(x.centre[0]) +
                    ", \"y\": " + jsonNumber(x.centre[1]) + ", \"z\": " + jsonNumber(x.centre[2]) +
                    ", \"from\": " + jsonString(centreFrom) +
                    "},\n  \"over\": " + (s.anyOver ? "true" : "false") +
                    ", \"closed\": " + (s.closed() ? "true" : "false") + ", \"open\": [";
    bool first = true;
    // One index serves all: q is the side as a GridSide in `open`, `reach` and `atLeast`, so the
    // three arrays have to keep the same order.
    for (std::size_t q = 0; q < 6; ++q)
        if (s.open[q]) {
            j += std::string(first ? "" : ", ") + "\"" + gridSideName(GridSide(q)) + "\"";
            first = false;
        }
    j += "]";
    // An empty message leaves the key out, unlike "extent", "box" and "cylinder", which stay in
    // the object as null when no point is over the level.
    const std::string msg = openBoundaryMessage(s, level);
    if (!msg.empty())
        j += ", \"message\": " + jsonString(msg);
    j += ",\n  \"triangles\": " + std::to_string(s.triangles());
    if (!s.anyOver)
        return j + ",\n  \"extent\": null, \"box\": null, \"cylinder\": null}";
    j += ",\n  \"extent\": {";
    for (std::size_t q = 0; q < 6; ++q)
        j += std::string(q ? ", " : "") + "\"" + gridSideName(GridSide(q)) +
             "\": " + distanceJson(x.reach[q], x.atLeast[q]);
    j += "},\n  \"box\": {\"x\": [" + jsonNumber(x.boxMin[0]) + ", " + jsonNumber(x.boxMax[0]) +
         "], \"y\": [" + jsonNumber(x.boxMin[1]) + ", " + jsonNumber(x.boxMax[1]) + "], \"z\": [" +
         jsonNumber(x.boxMin[2]) + ", " + jsonNumber(x.boxMax[2]) +
         "]},\n  \"cylinder\": " + "{\"x\": " + jsonNumber(x.centre[0]) +
         ", \"y\": " + jsonNumber(x.centre[1]) + ", \"radius\": " + jsonNumber(x.radius) +
         ", \"radiusAtLeast\": " + (x.radiusAtLeast ? "true" : "false") + ", \"z\": [" +
         jsonNumber(x.zMin) + ", " + jsonNumber(x.zMax) + "]}}";
    return j;
}

// Options are checked before the field files are loaded, so a mistyped one fails without a long
// read. Errors leave through failWith with the mode's name in front; the JSON is printed once, at
// the very end, so a failed run leaves none.
int runBoundary(const std::vector<std::string>& argsIn) {
    std::vector<std::string> args = argsIn;
    std::vector<ExposureSourceArgs> extra;
    ModeArguments parsed;
    std::string problem;
    // This works on the copy and has to come first: --source is not among the options named to
    // splitModeArguments, and its number of values varies.
    if (!takeExposureSources(args, extra, problem))
        return failWith(kMode + problem + " (see vireo --help)");
    if (!splitModeArguments(args,
                            {"--standard", "--people", "--frequency", "--field", "--power",
                             "--duty", "--amplitude", "--body", "--level", "--percent", "--feed",
                             "--out"},
                            {"--far-field"}, parsed, problem))
        return failWith(kMode + problem + " (see vireo --help)");
    if (parsed.names.empty() || parsed.names.size() > 2)
        return failWith(std::string(kMode) + "expected FILE [FILE_H] (see vireo --help)");
    std::optional<double> fieldLevel, percent;
    std::optional<std::array<double, 3>> feed;
    std::string out, fieldName;
    bool exposureOptions = false;
    for (const auto& [name, value] : parsed.options) {
        double v = 0;
        if (name == "--level" || name == "--percent") {
            if (!parseDouble(value, v) || !std::isfinite(v) || !(v > 0))
                return failWith(kMode + name + " expects a positive number, not \"" + value + "\"");
            (name == "--level" ? fieldLevel : percent) = v;
        } else if (name == "--feed") {
            std::array<double, 3> p{};
            if (!parseTriple(value, p))
                return failWith(kMode + std::string("--feed expects X,Y,Z in metres, not \"") +
                                value + "\"");
            feed = p;
        } else if (name == "--out") {
            // `f` is only needed for the check: a name with an unknown extension is refused now,
            // not after the surface was extracted.
            SurfaceFormat f{};
            if (!surfaceFormatForName(value, f))
                return failWith(kMode + std::string("--out ") + value +
                                ": the surface is written as .stl, .ply or .vtp");
            out = value;
        } else if (name == "--field") {
            // --field does not set exposureOptions: it is needed with --level, where the exposure
            // options are refused, and alone it does not choose the exposure quotient.
            fieldName = value;
        } else {
            exposureOptions = true;
        }
    }
    if (fieldLevel && (exposureOptions || percent || !extra.empty()))
        return failWith(std::string(kMode) +
                        "--level takes the place of the exposure options, --source, --percent and "
                        "--body");

    std::string levelText;
    FieldStore store;
    std::unique_ptr<ExposureInput> exposure;
    std::unique_ptr<ExposureRule> rule;
    std::unique_ptr<BoundaryValues> values;
    // The records of .vrd files are read a few planes at a time as the surface is extracted,
    // into buffers each thread reuses: a load would first clear fresh pages for all of them.
    std::vector<std::unique_ptr<VrdPlanes>> opened;
    // Points to the object in `values` when records are read on demand and stays null when the
    // files were loaded whole. Only in the first case are there record checks left to make, so the
    // steps below test it first.
    const StreamedValues* streamed = nullptr;
    double level = 0;
    GridSpec grid;
    bool isH = false;
    ExposureChoice choice;
    if (fieldLevel) {
        if (fieldName != "e" && fieldName != "h" && fieldName != "E" && fieldName != "H")
            return failWith(std::string(kMode) + "--level needs --field e or h");
        isH = fieldName == "h" || fieldName == "H";
        if (!levelValues(parsed.names, isH, store, opened, values, grid, problem))
            return failWith(kMode + problem);
        streamed = dynamic_cast<const StreamedValues*>(values.get());
        level = *fieldLevel;
        levelText = formatGeneral(level) + (isH ? " A/m" : " V/m");
    } else {
        if (!exposureOptions)
            return failWith(std::string(kMode) +
                            "give the exposure options (--standard, --people) or --level VALUE "
                            "--field e|h");
        if (!readExposureOptions(parsed.options, choice, problem))
            return failWith(kMode + problem);
        exposure = std::make_unique<ExposureInput>();
        if (!loadExposureInput(parsed.names, choice, *exposure, problem, true) ||
            !addExposureSources(extra, choice, *exposure, problem, true))
            return failWith(kMode + problem);
        // The plain pointer is taken before the move, which leaves `s` empty; `values` owns the
        // object from then on.
        auto s = streamedQuotient(*exposure);
        streamed = s.get();
        values = std::move(s);
        grid = exposureGridSet(exposure->sources.front()).grid;
        // The quotient is 1 at the reference level, so percents become a share: --percent 50 gives
        // 0.5, and no --percent gives 100 / 100 = 1. The level text and the JSON turn it back into
        // percent.
        level = percent.value_or(100) / 100;
        levelText = formatGeneral(100 * level) + " %";
    }
    // From here on the grid is relied on, so an unsuitable one ends the run before any extraction;
    // the message names the first file, whichever file the grid came from.
    const std::string gridError = boundaryGridError(grid);
    if (!gridError.empty())
        return failWith(kMode + parsed.names[0] + ": " + gridError);

    Isosurface s;
    BodyAverage body;
    BodySpan span;
    if (choice.body) {
        // The average over the person's span; the planes outside it are read too, so that every
        // record of the files gets its checks.
        const auto [z0, height] = *choice.body;
        const std::string why = bodyAverage(
            grid, z0, height,
            [&](std::size_t first, std::size_t n, double* q) { values->fill(first, n, q); }, body);
        if (!why.empty())
            return failWith(kMode + why);
        if (streamed)
            readOtherPlanes(*values, grid, body.firstLevel, body.levels);
        span = bodySpanOnGrid(grid, z0, height);
        s = extractBodyBoundary(grid, body.q, level, span);
    } else {
        s = extractIsosurface(grid, *values, level);
    }
    // Every plane has been read once the surface is out: a faulty record anywhere fails the run
    // before anything is written or printed.
    if (streamed)
        if (const std::string bad = streamed->fault(); !bad.empty())
            return failWith(kMode + bad);
    const std::array<double, 3> c = feed.value_or(gridCentre(grid));
    const BoundaryExtent x = boundaryExtent(s, grid, c[0], c[1], c[2]);
    // The surface goes out before the JSON, so a failed write ends with the error alone. It is
    // asked for also when no point is over the level.
    if (!out.empty() && !writeSurfaceFile(out, s, problem))
        return failWith(kMode + problem);

    std::string files;
    for (const std::string& n : parsed.names)
        files += std::string(files.empty() ? "" : ", ") + jsonString(n);
    std::string head = "{\"files\": [" + files + "],\n  \"quantity\": ";
    if (exposure) {
        // Frequency and levels are those of the first source. Sources given with --source add to
        // the quotient but are not listed here, nor under "files".
        const ExposureSourceInput& first = exposure->sources.front();
        head += "\"exposure\", \"standard\": " + jsonString(exposureStandardName(choice.standard)) +
                ", \"people\": " + jsonString(exposurePeopleName(choice.people)) +
                ", \"assessed\": " + jsonString(exposureFieldsName(first.fields)) +
                ", \"frequencyMHz\": " + jsonNumber(first.mhz) +
                ", \"levels\": {\"E\": " + jsonNumber(first.levels.e) +
                ", \"H\": " + jsonNumber(first.levels.h) +
                "}, \"percent\": " + jsonNumber(100 * level);
        if (choice.body)
            head += ",\n  \"form\": \"body average\", \"body\": {\"z0\": " +
                    jsonNumber(choice.body->first) +
                    ", \"height\": " + jsonNumber(choice.body->second) +
                    ", \"levels\": " + std::to_string(body.levels) + ", \"z\": [" +
                    jsonNumber(span.zLow) + ", " + jsonNumber(span.zHigh) + "]}";
        else
            head += ",\n  \"form\": \"point\", \"body\": null";
    } else {
        head += std::string("\"") + (isH ? "H" : "E") + "\", \"level\": " + jsonNumber(level) +
                ", \"unit\": " + jsonString(isH ? "A/m" : "V/m") +
                ",\n  \"form\": \"point\", \"body\": null";
    }
    const std::string ext = boundaryExtentJson(s, x, levelText, feed ? "feed" : "grid centre");
    // substr(1) drops the opening brace of `ext`, so {"centre": ...} goes on as members of the
    // object begun in `head`, and its last brace closes the whole.
    std::cout << head << ",\n  \"out\": " << (out.empty() ? "null" : jsonString(out)) << ",\n  "
              << ext.substr(1) << "\n";
    return s.anyOver ? 2 : 0;
}
