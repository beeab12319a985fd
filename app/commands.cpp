/*
 * Turns the argument list into either a finished headless run with an exit status or a list of
 * file names for the window. The first argument is looked up in a static table, and a match hands
 * the remaining arguments to that entry's run function. The table also supplies the help text and
 * the list of modes in the no-display message, so one entry serves all three. Run functions report
 * trouble by returning failWith, which prints one line and yields 1. The JSON helpers build the
 * --info answer from a store that must be loaded first.
 */
#include "commands.h"

#include "calculatecmd.h"
#include "exportcsvcmd.h"
#include "exportimage.h"
#include "loadfile.h"
#include "vrdfile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string_view>

namespace {

// Each axis becomes a three-element array of start, stop and count, so an x axis from -1 to 1 with
// 21 steps gives "x": [-1, 1, 21]. Numbers go through jsonNumber, so an extreme that is not finite
// appears as null and the text stays valid JSON.
std::string setJson(const FieldSet& s) {
    const GridSpec& g = s.grid;
    auto axis = [](double a, double b, int32_t n) {
        return "[" + jsonNumber(a) + ", " + jsonNumber(b) + ", " + std::to_string(n) + "]";
    };
    return "{\"grid\": {\"x\": " + axis(g.xStart, g.xStop, g.nx) +
           ", \"y\": " + axis(g.yStart, g.yStop, g.ny) +
           ", \"z\": " + axis(g.zStart, g.zStop, g.nz) +
           "}, \"points\": " + std::to_string(s.points.size()) + ", \"min\": " + jsonNumber(s.min) +
           ", \"max\": " + jsonNumber(s.max) + "}";
}

// Works on its own copy, so callers keep the original spelling for messages and file names. The
// lambda takes unsigned char because std::tolower is undefined for negative values, which plain
// char can give for bytes above 127.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string infoHelp() {
    return "          load FILE as File > Open would and print its grid, points and extremes\n"
           "          as JSON\n";
}

// The JSON goes to stdout only after the load has succeeded, so a script reading stdout gets
// either a whole answer or nothing.
int runInfo(const std::vector<std::string>& args) {
    std::vector<std::string> names;
    std::string error;
    if (!namesOnly("--info", args, names, error))
        return failWith(error);
    if (names.size() != 1)
        return failWith("vireo --info: expected exactly one FILE (see vireo --help)");
    FieldStore store;
    if (!loadFieldFile(store, names[0], error))
        return failWith(error);
    std::cout << infoJson(names[0], store) << '\n';
    return 0;
}

std::string convertHelp() {
    return "          load IN (.vrd, .csv or a NEC report) and save it as the .vrd file OUT.vrd\n";
}

// Both names are checked before the input is loaded, so a wrong OUT is refused without the cost of
// reading a large file.
int runConvert(const std::vector<std::string>& args) {
    std::vector<std::string> names;
    std::string error;
    if (!namesOnly("--convert", args, names, error))
        return failWith(error);
    if (names.size() != 2)
        return failWith("vireo --convert: expected IN and OUT.vrd (see vireo --help)");
    const std::string& in = names[0];
    const std::string& out = names[1];
    // The length test comes first because out.size() - 4 would wrap around for a shorter name. The
    // comparison ignores case: for "a.VRD" the last four characters, from index 1, become ".vrd"
    // and pass.
    if (lower(out).size() < 4 || lower(out).substr(out.size() - 4) != ".vrd")
        return failWith("vireo --convert: OUT must end in .vrd, not \"" + out + "\"");
    // With an error code is_directory does not throw: a path that cannot be examined counts as no
    // folder, and the save is left to report the problem.
    std::error_code ec;
    if (std::filesystem::is_directory(out, ec))
        return failWith("vireo --convert: " + out + " is a folder");
    FieldStore store;
    if (!loadFieldFile(store, in, error))
        return failWith(error);
    const SaveResult r = saveVrdFile(store, out);
    if (r.status == SaveStatus::Failed)
        return failWith(r.error);
    if (r.status == SaveStatus::NothingToSave)
        return failWith(in + ": no field data to save");
    // A warning also ends with status 1, although the save did not report Failed, so a script
    // notices it.
    if (!r.warning.empty())
        return failWith(r.warning);
    return 0;
}

std::string exportHelp() {
    return exportImageUsage();
}

int runExport(const std::vector<std::string>& args) {
    return runExportImage(args);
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

// Returns a pointer into the static table, which stays valid for the rest of the program; null
// means that no mode has this name. "-h" is swapped for "--help" before the search, so it needs no
// entry of its own. The match is exact: neither abbreviations nor "--info=x" are found.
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
    // Two passes over the table build the text: first a usage line per mode, then a section per
    // mode. Nothing is added after m.help(), so each help function must end its own text with a
    // newline.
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
    // Built on the first call and const from then on, which keeps the pointers handed out by
    // findMode valid. The strings are literals, so the char pointers in the entries need no owner.
    static const std::vector<HeadlessMode> modes = {
        {"--info", "FILE", infoHelp, runInfo},
        {"--convert", "IN OUT.vrd", convertHelp, runConvert},
        {"--export-image", "OUT FILE [options]", exportHelp, runExport},
        {"--export-csv", "OUT.csv FILE [options]", exportCsvHelp, runExportCsv},
        {"--calculate", "MODEL RESULT.vrd --x A,B,N --y A,B,N --z A,B,N [options]", calculateHelp,
         runCalculate},
        {"--help", "", helpHelp, runHelp},
        {"--version", "", versionHelp, runVersion},
    };
    return modes;
}

// A lone "-" is too short to count and is treated as a name. "--" does count, so callers must test
// for it before they ask here.
bool isOption(std::string_view arg) {
    return arg.size() > 1 && arg[0] == '-';
}

bool splitModeArguments(const std::vector<std::string>& args,
                        std::initializer_list<std::string_view> valued,
                        std::initializer_list<std::string_view> flags, ModeArguments& out,
                        std::string& problem) {
    // Starts from an empty result, so nothing from an earlier call remains. After a failure it may
    // still hold the arguments read before the bad one.
    out = ModeArguments{};
    auto among = [](std::initializer_list<std::string_view> list, std::string_view name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    bool options = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (options && a == "--") {
            options = false;
            continue;
        }
        if (!options || !isOption(a)) {
            out.names.push_back(a);
            continue;
        }
        // Without "=", eq is npos and the substr takes the whole argument. For "--size=800x600",
        // eq is 6, so the name is "--size" and the value "800x600".
        const std::size_t eq = a.find('=');
        std::string name = a.substr(0, eq);
        const bool takesValue = among(valued, name);
        if (!takesValue && !among(flags, name)) {
            problem = "unknown option " + name;
            return false;
        }
        // Names are compared without their values, so "--x=1" followed by "--x 2" is refused as
        // well. This keeps at most one entry per option in the result.
        for (const auto& given : out.options)
            if (given.first == name) {
                problem = name + " is given twice";
                return false;
            }
        std::string value;
        if (eq != std::string::npos) {
            if (!takesValue) {
                problem = name + " takes no value";
                return false;
            }
            // An empty value as in "--x=" is accepted here; judging the content is left to the
            // mode.
            value = a.substr(eq + 1);
        } else if (takesValue) {
            if (i + 1 >= args.size()) {
                problem = name + " needs a value";
                return false;
            }
            // The next argument is taken as it stands, even when it starts with "-", so a range
            // such as "-1,1,21" can follow its option. The increment keeps the loop from reading
            // it again as a name or an option.
            value = args[++i];
        }
        out.options.emplace_back(std::move(name), std::move(value));
    }
    return true;
}

// Passing two empty lists makes every option unknown, so only names and "--" get through. On
// failure names is emptied; on success error is left as it was.
bool namesOnly(const std::string& mode, const std::vector<std::string>& args,
               std::vector<std::string>& names, std::string& error) {
    ModeArguments parsed;
    std::string problem;
    if (!splitModeArguments(args, {}, {}, parsed, problem)) {
        names.clear();
        error = "vireo " + mode + ": " + problem + " (see vireo --help)";
        return false;
    }
    names = std::move(parsed.names);
    return true;
}

// Takes the message by value because it edits it. The constant result lets callers print and leave
// in one statement.
int failWith(std::string message) {
    std::replace(message.begin(), message.end(), '\n', ' ');
    std::cerr << message << '\n';
    return 1;
}

// Only reads environment variables and opens no connection, so an empty answer does not prove that
// the display responds. A platform that matches none of the tests, such as "offscreen", passes
// without any display variable.
std::string displayProblem() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const std::string p = platform ? lower(platform) : "";
    // A variable that is set but empty counts as unset.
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

// Takes the names from the mode table, so a new entry appears in the message by itself. The last
// name is joined with " and ", the ones before it with commas: three names read "A, B and C".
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

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    // Reading bytes as unsigned matters for the test against 0x20: as negative chars, the bytes of
    // non-ASCII text would pass it and be escaped wrongly. Bytes from 0x80 up are copied
    // unchanged, so the output is valid UTF-8 only if the input was.
    for (unsigned char c : s) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += char(c);
            }
        }
    }
    return out + "\"";
}

std::string jsonNumber(double v) {
    if (!std::isfinite(v))
        return "null";
    char buf[64];
    // std::to_chars ignores the locale, so the decimal sign is a point as JSON demands. The
    // shortest form of a double fits easily in 64 characters, and since no terminator is written,
    // the length comes from r.ptr.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, std::size_t(r.ptr - buf));
}

// Only loaded sets are listed, and the comma before "H" appears only when "E" came first. With
// neither loaded, "sets" is an empty object.
std::string infoJson(const std::string& file, const FieldStore& store) {
    std::string sets;
    if (store.e.loaded)
        sets += "\"E\": " + setJson(store.e);
    if (store.h.loaded)
        sets += std::string(sets.empty() ? "" : ", ") + "\"H\": " + setJson(store.h);
    return "{\"file\": " + jsonString(file) + ", \"power\": " + jsonNumber(store.power) +
           ", \"sets\": {" + sets + "}}";
}

std::optional<int> runHeadlessCommand(int argc, char** argv, std::vector<std::string>& files) {
    files.clear();
    // Skips the program name; std::min keeps the start within the range when argc is 0.
    const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
    try {
        if (!args.empty())
            if (const HeadlessMode* m = findMode(args[0]))
                return m->run(std::vector<std::string>(args.begin() + 1, args.end()));
        // The order of the tests matters. "--" also satisfies isOption, so it is handled first,
        // and a misplaced mode is caught before it could be called an unknown option: "a.vrd
        // --info" gets the hint about the first argument. After "--" everything is a file name, so
        // "-- --info" opens a file called "--info".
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
