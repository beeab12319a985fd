/*
 * Turns the command line into either an exit status or a list of files for the window.
 * runHeadlessCommand first lets takeDumpOptions lift the openEMS settings out of the arguments and
 * store them in the shared object behind openEmsOptions(), then looks the first remaining argument
 * up in the mode table and runs the entry found. With no mode there, it checks what is left for
 * the window and hands back the file names. The same table feeds the help text and the message
 * shown when no display is available, so a new entry appears in both without further edits.
 */
#include "commands.h"

#include "boundarycmd.h"
#include "comparecmd.h"
#include "convertcmd.h"
#include "drawingmodes.h"
#include "exportcsvcmd.h"
#include "exportvtkcmd.h"
#include "exposurecmd.h"
#include "infocmd.h"
#include "modeargs.h"
#include "numfmt.h"
#include "openemsload.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <string_view>

namespace {

std::string lower(std::string s) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 127 can be.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string helpHelp() {
    return "          show this text\n";
}

std::string versionHelp() {
    return "          show the version\n";
}

int runVersion(const std::vector<std::string>& args) {
    if (!args.empty())
        return failWith("vireo --version: unexpected argument " + args[0]);
    std::cout << "vireo " << VIREO_VERSION << '\n';
    return 0;
}

int runHelp(const std::vector<std::string>& args);

// Matches the whole option exactly and returns null for anything else. The pointer leads into the
// static table, so it stays valid and two results can be compared to see whether they name the
// same mode; "-h" and "--help" give the same one.
const HeadlessMode* findMode(std::string_view option) {
    if (option == "-h")
        option = "--help";
    for (const HeadlessMode& m : headlessModes())
        if (option == m.option)
            return &m;
    return nullptr;
}

// Walks the table twice, first for the usage lines and then for each mode's own lines. In the
// program the help functions of the drawing and calculation modes load their modules; if one
// cannot be loaded, its lines hold the reason in brackets and the rest of the help still prints.
int runHelp(const std::vector<std::string>& args) {
    if (!args.empty())
        return failWith("vireo --help: unexpected argument " + args[0]);
    std::string text = "Usage: vireo [--] [FILE [RESULT]]\n";
    for (const HeadlessMode& m : headlessModes())
        text += std::string("       vireo ") + m.option +
                (*m.synopsis ? std::string(" ") + m.synopsis : std::string()) + "\n";
    text += "\n"
            "FILE      a field file to show (.vrd, .csv, an openEMS dump .h5) or an antenna model "
            "(.wzk)\n"
            "RESULT    the file a calculation writes and that is loaded after it; after an\n"
            "          openEMS E dump (.h5), its H dump\n"
            "--resample STEP     openEMS dumps on a mesh that is not uniform are resampled onto a\n"
            "          regular grid with this step in metres (default: the finest step of the\n"
            "          mesh); in every mode\n"
            "--input-power W     openEMS dumps are scaled to this input power (default 100 W)\n"
            "          through the port's probe files beside them; without a port, the power\n"
            "          that the values as dumped stand for; in every mode\n"
            "--        ends the options: every argument after it is a file name\n"
            "\n";
    for (const HeadlessMode& m : headlessModes())
        text += std::string(m.option) + (*m.synopsis ? std::string(" ") + m.synopsis : "") + "\n" +
                m.help();
    std::cout << text;
    return 0;
}

} // namespace

const std::vector<HeadlessMode>& headlessModes() {
    // Built on the first call and constant afterwards, which is what keeps the pointers from
    // findMode valid.
    static const std::vector<HeadlessMode> modes = {
        {"--info", "FILE [FILE_H]", infoHelp, runInfo},
        {"--convert", "IN OUT.vrd", convertHelp, runConvert},
        {"--export-image", "OUT FILE [options]", drawingExportImageHelp, runDrawingExportImage},
        {"--export-csv", "OUT.csv FILE [options]", exportCsvHelp, runExportCsv},
        {"--export-frames", "DIR FILE --frames N [options]", drawingExportFramesHelp,
         runDrawingExportFrames},
        {"--calculate", "MODEL RESULT.vrd --x A,B,N --y A,B,N --z A,B,N [options]",
         calculateModeHelp, runCalculateMode},
        {"--exposure", "FILE [FILE_H] --standard S --people P [options]", exposureHelp,
         runExposure},
        {"--compare", "A B [--field e|h]", compareHelp, runCompare},
        {"--export-vtk", "OUT.vti FILE [FILE_H] [--cut z|y|x] [--slice IX,IY,IZ] [options]",
         exportVtkHelp, runExportVtk},
        {"--boundary", "FILE [FILE_H] [exposure options | --level V --field e|h] [--out SURFACE]",
         boundaryHelp, runBoundary},
        {"--help", "", helpHelp, runHelp},
        {"--version", "", versionHelp, runVersion},
    };
    return modes;
}

std::string displayProblem() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const std::string p = platform ? lower(platform) : "";
    // A variable that is set but empty counts as not set.
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    const bool x11 = set("DISPLAY"), wayland = set("WAYLAND_DISPLAY");
    std::string missing;
    // Without a platform choice either display variable is enough. The later tests look at the
    // start of the name, so "xcb" and a longer value beginning with it are treated alike, and a
    // platform such as "offscreen" passes with no display at all.
    if (p.empty() && !x11 && !wayland)
        missing = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    else if (p.rfind("xcb", 0) == 0 && !x11)
        missing = "DISPLAY is not set";
    else if (p.rfind("wayland", 0) == 0 && !wayland && !x11)
        missing = "WAYLAND_DISPLAY is not set";
    if (missing.empty())
        return {};
    return noDisplayMessage(missing);
}

std::string noDisplayMessage(const std::string& why) {
    // Every mode that does work names itself: "--info, --convert ... and --calculate".
    std::vector<std::string> working;
    for (const HeadlessMode& m : headlessModes())
        if (std::strcmp(m.option, "--help") != 0 && std::strcmp(m.option, "--version") != 0)
            working.emplace_back(m.option);
    std::string list;
    // The last name is joined with " and ", the ones between with ", ": three modes give "A, B and
    // C".
    for (std::size_t i = 0; i < working.size(); ++i)
        list += (i == 0 ? "" : i + 1 == working.size() ? " and " : ", ") + working[i];
    return "vireo: the viewer needs a display (" + why + "); " + list + " work without one";
}

// The options of openEMS dumps hold for every mode and the window, wherever they stand before a
// "--": they are taken out here and set for every open that follows.
bool takeDumpOptions(std::vector<std::string>& args, std::string& error) {
    // A reference to the shared settings, so a value is in force as soon as it is stored; this has
    // to happen before a mode opens a dump.
    OpenEmsOptions& o = openEmsOptions();
    // The index moves only past arguments that stay. After an erase the next argument has slid
    // into position i and is examined there.
    for (std::size_t i = 0; i < args.size();) {
        const std::string& a = args[i];
        if (a == "--")
            break;
        std::string name = a, value;
        bool inline_ = false;
        // "--resample=0.01" splits at index 10 into "--resample" and "0.01" and takes up one
        // argument; "--resample 0.01" takes up two.
        if (const auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
            inline_ = true;
        }
        if (name != "--resample" && name != "--input-power") {
            ++i;
            continue;
        }
        if (!inline_) {
            if (i + 1 >= args.size()) {
                error = "vireo: " + name + " needs a value";
                return false;
            }
            value = args[i + 1];
        }
        double v = 0;
        // Written as !(v > 0) so that NaN is refused along with zero and negative numbers;
        // infinity needs the separate test.
        if (!parseDouble(value, v) || !(v > 0) || !std::isfinite(v)) {
            error = "vireo: " + name + " must be a number above 0, not \"" + value + "\"" +
                    (name == "--resample" ? " (the step in metres)" : " (watts)");
            return false;
        }
        // If the option is repeated, the last value wins.
        if (name == "--resample")
            o.resampleStep = v;
        else
            o.power = v;
        args.erase(args.begin() + std::ptrdiff_t(i),
                   args.begin() + std::ptrdiff_t(i + (inline_ ? 1 : 2)));
    }
    return true;
}

std::optional<int> runHeadlessCommand(int argc, char** argv, std::vector<std::string>& files) {
    files.clear();
    // The min keeps the range valid when argc is 0 and there is no program name to skip.
    std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
    // Done before the mode lookup, so "--resample 0.01 --info F" still finds --info as the first
    // argument.
    if (std::string error; !takeDumpOptions(args, error))
        return failWith(error);
    try {
        if (!args.empty())
            if (const HeadlessMode* m = findMode(args[0])) {
                // The mode named again among its options: say so, not "unknown option". (The
                // name of another mode may be an option of this one: --export-image --boundary.)
                for (std::size_t i = 1; i < args.size() && args[i] != "--"; ++i)
                    if (findMode(args[i]) == m)
                        return failWith("vireo " + args[0] + ": " + args[i] +
                                        " is given twice (see vireo --help)");
                // The mode gets only what follows its option, and has finished before
                // withOutputChecked receives its status.
                return withOutputChecked(
                    args[0], m->run(std::vector<std::string>(args.begin() + 1, args.end())));
            }
        // Reached only when the first argument is no mode. After "--" every argument is a file
        // name, so "-- -x" yields the file "-x". Modes are tested before options in general, so
        // that "F --info" is told about the order and not called unknown.
        bool options = true;
        for (const std::string& a : args) {
            if (options && a == "--") {
                options = false;
            } else if (options && findMode(a)) {
                return failWith("vireo: " + a + " must be the first argument (see vireo --help)");
            } else if (options && isOption(a)) {
                return failWith("vireo: unknown option " + a + " (see vireo --help)");
            } else {
                files.push_back(a);
            }
        }
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so its handler has to come first to give
        // this message.
        return failWith("vireo: not enough memory");
    } catch (const std::exception& e) {
        return failWith(std::string("vireo: ") + e.what());
    }
    // No status tells main to go on to the display check and the window.
    return std::nullopt;
}
