/*
 * Assesses fields against the reference levels of a standard and prints the result as JSON. The
 * arguments become an ExposureChoice, each transmitter is loaded and checked into an
 * ExposureSourceInput, and exposureRuleOf combines these into one rule that yields the summed
 * quotient of every point. runExposure walks that rule plane by plane, then derives the body
 * average, the local levels, the boundary and the verdict. The rule and the streamed quotient only
 * view data owned by the ExposureInput, so all sources must be loaded before they are built and
 * must outlive them.
 */
#include "exposurecmd.h"

#include "boundarycmd.h"

#include "cutexposure.h"
#include "fieldcompare.h"
#include "grid.h"
#include "infocmd.h"
#include "loadfile.h"
#include "modeargs.h"
#include "numfmt.h"
#include "streamedvalues.h"
#include "vrdfile.h"
#include "vrdplanes.h"

#include <algorithm>
#include <iostream>
#include <tuple>

namespace {

constexpr const char* kMode = "vireo --exposure: ";

// The box of the points over 100 % in the plane's two axes (x and y of a level).
std::string boxJson(const PlaneExposure& x, const char* u = "x", const char* v = "y") {
    // With no point over there is no box, and null keeps the bounds from being read as a real
    // place.
    if (x.over == 0)
        return "null";
    return std::string("{\"") + u + "\": [" + jsonNumber(x.xMin) + ", " + jsonNumber(x.xMax) +
           "], \"" + v + "\": [" + jsonNumber(x.yMin) + ", " + jsonNumber(x.yMax) + "]}";
}

// The same form for results that are not a PlaneExposure, as the whole-body average, whose box
// always lies in x and y.
std::string boxJson(int64_t over, double xMin, double xMax, double yMin, double yMax) {
    if (over == 0)
        return "null";
    return "{\"x\": [" + jsonNumber(xMin) + ", " + jsonNumber(xMax) + "], \"y\": [" +
           jsonNumber(yMin) + ", " + jsonNumber(yMax) + "]}";
}

// The quotient goes out twice, as a ratio and in percent: q = 0.25 gives 25. The deciding field is
// named only with `both`, since with a single set assessed there is nothing to tell apart.
std::string pointJson(double q, bool fromH, double x, double y, double z, bool both) {
    std::string s = "{\"q\": " + jsonNumber(q) + ", \"percent\": " + jsonNumber(100 * q) +
                    ", \"x\": " + jsonNumber(x) + ", \"y\": " + jsonNumber(y) +
                    ", \"z\": " + jsonNumber(z);
    if (both)
        s += std::string(", \"field\": ") + (fromH ? "\"H\"" : "\"E\"");
    return s + "}";
}

std::string levelsJson(const ReferenceLevels& L) {
    return "{\"E\": " + jsonNumber(L.e) + ", \"H\": " + jsonNumber(L.h) +
           ", \"S\": " + jsonNumber(L.s) + "}";
}

// Testing for "not H" lets EH count here as well as in assessesH, so a source with both sets
// answers true to both.
bool assessesE(ExposureFields f) {
    return f != ExposureFields::H;
}
bool assessesH(ExposureFields f) {
    return f != ExposureFields::E;
}

std::string conventionJson(const ExposureSourceInput& s) {
    std::string out = "{";
    auto add = [&](const char* name, const ExposureScale& x) {
        // Anything beyond the opening brace means that an entry was already written, so a comma is
        // due. With H alone the object starts directly with "H".
        if (out.size() > 1)
            out += ", ";
        out += std::string("\"") + name + "\": " +
               jsonString(x.conventionAssumed ? "rms (not stated)"
                                              : amplitudeConventionName(x.convention));
    };
    if (assessesE(s.fields))
        add("E", s.eScale);
    if (assessesH(s.fields))
        add("H", s.hScale);
    return out + "}";
}

// The scale that stands for the source as a whole. It must come from an assessed set, because
// loadExposureSource fills in the scales of those sets only.
const ExposureScale& firstScale(const ExposureSourceInput& s) {
    return assessesE(s.fields) ? s.eScale : s.hScale;
}

// Returns members without braces, to be placed inside an object that the caller opens and closes.
// A power given by option is reported as such first; otherwise a positive power came from the
// field, and without one powerW is null and powerFrom is "unknown".
std::string powerJson(const ExposureSourceInput& s) {
    const ExposureScale& x = firstScale(s);
    return "\"powerW\": " + (x.powerW > 0 ? jsonNumber(x.powerW) : std::string("null")) +
           ", \"powerFrom\": " +
           jsonString(x.powerGiven   ? "option"
                      : x.powerW > 0 ? "field"
                                     : "unknown") +
           ", \"duty\": " + jsonNumber(s.choice.duty) + ", \"amplitude\": " + conventionJson(s);
}

std::string filesJson(const std::vector<std::string>& names) {
    std::string files;
    for (const std::string& n : names)
        files += std::string(files.empty() ? "" : ", ") + jsonString(n);
    return "[" + files + "]";
}

} // namespace

std::string exposureHelp() {
    return "          the field of FILE (and the H field of FILE_H on the same grid) against the\n"
           "          reference levels of a standard, in rms values at the transmitter's power;\n"
           "          prints JSON (layout version 2, see the README): the levels, the power,\n"
           "          duty and amplitude convention used, the largest quotient\n"
           "          Q = (field / level)^2 and where, the zone rule that applied, and for every\n"
           "          Z level its largest Q, the points over 100 % and their box. Exit status 0:\n"
           "          every point within; 2: some point over; 3: nothing over but one of E and H\n"
           "          is missing where the standard needs both; 1: an error\n"
           "  --standard icnirp2020|icnirp1998|fcc\n"
           "  --people public|occupational\n"
           "  --frequency MHZ    (default: the frequency the field carries)\n"
           "  --field e|h|eh     the sets assessed (default: every set loaded; eh: the larger Q)\n"
           "  --power W          the transmitter's peak envelope power at the antenna's feed\n"
           "                     (default: the field's own)\n"
           "  --duty D           0 < D <= 1: the average power is PEP x D (default 1)\n"
           "  --amplitude peak|rms  the field's convention (default: the file's; not stated:\n"
           "                     rms)\n"
           "  --far-field        the points lie in the far field: one of E and H suffices\n"
           "  --body Z0,HEIGHT   the whole-body average over a person standing at Z0, HEIGHT\n"
           "                     tall (a 3-D grid of at least three levels in the span)\n"
           "  --source FILE[,FILE_H] MHZ [W [DUTY]]  another transmitter on the same grid;\n"
           "                     the quotients of all sources add up\n"
           "  --cut z|y|x        the planes listed: every Z level (default), or the vertical\n"
           "                     X-Z planes through each Y, or Y-Z planes through each X\n";
}

// Fills `out` option by option and stops at the first bad value, so after a failure it may be
// partly filled. Options without a branch here are passed over, which lets the callers hand in
// their full list with --cut or --slice in it. The power, duty and amplitude go to out.source,
// which describes only the transmitter named by the plain file arguments.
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
        } else if (name == "--power") {
            out.source.powerW = parsePowerW(value);
            if (!out.source.powerW) {
                error = "the power \"" + value + "\" is not a positive number of W";
                return false;
            }
        } else if (name == "--duty") {
            const std::optional<double> d = parseDuty(value);
            if (!d) {
                error = "the duty factor \"" + value + "\" is not a number above 0 and at most 1";
                return false;
            }
            out.source.duty = *d;
        } else if (name == "--amplitude") {
            AmplitudeConvention c{};
            if (!parseAmplitudeConvention(value, c)) {
                error = "unknown amplitude convention \"" + value + "\" (peak or rms)";
                return false;
            }
            out.source.amplitude = c;
        } else if (name == "--far-field") {
            out.farField = true;
        } else if (name == "--body") {
            double z0 = 0, height = 0;
            if (!parseBodySpan(value, z0, height)) {
                error = "--body expects Z0,HEIGHT in metres with a positive height, not \"" +
                        value + "\"";
                return false;
            }
            out.body = std::pair{z0, height};
        }
    }
    // Checked after the loop because the options may come in any order. There is no default for
    // either: the levels depend on both. If both are missing, --standard is the one named.
    if (!standard || !people) {
        error = standard ? "--people is missing" : "--standard is missing";
        return false;
    }
    return true;
}

// The set whose grid and points stand for the whole assessment: E wherever it is assessed, else H.
// The reference points into `first` and goes stale when the vector holding that source grows.
const FieldSet& exposureGridSet(const ExposureSourceInput& first) {
    return first.fields == ExposureFields::H ? first.store.h : first.store.e;
}

namespace {

// The sets of an opened .vrd file as the checks of an assessment see them: their grid and what
// their numbers mean, without their points.
void describeVrdSets(FieldStore& store, const VrdPlanes& file) {
    const VrdHeader& h = file.header();
    store.power = h.power;
    for (const bool isH : {false, true}) {
        if (!(isH ? file.hasH() : file.hasE()))
            continue;
        FieldSet& set = isH ? store.h : store.e;
        // Starting from an empty set drops whatever was there before. The points stay empty: a set
        // described this way is marked loaded although its values are still in the file, so code
        // that needs points must look at `planes` first.
        set = FieldSet{};
        set.grid = h.grid;
        set.meta = vrdMetaOf(h);
        set.loaded = true;
    }
    store.anyLoaded = true;
}

} // namespace

// Brings in one transmitter in a fixed order: load the files, pair E with H, choose the sets,
// check grids and records, then settle the frequency, levels, scales and zone. Later steps rely on
// the earlier ones, as the levels need the frequency. `onGrid` is null for the source that sets
// the grid. On false, `error` tells why and `out` is left half filled.
bool loadExposureSource(const std::vector<std::string>& files, const ExposureChoice& choice,
                        const std::optional<double>& mhz, const ExposureSourceChoice& power,
                        const GridSpec* onGrid, ExposureSourceInput& out, std::string& error,
                        bool stream) {
    out.files = files;
    out.choice = power;
    out.planes.assign(files.size(), nullptr);
    FieldStore& store = out.store;
    FieldFileInfo info;
    // Two openEMS dumps are read together by a single loadFieldFile call, with the H dump as its
    // second file. Any other pair is loaded one by one and joined below.
    const bool dumpPair = files.size() > 1 && formatForName(files[0]) == FileFormat::OpenEms &&
                          formatForName(files[1]) == FileFormat::OpenEms;
    // File k into `into`: loaded, or with `stream` a .vrd file opened and its sets described.
    auto bring = [&](FieldStore& into, std::size_t k, const std::string& second,
                     FieldFileInfo* about) {
        // Files of other formats are loaded even with `stream` set. Their entry in out.planes
        // stays null, and that null is how later code tells a loaded file from an opened one.
        if (!stream || formatForName(files[k]) != FileFormat::Vrd)
            return loadFieldFile(into, files[k], second, error, about);
        auto file = std::make_shared<VrdPlanes>();
        if (!file->open(files[k], error))
            return false;
        describeVrdSets(into, *file);
        out.planes[k] = std::move(file);
        return true;
    };
    if (!bring(store, 0, dumpPair ? files[1] : std::string(), &info))
        return false;
    // The positions in `files` from which the E and H points come. Both start at 0 because one
    // file may hold both sets; only a separately loaded second file moves hFile to 1.
    out.eFile = out.hFile = 0;
    if (info.amplitudes == "as dumped") {
        // Spectral densities of the simulation's excitation, not fields at a power: a verdict on
        // them would mean nothing.
        error = files[0] + ": the values are as dumped, not fields at an input power (the port's "
                           "probe files port_ut_N and port_it_N must lie beside the dump)";
        return false;
    }
    if (files.size() > 1 && !dumpPair) {
        FieldStore second;
        if (!bring(second, 1, std::string(), nullptr))
            return false;
        // The second file is the H field: a file without one is not taken for it.
        if (!second.h.loaded) {
            error = files[1] + " holds no H field (only an E field): the second file of an "
                               "assessment must hold the H field";
            return false;
        }
        FieldSet& from = second.h;
        // The second file is compared with the E grid when there is one, since E is the field it
        // is to be paired with.
        const GridSpec& first = store.e.loaded ? store.e.grid : store.h.grid;
        if (!from.grid.sameSampling(first)) {
            error = files[1] + " lies on another grid than " + files[0] + " (" +
                    gridMismatch(from.grid, first) + ")";
            return false;
        }
        // Without this check a first file holding only H would have its field silently replaced by
        // that of the second file.
        if (store.h.loaded && !store.e.loaded) {
            error = files[0] + " holds no E field to assess beside the H field of " + files[1];
            return false;
        }
        // The H field of the second file takes precedence: if the first file carried both sets,
        // its own H is dropped here and only its E is kept.
        store.h = std::move(from);
        store.h.loaded = true;
        out.hFile = 1;
    }
    // Covers the two sets of a single file and those of a dump pair, which did not go through the
    // comparison above. Points of E and H are combined by index, so the samplings must agree.
    if (store.e.loaded && store.h.loaded && !store.e.grid.sameSampling(store.h.grid)) {
        error = "the E and H fields of " + files[0] + " lie on different grids (" +
                gridMismatch(store.e.grid, store.h.grid, "for E", "for H") + ")";
        return false;
    }
    const bool both = store.e.loaded && store.h.loaded;
    // An explicit --field wins over what is loaded. If nothing was loaded the chain ends at H, and
    // the check below then refuses it, so the default needs no case of its own.
    out.fields = choice.fields    ? *choice.fields
                 : both           ? ExposureFields::EH
                 : store.e.loaded ? ExposureFields::E
                                  : ExposureFields::H;
    const bool needE = assessesE(out.fields), needH = assessesH(out.fields);
    if ((needE && !store.e.loaded) || (needH && !store.h.loaded)) {
        error = std::string("--field ") + exposureFieldsName(out.fields) + ": no " +
                (needE && !store.e.loaded ? "E" : "H") + " field loaded from " + files[0];
        return false;
    }
    const FieldSet& gridSet = needE ? store.e : store.h;
    // Quotients of several sources are added point by point, which has a meaning only if the same
    // index is the same place in each of them.
    if (onGrid && !gridSet.grid.sameSampling(*onGrid)) {
        error = files[0] + " lies on another grid than the first source";
        return false;
    }
    // Every record assessed must be a field strength; a broken one is never taken as 0. The
    // records of a file opened for streaming are checked as they are read.
    for (const auto& [need, set, what, file] : {std::tuple{needE, &store.e, "E", out.eFile},
                                                std::tuple{needH, &store.h, "H", out.hFile}}) {
        // A set that is not assessed may hold bad records without stopping the run. For an opened
        // file there are no points in memory to look at.
        if (!need || out.planes[file])
            continue;
        const std::string bad = exposureRecordsError(
            set->points.span(),
            (files.size() > 1 && set == &store.h ? files[1] : files[0]) + " (" + what + " field)");
        if (!bad.empty()) {
            error = bad;
            return false;
        }
    }
    // A stated frequency is above 0, so a set that states none does not count as a contradiction.
    // This runs even when a frequency is given by option: the option does not make two different
    // fields one source.
    if (needE && needH && store.e.meta.frequencyMHz > 0 && store.h.meta.frequencyMHz > 0 &&
        store.e.meta.frequencyMHz != store.h.meta.frequencyMHz) {
        error = "the E field is at " + formatGeneral(store.e.meta.frequencyMHz) +
                " MHz and the H field at " + formatGeneral(store.h.meta.frequencyMHz) +
                " MHz: one source is at one frequency";
        return false;
    }
    if (mhz) {
        out.mhz = *mhz;
        out.frequencySource = "option";
    } else {
        // The frequency the field carries: a NEC report's run, a saved result's header.
        const double f =
            gridSet.meta.frequencyMHz > 0 ? gridSet.meta.frequencyMHz : store.h.meta.frequencyMHz;
        // The assessed set's own frequency is preferred, then that of the H set, which helps when
        // E states none. Writing the test as !(f > 0) also refuses a NaN, which f <= 0 would let
        // through.
        if (!(f > 0)) {
            error = "no frequency: give --frequency MHZ (" + files[0] + " does not state its own)";
            return false;
        }
        out.mhz = f;
        const FileFormat from = formatForName(files[0]);
        out.frequencySource = from == FileFormat::NecReport ? "report"
                              : from == FileFormat::OpenEms ? "dump"
                                                            : "file";
    }
    // Empty when the standard has no levels at this frequency for these people; the run ends there
    // instead of going on without a limit.
    const std::optional<ReferenceLevels> L =
        referenceLevels(choice.standard, choice.people, out.mhz);
    if (!L) {
        error = exposureRangeError(choice.standard, choice.people, out.mhz);
        return false;
    }
    out.levels = *L;
    if (hasLocalLevels(choice.standard))
        out.local = localReferenceLevels(choice.people, out.mhz);
    // Each assessed set gets its own scale, as E and H may state different conventions or powers
    // when they come from two files. The scale of a set left out keeps its initial value and must
    // not be used.
    for (const auto& [need, set, scale] :
         {std::tuple{needE, &store.e, &out.eScale}, std::tuple{needH, &store.h, &out.hScale}}) {
        if (!need)
            continue;
        const std::string bad = exposureScaleOf(*set, power, *scale);
        if (!bad.empty()) {
            error = files[0] + ": " + bad;
            return false;
        }
    }
    // Needs the final choice of sets: whether E or H alone is enough depends on the frequency and
    // on the far-field option.
    out.zone = exposureZone(choice.standard, out.mhz, needE, needH, choice.farField);
    return true;
}

bool loadExposureInput(const std::vector<std::string>& files, const ExposureChoice& choice,
                       ExposureInput& out, std::string& error, bool stream) {
    // Starts over with exactly one source, so anything from an earlier load is lost. The source is
    // built in place in the vector and stays there, partly filled, if loading fails. It gets no
    // grid to match because it is the one that sets the grid for the rest.
    out.sources.clear();
    out.sources.emplace_back();
    return loadExposureSource(files, choice, choice.mhz, choice.source, nullptr, out.sources.back(),
                              error, stream);
}

// Makes one term per source, in the order of in.sources, so that term i and source i belong
// together; streamedQuotient and the per-source report count on this. The terms hold spans, not
// copies: `in` must outlive the rule, and its points must not be reloaded or replaced meanwhile.
ExposureRule exposureRuleOf(const ExposureInput& in, bool local) {
    std::vector<ExposureTerm> terms;
    for (const ExposureSourceInput& s : in.sources) {
        // Asking for local levels changes only the limits, not the points or scales. A source
        // without local levels falls back to its whole-body ones.
        const ReferenceLevels& L = local && s.local ? *s.local : s.levels;
        ExposureTerm t;
        t.assessE = assessesE(s.fields);
        t.assessH = assessesH(s.fields);
        // A set that is loaded but not assessed gets an empty span, so it can't contribute by
        // accident.
        t.e = t.assessE ? s.store.e.points.span() : std::span<const FieldPoint>{};
        t.h = t.assessH ? s.store.h.points.span() : std::span<const FieldPoint>{};
        t.eLevel = L.e;
        t.hLevel = L.h;
        t.eScale = s.eScale.factor;
        t.hScale = s.hScale.factor;
        terms.push_back(t);
    }
    return ExposureRule(std::move(terms));
}

// Builds the same sum as exposureRuleOf for sources whose files may only be opened, not loaded.
// The files and spans handed over belong to `in`, which therefore has to outlive the result.
std::unique_ptr<StreamedValues> streamedQuotient(const ExposureInput& in) {
    const ExposureRule rule = exposureRuleOf(in);
    std::vector<const VrdPlanes*> files;
    std::vector<StreamedTerm> terms;
    for (std::size_t i = 0; i < in.sources.size(); ++i) {
        const ExposureSourceInput& s = in.sources[i];
        // Maps a file's position within its source to its position in the common list, with -1 for
        // a file already in memory. If the first source has two opened files they get 0 and 1; a
        // loaded second source gets -1, and an opened file of a third gets 2.
        std::vector<int> index(s.planes.size(), -1);
        for (std::size_t k = 0; k < s.planes.size(); ++k)
            if (s.planes[k]) {
                index[k] = int(files.size());
                files.push_back(s.planes[k].get());
            }
        StreamedTerm t;
        t.term = rule.terms()[i];
        for (const auto& [assessed, to, set, file, h] :
             {std::tuple{t.term.assessE, &t.e, &s.store.e, s.eFile, false},
              std::tuple{t.term.assessH, &t.h, &s.store.h, s.hFile, true}}) {
            if (!assessed)
                continue;
            // For an opened file this span is empty and `file` tells where to read instead. One
            // file holding both sets is named by both t.e and t.h, and `h` tells which of the two
            // is meant.
            to->points = set->points.span();
            to->file = index[file];
            to->h = h;
            // Only sets still to be read need this label with the file and field; those in memory
            // passed the record check when they were loaded.
            if (to->file >= 0)
                to->judged = s.files[file] + (h ? " (H field)" : " (E field)");
        }
        terms.push_back(std::move(t));
    }
    return std::make_unique<StreamedValues>(std::move(files), std::move(terms));
}

// Takes every --source with its values out of `args` and leaves the rest for splitModeArguments,
// so it has to run first. `args` is replaced only on success; after an error it is as it was,
// though `out` may already hold earlier sources.
bool takeExposureSources(std::vector<std::string>& args, std::vector<ExposureSourceArgs>& out,
                         std::string& error) {
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // After "--" all is copied unchanged, the marker included, so a file named "--source" is
        // left to the next parser as a plain argument.
        if (args[i] == "--") {
            rest.insert(rest.end(), args.begin() + std::ptrdiff_t(i), args.end());
            break;
        }
        if (args[i] != "--source") {
            rest.push_back(args[i]);
            continue;
        }
        std::vector<std::string> values;
        // Takes up to four values and stops at the next option. In "--source e.vrd,h.vrd 900 5
        // --cut y" it takes three and leaves --cut alone. A plain file name that follows directly
        // is taken as a value too: in "--source b.vrd 900 a.vrd" the last word is read as the
        // power and refused, so the main files belong before --source.
        while (i + 1 < args.size() && values.size() < 4 && !isOption(args[i + 1]))
            values.push_back(args[++i]);
        if (values.size() < 2) {
            error = "--source needs FILE[,FILE_H] MHZ [W [DUTY]]";
            return false;
        }
        ExposureSourceArgs s;
        // Only the first comma splits, so a file name containing a comma can't be given here.
        // Without a comma `comma` is npos and substr returns the whole text.
        const std::size_t comma = values[0].find(',');
        s.files.push_back(values[0].substr(0, comma));
        if (comma != std::string::npos)
            s.files.push_back(values[0].substr(comma + 1));
        const std::optional<double> mhz = parseFrequencyMHz(values[1]);
        if (!mhz) {
            error = "--source " + values[0] + ": " + exposureFrequencyError(values[1]);
            return false;
        }
        s.mhz = *mhz;
        if (values.size() > 2) {
            s.choice.powerW = parsePowerW(values[2]);
            if (!s.choice.powerW) {
                error = "--source " + values[0] + ": the power \"" + values[2] +
                        "\" is not a positive number of W";
                return false;
            }
        }
        if (values.size() > 3) {
            const std::optional<double> d = parseDuty(values[3]);
            if (!d) {
                error = "--source " + values[0] + ": the duty factor \"" + values[3] +
                        "\" is not a number above 0 and at most 1";
                return false;
            }
            s.choice.duty = *d;
        }
        out.push_back(std::move(s));
    }
    args = std::move(rest);
    return true;
}

// Adds the sources in order, each with its own frequency, power and duty, while the standard,
// people, sets and far-field choice are shared. It stops at the first failure and keeps the
// sources already added.
bool addExposureSources(const std::vector<ExposureSourceArgs>& extra, const ExposureChoice& choice,
                        ExposureInput& in, std::string& error, bool stream) {
    for (const ExposureSourceArgs& a : extra) {
        // Looked up again for each source because push_back may move the sources and leave an
        // older pointer dangling. With no source yet it is null, and the first one added then sets
        // the grid.
        const GridSpec* grid =
            in.sources.empty() ? nullptr : &exposureGridSet(in.sources.front()).grid;
        ExposureSourceInput s;
        if (!loadExposureSource(a.files, choice, a.mhz, a.choice, grid, s, error, stream))
            return false;
        in.sources.push_back(std::move(s));
    }
    return true;
}

// Runs the whole assessment and prints one JSON object on standard output. All parts are built as
// text first and printed at the end, so a run that fails on the way prints no partial JSON.
int runExposure(const std::vector<std::string>& argsIn) {
    std::vector<std::string> args = argsIn;
    std::vector<ExposureSourceArgs> extra;
    std::string problem;
    if (!takeExposureSources(args, extra, problem))
        return failWith(kMode + problem + " (see vireo --help)");
    ModeArguments parsed;
    if (!splitModeArguments(args,
                            {"--standard", "--people", "--frequency", "--field", "--power",
                             "--duty", "--amplitude", "--body", "--cut"},
                            {"--far-field"}, parsed, problem))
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
    // Plain file names may be left out when --source supplies at least one transmitter. This also
    // guarantees that in.sources is not empty once loading has succeeded, which front() below
    // depends on.
    if ((parsed.names.empty() && extra.empty()) || parsed.names.size() > 2)
        return failWith(std::string(kMode) + "expected FILE [FILE_H] (see vireo --help)");
    ExposureChoice choice;
    if (!readExposureOptions(parsed.options, choice, problem))
        return failWith(kMode + problem);
    ExposureInput in;
    if (!parsed.names.empty()) {
        if (!loadExposureInput(parsed.names, choice, in, problem))
            return failWith(kMode + problem);
    }
    if (!addExposureSources(extra, choice, in, problem))
        return failWith(kMode + problem);

    const ExposureSourceInput& first = in.sources.front();
    const FieldSet& grid = exposureGridSet(first);
    const GridSpec& g = grid.grid;
    // Built only now that the last source is in place: the rule's spans look into in.sources,
    // which must not change from here on.
    const ExposureRule rule = exposureRuleOf(in);
    const bool both = first.fields == ExposureFields::EH;
    std::string planes;
    PlaneExposure top;
    bool anyPlane = false;
    int64_t overTotal = 0;
    if (cut != CutAxis::Z && !verticalCutPossible(g))
        return failWith(kMode + first.files.front() + ": --cut " + cutWord(cut) +
                        " needs more than one Z level");
    // Says how records are laid out in the chosen planes and which two grid axes span them; the
    // box below takes its key names from it.
    const PlaneLayout layout = planeLayout(g, cut);
    const int axis = cutAxisNumber(cut);
    const char* lower[3] = {"x", "y", "z"};
    const double starts[3] = {g.xStart, g.yStart, g.zStart}, stops[3] = {g.xStop, g.yStop, g.zStop};
    const int32_t counts[3] = {g.nx, g.ny, g.nz};
    for (int32_t i = 0; i < planeCount(g, cut); ++i) {
        const PlaneExposure x =
            cutExposure(rule, grid.points.span(), planeOrigin(g, cut, i), layout);
        // The first plane is always taken, even if its largest quotient is 0. After that only a
        // strictly larger one replaces it, so the first of several equal planes is reported.
        if (!anyPlane || x.maxQ > top.maxQ) {
            top = x;
        }
        anyPlane = true;
        // The planes along one axis share no points and together cover the grid, so this counts
        // each point once and the total is the same for every --cut.
        overTotal += x.over;
        planes += std::string(planes.empty() ? "" : ",\n    ") + "{\"" + lower[axis] +
                  "\": " + jsonNumber(axisCoord(starts[axis], stops[axis], counts[axis], i)) +
                  ", \"max\": " + pointJson(x.maxQ, x.maxFromH, x.maxX, x.maxY, x.maxZ, both) +
                  ", \"over\": " + std::to_string(x.over) +
                  ", \"box\": " + boxJson(x, lower[layout.uAxis], lower[layout.vAxis]) + "}";
    }
    // The record of the largest total, for each source's share there.
    std::size_t topIndex = 0;
    for (std::size_t k = 1; k < rule.size(); ++k)
        if (rule.quotientAt(k) > rule.quotientAt(topIndex))
            topIndex = k;

    // The whole-body average, or the point-by-point comparison (the conservative form).
    std::string bodyText = "null";
    bool bodyOver = false;
    // The averaged result takes the place of the point-by-point one in the verdict, but the
    // planes, the maximum and the count of points over are still reported from the single points.
    if (choice.body) {
        BodyAverage b;
        const std::string bad = bodyAverage(rule, g, choice.body->first, choice.body->second, b);
        if (!bad.empty())
            return failWith(kMode + bad);
        bodyOver = b.over > 0;
        bodyText = "{\"z0\": " + jsonNumber(choice.body->first) +
                   ", \"height\": " + jsonNumber(choice.body->second) +
                   ", \"levels\": " + std::to_string(b.levels) +
                   ", \"max\": {\"q\": " + jsonNumber(b.maxQ) +
                   ", \"percent\": " + jsonNumber(100 * b.maxQ) + ", \"x\": " + jsonNumber(b.maxX) +
                   ", \"y\": " + jsonNumber(b.maxY) + "}, \"over\": " + std::to_string(b.over) +
                   ", \"box\": " + boxJson(b.over, b.xMin, b.xMax, b.yMin, b.yMax) + "}";
    }
    // With --body, 12 single points over and no average over still count as within for the
    // whole-body levels.
    const bool wholeBodyOver = choice.body ? bodyOver : overTotal > 0;

    // ICNIRP 2020's local levels, point by point.
    std::string localText = "null";
    bool localOver = false;
    if (hasLocalLevels(choice.standard)) {
        // A second rule over the same points with other limits. Its planes are Z levels whatever
        // --cut says, since only the overall maximum and count are reported.
        const ExposureRule localRule = exposureRuleOf(in, true);
        PlaneExposure lt;
        int64_t lover = 0;
        // Widened before multiplying: 50000 x 50000 points are 2.5e9, more than a 32-bit integer
        // holds. Level iz starts at record plane * iz, so with nx = 4 and ny = 3 level 2 starts at
        // record 24.
        const std::size_t plane = std::size_t(g.nx) * std::size_t(g.ny);
        for (int32_t iz = 0; iz < g.nz; ++iz) {
            const PlaneExposure x =
                planeExposure(localRule, grid.points.span(), plane * std::size_t(iz), g.nx, g.ny);
            if (iz == 0 || x.maxQ > lt.maxQ)
                lt = x;
            lover += x.over;
        }
        localOver = lover > 0;
        // first.local may be dereferenced because loadExposureSource sets it under the same
        // hasLocalLevels test on the same standard.
        localText = "{\"levels\": " + levelsJson(*first.local) + ", \"max\": " +
                    pointJson(lt.maxQ, lt.maxFromH, lt.maxX, lt.maxY, lt.maxZ, both) +
                    ", \"over\": " + std::to_string(lover) +
                    ", \"within\": " + (localOver ? "false" : "true") + "}";
    }

    // On a 3-D grid, the compliance boundary of the point-by-point quotient at 100 %: its
    // extent about the grid's centre, as --boundary gives it (which also takes a feed point).
    std::string boundaryText = "null";
    // A grid on which no surface can be drawn is not an error here: the boundary stays null and
    // the rest of the report goes on. The surface is taken at quotient 1.0, which is the 100 % of
    // the label.
    if (boundaryGridError(g).empty()) {
        const QuotientValues values(rule);
        const Isosurface surface = extractIsosurface(g, values, 1.0);
        const std::array<double, 3> c = gridCentre(g);
        boundaryText = boundaryExtentJson(surface, boundaryExtent(surface, g, c[0], c[1], c[2]),
                                          "100 %", "grid centre");
    }

    bool complete = true;
    std::string zoneRules;
    for (const ExposureSourceInput& s : in.sources) {
        // One source with a missing field makes the whole assessment incomplete, as its part of
        // the sum is not fully known.
        complete = complete && s.zone.complete;
        // Sources under the same rule name it once. The search is for a substring, so a rule whose
        // text is contained in one already listed is left out as well.
        if (zoneRules.find(s.zone.rule) == std::string::npos)
            zoneRules += (zoneRules.empty() ? "" : "; ") + s.zone.rule;
    }
    // The local levels count in either case, so a good body average does not outweigh a local
    // excess.
    const ExposureVerdict verdict = exposureVerdict(wholeBodyOver || localOver, complete);

    std::string sources;
    for (std::size_t i = 0; i < in.sources.size(); ++i) {
        const ExposureSourceInput& s = in.sources[i];
        // The source's own largest quotient, wherever it lies, is not its share of the total
        // maximum. If A peaks at 0.6 in one place and B at 0.5 in another where A gives 0.3, the
        // total there is 0.8: A then reports maxQ 0.6 and qAtMax 0.3. The qAtMax values are the
        // ones that add up to the maximum.
        double own = 0;
        for (std::size_t k = 0; k < rule.size(); ++k)
            own = std::max(own, rule.termQuotientAt(i, k));
        sources += std::string(sources.empty() ? "" : ",\n    ") +
                   "{\"files\": " + filesJson(s.files) +
                   ", \"frequencyMHz\": " + jsonNumber(s.mhz) + ", " + powerJson(s) +
                   ", \"assessed\": " + jsonString(exposureFieldsName(s.fields)) +
                   ", \"levels\": " + levelsJson(s.levels) + ", \"maxQ\": " + jsonNumber(own) +
                   ", \"qAtMax\": " + jsonNumber(rule.termQuotientAt(i, topIndex)) + "}";
    }

    std::string note;
    // Rms is the cautious assumption: a value of 10 against a level of 10 gives Q = 1 as rms, but
    // 0.5 if it was a peak value. Searching the note for a phrase of its own text keeps the remark
    // from being repeated for each field.
    for (const ExposureSourceInput& s : in.sources)
        for (const ExposureScale* x : {&s.eScale, &s.hScale})
            if (x->conventionAssumed && note.find("not stated") == std::string::npos)
                note += std::string(note.empty() ? "" : "; ") +
                        "the amplitude convention of a field is not stated: it is taken as rms, "
                        "which can only overstate Q (give --amplitude peak for a NEC-2 field)";
    // The search for "power" works only while the remark above does not contain that word;
    // rewording it so would suppress this one.
    for (const ExposureSourceInput& s : in.sources)
        if (firstScale(s).powerW <= 0 && note.find("power") == std::string::npos)
            note += std::string(note.empty() ? "" : "; ") +
                    "the power of a field is not known: its magnitudes are assessed as they stand";
    const std::string comparison =
        choice.body ? "the whole-body levels against the average over a person's height"
                    : "every point against the whole-body levels (the conservative form: the "
                      "body average can only be lower)";
    // The object is put together by hand, so each optional member brings its own leading comma:
    // "note" appears only if there is one, and "cut" only for the vertical planes. The members
    // about files, power, levels and zone-independent frequency at the top describe the first
    // source; "sources" lists all of them.
    std::cout << "{\"format\": \"vireo-exposure\", \"version\": " << kExposureReportVersion
              << ",\n  \"files\": " << filesJson(first.files)
              << ",\n  \"standard\": " << jsonString(exposureStandardName(choice.standard))
              << ", \"title\": " << jsonString(exposureStandardTitle(choice.standard))
              << ", \"people\": " << jsonString(exposurePeopleName(choice.people))
              << ",\n  \"frequencyMHz\": " << jsonNumber(first.mhz)
              << ", \"frequencyFrom\": " << jsonString(first.frequencySource)
              << ",\n  \"levels\": " << levelsJson(first.levels) << ",\n  " << powerJson(first)
              << ",\n  \"assessed\": " << jsonString(exposureFieldsName(first.fields))
              << ",\n  \"zone\": {\"complete\": " << (complete ? "true" : "false")
              << ", \"farField\": " << (choice.farField ? "true" : "false")
              << ", \"rule\": " << jsonString(zoneRules) << "}"
              << (note.empty() ? "" : ",\n  \"note\": " + jsonString(note))
              << ",\n  \"comparison\": " << jsonString(comparison) << ",\n  \"max\": "
              << pointJson(top.maxQ, top.maxFromH, top.maxX, top.maxY, top.maxZ, both)
              << ",\n  \"over\": " << overTotal << ",\n  \"local\": " << localText
              << ",\n  \"body\": " << bodyText << ",\n  \"boundary\": " << boundaryText
              << ",\n  \"sources\": [\n    " << sources
              << "\n  ],\n  \"verdict\": " << jsonString(exposureVerdictName(verdict))
              << ", \"within\": " << (verdict == ExposureVerdict::Within ? "true" : "false")
              << ", \"exit\": " << int(verdict)
              << (cut == CutAxis::Z ? "" : std::string(",\n  \"cut\": ") + jsonString(cutWord(cut)))
              << ",\n  \"planes\": [\n    " << planes << "\n  ]}\n";
    // The process status is the same number as "exit" in the report, so a script may use either.
    return int(verdict);
}
