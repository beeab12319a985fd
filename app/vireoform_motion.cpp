// Main window: the view moves while the mouse turns it or a bar is held (zoom, slices); the
// engine draws those frames from reduced lists, and the full picture again once it stops.
#include "vireoform.h"

#include "fieldstore.h"
#include "widgets.h"

void TVireoForm::connectViewMotion() {
    for (TTrackBar2* bar : {ZoomTB, XSliceTB, YSliceTB, ZSliceTB}) {
        if (!bar)
            continue;
        connect(bar, &QSlider::sliderPressed, this, &TVireoForm::beginViewMotion);
        connect(bar, &QSlider::sliderReleased, this, &TVireoForm::endViewMotion);
    }
}

void TVireoForm::beginViewMotion() {
    if (!Engine || Mode2D || m_closed)
        return;
    const FieldStore& s = fieldStore();
    Engine->BeginMotion(s.currentPoints(), s.slice.x, s.slice.y, s.slice.z, s.anyLoaded,
                        ZoomFactor);
}

void TVireoForm::endViewMotion() {
    if (!Engine || !Engine->Moving())
        return;
    Engine->EndMotion();
    if (m_fullListsStale) {
        m_fullListsStale = false;
        rebuildLists();
    }
    RedrawView(); // the still picture, from the full lists
}

// A held Z bar: everything BuildLists makes except the full surface, which waits for the
// release; the frames meanwhile show the reduced surface of the new level.
bool TVireoForm::sliceListsWhileHeld(TTrackBar2* bar) {
    if (!bar->isSliderDown() || Mode2D || !Engine->MotionReduces(ZoomFactor))
        return false;
    const FieldStore& s = fieldStore();
    Engine->ZSlice = s.slice.z;
    Engine->BuildCordBox();
    Engine->BuildDigits();
    Engine->BuildColScale();
    m_fullListsStale = true;
    return true;
}
