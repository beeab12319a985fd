#pragma once
// The display maximum after a load, a field switch, a Z move or a "Selected slice" switch.

#include "fieldstore.h"
#include "vrdraw.h"

// Sets the store's current max and min, the engine's LinTop and its scale range; returns
// LinTop. `selectedSlice`: take the extremes of the current Z plane only.
double UpdateScaleExtremes(FieldStore& store, TVRDRAW& engine, bool selectedSlice);
