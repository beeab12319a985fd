// NEC-2 decks: the deck's facts are sane, and the copy for a request keeps the ground of the
// first run, asks for one frequency, and is its own copy (writing it again changes nothing).
#include "fuzzcheck.h"
#include "necdeck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view deck(reinterpret_cast<const char*>(data), size);
    const NecDeckInfo info = necDeckInfo(deck);
    FUZZ_CHECK(info.sweep.total >= 0, "a count of frequencies");
    const GridSpec g{.fieldKind = int32_t(size % 3),
                     .power = 100,
                     .xStart = -1,
                     .xStop = 1,
                     .nx = 5,
                     .yStart = -2,
                     .yStop = 2,
                     .ny = 3,
                     .zStart = 1,
                     .zStop = 1,
                     .nz = 1};
    const std::string copy = necDeckForRequest(deck, g);
    const NecDeckInfo c = necDeckInfo(copy);
    // The cards after a second FR card belong to its run, not the first's: a GN card there is
    // not the first run's ground.
    if (info.sweep.cards <= 1)
        FUZZ_CHECK(c.ground == info.ground, "the copy keeps the ground");
    if (info.sweep.hasFr)
        FUZZ_CHECK(c.sweep.total == 1, "the copy asks for one frequency");
    FUZZ_CHECK(necDeckForRequest(copy, g) == copy, "the copy of the copy is the copy");
    return 0;
}
