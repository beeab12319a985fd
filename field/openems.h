#pragma once
// openEMS frequency-domain field dumps: what a dump file holds once its HDF5 layer is read, the
// checks on it, the regular grid it is shown on (resampled when its mesh is not uniform), the
// power of the feed port from its probe files, and the points made of it. No HDF5 here: the
// file layer (openemsdump.h) fills OpenEmsDump, so all of this is tested and fuzzed directly.

#include "fieldstore.h"
#include "pointarray.h"

#include <array>
#include <complex>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What one dump file holds, as its HDF5 layer found it.
struct OpenEmsDump {
    double version = 0;                       // the root attribute openEMS_HDF5_version
    std::vector<std::string> meshNames;       // the datasets of /Mesh
    std::array<std::vector<double>, 3> lines; // /Mesh/x, y, z (metres) when those are the names
    bool timeDomain = false;                  // /FieldData/TD is there
    bool frequencyDomain = false;             // /FieldData/FD is there
    std::vector<double> frequencies;          // Hz, the attribute of /FieldData/FD
    std::size_t frequencyIndex = 0;           // the pair f<n>_real / f<n>_imag read
    // Dims of the pair as C sees them: [component][z][y][x]; empty when not read.
    std::vector<uint64_t> dims;
    std::vector<float> re, im; // components x, y, z one after the other, x fastest
};

// What the file's name says it holds.
enum class DumpQuantity { E, H, Unknown };

// From the file name's stem: "E", "E-plane", "E_dump", "field-E", "field_e" count as E (and the
// same with H); a stem that names another quantity (J, SAR, ...) or none is Unknown.
DumpQuantity quantityOfDumpName(std::string_view path);

// The usual name of the other field's dump beside `path` (E.h5 beside H.h5, E-plane.h5 beside
// H-plane.h5), or empty when the name does not follow the usual naming.
std::string partnerDumpName(std::string_view path);

// Empty when the dump is one this reader knows (layout 0.2, a Cartesian mesh, a frequency-domain
// vector field whose dims match the mesh); else what is wrong, in words for a message.
std::string checkOpenEmsDump(const OpenEmsDump& d);

// What the simulation's own setup (the openEMS XML that the Matlab and Octave interface keeps in
// the simulation folder, or a script's Write2XML) says of a dump: its DumpType and DumpMode.
struct DumpSetup {
    long type = -1, mode = -1;
};
// The attributes of the <DumpBox> element named `name` in `xml`, if there is one.
std::optional<DumpSetup> dumpSetupIn(std::string_view xml, std::string_view name);
// Empty when the setup is of an E (10) or H (11) frequency-domain dump at the mesh nodes (mode 1)
// of the field `byName` says; else why not, in words for a message.
std::string checkDumpSetup(const DumpSetup& s, DumpQuantity byName);

// The grid a dump is shown on.
struct DumpGridPlan {
    GridSpec grid;          // axes only
    bool resampled = false; // the mesh is not uniform (or a step was asked)
    double step = 0;        // metres, the step asked or chosen (resampled only)
};

// Whether the lines of an axis are evenly spaced (within a small part of a step, as float32
// coordinates are).
bool uniformLines(const std::vector<double>& lines);

// The finest step between two neighbouring lines on any axis (0 when every axis has one line).
double finestStep(const std::array<std::vector<double>, 3>& lines);

// The grid for a checked dump: its own lines when they are uniform and no step is asked, else a
// regular grid over the same extent whose step is `step` (0: the finest step of the mesh) or a
// little less, so that it ends on the last line. False with `error` when the step is not a
// positive number or the grid would have more points than an int32 counts.
bool planDumpGrid(const std::array<std::vector<double>, 3>& lines, double step, DumpGridPlan& out,
                  std::string& error);

// The points of a checked dump on `plan`'s grid, each value times `scale`, interpolated
// trilinearly on the complex components where the grid is resampled (on every core). Phases in
// degrees. Throws std::bad_alloc when the memory cannot be had.
void dumpPoints(const OpenEmsDump& d, const DumpGridPlan& plan, double scale, PointArray& out,
                Extremes& ext);

// A probe file of openEMS: "%" comment lines, then time (s) and value, one pair a line.
struct ProbeSignal {
    std::vector<double> t, v;
};
// False with `error` (with the line number) when the text is not such a table or has fewer than
// two rows or times that do not rise evenly.
bool parseProbeFile(std::string_view text, ProbeSignal& out, std::string& error);

// The one-sided transform that openEMS applies to its dumps: 2 dt sum x(t_n) e^(-j w t_n).
std::complex<double> probeTransform(const ProbeSignal& s, double hz);

// The feed port's accepted power at `hz`, 1/2 Re(U I*), from its voltage and current probes.
// Empty with `error` when the two do not belong together or to a dump at that frequency (other
// time steps or lengths, a frequency beyond what their sampling resolves, no power at all).
std::optional<double> portAcceptedPower(const ProbeSignal& u, const ProbeSignal& i, double hz,
                                        std::string& error);
