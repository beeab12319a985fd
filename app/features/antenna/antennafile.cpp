/*
 * Turns an antenna's file into the wires the view draws, by one of two paths chosen from the
 * extension. A .wzk model is opened and its records converted; other files are read as deck text,
 * checked for geometry cards and then handed to nec2c for segmenting. Both paths end in the same
 * geometry, which must hold a segment before it replaces the caller's wires.
 */
#include "antennafile.h"

#include "antdef.h"
#include "filename.h"
#include "necdeck.h"
#include "textimport.h"

#include <memory>
#include <string_view>

std::vector<WireLine> wireLines(const AntennaGeometry& g) {
    std::vector<WireLine> out;
    out.reserve(g.segments.size());
    for (std::size_t i = 0; i < g.segments.size(); ++i) {
        const WireSegment& s = g.segments[i];
        // The feed is marked by index, so a feedSegment outside the list, such as a negative one,
        // marks no wire.
        out.push_back({s.x1, s.y1, s.z1, s.x2, s.y2, s.z2, int(i) == g.feedSegment});
    }
    return out;
}

namespace {

// A deck has wire cards and the card that ends the geometry; text without them is no deck,
// and nec2c's card table for it tells the user nothing.
bool hasDeckGeometry(std::string_view text) {
    bool wires = false, end = false;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t eol = text.find('\n', at);
        if (eol == std::string_view::npos)
            eol = text.size();
        std::string_view line = text.substr(at, eol - at);
        // For a last line without a newline this steps past the end of the text, which ends the
        // loop.
        at = eol + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        // A card name takes two characters, and shorter lines would give a substring that matches
        // none.
        if (line.size() < 2)
            continue;
        const std::string_view card = line.substr(0, 2);
        wires = wires || card == "GW" || card == "GA" || card == "GH" || card == "SP" ||
                card == "SM" || card == "GF";
        end = end || card == "GE";
    }
    return wires && end;
}

} // namespace

bool readAntennaWires(const std::string& path, std::vector<WireLine>& wires, std::string& error,
                      const std::string& nec2c) {
    AntennaGeometry g;
    if (equalsIgnoreCase(extensionOf(path), ".wzk")) {
        auto rec = std::make_unique<ANTDEF>();
        ModelGlobals globals;
        switch (openModel(path, *rec, globals, error)) {
        case ModelOpen::Missing:
            error = path + ": no such file";
            return false;
        // The message openModel left in error is kept, unlike for a missing file.
        case ModelOpen::Refused:
            return false;
        case ModelOpen::Opened:
            break;
        }
        g = modelGeometry(*rec);
    } else {
        std::string text;
        if (!readNecDeck(path, text, error))
            return false;
        if (!hasDeckGeometry(text)) {
            error = path + ": neither a NEC-2 deck (no GW ... GE geometry cards) nor a .wzk model";
            return false;
        }
        if (!deckGeometry(path, g, error, nec2c))
            return false;
    }
    if (g.segments.empty()) {
        error = path + ": no wire in the antenna";
        return false;
    }
    wires = wireLines(g);
    return true;
}
