// The number parser of the importers agrees with std::from_chars: the same texts are numbers
// (a single leading "+" allowed, finite values only) and they give the same bits.
#include "fuzzcheck.h"
#include "numfmt.h"
#include "textimport.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// What std::from_chars makes of the whole text, with an optional "+" in front.
bool reference(std::string_view t, double& out) {
    if (!t.empty() && t[0] == '+') {
        t.remove_prefix(1);
        if (!t.empty() && (t[0] == '+' || t[0] == '-'))
            return false;
    }
    const auto r = std::from_chars(t.data(), t.data() + t.size(), out);
    return r.ec == std::errc() && r.ptr == t.data() + t.size() && std::isfinite(out);
}

bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    double want = 0, got = 0;
    const bool ok = reference(text, want);
    FUZZ_CHECK(parseNumber(text, got) == ok, std::string(text));
    if (ok)
        FUZZ_CHECK(sameBits(got, want), std::string(text));

    // In a line: the number ends at a space and the parse stops there.
    if (text.find(' ') == std::string_view::npos) {
        const std::string line = std::string(text) + " 7";
        const char* p = line.data();
        double at = 0;
        const bool okAt = parseNumberAt(p, line.data() + line.size(), at);
        FUZZ_CHECK(okAt == ok, line);
        if (ok)
            FUZZ_CHECK(sameBits(at, want) && p == line.data() + text.size(), line);
    }
    // The settings reader's parse: blanks around the number aside.
    double trimmed = 0;
    if (ok)
        FUZZ_CHECK(parseDouble(" " + std::string(text) + " ", trimmed) && sameBits(trimmed, want),
                   std::string(text));
    return 0;
}
