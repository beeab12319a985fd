// The frequency readers of the exposure assessment: a report's frequency line and the user's
// frequency text. Whatever they accept is a positive finite number of MHz that every table
// either covers with positive finite levels or refuses; a report that gains a frequency line
// in front gives that line's value.
#include "exposure.h"
#include "exposuresetup.h"
#include "fuzzcheck.h"
#include "necfrequency.h"

#include <charconv>
#include <cmath>

namespace {

void checkLevels(double mhz, const std::string& text) {
    for (int s = 0; s < 3; ++s)
        for (int p = 0; p < 2; ++p)
            if (auto L = referenceLevels(ExposureStandard(s), ExposurePeople(p), mhz)) {
                FUZZ_CHECK(L->e > 0 && std::isfinite(L->e), text);
                FUZZ_CHECK(L->h > 0 && std::isfinite(L->h), text);
            }
    for (int p = 0; p < 2; ++p)
        if (auto L = localReferenceLevels(ExposurePeople(p), mhz)) {
            // The local levels are never below the whole-body ones.
            const auto W = referenceLevels(ExposureStandard::Icnirp2020, ExposurePeople(p), mhz);
            FUZZ_CHECK(L->e > 0 && std::isfinite(L->e) && L->h > 0 && std::isfinite(L->h), text);
            FUZZ_CHECK(W && L->e >= W->e && L->h >= W->h, text);
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string copy(text);
    if (std::optional<double> f = necReportFrequencyMHz(text)) {
        FUZZ_CHECK(*f > 0 && std::isfinite(*f), copy);
        checkLevels(*f, copy);
    }
    const std::string framed = " ---- FREQUENCY ----\n FREQUENCY : 7.5E+01 MHZ\n" + copy;
    FUZZ_CHECK(necReportFrequencyMHz(framed) == 75.0, copy);
    // A comment card that names a frequency, in front of it all, is never the run's.
    const std::string commented = " ---- COMMENTS ----\n FREQUENCY : 10 MHZ\n\n" + framed;
    FUZZ_CHECK(necReportFrequencyMHz(commented) == 75.0, copy);

    // The other numbers of an assessment: a power, a duty factor, a person's span.
    if (std::optional<double> w = parsePowerW(text))
        FUZZ_CHECK(*w > 0 && std::isfinite(*w), copy);
    if (std::optional<double> d = parseDuty(text))
        FUZZ_CHECK(*d > 0 && *d <= 1, copy);
    double z0 = 0, height = 0;
    if (parseBodySpan(text, z0, height))
        FUZZ_CHECK(std::isfinite(z0) && height > 0 && std::isfinite(height), copy);

    if (std::optional<double> f = parseFrequencyMHz(text)) {
        FUZZ_CHECK(*f > 0 && std::isfinite(*f), copy);
        FUZZ_CHECK(exposureFrequencyError(text).empty(), copy);
        char buf[64];
        const auto r = std::to_chars(buf, buf + sizeof buf, *f);
        FUZZ_CHECK(parseFrequencyMHz(std::string_view(buf, std::size_t(r.ptr - buf))) == *f, copy);
        checkLevels(*f, copy);
    } else {
        FUZZ_CHECK(!exposureFrequencyError(text).empty(), copy);
    }
    return 0;
}
