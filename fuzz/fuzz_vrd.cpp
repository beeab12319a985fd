// The .vrd loader: a file that loads saves and reloads to the same records, and saving what it
// loaded is stable; a file that does not load leaves the store as it was with one message. The
// reader of a few records at a time (the boundary's) finds the same: the same records, or the
// same message, whatever order the pieces are read in.
#include "fuzzcheck.h"
#include "loadfile.h"
#include "vrdfile.h"
#include "vrdplanes.h"

#include <cstring>
#include <vector>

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

// Every record of every set through VrdPlanes, in pieces of 7 from the last: the load's verdict
// and, when it loaded, its records.
void checkPieces(const std::string& path, bool loaded, const std::string& error,
                 const FieldStore& s) {
    VrdPlanes file;
    std::string openError;
    if (!file.open(path, openError)) {
        FUZZ_CHECK(!loaded, "a file that loads is refused by its header");
        FUZZ_CHECK(openError == error, "the header's message differs from the load's");
        return;
    }
    const std::size_t n = file.points();
    std::vector<FieldPoint> piece(7);
    for (const bool h : {true, false}) {
        if (!(h ? file.hasH() : file.hasE()))
            continue;
        for (std::size_t end = n; end > 0;) {
            const std::size_t first = end > 7 ? end - 7 : 0;
            file.read(h, first, end - first, piece.data());
            if (loaded) {
                const FieldPoint* want = (h ? s.h : s.e).points.data() + first;
                FUZZ_CHECK(std::memcmp(piece.data(), want, (end - first) * sizeof(FieldPoint)) == 0,
                           "a piece differs from the loaded records");
            }
            end = first;
        }
    }
    FUZZ_CHECK(file.fault() == (loaded ? std::string() : error),
               "the pieces' fault differs from the load's");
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
        checkPieces(path, false, error, s);
        return 0;
    }
    checkPieces(path, true, error, s);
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
