/*
 * Splits a NEC-2 deck into lines, card names and fields, and builds on these to read its ground
 * and to rewrite it for a near-field run. FR cards are left to readDeckSweep and deckAtFrequency.
 * The rewriting goes from a request's grid to a box of counts and steps, then copies the deck card
 * by card with the NE and NH cards for that box put in before EN.
 */
#include "necdeck.h"

#include "filename.h"
#include "modelinput.h"
#include "numfmt.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

// The views point into `text`, which must outlive them. A final line end adds no empty line, but
// blank lines between cards are kept as empty views.
std::vector<std::string_view> deckLines(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t a = 0;
    while (a < text.size()) {
        std::size_t b = text.find('\n', a);
        if (b == std::string_view::npos)
            b = text.size();
        std::string_view l = text.substr(a, b - a);
        while (!l.empty() && l.back() == '\r')
            l.remove_suffix(1);
        out.push_back(l);
        a = b + 1;
    }
    return out;
}

std::string deckCardName(std::string_view line) {
    const std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string_view::npos || i + 2 > line.size())
        return {};
    std::string n(line.substr(i, 2));
    for (char& c : n)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return n;
}

std::vector<std::string_view> deckCardFields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string_view::npos)
        return out;
    // Skips the name by its length, so a field may follow it directly: "GN-1" gives "-1". Runs of
    // separators count as one.
    i += 2;
    while (true) {
        i = line.find_first_not_of(" \t\r,", i);
        if (i == std::string_view::npos)
            return out;
        std::size_t j = line.find_first_of(" \t\r,", i);
        if (j == std::string_view::npos)
            j = line.size();
        out.push_back(line.substr(i, j - i));
        i = j;
    }
}

namespace {

bool toInt(std::string_view s, int& v) {
    double d = 0;
    // The range is tested before the cast, since converting a double that does not fit an int is
    // undefined; NaN fails the test too. A whole number written as a real passes.
    if (!parseDouble(s, d) || !(d >= double(INT_MIN) && d <= double(INT_MAX)) || d != std::trunc(d))
        return false;
    v = int(d);
    return true;
}

// The shortest text that reads back as the same double, so that a box starting inside the
// grid asks for exactly the coordinates of the whole grid.
std::string exactNumber(double v) {
    // The shortest form of a double takes at most 24 characters, so the conversion cannot run out
    // of room.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string nearCard(const char* name, const NecNearBox& b) {
    std::string card = formatC("%s 0 %d %d %d", name, b.nx, b.ny, b.nz);
    for (double v : {b.x0, b.y0, b.z0, b.dx, b.dy, b.dz})
        card += " " + exactNumber(v);
    return card;
}

} // namespace

bool isNecDeck(const std::string& path) {
    std::string ext(extensionOf(path));
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".nec";
}

bool readNecDeckInfo(const std::string& path, NecDeckInfo& info, std::string& error, int limit) {
    std::string text;
    if (!readNecDeck(path, text, error))
        return false;
    // This fills the ground; the sweep is then read again with the caller's `limit` and with the
    // reason for a failure. `info` is assigned only when both have succeeded.
    NecDeckInfo got = necDeckInfo(text);
    std::string why;
    if (!readDeckSweep(text, got.sweep, why, limit)) {
        error = path + ": " + why;
        return false;
    }
    info = got;
    return true;
}

NecDeckInfo necDeckInfo(std::string_view deck) {
    NecDeckInfo info;
    for (std::string_view l : deckLines(deck)) {
        const std::string c = deckCardName(l);
        const auto f = deckCardFields(l);
        int v = 0;
        // Each GN card overwrites the one before. Only a first field of -1 clears the ground; a GN
        // card without fields sets it.
        if (c == "GN")
            info.ground = !(!f.empty() && toInt(f[0], v) && v == -1);
        else if (c == "EN")
            break;
    }
    std::string ignored; // a caller that needs the reason reads the deck with readNecDeckInfo
    if (!readDeckSweep(deck, info.sweep, ignored))
        info.sweep = {};
    return info;
}

bool readNecDeck(const std::string& path, std::string& text, std::string& error) {
    return readBoundedFile(path, kMaxDeckBytes, text, error);
}

std::string necDeckForRequest(std::string_view deck, const GridSpec& request) {
    return necDeckForBox(deck, request.fieldKind, necNearBox(request));
}

NecNearBox necNearBox(const GridSpec& g) {
    // n points span n - 1 steps: 0 to 10 with 11 points gives 1. A single point gets step 0, which
    // avoids dividing by zero.
    auto step = [](double a, double b, int n) { return n > 1 ? (b - a) / double(n - 1) : 0.0; };
    return {g.nx,
            g.ny,
            g.nz,
            g.xStart,
            g.yStart,
            g.zStart,
            step(g.xStart, g.xStop, g.nx),
            step(g.yStart, g.yStop, g.ny),
            step(g.zStart, g.zStop, g.nz)};
}

std::string necDeckForBox(std::string_view deck, int fieldKind, const NecNearBox& box) {
    // One FR card for one frequency: with a second card nec2c would compute its near field too,
    // and the tables of the two would be taken for one.
    std::string single;
    DeckSweep sweep;
    std::string ignored;
    if (readDeckSweep(deck, sweep, ignored, 1) && sweep.hasFr) {
        // `deck` now views `single`, which therefore has to live until the copy loop ends. A deck
        // without FR cards, or with unreadable ones, is copied from the original text.
        single = deckAtFrequency(deck, 0, sweep.mhz.front());
        deck = single;
    }
    std::string out;
    bool ended = false;
    auto addNear = [&] {
        // Kind 0 writes NE alone, 1 NH alone and 2 both, NE first.
        if (fieldKind != 1)
            out += nearCard("NE", box) + "\n";
        if (fieldKind != 0)
            out += nearCard("NH", box) + "\n";
    };
    for (std::string_view l : deckLines(deck)) {
        const std::string c = deckCardName(l);
        // The deck's own output requests are dropped, leaving the cards added here as the only
        // near-field requests.
        if (c == "NE" || c == "NH" || c == "RP" || c == "XQ")
            continue;
        if (c == "EN") {
            addNear();
            out += std::string(l) + "\n";
            ended = true;
            // Whatever follows EN is left out.
            break;
        }
        out += std::string(l) + "\n";
    }
    // Without an EN card the near-field cards go at the end and an EN is supplied.
    if (!ended) {
        addNear();
        out += "EN\n";
    }
    return out;
}
