/*
 * Walks a deck's text line by line to its first FR card, then either lists the frequencies that
 * card asks for or rewrites the deck around it. Both functions share one walker, which hands over
 * lines as views into the caller's text. EN ends the walk in both, so an FR card after it has no
 * effect.
 */
#include "decksweep.h"

#include "necdeck.h"
#include "numfmt.h"

#include <cctype>
#include <cmath>

namespace {

// Calls fn(line, isFr) for every line; stops after EN.
template <class Fn> void eachLine(std::string_view text, Fn fn) {
    // The walk ends when fn returns false. A line too short for a card name is passed with an
    // empty name.
    std::size_t a = 0;
    while (a < text.size()) {
        std::size_t b = text.find('\n', a);
        if (b == std::string_view::npos)
            b = text.size();
        std::string_view l = text.substr(a, b - a);
        a = b + 1;
        const std::size_t i = l.find_first_not_of(" \t");
        std::string name;
        if (i != std::string_view::npos && i + 2 <= l.size())
            for (char c : l.substr(i, 2))
                name += char(std::toupper(static_cast<unsigned char>(c)));
        if (!fn(l, b, name))
            return;
    }
}

} // namespace

std::vector<double> deckFrequencies(std::string_view deck) {
    std::vector<double> out;
    eachLine(deck, [&](std::string_view l, std::size_t, const std::string& name) {
        if (name == "EN")
            return false;
        if (name != "FR")
            return true;
        const auto f = deckCardFields(l);
        double kind = 0, count = 1, first = 0, step = 0;
        if (f.size() < 5 || !parseDouble(f[0], kind) || !parseDouble(f[1], count) ||
            !parseDouble(f[4], first))
            return false;
        if (f.size() >= 6 && !parseDouble(f[5], step))
            step = 0;
        // Clamped while still a double, so a huge count never reaches the int cast. "FR 0 3 0 0 14
        // 0.5" gives 14, 14.5 and 15.
        const int n = count < 1 ? 1 : count > kMaxSweepShown ? kMaxSweepShown : int(count);
        double mhz = first;
        for (int i = 0; i < n; ++i) {
            // A multiplying card without a step falls to 0 after its first value and stops here.
            if (!(mhz > 0) || !std::isfinite(mhz))
                break;
            out.push_back(mhz);
            mhz = kind == 1 ? mhz * step : mhz + step;
        }
        return false;
    });
    return out;
}

std::string deckAtFrequency(std::string_view deck, double mhz) {
    std::string out;
    bool done = false;
    std::size_t from = 0;
    eachLine(deck, [&](std::string_view l, std::size_t end, const std::string& name) {
        if (!done && name == "FR") {
            const std::size_t at = std::size_t(l.data() - deck.data());
            out += std::string(deck.substr(from, at - from));
            out += "FR 0 1 0 0 " + formatC("%.10g", mhz) + " 0";
            if (!l.empty() && l.back() == '\r')
                out += '\r';
            // The offset of the old card's newline, not the one after it, so the tail copied below
            // brings the line break along.
            from = end;
            done = true;
        }
        return name != "EN";
    });
    out += std::string(deck.substr(std::min(from, deck.size())));
    return out;
}
