#include "exposurecmd.h"

#include "cutexposure.h"
#include "fieldcompare.h"
#include "grid.h"
#include "infocmd.h"
#include "loadfile.h"
#include "modeargs.h"
#include "numfmt.h"

#include <iostream>

namespace {

constexpr const char* kMode = "vireo --exposure: ";

// The box of the points over 100 % in the plane's two axes (x and y of a level).
std::string boxJson(const PlaneExposure& x, const char* u = "x", const char* v = "y") {
    if (x.over == 0)
        return "null";
    return std::string("{\"") + u + "\": [" + jsonNumber(x.xMin) + ", " + jsonNumber(x.xMax) +
           "], \"" + v + "\": [" + jsonNumber(x.yMin) + ", " + jsonNumber(x.yMax) + "]}";
}

std::string pointJson(double q, bool fromH, double x, double y, double z, bool both) {
    std::string s = "{\"q\": " + jsonNumber(q) + ", \"percent\": " + jsonNumber(100 * q) +
                    ", \"x\": " + jsonNumber(x) + ", \"y\": " + jsonNumber(y) +
                    ", \"z\": " + jsonNumber(z);
    if (both)
        s += std::string(", \"field\": ") + (fromH ? "\"H\"" : "\"E\"");
    return s + "}";
}

} // namespace

std::string exposureHelp() {
    return "          the field of FILE (and the H field of FILE_H on the same grid) against the\n"
           "          reference levels of a standard; prints JSON: the levels used, the largest\n"
           "          quotient Q = (field / level)^2 and where, and for every Z level its\n"
           "          largest Q, the points over 100 % and their box. Exit status 0: every\n"
           "          point within the levels; 2: some point over them; 1: an error\n"
           "  --standard icnirp2020|icnirp1998|fcc\n"
           "  --people public|occupational\n"
           "  --frequency MHZ    (default: the frequency line of a NEC report)\n"
           "  --field e|h|eh     the sets assessed (default: every set loaded; eh: the larger Q)\n"
           "  --cut z|y|x        the planes listed: every Z level (default), or the vertical\n"
           "                     X-Z planes through each Y, or Y-Z planes through each X\n";
}

bool readExposureOptions(const std::vector<std::pair<std::string, std::string>>& options,
                         ExposureChoice& out, std::string& error) {
    bool standard = false, people = false;
    for (const auto& [name, value] : options) {
        if (name == "--standard") {
            if (!parseExposureStandard(value, out.standard)) {
                error = "unknown standard \"" + value + "\" (icnirp2020, icnirp1998 or fcc)";
                return false;
            }
            standard = true;
        } else if (name == "--people") {
            if (!parseExposurePeople(value, out.people)) {
                error = "unknown people \"" + value + "\" (public or occupational)";
                return false;
            }
            people = true;
        } else if (name == "--frequency") {
            out.mhz = parseFrequencyMHz(value);
            if (!out.mhz) {
                error = exposureFrequencyError(value);
                return false;
            }
        } else if (name == "--field") {
            ExposureFields f{};
            if (!parseExposureFields(value, f)) {
                error = "unknown field \"" + value + "\" (e, h or eh)";
                return false;
            }
            out.fields = f;
        }
    }
    if (!standard || !people) {
        error = standard ? "--people is missing" : "--standard is missing";
        return false;
    }
    return true;
}

bool loadExposureInput(const std::vector<std::string>& files, const ExposureChoice& choice,
                       ExposureInput& out, std::string& error) {
    FieldStore& store = out.store;
    if (!loadFieldFile(store, files[0], error))
        return false;
    if (files.size() > 1) {
        FieldStore second;
        if (!loadFieldFile(second, files[1], error))
            return false;
        FieldSet& from = second.h.loaded ? second.h : second.e;
        const GridSpec& first = store.e.loaded ? store.e.grid : store.h.grid;
        if (!from.grid.sameSampling(first)) {
            error = files[1] + " lies on another grid than " + files[0] + " (" +
                    gridMismatch(from.grid, first) + ")";
            return false;
        }
        if (store.h.loaded && !store.e.loaded) {
            error = files[0] + " holds no E field to assess beside the H field of " + files[1];
            return false;
        }
        store.h = std::move(from);
        store.h.loaded = true;
    }
    if (store.e.loaded && store.h.loaded && !store.e.grid.sameSampling(store.h.grid)) {
        error = "the E and H fields of " + files[0] + " lie on different grids (" +
                gridMismatch(store.e.grid, store.h.grid, "for E", "for H") + ")";
        return false;
    }
    const bool both = store.e.loaded && store.h.loaded;
    out.fields = choice.fields    ? *choice.fields
                 : both           ? ExposureFields::EH
                 : store.e.loaded ? ExposureFields::E
                                  : ExposureFields::H;
    const bool needE = out.fields != ExposureFields::H, needH = out.fields != ExposureFields::E;
    if ((needE && !store.e.loaded) || (needH && !store.h.loaded)) {
        error = std::string("--field ") + exposureFieldsName(out.fields) + ": no " +
                (needE && !store.e.loaded ? "E" : "H") + " field loaded";
        return false;
    }
    if (needE && needH && store.e.meta.frequencyMHz > 0 && store.h.meta.frequencyMHz > 0 &&
        store.e.meta.frequencyMHz != store.h.meta.frequencyMHz) {
        error = "the E field is at " + formatGeneral(store.e.meta.frequencyMHz) +
                " MHz and the H field at " + formatGeneral(store.h.meta.frequencyMHz) +
                " MHz: one assessment is at one frequency";
        return false;
    }
    if (choice.mhz) {
        out.mhz = *choice.mhz;
        out.frequencySource = "option";
    } else {
        // The frequency the field carries: a NEC report's run, a saved result's header.
        const FieldSet& first = needE ? store.e : store.h;
        const double f =
            first.meta.frequencyMHz > 0 ? first.meta.frequencyMHz : store.h.meta.frequencyMHz;
        if (!(f > 0)) {
            error = "no frequency: give --frequency MHZ (the files do not state theirs)";
            return false;
        }
        out.mhz = f;
        out.frequencySource = formatForName(files[0]) == FileFormat::NecReport ? "report" : "file";
    }
    const std::optional<ReferenceLevels> L =
        referenceLevels(choice.standard, choice.people, out.mhz);
    if (!L) {
        error = exposureRangeError(choice.standard, choice.people, out.mhz);
        return false;
    }
    out.levels = *L;
    return true;
}

ExposureRule exposureRuleOf(const ExposureInput& in) {
    const FieldStore& s = in.store;
    const bool e = in.fields != ExposureFields::H, h = in.fields != ExposureFields::E;
    return ExposureRule(e ? s.e.points.span() : std::span<const FieldPoint>{},
                        h ? s.h.points.span() : std::span<const FieldPoint>{}, in.levels.e,
                        in.levels.h);
}

int runExposure(const std::vector<std::string>& args) {
    ModeArguments parsed;
    std::string problem;
    if (!splitModeArguments(args, {"--standard", "--people", "--frequency", "--field", "--cut"}, {},
                            parsed, problem))
        return failWith(kMode + problem + " (see vireo --help)");
    // --cut y or x: the planes are the vertical ones through each Y or X index.
    CutAxis cut = CutAxis::Z;
    for (const auto& [name, value] : parsed.options)
        if (name == "--cut") {
            const std::optional<CutAxis> c = cutFromWord(value);
            if (!c)
                return failWith(kMode + std::string("--cut must be z, y or x, not \"") + value +
                                "\"");
            cut = *c;
        }
    if (parsed.names.empty() || parsed.names.size() > 2)
        return failWith(std::string(kMode) + "expected FILE [FILE_H] (see vireo --help)");
    ExposureChoice choice;
    if (!readExposureOptions(parsed.options, choice, problem))
        return failWith(kMode + problem);
    ExposureInput in;
    if (!loadExposureInput(parsed.names, choice, in, problem))
        return failWith(kMode + problem);

    const FieldSet& grid = in.fields == ExposureFields::H ? in.store.h : in.store.e;
    const GridSpec& g = grid.grid;
    const ExposureRule rule = exposureRuleOf(in);
    const bool both = in.fields == ExposureFields::EH;
    std::string planes;
    PlaneExposure top;
    bool anyPlane = false;
    int64_t overTotal = 0;
    if (cut != CutAxis::Z && !verticalCutPossible(g))
        return failWith(kMode + parsed.names.front() + ": --cut " + cutWord(cut) +
                        " needs more than one Z level");
    const PlaneLayout layout = planeLayout(g, cut);
    const int axis = cutAxisNumber(cut);
    const char* lower[3] = {"x", "y", "z"};
    const double starts[3] = {g.xStart, g.yStart, g.zStart}, stops[3] = {g.xStop, g.yStop, g.zStop};
    const int32_t counts[3] = {g.nx, g.ny, g.nz};
    for (int32_t i = 0; i < planeCount(g, cut); ++i) {
        const PlaneExposure x =
            cutExposure(rule, grid.points.span(), planeOrigin(g, cut, i), layout);
        if (!anyPlane || x.maxQ > top.maxQ)
            top = x;
        anyPlane = true;
        overTotal += x.over;
        planes += std::string(planes.empty() ? "" : ",\n    ") + "{\"" + lower[axis] +
                  "\": " + jsonNumber(axisCoord(starts[axis], stops[axis], counts[axis], i)) +
                  ", \"max\": " + pointJson(x.maxQ, x.maxFromH, x.maxX, x.maxY, x.maxZ, both) +
                  ", \"over\": " + std::to_string(x.over) +
                  ", \"box\": " + boxJson(x, lower[layout.uAxis], lower[layout.vAxis]) + "}";
    }
    std::string files;
    for (const std::string& n : parsed.names)
        files += std::string(files.empty() ? "" : ", ") + jsonString(n);
    const bool within = overTotal == 0;
    // From 100 kHz up the standards ask for both E and H in the near field.
    const std::string note =
        both ? ""
             : std::string("only ") + (in.fields == ExposureFields::E ? "E" : "H") +
                   " was assessed: in the reactive near field the standards ask for both";
    std::cout << "{\"files\": [" << files
              << "],\n  \"standard\": " << jsonString(exposureStandardName(choice.standard))
              << ", \"title\": " << jsonString(exposureStandardTitle(choice.standard))
              << ", \"people\": " << jsonString(exposurePeopleName(choice.people))
              << ",\n  \"frequencyMHz\": " << jsonNumber(in.mhz)
              << ", \"frequencyFrom\": " << jsonString(in.frequencySource)
              << ",\n  \"levels\": {\"E\": " << jsonNumber(in.levels.e)
              << ", \"H\": " << jsonNumber(in.levels.h) << ", \"S\": " << jsonNumber(in.levels.s)
              << "},\n  \"assessed\": " << jsonString(exposureFieldsName(in.fields))
              << (note.empty() ? "" : ",\n  \"note\": " + jsonString(note)) << ",\n  \"max\": "
              << pointJson(top.maxQ, top.maxFromH, top.maxX, top.maxY, top.maxZ, both)
              << ",\n  \"over\": " << overTotal << ", \"within\": " << (within ? "true" : "false")
              << (cut == CutAxis::Z ? "" : std::string(",\n  \"cut\": ") + jsonString(cutWord(cut)))
              << ",\n  \"planes\": [\n    " << planes << "\n  ]}\n";
    return within ? 0 : 2;
}
