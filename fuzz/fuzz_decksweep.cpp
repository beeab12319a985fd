// A deck's sweep: the frequencies are positive, finite and bounded in number, and the deck at one
// frequency asks for that one alone while the rest of the deck stays as it was.
#include "decksweep.h"
#include "fuzzcheck.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view deck(reinterpret_cast<const char*>(data), size);
    const std::vector<double> f = deckFrequencies(deck);
    FUZZ_CHECK(f.size() <= std::size_t(kMaxSweepShown), "a bounded list");
    for (double v : f)
        FUZZ_CHECK(v > 0 && std::isfinite(v), "positive finite frequencies");
    if (f.empty())
        return 0;
    const std::string one = deckAtFrequency(deck, 123.25);
    const std::vector<double> g = deckFrequencies(one);
    FUZZ_CHECK(g.size() == 1 && g[0] == 123.25, "the deck at one frequency asks for it alone");
    FUZZ_CHECK(deckAtFrequency(one, 123.25) == one, "the copy of the copy is the copy");
    return 0;
}
