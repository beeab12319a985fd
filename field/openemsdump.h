#pragma once
// The HDF5 layer of openEMS field dumps: the file's groups, attributes and datasets read into an
// OpenEmsDump, which openems.h checks and turns into points.

#include "openems.h"

#include <string>

enum class DumpFileStatus { Read, NotMine, Broken };

// Reads the dump `path` (the first frequency's field data). NotMine: not an HDF5 file, or one
// that openEMS did not write; Broken: an openEMS dump that cannot be read whole (truncated,
// damaged). `error` says why, without the file name. The field data are read only when their
// size agrees with the file's and fits in memory.
DumpFileStatus readOpenEmsDumpFile(const std::string& path, OpenEmsDump& out, std::string& error);
