#pragma once
// The entry of the HDF5 module (drawingmodes.h): the openEMS dump reader of field/.
#include "openemsdump.h"

#include <string>

struct DumpEntry {
    int version;
    DumpFileStatus (*read)(const std::string& path, OpenEmsDump& out, std::string& error);
};
