// Main window: the view moves while the mouse turns it or a bar is held (zoom, slices); the
// engine draws those frames from reduced lists, and the full picture again once it stops. A Z
// step that no mouse holds (keys, wheel, step buttons) builds its full lists at once: the still
// frame draws them from buffer objects, with no display list to compile, so there is nothing
// to wait for.
#include "vireoform.h"

#include "fieldstore.h"
#include "glpanel.h"
#include "widgets.h"

#include <utility>

void TVireoForm::connectViewMotion() {
    for (TTrackBar2* bar : {ZoomTB, XSliceTB, YSliceTB, ZSliceTB}) {
        if (!bar)
            continue;
        connect(bar, &QSlider::sliderPressed, this, &TVireoForm::beginViewMotion);
        connect(bar, &QSlider::sliderReleased, this, &TVireoForm::endViewMotion);
    }
    VRGLPan->beforeGrab = [this] { settleView(); };
}

bool TVireoForm::heldMotion() const {
    if (Dragging)
        return true;
    for (TTrackBar2* bar : {ZoomTB, XSliceTB, YSliceTB, ZSliceTB})
        if (bar && bar->isSliderDown())
            return true;
    return false;
}

// A drag or a held bar starts: the lists a held step left are built first; the motion
// then goes on until the release.
void TVireoForm::beginViewMotion() {
    settleView();
    followViewMotion();
}

void TVireoForm::followViewMotion() {
    if (!Engine || Mode2D || m_closed)
        return;
    if (m_fullListsStale && !Engine->MotionReduces(ZoomFactor)) {
        // The full lists are drawn while moving at this zoom: they must be of the shown level.
        m_fullListsStale = false;
        buildFullLists();
    }
    const FieldStore& s = fieldStore();
    Engine->BeginMotion(s.currentPoints(), s.slice.x, s.slice.y, s.slice.z, s.anyLoaded,
                        ZoomFactor);
}

void TVireoForm::endViewMotion() {
    settleView();
}

void TVireoForm::settleView() {
    if (!Engine || m_closed)
        return;
    const bool stale = std::exchange(m_fullListsStale, false);
    const bool ends = Engine->Moving() && !heldMotion();
    if (!stale && !ends)
        return;
    if (ends)
        Engine->EndMotion();
    if (stale)
        buildFullLists();
    RedrawView(); // the still picture, from the full lists
}

void TVireoForm::buildFullLists() {
    const FieldStore& s = fieldStore();
    Engine->BuildLists(s.currentPoints(), s.slice.x, s.slice.y, s.slice.z, s.anyLoaded);
}

// A step of a held Z bar on a grid that the moving view draws reduced: everything BuildLists
// makes except the full surface, which waits for the release; the frames meanwhile show the
// reduced surface of the new level.
bool TVireoForm::sliceListsDeferred(TTrackBar2* bar) {
    if (!Engine || Mode2D || m_closed || !bar->isSliderDown() || !Engine->MotionReduces(ZoomFactor))
        return false;
    const FieldStore& s = fieldStore();
    Engine->ZSlice = s.slice.z;
    Engine->BuildCordBox();
    Engine->BuildDigits();
    Engine->BuildColScale();
    m_fullListsStale = true;
    return true;
}
