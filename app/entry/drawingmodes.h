#pragma once
// The parts of the program that draw: the window, --export-image and --export-frames. They need
// Qt's widgets and OpenGL, which the other modes do without: the program itself loads them only
// when one of these runs (from the viewer module beside it), so a mode that draws nothing
// starts as fast as a program of its own. The tests and benchmarks link them directly.

#include <string>
#include <vector>

std::string drawingExportImageHelp();
std::string drawingExportFramesHelp();
int runDrawingExportImage(const std::vector<std::string>& args);
int runDrawingExportFrames(const std::vector<std::string>& args);
// The main window with the files of the command line; returns the exit status.
int runViewerWindow(char* argv0, const std::vector<std::string>& files);

// The entry of the viewer module: the functions above, as the module was built with them.
struct DrawingEntry {
    int version;
    std::string (*exportImageHelp)();
    std::string (*exportFramesHelp)();
    int (*exportImage)(const std::vector<std::string>& args);
    int (*exportFrames)(const std::vector<std::string>& args);
    int (*viewer)(char* argv0, const std::vector<std::string>& files);
};
inline constexpr int kDrawingEntryVersion = 1;
// The module's one exported symbol, a function returning its DrawingEntry.
inline constexpr const char* kDrawingEntrySymbol = "vireoDrawingEntry";
// The module's file name, looked for beside the program and then in ../lib/vireo/.
inline constexpr const char* kDrawingModuleName = "vireo-view.so";

// --calculate, which needs Qt's core library (its processes and timers) and nothing else that
// draws: from the calculation module beside the program, so that the modes that read and write
// files load no Qt at all.
std::string calculateModeHelp();
int runCalculateMode(const std::vector<std::string>& args);

struct CalcEntry {
    int version;
    std::string (*help)();
    int (*run)(const std::vector<std::string>& args);
};
inline constexpr int kCalcEntryVersion = 1;
inline constexpr const char* kCalcEntrySymbol = "vireoCalcEntry";
inline constexpr const char* kCalcModuleName = "vireo-calc.so";

// The HDF5 layer of the openEMS import (readOpenEmsDumpFile, the one function of field/ that
// calls the HDF5 library, which brings some thirty libraries of its own): the program's own
// definition loads it from this module the first time a dump is read.
struct DumpEntry;
inline constexpr int kDumpEntryVersion = 1;
inline constexpr const char* kDumpEntrySymbol = "vireoDumpEntry";
inline constexpr const char* kDumpModuleName = "vireo-hdf5.so";
