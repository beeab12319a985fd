// The NEC report import (any name that is not .vrd, .csv or .wzk).
#include "fuzz_text.inc"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    return fuzzTextImport(data, size, ".out");
}
