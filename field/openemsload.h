#pragma once
// Opening openEMS field dumps into the store: the E dump, the H dump or both (given, or found
// beside the one given under the usual name), scaled to an input power from the feed port's
// probe files, on a regular grid.

#include "fieldstore.h"

#include <optional>
#include <string>

// What the user chose for the dumps that are opened (the command line's --resample and
// --input-power, the window's dialog).
struct OpenEmsOptions {
    double resampleStep = 0;     // metres; 0: the mesh as it is when uniform, else its finest step
    std::optional<double> power; // W: the input power to scale to (a port was found), or the
                                 // power the values as dumped stand for (none was)
};

// The process-wide choice that every open of a dump follows.
OpenEmsOptions& openEmsOptions();

// The input power a dump with a port is scaled to when none is stated, as a calculation's.
inline constexpr double kDefaultDumpPower = 100;

// What an open found out about the field beyond its points.
struct OpenEmsNotes {
    double mhz = 0;              // the dump's frequency
    std::size_t frequencies = 1; // in the dump; the first is read
    bool scaled = false;         // to `power` through the port's probes (peak amplitudes)
    double acceptedPower = 0;    // W, of the simulation's excitation (scaled only)
    bool resampled = false;
    double step = 0;          // metres (resampled only)
    std::string eFile, hFile; // the dumps read (empty: that field was not)
    std::string portFiles;    // the probe files used (scaled only)
};

// True for a name that opens as an openEMS dump: ".h5" or ".hdf5".
bool isOpenEmsDumpName(const std::string& name);

// Loads the dump `first` (and `second`, or else the partner beside `first` under the usual name,
// if there is one) into `store`; the field of `first` is made current. On failure returns false
// with a one-line message that names the file and what is wrong, and the store is exactly as it
// was.
bool loadOpenEmsDumps(FieldStore& store, const std::string& first, const std::string& second,
                      const OpenEmsOptions& options, OpenEmsNotes& notes, std::string& error);

// One line for a caption or a readout: "resampled to 10 mm" and the like; empty when there is
// nothing to say.
std::string openEmsCaptionNote(const OpenEmsNotes& notes);
