// The calculation module: --calculate, for the program to load when it runs.
#include "calculatecmd.h"
#include "drawingmodes.h"
#include "moduleguard.h"

namespace {

std::string help() {
    return guardedText(calculateHelp);
}
int run(const std::vector<std::string>& args) {
    return guardedMode([&] { return runCalculate(args); });
}

} // namespace

extern "C" __attribute__((visibility("default"))) const CalcEntry* vireoCalcEntry() {
    static const CalcEntry entry{kCalcEntryVersion, help, run};
    return &entry;
}
