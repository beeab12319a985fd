// The drawing parts from the viewer module, loaded the first time one of them is asked for.
#include "drawingmodes.h"
#include "dumpentry.h"

#include "modeargs.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// The entry of the module `file` beside the program, or in ../lib/vireo/ of an installed one,
// checked by its version; null with `error`.
template <class Entry>
const Entry* loadEntry(const char* file, const char* symbol, int version, std::string& error) {
    static const Entry* entry = nullptr;
    static std::string failure;
    if (entry || !failure.empty()) {
        error = failure;
        return entry;
    }
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    const fs::path dir = ec ? fs::path(".") : exe.parent_path();
    std::string tried;
    for (const fs::path& p : {dir / file, dir / ".." / "lib" / "vireo" / file}) {
        if (!fs::exists(p, ec))
            continue;
        void* handle = ::dlopen(p.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = ::dlerror();
            tried = p.string() + ": " + (why ? why : "cannot be loaded");
            continue;
        }
        using Get = const Entry* (*)();
        auto get = reinterpret_cast<Get>(::dlsym(handle, symbol));
        const Entry* e = get ? get() : nullptr;
        if (e && e->version == version) {
            entry = e;
            return entry;
        }
        tried = p.string() + ": not a module of this program";
    }
    failure = std::string("vireo: cannot load the module ") + file + " (" +
              (tried.empty() ? std::string("it is missing beside the program") : tried) + ")";
    error = failure;
    return nullptr;
}

const DrawingEntry* drawing(std::string& error) {
    return loadEntry<DrawingEntry>(kDrawingModuleName, kDrawingEntrySymbol, kDrawingEntryVersion,
                                   error);
}

} // namespace

std::string drawingExportImageHelp() {
    std::string error;
    const DrawingEntry* e = drawing(error);
    return e ? e->exportImageHelp() : "          (" + error + ")\n";
}

std::string drawingExportFramesHelp() {
    std::string error;
    const DrawingEntry* e = drawing(error);
    return e ? e->exportFramesHelp() : "          (" + error + ")\n";
}

int runDrawingExportImage(const std::vector<std::string>& args) {
    std::string error;
    const DrawingEntry* e = drawing(error);
    return e ? e->exportImage(args) : failWith(error);
}

int runDrawingExportFrames(const std::vector<std::string>& args) {
    std::string error;
    const DrawingEntry* e = drawing(error);
    return e ? e->exportFrames(args) : failWith(error);
}

int runViewerWindow(char* argv0, const std::vector<std::string>& files) {
    std::string error;
    const DrawingEntry* e = drawing(error);
    return e ? e->viewer(argv0, files) : failWith(error);
}

std::string calculateModeHelp() {
    std::string error;
    const CalcEntry* e =
        loadEntry<CalcEntry>(kCalcModuleName, kCalcEntrySymbol, kCalcEntryVersion, error);
    return e ? e->help() : "          (" + error + ")\n";
}

int runCalculateMode(const std::vector<std::string>& args) {
    std::string error;
    const CalcEntry* e =
        loadEntry<CalcEntry>(kCalcModuleName, kCalcEntrySymbol, kCalcEntryVersion, error);
    return e ? e->run(args) : failWith(error);
}

// The program's own definition of field/'s reader: the one in the library calls HDF5 (and is
// left out of the program for that), the module's is that one.
DumpFileStatus readOpenEmsDumpFile(const std::string& path, OpenEmsDump& out, std::string& error) {
    std::string failure;
    const DumpEntry* e =
        loadEntry<DumpEntry>(kDumpModuleName, kDumpEntrySymbol, kDumpEntryVersion, failure);
    if (!e) {
        error = failure.substr(failure.find(':') + 2); // without "vireo: "
        return DumpFileStatus::Broken;
    }
    return e->read(path, out, error);
}
