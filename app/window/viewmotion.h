#pragma once
// The view moves while the mouse turns it or a bar is held (zoom, slices): the engine draws
// those frames from reduced lists, and the full picture again once it stops.

#include <QObject>

class TTrackBar2;
class TVireoForm;

class ViewMotion : public QObject {
public:
    explicit ViewMotion(TVireoForm& w) : m_w(w) {}

    void connectBars(); // the bars' press and release, the panel's grabs
    void begin();       // a drag or a held bar starts
    void follow();      // the reduced lists follow a change while moving
    void end();
    bool held() const; // the mouse holds the view moving (a drag, a bar held)
    // The still picture at once (the window's settleView).
    void settle();
    // A step of a held Z bar on a grid that the moving view draws reduced: true when the full
    // surface waits for the release.
    bool sliceDeferred(TTrackBar2* bar);
    void buildFullLists();
    bool fullListsStale = false; // held Z steps left the full surface lists for the release

private:
    TVireoForm& m_w;
};
