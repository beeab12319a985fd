#include "commands.h"

#include "boundarycmd.h"
#include "calculatecmd.h"
#include "comparecmd.h"
#include "convertcmd.h"
#include "drawingmodes.h"
#include "exportcsvcmd.h"
#include "exposurecmd.h"
#include "infocmd.h"
#include "modeargs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <string_view>

namespace {

std::string lower(std::string s) {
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

const HeadlessMode* findMode(std::string_view option) {
    if (option == "-h")
        option = "--help";
    for (const HeadlessMode& m : headlessModes())
        if (option == m.option)
            return &m;
    return nullptr;
}

int runHelp(const std::vector<std::string>& args) {
    if (!args.empty())
        return failWith("vireo --help: unexpected argument " + args[0]);
    std::string text = "Usage: vireo [--] [FILE [RESULT]]\n";
    for (const HeadlessMode& m : headlessModes())
        text += std::string("       vireo ") + m.option +
                (*m.synopsis ? std::string(" ") + m.synopsis : std::string()) + "\n";
    text += "\n"
            "FILE      a field file to show (.vrd, .csv) or an antenna model (.wzk)\n"
            "RESULT    the file a calculation writes and that is loaded after it\n"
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
    static const std::vector<HeadlessMode> modes = {
        {"--info", "FILE", infoHelp, runInfo},
        {"--convert", "IN OUT.vrd", convertHelp, runConvert},
        {"--export-image", "OUT FILE [options]", drawingExportImageHelp, runDrawingExportImage},
        {"--export-csv", "OUT.csv FILE [options]", exportCsvHelp, runExportCsv},
        {"--export-frames", "DIR FILE --frames N [options]", drawingExportFramesHelp,
         runDrawingExportFrames},
        {"--calculate", "MODEL RESULT.vrd --x A,B,N --y A,B,N --z A,B,N [options]", calculateHelp,
         runCalculate},
        {"--exposure", "FILE [FILE_H] --standard S --people P [options]", exposureHelp,
         runExposure},
        {"--compare", "A B [--field e|h]", compareHelp, runCompare},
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
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    const bool x11 = set("DISPLAY"), wayland = set("WAYLAND_DISPLAY");
    std::string missing;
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
    for (std::size_t i = 0; i < working.size(); ++i)
        list += (i == 0 ? "" : i + 1 == working.size() ? " and " : ", ") + working[i];
    return "vireo: the viewer needs a display (" + why + "); " + list + " work without one";
}

std::optional<int> runHeadlessCommand(int argc, char** argv, std::vector<std::string>& files) {
    files.clear();
    const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
    try {
        if (!args.empty())
            if (const HeadlessMode* m = findMode(args[0]))
                return m->run(std::vector<std::string>(args.begin() + 1, args.end()));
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
        return failWith("vireo: not enough memory");
    } catch (const std::exception& e) {
        return failWith(std::string("vireo: ") + e.what());
    }
    return std::nullopt;
}
