// NEC-2 decks: the deck's facts are sane, and the copy for a request keeps the ground, asks for
// one frequency, and is its own copy (writing it again changes nothing).
#include "fuzzcheck.h"
#include "necdeck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view deck(reinterpret_cast<const char*>(data), size);
    const NecDeckInfo info = necDeckInfo(deck);
    FUZZ_CHECK(info.frequencies >= 1, "at least one frequency");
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
    FUZZ_CHECK(c.ground == info.ground, "the copy keeps the ground");
    FUZZ_CHECK(c.frequencies == 1, "the copy asks for one frequency");
    FUZZ_CHECK(necDeckForRequest(copy, g) == copy, "the copy of the copy is the copy");
    return 0;
}
