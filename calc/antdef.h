#pragma once
// The host program's binary antenna model (.wzk): one fixed-capacity record, reset before every
// read. The viewer uses only the ground flag; everything else is read to find the fields behind it.

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

struct ANTDEF {
    static constexpr int32_t MaxEntries = 4;
    static constexpr int32_t MaxWires = 10000;   // 72-byte records
    static constexpr int32_t MaxSources = 300;   // 40-byte records
    static constexpr int32_t MaxLoads = 500;     // 216-byte records
    static constexpr int32_t MaxExtra = 40;      // 176-byte records
    static constexpr int32_t MaxTrailing = 1024; // bytes of the trailing block
    static constexpr std::size_t TextSize = 129;

    using Entries = std::array<double, MaxEntries>;
    using EntryInts = std::array<int32_t, MaxEntries>;

    std::array<uint8_t, TextSize> text{};
    int32_t entryCount = 0;
    Entries reals3{}, reals4{};
    double real5 = 14.15, real6 = 14.15;
    EntryInts ints7{}, ints8{}, ints9{}, ints10{};
    int32_t int11 = 0;
    int32_t wireCount = 0;
    std::array<std::array<uint8_t, 72>, MaxWires> wires{};
    int32_t sourceCount = 0;
    int32_t int15 = 0;
    std::array<std::array<uint8_t, 40>, MaxSources> sources{};
    int32_t int17 = 0;
    int32_t loadCount = 0;
    std::array<std::array<uint8_t, 216>, MaxLoads> loads{};
    int32_t int20 = 800, int21 = 80;
    double real22 = 2.0;
    int32_t int23 = 2, int24 = 0;
    EntryInts ints25{};
    int32_t int26 = 1;
    EntryInts ints27{};
    int32_t int28 = 1;
    EntryInts ints29{};
    double real30 = 1.0;
    Entries reals31{};
    double real32 = 1.0;
    Entries reals33{};
    int32_t extraCount = 0;
    std::array<std::array<uint8_t, 176>, MaxExtra> extra{};
    int32_t trailingLength = 0;
    std::vector<uint8_t> trailing; // the one heap buffer; empty after a reset

    ANTDEF() { reset(); }
    // Every field to its default, every count to 0, the trailing block freed.
    void reset();
};

// Fields 34 to 39 of the file: program-wide values outside the record. They keep the values of
// the last model that held them.
struct ModelGlobals {
    int32_t groundFlag = 0; // not 0 when the model has a ground
    double real35 = 0, real36 = 0, real37 = 0, real38 = 0;
    int32_t int39 = 0;
};

enum class ModelRead {
    Complete, // every field read
    Short,    // the file ended early: the fields not read keep their defaults
    TooLarge, // a count beyond the record's capacity (or negative): nothing usable
};

// Reads the model from an open file into `rec` (which the caller has reset) and `globals`.
// For TooLarge, `error` names the count and its value.
ModelRead readModel(ANTDEF& rec, ModelGlobals& globals, std::FILE* f, std::string& error);

enum class ModelOpen {
    Missing, // no file of that name: nothing changes
    Opened,  // read (fully, or short: the fields not read keep their defaults)
    Refused, // a count beyond the capacities, or not a readable regular file (a folder, a FIFO,
             // a device, no permission): `error` names the file and why; nothing changes
};

// Resets `rec` and reads `path` into it. A refused file leaves `rec` and `globals` as they were.
ModelOpen openModel(const std::string& path, ANTDEF& rec, ModelGlobals& globals,
                    std::string& error);

// The program-wide model record (created on first use) and the values outside it.
ANTDEF& antdef();
ModelGlobals& modelGlobals();
// Frees the program-wide model record (the main window's close).
void freeAntdef();
