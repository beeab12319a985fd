// The calculation module: --calculate, for the program to load when it runs.
#include "calculatecmd.h"
#include "drawingmodes.h"

extern "C" __attribute__((visibility("default"))) const CalcEntry* vireoCalcEntry() {
    static const CalcEntry entry{kCalcEntryVersion, calculateHelp, runCalculate};
    return &entry;
}
