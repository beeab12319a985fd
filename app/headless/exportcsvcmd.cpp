/*
 * Writes a line or a whole plane of one field of a file as CSV. runExportCsv first settles the
 * options that depend on each other (--along on --cut, --phase on --component), then loads the
 * file and fills a CsvExport with the indices, the direction and the reference for the dB column.
 * csvExportProblem judges that request against the loaded store before writeCsvExport writes it.
 * For a value other than the magnitude a ComponentRule goes along, and the reference is computed
 * anew.
 */
#include "exportcsvcmd.h"

#include "componentreadout.h"
#include "csvexport.h"
#include "grid.h"
#include "loadfile.h"
#include "modeargs.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>

namespace {

constexpr const char* kMode = "vireo --export-csv: ";
// Indexed by the value of FieldComponent, so the order must stay that of the enum.
constexpr const char* kComponentNames[] = {"mag", "x", "y", "z", "inst"};

// "IX,IY,IZ": three whole numbers.
bool parseSlice(const std::string& text, CsvExport& r) {
    // The numbers are collected here first, so a text that fails leaves `r` untouched. No range is
    // tested: "-1,0,0" parses.
    int32_t v[3];
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 3; ++i) {
        const auto res = std::from_chars(p, end, v[i]);
        if (res.ec != std::errc())
            return false;
        p = res.ptr;
        // A comma must follow the first two numbers only. After the third nothing may be left, so
        // "1,2,3," and "1,2" both fail.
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
           "  --along x|y|z|plane\n"
           "                     x: the row through IY (and IZ); y: the column through IX; z\n"
           "                     (with --cut y or x): the vertical line through IX and IY;\n"
           "                     plane: the whole plane of --cut (default: x, or y with --cut x)\n"
           "  --cut z|y|x        the plane: the level IZ (default), the X-Z plane through IY or\n"
           "                     the Y-Z plane through IX; a line must lie in it\n"
           "  --component mag|x|y|z|inst\n"
           "                     the value of the magnitude column: the magnitude (default), one\n"
           "                     component's amplitude, or the instantaneous field (dB below the\n"
           "                     largest over the cycle)\n"
           "  --phase DEG        the phase of the cycle of --component inst (default 0)\n";
}

int runExportCsv(const std::vector<std::string>& args) {
    std::optional<bool> isH;
    std::optional<CsvExport> slice;
    std::optional<CsvAlong> along;
    std::optional<std::string> alongWord;
    CutAxis cut = CutAxis::Z;
    std::optional<FieldComponent> component;
    std::optional<double> phase;
    ModeArguments parsed;
    std::string problem;
    if (!splitModeArguments(args,
                            {"--field", "--slice", "--along", "--component", "--phase", "--cut"},
                            {}, parsed, problem))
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
        } else if (a == "--component") {
            component = componentFromName(v);
            if (!component)
                return failWith(kMode +
                                std::string("--component must be mag, x, y, z or inst, not \"") +
                                v + "\"");
        } else if (a == "--phase") {
            double deg = 0;
            // from_chars reads "inf" and "nan" as numbers, hence the test for a finite value; the
            // pointer test refuses anything after the number, such as "90deg".
            const auto res = std::from_chars(v.data(), v.data() + v.size(), deg);
            if (v.empty() || res.ec != std::errc() || res.ptr != v.data() + v.size() ||
                !std::isfinite(deg))
                return failWith(kMode + std::string("--phase must be a phase in degrees, not \"") +
                                v + "\"");
            if (!phaseAccepted(deg))
                return failWith(std::string(kMode) + "--phase " + v +
                                " is too large to reduce to one cycle exactly: give a phase "
                                "from -1000000 to 1000000 degrees");
            phase = deg;
        } else if (a == "--cut") {
            const std::optional<CutAxis> c = cutFromWord(v);
            if (!c)
                return failWith(kMode + std::string("--cut must be z, y or x, not \"") + v + "\"");
            cut = *c;
        } else {
            // Kept as a word for now, because what it may be depends on --cut, which can come
            // later on the line, as in "--along z --cut y".
            alongWord = v;
        }
    }
    if (alongWord) {
        // A line up Z lies only in a vertical plane.
        const std::string& v = *alongWord;
        // With the level cut "z" matches no branch and ends in the message, which then leaves z
        // out of the choices.
        if (v == "z" && cut != CutAxis::Z)
            along = CsvAlong::Z;
        else if (v == "x")
            along = CsvAlong::X;
        else if (v == "y")
            along = CsvAlong::Y;
        else if (v == "plane")
            along = CsvAlong::Plane;
        else
            return failWith(kMode +
                            std::string(cut == CutAxis::Z ? "--along must be x, y or plane, not \""
                                                          : "--along must be x, y, z or plane, "
                                                            "not \"") +
                            v + "\"");
    }
    // X is the default except in the Y-Z plane, where it would run across the cut and be refused
    // below.
    if (!along)
        along = cut == CutAxis::X ? CsvAlong::Y : CsvAlong::X;
    // The line lies in the plane of the cut: not across it.
    const CsvAlong across = cut == CutAxis::Z   ? CsvAlong::Z
                            : cut == CutAxis::Y ? CsvAlong::Y
                                                : CsvAlong::X;
    if (*along == across) {
        // Indexed by the value of CsvAlong, which is why "plane" stands before "z". Only x with
        // --cut x and y with --cut y get here, as z with the level cut was refused above.
        const char* names[] = {"x", "y", "plane", "z"};
        return failWith(kMode + std::string("--along ") + names[int(*along)] +
                        " runs across the plane of --cut " + cutWord(cut) + " (see vireo --help)");
    }
    // An empty optional is unequal to any value, so --phase without --component is refused here
    // too.
    if (phase && component != FieldComponent::Instantaneous)
        return failWith(kMode + std::string("--phase needs --component inst (see vireo --help)"));
    const std::vector<std::string>& names = parsed.names;
    if (names.size() != 2)
        return failWith(kMode + std::string("expected OUT.csv and FILE (see vireo --help)"));
    const std::string& out = names[0];
    const std::string& in = names[1];
    std::error_code ec;
    // Tested before loading, so the input cannot be overwritten by its own export. It compares
    // files, not spellings; an OUT that does not exist yet gives false.
    if (std::filesystem::equivalent(out, in, ec))
        return failWith(kMode + std::string("OUT is the input file ") + in);

    FieldStore store;
    std::string error;
    if (!loadFieldFile(store, in, error))
        return failWith(error);
    CsvExport r;
    // Without --field the loaded store chooses the set, so this can be settled only after the
    // load.
    r.isH = isH.value_or(store.currentIsH);
    const FieldSet& set = r.isH ? store.h : store.e;
    if (!set.loaded)
        return failWith(in + ": has no " + (r.isH ? "H" : "E") + " field");
    // The defaults need the grid and come first; --slice then replaces all three indices. Its
    // CsvExport merely carried the indices, so nothing else is taken from it.
    defaultCsvSlice(set.grid, r);
    if (slice) {
        r.ix = slice->ix;
        r.iy = slice->iy;
        r.iz = slice->iz;
    }
    r.along = *along;
    r.cut = cut;
    if (cut != CutAxis::Z && !verticalCutPossible(set.grid))
        return failWith(in + ": --cut " + cutWord(cut) + " needs more than one Z level");
    r.dataMax = set.max;
    if (const std::string wrong = csvExportProblem(store, r); !wrong.empty())
        return failWith(in + ": " + wrong);
    // `value` will hold a pointer to `rule`, so both are declared outside the branch and live
    // until the file is written. For the plain magnitude both stay as they are here.
    ComponentRule rule;
    CsvValue value;
    if (component && *component != FieldComponent::Magnitude) {
        // Without this test the export would be a column of zeros that looks like a real field.
        if (!hasComponents(set.points.span()))
            return failWith(in +
                            ": the file gives the magnitude alone (its component fields are "
                            "all zero): no --component " +
                            std::string(kComponentNames[int(*component)]));
        rule.component = *component;
        rule.phaseDeg = phase.value_or(0.0);
        value = {&rule, componentName(rule.component, r.isH, rule.phaseDeg)};
        // The dB column refers to the top of the window's scale for this value: over the set,
        // and over the cycle for the instantaneous field.
        double top = 0;
        // The scan covers the whole set and not just the line written, so the dB values of
        // different slices share one reference. It replaces the set's maximum magnitude stored
        // above.
        for (const FieldPoint& p : set.points.span())
            top = std::max(top, rule.extremeAt(p));
        r.dataMax = top;
    }
    if (!writeCsvExport(store, r, out, error, value))
        return failWith(error);
    return 0;
}
