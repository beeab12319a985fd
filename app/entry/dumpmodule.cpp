// The HDF5 module: the openEMS dump reader, for the program to load when it reads a dump.
#include "drawingmodes.h"
#include "dumpentry.h"

extern "C" __attribute__((visibility("default"))) const DumpEntry* vireoDumpEntry() {
    static const DumpEntry entry{kDumpEntryVersion, readOpenEmsDumpFile};
    return &entry;
}
