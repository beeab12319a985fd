// The view moves while the mouse turns it or a bar is held (zoom, slices); the
// engine draws those frames from reduced lists, and the full picture again once it stops. A Z
// step that no mouse holds (keys, wheel, step buttons) builds its full lists at once: the still
// frame draws them from buffer objects, with no display list to compile, so there is nothing
// to wait for.
#include "viewmotion.h"

#include "fieldstore.h"
#include "glpanel.h"
#include "vireoform.h"
#include "widgets.h"

#include <utility>

void ViewMotion::connectBars() {
    for (TTrackBar2* bar : {m_w.ZoomTB, m_w.XSliceTB, m_w.YSliceTB, m_w.ZSliceTB}) {
        if (!bar)
            continue;
        connect(bar, &QSlider::sliderPressed, this, &ViewMotion::begin);
        connect(bar, &QSlider::sliderReleased, this, &ViewMotion::end);
    }
    m_w.VRGLPan->beforeGrab = [this] { settle(); };
}

bool ViewMotion::held() const {
    if (m_w.Dragging)
        return true;
    for (TTrackBar2* bar : {m_w.ZoomTB, m_w.XSliceTB, m_w.YSliceTB, m_w.ZSliceTB})
        if (bar && bar->isSliderDown())
            return true;
    return false;
}

// A drag or a held bar starts: the lists a held step left are built first; the motion
// then goes on until the release.
void ViewMotion::begin() {
    settle();
    follow();
}

void ViewMotion::follow() {
    if (!m_w.Engine || m_w.Mode2D || m_w.m_closed)
        return;
    if (fullListsStale && !m_w.Engine->MotionReduces(m_w.ZoomFactor)) {
        // The full lists are drawn while moving at this zoom: they must be of the shown level.
        fullListsStale = false;
        buildFullLists();
    }
    const FieldStore& s = fieldStore();
    const PlaneIndices sp = planeIndices(s.cut, s.slice);
    m_w.Engine->BeginMotion(s.currentPoints(), sp.col, sp.row, sp.level, s.anyLoaded,
                            m_w.ZoomFactor);
}

void ViewMotion::end() {
    settle();
}

void ViewMotion::settle() {
    if (!m_w.Engine || m_w.m_closed)
        return;
    const bool stale = std::exchange(fullListsStale, false);
    const bool ends = m_w.Engine->Moving() && !held();
    if (!stale && !ends)
        return;
    if (ends)
        m_w.Engine->EndMotion();
    if (stale)
        buildFullLists();
    m_w.RedrawView(); // the still picture, from the full lists
}

void ViewMotion::buildFullLists() {
    const FieldStore& s = fieldStore();
    const PlaneIndices sp = planeIndices(s.cut, s.slice);
    m_w.Engine->BuildLists(s.currentPoints(), sp.col, sp.row, sp.level, s.anyLoaded);
}

// A step of a held Z bar on a grid that the moving view draws reduced: everything BuildLists
// makes except the full surface, which waits for the release; the frames meanwhile show the
// reduced surface of the new level.
bool ViewMotion::sliceDeferred(TTrackBar2* bar) {
    if (!m_w.Engine || m_w.Mode2D || m_w.m_closed || !bar->isSliderDown() ||
        !m_w.Engine->MotionReduces(m_w.ZoomFactor))
        return false;
    const FieldStore& s = fieldStore();
    m_w.Engine->ZSlice = planeIndices(s.cut, s.slice).level;
    m_w.Engine->BuildCordBox();
    m_w.Engine->BuildDigits();
    m_w.Engine->BuildColScale();
    fullListsStale = true;
    return true;
}

void TVireoForm::settleView() {
    m_motion->settle();
}
