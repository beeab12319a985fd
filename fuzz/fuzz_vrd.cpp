// The .vrd loader: a file that loads saves and reloads to the same records, and saving what it
// loaded is stable; a file that does not load leaves the store as it was with one message.
#include "fuzzcheck.h"
#include "loadfile.h"
#include "vrdfile.h"

#include <cmath>
#include <fstream>
#include <iterator>

namespace {

std::string bytesOf(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The bytes a save writes for what `path` holds.
std::string savedBytes(const std::string& path, const std::string& target) {
    FieldStore s;
    std::string error;
    FUZZ_CHECK(loadFieldFile(s, path, error), error);
    const SaveResult r = saveVrdFile(s, target);
    FUZZ_CHECK(r.status == SaveStatus::Saved, r.error);
    return bytesOf(r.path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string path = inputFile(data, size, ".vrd");
    FieldStore s = preloadedStore();
    const StoreImage before(s);
    std::string error;
    if (!loadFieldFile(s, path, error)) {
        checkMessage(error, path);
        FUZZ_CHECK(StoreImage(s) == before, "a failed load leaves the store unchanged");
        return 0;
    }
    checkSet(s.e);
    checkSet(s.h);
    // Whatever the header's once-ignored bytes hold, what a set says of itself is usable.
    for (const FieldSet* set : {&s.e, &s.h}) {
        const FieldMeta& m = set->meta;
        FUZZ_CHECK(uint8_t(m.amplitude) <= 2, "a convention out of range");
        FUZZ_CHECK(std::isfinite(m.frequencyMHz) && m.frequencyMHz >= 0, "a bad frequency");
        FUZZ_CHECK(std::isfinite(m.valuesPower) && std::isfinite(m.sourcePower),
                   "a power that is not finite");
    }
    checkSaveAndReload(s);
    // Saving what a save wrote gives the same bytes.
    const std::string once = scratchFolder() + "/once.vrd", twice = scratchFolder() + "/twice.vrd";
    const std::string a = savedBytes(path, once);
    FUZZ_CHECK(savedBytes(once, twice) == a, "a saved file saves to the same bytes");
    return 0;
}
