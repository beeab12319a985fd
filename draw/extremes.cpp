/*
 * Picks the field's current maximum and minimum from the selected plane, the whole set or a 0 to 1
 * default, then derives LinTop and the scale range from them and marks the plot axes dirty.
 */
#include "extremes.h"

#include "grid.h"

double UpdateScaleExtremes(FieldStore& store, TVRDRAW& engine, bool selectedSlice) {
    if (!store.anyLoaded) {
        store.currentMax = 1.0;
        store.currentMin = 0;
    } else if (selectedSlice && !store.currentPoints().empty()) {
        const PlaneExtremes x = planeExtremes(store, engine.ValueRule);
        store.currentMax = x.max;
        store.currentMin = x.min;
        engine.SetScaleRange(store.currentMin, store.currentMax);
    } else if (engine.ValueRule && store.currentSet().points.size() > 0) {
        const PlaneExtremes x = setExtremes(store, engine.ValueRule);
        store.currentMax = x.max;
        store.currentMin = x.min;
    } else {
        const FieldSet& s = store.currentSet();
        store.currentMax = s.max;
        store.currentMin = s.min;
    }
    engine.PlotAxesDirty = true;
    // Normalized keeps the maximum itself as the top; the scale range gets the stored extremes
    // either way.
    engine.LinTop = engine.Normalized ? store.currentMax : NiceTop(store.currentMax);
    engine.SetScaleRange(store.currentMin, store.currentMax);
    return engine.LinTop;
}
