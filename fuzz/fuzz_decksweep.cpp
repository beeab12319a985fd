// A deck's FR cards: the frequencies read are positive, finite and bounded in number, each with
// its card; the copy for one run holds exactly one FR card for the frequency asked, written so
// that it reads back exactly, and is its own copy.
#include "decksweep.h"
#include "fuzzcheck.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view deck(reinterpret_cast<const char*>(data), size);
    DeckSweep s;
    std::string error;
    if (!readDeckSweep(deck, s, error, 64)) {
        FUZZ_CHECK(error.rfind("line ", 0) == 0, "a refusal names the line");
        return 0;
    }
    FUZZ_CHECK(s.mhz.size() <= 64 && s.mhz.size() == s.cardOf.size(), "a bounded list");
    FUZZ_CHECK(s.hasFr == !s.mhz.empty() && s.total >= (long long)s.mhz.size(), "counts agree");
    for (std::size_t i = 0; i < s.mhz.size(); ++i) {
        FUZZ_CHECK(s.mhz[i] > 0 && std::isfinite(s.mhz[i]), "positive finite frequencies");
        FUZZ_CHECK(i == 0 || s.cardOf[i] >= s.cardOf[i - 1], "cards in deck order");
    }
    const double mhz = s.mhz.empty() ? 123.25 : s.mhz.back() * 1.0000001;
    const int card = s.cardOf.empty() ? 0 : s.cardOf.back();
    const std::string one = deckAtFrequency(deck, card, mhz);
    DeckSweep t;
    FUZZ_CHECK(readDeckSweep(one, t, error), "the copy reads");
    FUZZ_CHECK(t.total == 1 && t.mhz.size() == 1 && t.mhz[0] == mhz,
               "the copy asks for exactly that frequency, once");
    FUZZ_CHECK(deckAtFrequency(one, 0, mhz) == one, "the copy of the copy is the copy");
    return 0;
}
