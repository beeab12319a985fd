#pragma once
// Opening a field file by its extension, as the Open command does.

#include "fieldstore.h"

#include <optional>
#include <string>

enum class FileFormat { Vrd, Csv, Wzk, NecReport, OpenEms };

// By the lower-case extension: ".vrd", ".csv", ".wzk", ".h5" and ".hdf5" (openEMS dumps);
// anything else is a NEC report.
FileFormat formatForName(const std::string& name);

// Empty for a field file; for an antenna model (.wzk) or a NEC-2 deck (.nec), which only a
// calculation turns into a field, the one-line refusal of a mode that loads field files.
std::string modelRefusal(const std::string& name);

// Loads `name` into `store`; an antenna model or deck is refused with modelRefusal(). On failure
// returns false with a one-line message that names the file and what is wrong, and the store is
// exactly as it was.
bool loadFieldFile(FieldStore& store, const std::string& name, std::string& error);

// What a load found out about the field beyond its points, for the caption, the readout and the
// exposure's default frequency.
struct FieldFileInfo {
    std::optional<double> mhz; // the frequency the field was computed at, when the file says
    std::string amplitudes;    // "peak", or "as dumped" (openEMS values not scaled to a power)
    std::string note;          // for the caption and readout ("resampled to 10 mm"), or empty
};

// loadFieldFile, and what the file says beyond its points. `second` is a second file of the same
// field (an openEMS H dump beside the E dump given first), or empty; openEMS dumps follow
// openEmsOptions().
bool loadFieldFile(FieldStore& store, const std::string& name, const std::string& second,
                   std::string& error, FieldFileInfo* info);
