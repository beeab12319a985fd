#include "exportvtkcmd.h"

#include "exposurecmd.h"
#include "loadfile.h"
#include "modeargs.h"
#include "vtkexport.h"

#include <charconv>
#include <optional>

namespace {

constexpr const char* kMode = "vireo --export-vtk: ";

} // namespace

bool parseVtkCut(const std::string& text, int& level) {
    if (text.size() < 3 || (text[0] != 'z' && text[0] != 'Z') || text[1] != ':')
        return false;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data() + 2, end, level);
    return r.ec == std::errc() && r.ptr == end && level >= 0;
}

std::string exportVtkHelp() {
    return "          load FILE (and the openEMS H dump FILE_H) as File > Open would and write\n"
           "          it as VTK XML ImageData (.vti) for ParaView or VisIt: the magnitudes and\n"
           "          the real and imaginary parts of the components of E and H\n"
           "  --cut z:IZ         one horizontal plane, the Z level IZ from 0 (default: the whole\n"
           "                     grid)\n"
           "  --standard S --people P [--frequency MHZ] [--field e|h|eh]\n"
           "                     also the exposure quotient of every point, as --exposure\n"
           "                     computes it\n";
}

int runExportVtk(const std::vector<std::string>& args) {
    ModeArguments parsed;
    std::string problem;
    if (!splitModeArguments(args, {"--cut", "--standard", "--people", "--frequency", "--field"}, {},
                            parsed, problem))
        return failWith(kMode + problem + " (see vireo --help)");
    if (parsed.names.size() < 2 || parsed.names.size() > 3)
        return failWith(kMode + std::string(parsed.names.size() < 2
                                                ? "expected OUT.vti and FILE (see vireo --help)"
                                                : "unexpected argument " + parsed.names[3]));
    VtkExport what;
    bool exposure = false;
    for (const auto& [name, value] : parsed.options) {
        if (name == "--cut") {
            int level = 0;
            if (!parseVtkCut(value, level))
                return failWith(kMode +
                                std::string("--cut expects z:IZ (a Z level from 0), not \"") +
                                value + "\"");
            what.zLevel = level;
        } else {
            exposure = true;
        }
    }
    const std::string& out = parsed.names[0];
    const std::vector<std::string> files(parsed.names.begin() + 1, parsed.names.end());
    std::string error;
    ExposureInput in;
    std::optional<ExposureRule> rule;
    if (exposure) {
        ExposureChoice choice;
        if (!readExposureOptions(parsed.options, choice, error) ||
            !loadExposureInput(files, choice, in, error))
            return failWith(kMode + error);
        rule.emplace(exposureRuleOf(in));
        what.quotient = &*rule;
    } else if (!loadFieldFile(in.store, files[0], files.size() > 1 ? files[1] : std::string(),
                              error, nullptr)) {
        return failWith(error);
    }
    if (!writeVtkImageData(in.store, out, what, error))
        return failWith(kMode + error);
    return 0;
}
