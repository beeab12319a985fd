// The viewer module: the drawing parts, for the program to load when one of them runs.
#include "drawingmodes.h"
#include "moduleguard.h"

namespace {

// guardedText turns an exception into an empty text, so the caller prints no help lines for that
// mode.
std::string exportImageHelp() {
    return guardedText(drawingExportImageHelp);
}
std::string exportFramesHelp() {
    return guardedText(drawingExportFramesHelp);
}
// Capturing by reference is enough, as guardedMode calls the lambda before it returns.
int exportImage(const std::vector<std::string>& args) {
    return guardedMode([&] { return runDrawingExportImage(args); });
}
int exportFrames(const std::vector<std::string>& args) {
    return guardedMode([&] { return runDrawingExportFrames(args); });
}
int viewer(char* argv0, const std::vector<std::string>& files) {
    return guardedMode([&] { return runViewerWindow(argv0, files); });
}

} // namespace

extern "C" __attribute__((visibility("default"))) const DrawingEntry* vireoDrawingEntry() {
    // The initialisers follow the field order of DrawingEntry. The object is static because the
    // loader keeps the pointer for later calls.
    static const DrawingEntry entry{kDrawingEntryVersion, exportImageHelp, exportFramesHelp,
                                    exportImage,          exportFrames,    viewer};
    return &entry;
}
