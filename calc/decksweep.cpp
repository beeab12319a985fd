/*
 * Expands the FR cards of a NEC-2 deck into a list of frequencies, and rewrites the deck so that
 * it runs at just one of them. readDeckSweep checks each card and records, beside every frequency,
 * the index of the card it came from. deckCardFor turns a frequency back into that index, which
 * deckAtFrequency takes to choose the FR card to replace. Reader and rewriter both count FR cards
 * from 0 and stop at EN, and the index means the same card only while they agree.
 */
#include "decksweep.h"

#include "necdeck.h"
#include "numfmt.h"

#include <charconv>
#include <climits>
#include <cmath>

namespace {

bool wholeNumber(std::string_view s, long long& v) {
    double d = 0;
    // Below 9e15 a double holds whole numbers exactly, so the cast loses nothing; the bound also
    // turns away infinity, which equals its own trunc.
    if (!parseDouble(s, d) || d != std::trunc(d) || !(std::fabs(d) < 9e15))
        return false;
    v = (long long)d;
    return true;
}

// One FR card's fields: false with the reason.
bool readCard(std::string_view line, int& kind, long long& count, double& first, double& step,
              std::string& why) {
    const auto f = deckCardFields(line);
    // nec2c reads missing fields as 0; NFRQ 0 is one frequency.
    auto field = [&f](std::size_t i) { return i < f.size() ? f[i] : std::string_view("0"); };
    // The two blanks must parse as whole numbers, but their values are dropped.
    long long k = 0, dummy = 0;
    if (!wholeNumber(field(0), k) || !wholeNumber(field(1), count) ||
        !wholeNumber(field(2), dummy) || !wholeNumber(field(3), dummy)) {
        why = "the FR card's IFRQ, NFRQ and two blanks must be whole numbers";
        return false;
    }
    if (!parseDouble(field(4), first) || !parseDouble(field(5), step)) {
        why = "the FR card's FMHZ and DELFRQ must be numbers";
        return false;
    }
    if (k != 0 && k != 1) {
        why = "the FR card's IFRQ must be 0 (added steps) or 1 (multiplied steps)";
        return false;
    }
    if (count < 0 || count > INT_MAX) {
        why = "the FR card's NFRQ must be 0 to " + std::to_string(INT_MAX);
        return false;
    }
    kind = int(k);
    count = count == 0 ? 1 : count;
    return true;
}

} // namespace

std::string exactDeckNumber(double v) {
    char buf[32];
    // Without a precision to_chars writes the shortest text that reads back as the same double;
    // that fits in 32 characters, so the error code needs no look.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

bool readDeckSweep(std::string_view deck, DeckSweep& out, std::string& error, int limit) {
    // After a false return `out` may still hold the frequencies of earlier cards, so it is only
    // meaningful on true.
    out = {};
    int line = 0, card = 0;
    for (std::string_view l : deckLines(deck)) {
        ++line;
        const std::string name = deckCardName(l);
        if (name == "EN")
            break;
        if (name != "FR")
            continue;
        int kind = 0;
        long long count = 1;
        double first = 0, step = 0;
        std::string why;
        if (!readCard(l, kind, count, first, step, why)) {
            error = "line " + std::to_string(line) + ": " + why;
            return false;
        }
        // The last frequency, worked out without stepping through every one (NFRQ may be huge);
        // a sweep that turns back through zero has its least at one end.
        const double last = kind == 0 ? first + double(count - 1) * step
                                      : first * std::pow(step, double(count - 1));
        // With one frequency the step doesn't matter. A multiplied sweep needs a positive factor
        // as well as a positive end: 10 MHz, factor -2, count 3 ends at 40 but passes through -20.
        const bool positive =
            first > 0 && std::isfinite(first) &&
            (count == 1 || (kind == 0 ? last > 0 && std::isfinite(last)
                                      : step > 0 && last > 0 && std::isfinite(last)));
        if (!positive) {
            error = "line " + std::to_string(line) + ": the FR card asks for a frequency of " +
                    formatGeneral(!(first > 0) || !std::isfinite(first) ? first : last) +
                    " MHz; frequencies must be above 0";
            return false;
        }
        double mhz = first;
        // `limit` caps the stored list over all cards together, while `total` below still adds the
        // full count, so the two can differ.
        for (long long i = 0; i < count && int(out.mhz.size()) < limit; ++i) {
            if (!(mhz > 0) || !std::isfinite(mhz)) { // rounding on the way: as nec2c would step
                error = "line " + std::to_string(line) +
                        ": the FR card's sweep reaches a frequency at or below 0";
                return false;
            }
            out.mhz.push_back(mhz);
            out.cardOf.push_back(card);
            mhz = kind == 1 ? mhz * step : mhz + step;
        }
        out.hasFr = true;
        out.total += count;
        out.cards = ++card;
    }
    return true;
}

int deckCardFor(const DeckSweep& sweep, double mhz) {
    // The first match within 0.5 kHz wins, so a frequency found in several cards belongs to the
    // earliest. No match gives card 0.
    for (std::size_t i = 0; i < sweep.mhz.size(); ++i)
        if (std::fabs(sweep.mhz[i] - mhz) <= 0.0005)
            return sweep.cardOf[i];
    return 0;
}

std::string deckAtFrequency(std::string_view deck, int card, double mhz) {
    const std::string fr = "FR 0 1 0 0 " + exactDeckNumber(mhz) + " 0\n";
    std::string out;
    int seen = 0;
    bool placed = false;
    const auto lines = deckLines(deck);
    // Whether any FR card exists has to be known before copying starts, because it decides if the
    // new card may go in after GE.
    bool hasFr = false;
    for (std::string_view l : lines) {
        const std::string name = deckCardName(l);
        if (name == "EN")
            break;
        hasFr = hasFr || name == "FR";
    }
    for (std::string_view l : lines) {
        const std::string name = deckCardName(l);
        if (name == "EN")
            break;
        if (name == "FR") {
            const int at = seen++;
            // For card 1 of three, the first FR is dropped, the second replaced, and copying ends
            // at the third. The other cards on the way are kept.
            if (at == card) {
                out += fr;
                placed = true;
            } else if (at > card) {
                break; // the next card's run
            }
            continue;
        }
        out += std::string(l) + "\n";
        if (!hasFr && !placed && name == "GE") {
            out += fr;
            placed = true;
        }
    }
    // Reached without a placed card when there is neither FR nor GE, or when `card` is past the
    // last FR; the frequency then goes just before EN.
    if (!placed)
        out += fr;
    return out + "EN\n";
}
