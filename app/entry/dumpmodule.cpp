// The HDF5 module: the openEMS dump reader, for the program to load when it reads a dump.
#include "drawingmodes.h"
#include "dumpentry.h"

#include <exception>
#include <new>

namespace {

// Nothing thrown leaves the module (moduleguard.h says why).
DumpFileStatus read(const std::string& path, OpenEmsDump& out, std::string& error) noexcept {
    try {
        return readOpenEmsDumpFile(path, out, error);
    } catch (const std::bad_alloc&) {
        error = "not enough memory to read the dump";
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "an unknown error";
    }
    return DumpFileStatus::Broken;
}

} // namespace

extern "C" __attribute__((visibility("default"))) const DumpEntry* vireoDumpEntry() {
    static const DumpEntry entry{kDumpEntryVersion, read};
    return &entry;
}
