/*
 * Turns the arguments of --export-vtk into one call of writeVtkImageData. The options are read
 * first into a VtkExport and an exposure flag. The field then comes through loadExposureInput when
 * an exposure option was given, and through loadFieldFile otherwise. The exposure rule views
 * points owned by the loaded input, and the export description points at the rule, so all three
 * have to live until the write is done.
 */
#include "exportvtkcmd.h"

#include "exposurecmd.h"
#include "loadfile.h"
#include "modeargs.h"
#include "vtkexport.h"

#include <array>
#include <charconv>
#include <optional>

namespace {

constexpr const char* kMode = "vireo --export-vtk: ";

// "IX,IY,IZ": three whole numbers.
bool parseIndices(const std::string& text, int32_t (&v)[3]) {
    const char* p = text.data();
    const char* end = p + text.size();
    for (int i = 0; i < 3; ++i) {
        // from_chars skips no blanks and reports an overflow as an error, so " 4,0,1" and an index
        // beyond 32 bits are both refused. A minus sign is accepted here. For "4,0,12" the loop
        // reads 4, steps over the comma, reads 0, steps over the comma and reads 12.
        const auto r = std::from_chars(p, end, v[i]);
        if (r.ec != std::errc())
            return false;
        p = r.ptr;
        if (i < 2 && (p == end || *p++ != ','))
            return false;
    }
    // Trailing text makes the whole argument invalid: "4,0,12,7" stops at the third comma and
    // fails.
    return p == end;
}

} // namespace

std::string exportVtkHelp() {
    return "          load FILE (and the openEMS H dump FILE_H) as File > Open would and write\n"
           "          it as VTK XML ImageData (.vti) for ParaView or VisIt: the magnitudes and\n"
           "          the real and imaginary parts of the components of E and H\n"
           "  --cut z|y|x        one plane as the views cut it: the Z level, the X-Z plane\n"
           "                     through a Y index or the Y-Z plane through an X index (default:\n"
           "                     the whole grid)\n"
           "  --slice IX,IY,IZ   grid indices from 0; the cut's own axis picks the plane\n"
           "                     (default: the middle of X and Y, Z level 0)\n"
           "  --standard S --people P [--frequency MHZ] [--field e|h|eh]\n"
           "                     also the exposure quotient of every point, as --exposure\n"
           "                     computes it\n";
}

int runExportVtk(const std::vector<std::string>& args) {
    ModeArguments parsed;
    std::string problem;
    if (!splitModeArguments(
            args, {"--cut", "--slice", "--standard", "--people", "--frequency", "--field"}, {},
            parsed, problem))
        return failWith(kMode + problem + " (see vireo --help)");
    if (parsed.names.size() < 2 || parsed.names.size() > 3)
        return failWith(kMode + std::string(parsed.names.size() < 2
                                                ? "expected OUT.vti and FILE (see vireo --help)"
                                                : "unexpected argument " + parsed.names[3]));
    VtkExport what;
    bool exposure = false;
    std::optional<std::array<int32_t, 3>> slice;
    // The slice is kept aside because the options may come in either order and its meaning depends
    // on the cut, which is settled only after the loop.
    for (const auto& [name, value] : parsed.options) {
        if (name == "--cut") {
            what.cut = cutFromWord(value);
            if (!what.cut)
                return failWith(kMode + std::string("--cut must be z, y or x, not \"") + value +
                                "\"");
        } else if (name == "--slice") {
            int32_t v[3];
            if (!parseIndices(value, v))
                return failWith(kMode + std::string("--slice expects IX,IY,IZ, not \"") + value +
                                "\"");
            slice = std::array<int32_t, 3>{v[0], v[1], v[2]};
        } else {
            // What is left is --standard, --people, --frequency or --field. One of them alone
            // turns the assessment on, and readExposureOptions then insists on both --standard and
            // --people.
            exposure = true;
        }
    }
    const std::string& out = parsed.names[0];
    const std::vector<std::string> files(parsed.names.begin() + 1, parsed.names.end());
    std::string error;
    ExposureInput in;
    FieldStore plain;
    std::optional<ExposureRule> rule;
    if (exposure) {
        // readExposureOptions gets the whole list: it passes over --cut and --slice, which it does
        // not know.
        ExposureChoice choice;
        if (!readExposureOptions(parsed.options, choice, error) ||
            !loadExposureInput(files, choice, in, error))
            return failWith(kMode + error);
        rule.emplace(exposureRuleOf(in));
        what.quotient = &*rule;
    } else if (!loadFieldFile(plain, files[0], files.size() > 1 ? files[1] : std::string(), error,
                              nullptr)) {
        return failWith(error);
    }
    // The points come from the first source of an assessment, or from the files as they are.
    const FieldStore& store = exposure ? in.sources.front().store : plain;
    if (what.cut) {
        const GridSpec& g = store.currentGrid;
        const int axis = cutAxisNumber(*what.cut);
        // The middle is rounded down: nx = 5 gives index 2 and nx = 4 gives index 1. Only the
        // component on the cut's own axis is used, so --cut y --slice 3,7,1 exports the plane
        // through Y index 7.
        const int32_t middle[3] = {(g.nx - 1) / 2, (g.ny - 1) / 2, 0};
        what.index = slice ? (*slice)[std::size_t(axis)] : middle[axis];
    }
    if (!writeVtkImageData(store, out, what, error))
        return failWith(kMode + error);
    return 0;
}
