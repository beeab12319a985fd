// The antenna-model reader: a refused model leaves the record and the ground flag as they were
// with one message naming the file; a read model keeps its counts within the capacities, and
// reading the same file again gives the same record.
#include "antdef.h"
#include "fuzzcheck.h"

#include <cstring>
#include <memory>

namespace {

bool sameRecord(const ANTDEF& a, const ANTDEF& b) {
    return a.entryCount == b.entryCount && a.wireCount == b.wireCount &&
           a.sourceCount == b.sourceCount && a.loadCount == b.loadCount &&
           a.extraCount == b.extraCount && a.trailingLength == b.trailingLength &&
           a.trailing == b.trailing && a.text == b.text && a.wires == b.wires &&
           std::memcmp(&a.real5, &b.real5, sizeof a.real5) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string path = inputFile(data, size, ".wzk");
    static auto rec = std::make_unique<ANTDEF>();
    rec->reset();
    rec->wireCount = 7; // as an earlier model leaves it
    ModelGlobals g;
    g.groundFlag = 5;
    std::string error;
    const ModelOpen r = openModel(path, *rec, g, error);
    FUZZ_CHECK(r != ModelOpen::Missing, "the input file exists");
    if (r == ModelOpen::Refused) {
        checkMessage(error, path);
        FUZZ_CHECK(rec->wireCount == 7 && g.groundFlag == 5, "a refused model changes nothing");
        return 0;
    }
    FUZZ_CHECK(rec->entryCount >= 0 && rec->entryCount <= ANTDEF::MaxEntries, "entry count");
    FUZZ_CHECK(rec->wireCount >= 0 && rec->wireCount <= ANTDEF::MaxWires, "wire count");
    FUZZ_CHECK(rec->sourceCount >= 0 && rec->sourceCount <= ANTDEF::MaxSources, "40-byte count");
    FUZZ_CHECK(rec->loadCount >= 0 && rec->loadCount <= ANTDEF::MaxLoads, "216-byte count");
    FUZZ_CHECK(rec->extraCount >= 0 && rec->extraCount <= ANTDEF::MaxExtra, "176-byte count");
    FUZZ_CHECK(rec->trailing.empty() || rec->trailing.size() == std::size_t(rec->trailingLength),
               "the trailing block is read whole or not at all");
    static auto again = std::make_unique<ANTDEF>();
    ModelGlobals g2;
    g2.groundFlag = 5;
    FUZZ_CHECK(openModel(path, *again, g2, error) == ModelOpen::Opened, "a second read");
    FUZZ_CHECK(sameRecord(*rec, *again) && g2.groundFlag == g.groundFlag,
               "reading the same file gives the same record");
    return 0;
}
