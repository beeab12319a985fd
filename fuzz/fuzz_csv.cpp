// The CSV import (which hands a report in a .csv file to the report import).
#include "fuzz_text.inc"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    return fuzzTextImport(data, size, ".csv");
}
