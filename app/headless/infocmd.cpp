#include "infocmd.h"

#include "loadfile.h"
#include "modeargs.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>

namespace {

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

std::string infoHelp() {
    return "          load FILE as File > Open would and print its grid, points and extremes\n"
           "          as JSON (FILE FILE_H: an openEMS E dump and its H dump)\n";
}

int runInfo(const std::vector<std::string>& args) {
    std::vector<std::string> names;
    std::string error;
    if (!namesOnly("--info", args, names, error))
        return failWith(error);
    // Two files only as an openEMS E dump and its H dump.
    const bool dumpPair = names.size() == 2 && formatForName(names[0]) == FileFormat::OpenEms &&
                          formatForName(names[1]) == FileFormat::OpenEms;
    if (names.size() != 1 && !dumpPair)
        return failWith("vireo --info: expected exactly one FILE (see vireo --help)");
    FieldStore store;
    FieldFileInfo info;
    if (!loadFieldFile(store, names[0], names.size() > 1 ? names[1] : std::string(), error, &info))
        return failWith(error);
    std::string json = infoJson(names[0], store);
    // What the file says beyond its points: an openEMS dump's frequency, whether its values
    // are peak amplitudes at the stated power or as dumped, and whether it was resampled.
    std::string more;
    if (info.mhz)
        more += ", \"frequency_mhz\": " + jsonNumber(*info.mhz);
    if (!info.amplitudes.empty())
        more += ", \"amplitudes\": " + jsonString(info.amplitudes);
    if (!info.note.empty())
        more += ", \"note\": " + jsonString(info.note);
    json.insert(json.size() - 1, more);
    std::cout << json << '\n';
    return 0;
}

namespace {

// The length of the well-formed UTF-8 sequence at s[i] (overlong forms, surrogates and code
// points past U+10FFFF are not), or 0.
std::size_t utf8Length(const std::string& s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    std::size_t n = 0;
    unsigned lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF)
        n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        lo = c == 0xE0 ? 0xA0 : 0x80;
        hi = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        lo = c == 0xF0 ? 0x90 : 0x80;
        hi = c == 0xF4 ? 0x8F : 0xBF;
    } else
        return 0;
    if (i + n > s.size() || b(i + 1) < lo || b(i + 1) > hi)
        return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (b(i + k) < 0x80 || b(i + k) > 0xBF)
            return 0;
    return n;
}

} // namespace

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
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
            if (c >= 0x80) {
                // A name is bytes: what is not UTF-8 is given as its Latin-1 reading, one
                // escape a byte, so the text stays valid JSON and the bytes can be told.
                if (const std::size_t n = utf8Length(s, i)) {
                    out.append(s, i, n);
                    i += n - 1;
                    break;
                }
            }
            if (c < 0x20 || c >= 0x80) {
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
    // to_chars writes no terminating zero, so the length comes from r.ptr. The longest shortest
    // form of a double has 24 characters, well within the buffer.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, std::size_t(r.ptr - buf));
}

std::string infoJson(const std::string& file, const FieldStore& store) {
    std::string sets;
    if (store.e.loaded)
        sets += "\"E\": " + setJson(store.e);
    // The comma appears only after an E set. With neither set loaded the answer still has "sets":
    // {}.
    if (store.h.loaded)
        sets += std::string(sets.empty() ? "" : ", ") + "\"H\": " + setJson(store.h);
    return "{\"file\": " + jsonString(file) + ", \"power\": " + jsonNumber(store.power) +
           ", \"sets\": {" + sets + "}}";
}
