#pragma once
// Shared pieces of the fuzz harnesses: the input as a file, a picture of the store to see that a
// failed load changed nothing, and the save-and-reload check of a store that loaded.

#include "fieldstore.h"
#include "records.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// Stops the run with a message: libFuzzer saves the input that got here.
[[noreturn]] void fuzzFail(const std::string& what);
#define FUZZ_CHECK(cond, what)                                                                     \
    do {                                                                                           \
        if (!(cond))                                                                               \
            fuzzFail(std::string(#cond) + ": " + (what));                                          \
    } while (0)

// The bytes as a file on a memory file system; the path ends in `extension`. The same file is
// rewritten for every input.
std::string inputFile(const uint8_t* data, std::size_t size, const char* extension);

// A folder on a memory file system for saves.
const std::string& scratchFolder();

// Everything a load may change, with the addresses of the point arrays (a failed load must
// not even reallocate them) and a hash of their bytes.
struct StoreImage {
    explicit StoreImage(const FieldStore& s);
    bool operator==(const StoreImage& o) const;
    std::string bytes; // the members as bytes
};

// A store with an E and an H set on different grids, as earlier loads leave it.
FieldStore preloadedStore();

// A message of a failed load: one line that names the file.
void checkMessage(const std::string& error, const std::string& path);

// The invariants every loaded set keeps: as many records as its grid, counts positive, finite
// magnitudes and extremes that are theirs.
void checkSet(const FieldSet& set);

// Saves the store's data as .vrd, loads that file into an empty store and checks that it holds
// the same records, grids and power.
void checkSaveAndReload(const FieldStore& s);
