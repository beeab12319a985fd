// Main window: the settings of the recent files and of the dB range, each in a section of its
// own beside the settings file's other keys.
#include "vireoform.h"

#include "inifile.h"

#include <cmath>

namespace {

constexpr const char* kDbRange = "DbRange";

} // namespace

void TVireoForm::readEverydaySettings(const TIniFile& ini) {
    // "Bottom": the bottom of the dB scales in dB below the maximum (negative), 0 for the
    // data's own range. Anything else reads as the default.
    const double bottom = ini.ReadFloat(kDbRange, "Bottom", 0);
    if (Engine)
        Engine->DbRange = bottom < 0 && bottom >= -1000 ? -bottom : 0;
}

void TVireoForm::writeEverydaySettings(TIniFile& ini) {
    // The data's own range is the default: it adds no section to a file without one.
    const double range = Engine ? Engine->DbRange : 0;
    if (range > 0 || ini.SectionExists(kDbRange))
        ini.WriteFloat(kDbRange, "Bottom", range > 0 ? -range : 0.0);
}
