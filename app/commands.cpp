#include "commands.h"

#include "exportimage.h"
#include "loadfile.h"
#include "vrdfile.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string_view>

namespace {

constexpr const char* kUsage =
    "Usage: vireo [FILE [RESULT]]\n"
    "       vireo --info FILE\n"
    "       vireo --convert IN OUT.vrd\n"
    "       vireo --export-image OUT FILE [options]\n"
    "       vireo --help | --version\n"
    "\n"
    "FILE      a field file to show (.vrd, .csv) or an antenna model (.wzk)\n"
    "RESULT    the file a calculation writes and that is loaded after it\n"
    "--info    load FILE as File > Open would and print its grid, points and extremes as JSON\n"
    "--convert load IN (.vrd, .csv or a NEC report) and save it as a .vrd file\n"
    "--help    show this text\n"
    "--version show the version\n"
    "\n";

int fail(const std::string& message) {
    std::cerr << message << '\n';
    return 1;
}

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

} // namespace

std::string jsonString(const std::string& s) {
    std::string out = "\"";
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
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, std::size_t(r.ptr - buf));
}

std::string infoJson(const std::string& file, const FieldStore& store) {
    std::string sets;
    if (store.e.loaded)
        sets += "\"E\": " + setJson(store.e);
    if (store.h.loaded)
        sets += std::string(sets.empty() ? "" : ", ") + "\"H\": " + setJson(store.h);
    return "{\"file\": " + jsonString(file) + ", \"power\": " + jsonNumber(store.power) +
           ", \"sets\": {" + sets + "}}";
}

std::optional<int> runHeadlessCommand(int argc, char** argv) {
    if (argc < 2)
        return std::nullopt;
    const std::string_view cmd = argv[1];
    if (cmd == "--help" || cmd == "-h") {
        std::cout << kUsage << exportImageUsage();
        return 0;
    }
    if (cmd == "--version") {
        std::cout << "vireo " << VIREO_VERSION << '\n';
        return 0;
    }
    if (cmd == "--info") {
        if (argc != 3)
            return fail("vireo --info: expected exactly one FILE (see vireo --help)");
        FieldStore store;
        std::string error;
        if (!loadFieldFile(store, argv[2], error))
            return fail(error);
        std::cout << infoJson(argv[2], store) << '\n';
        return 0;
    }
    if (cmd == "--convert") {
        if (argc != 4)
            return fail("vireo --convert: expected IN and OUT.vrd (see vireo --help)");
        FieldStore store;
        std::string error;
        if (!loadFieldFile(store, argv[2], error))
            return fail(error);
        const SaveResult r = saveVrdFile(store, argv[3]);
        if (r.status == SaveStatus::Failed)
            return fail(r.error);
        if (r.status == SaveStatus::NothingToSave)
            return fail(std::string(argv[2]) + ": no field data to save");
        return 0;
    }
    if (cmd == "--export-image")
        return runExportImage(std::vector<std::string>(argv + 2, argv + argc));
    if (cmd.size() > 1 && cmd[0] == '-' && cmd[1] == '-')
        return fail("vireo: unknown option " + std::string(cmd) + " (see vireo --help)");
    return std::nullopt;
}
