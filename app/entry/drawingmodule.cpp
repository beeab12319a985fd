// The drawing parts from the viewer module, loaded the first time one of them is asked for.
#include "drawingmodes.h"

#include "modeargs.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// The module beside the program, or in ../lib/vireo/ of an installed one; null with `error`.
const DrawingEntry* loadEntry(std::string& error) {
    static const DrawingEntry* entry = nullptr;
    static std::string failure;
    if (entry || !failure.empty()) {
        error = failure;
        return entry;
    }
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    const fs::path dir = ec ? fs::path(".") : exe.parent_path();
    std::string tried;
    for (const fs::path& p :
         {dir / kDrawingModuleName, dir / ".." / "lib" / "vireo" / kDrawingModuleName}) {
        if (!fs::exists(p, ec))
            continue;
        void* handle = ::dlopen(p.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = ::dlerror();
            tried = p.string() + ": " + (why ? why : "cannot be loaded");
            continue;
        }
        using Get = const DrawingEntry* (*)();
        auto get = reinterpret_cast<Get>(::dlsym(handle, kDrawingEntrySymbol));
        const DrawingEntry* e = get ? get() : nullptr;
        if (e && e->version == kDrawingEntryVersion) {
            entry = e;
            return entry;
        }
        tried = p.string() + ": not the viewer module of this program";
    }
    failure = "vireo: cannot load the viewer module (" +
              (tried.empty() ? std::string(kDrawingModuleName) + " is missing beside the program"
                             : tried) +
              ")";
    error = failure;
    return nullptr;
}

} // namespace

std::string drawingExportImageHelp() {
    std::string error;
    const DrawingEntry* e = loadEntry(error);
    return e ? e->exportImageHelp() : "          (" + error + ")\n";
}

std::string drawingExportFramesHelp() {
    std::string error;
    const DrawingEntry* e = loadEntry(error);
    return e ? e->exportFramesHelp() : "          (" + error + ")\n";
}

int runDrawingExportImage(const std::vector<std::string>& args) {
    std::string error;
    const DrawingEntry* e = loadEntry(error);
    return e ? e->exportImage(args) : failWith(error);
}

int runDrawingExportFrames(const std::vector<std::string>& args) {
    std::string error;
    const DrawingEntry* e = loadEntry(error);
    return e ? e->exportFrames(args) : failWith(error);
}

int runViewerWindow(char* argv0, const std::vector<std::string>& files) {
    std::string error;
    const DrawingEntry* e = loadEntry(error);
    return e ? e->viewer(argv0, files) : failWith(error);
}
