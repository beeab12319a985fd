// The viewer module: the drawing parts, for the program to load when one of them runs.
#include "drawingmodes.h"

extern "C" __attribute__((visibility("default"))) const DrawingEntry* vireoDrawingEntry() {
    static const DrawingEntry entry{kDrawingEntryVersion,    drawingExportImageHelp,
                                    drawingExportFramesHelp, runDrawingExportImage,
                                    runDrawingExportFrames,  runViewerWindow};
    return &entry;
}
