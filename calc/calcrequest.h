#pragma once
// The calculation request ("temp.vrdt", the 88 bytes of a GridSpec), the solver's command line
// and the check that a run wrote its result. Toolkit-free.

#include "records.h"

#include <cstdint>
#include <string>
#include <vector>

// Program-wide calculation state: the request last prepared or sent, and the cancel flag.
struct CalcState {
    GridSpec request;
    bool cancel = false;
};
CalcState& calcState();

// "temp.vrdt" in the folder of `path` (a model file or the executable).
std::string requestPathBeside(const std::string& path);

// Writes the 88 bytes of `request` to `path`. On failure `error` names the file and the reason.
bool writeRequest(const std::string& path, const GridSpec& request, std::string& error);
// Reads an 88-byte request (what a solver does).
bool readRequest(const std::string& path, GridSpec& request, std::string& error);

// A program and its arguments, started without a shell.
struct SolverCommand {
    std::string program;
    std::vector<std::string> arguments;
};

// The maker's solver: `envSolver` when it is set and not empty, else the program's folder +
// "VRSolver32.exe".
std::string makerSolverPath(const std::string& programDir, const char* envSolver);

// The solver for a model: vireo-nec2c beside the program (or VIREO_DECK_SOLVER) for a NEC-2
// deck (.nec), the maker's
// (makerSolverPath with VIREO_SOLVER) for a .wzk model.
std::string solverFor(const std::string& model, const std::string& programDir);

// The solver receives the model path as its first argument and the result path as its second,
// each as one argument whatever it contains.
SolverCommand solverCommand(const std::string& program, const std::string& model,
                            const std::string& result);

// What lies at a path, to tell a file a run wrote from one that was there before.
struct FileStamp {
    bool exists = false;
    uint64_t device = 0, inode = 0;
    int64_t size = 0;
    int64_t mtimeNs = 0, ctimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp stampOf(const std::string& path);

// True when a file lies at the path after the run and it is not the one that lay there before.
bool writtenBetween(const FileStamp& before, const FileStamp& after);

// The header of a result file, read without blocking on a FIFO; false with a message when it is
// not a regular file of at least a header's size.
bool readResultHeader(const std::string& path, VrdHeader& header, std::string& error);

// How a result differs from its request: its kind (1 E, 2 H, 3 both, against the request's 0, 1,
// 2), its counts, its extents and its power, as one line ("the kind is H, E was asked; ..."); empty
// when it is what was asked. Extents count as equal within a millionth of the axis' size.
std::string resultMismatch(const GridSpec& request, const VrdHeader& result);
