// The phase of the components feature on a stand-in host, without a window: a new phase of the
// instantaneous field is drawn at once, unless the caller draws the picture itself (an export
// drew each of its frames twice).
#include "apptest.h"
#include "componentsfeature.h"
#include "standinhost.h"

#include <gtest/gtest.h>

TEST(ComponentsFeature, ANewPhaseIsDrawnOnceOrLeftToTheCaller) {
    StandInHost host;
    ComponentsFeature feature{host};
    feature.build();
    feature.languageChanged();
    FieldStore& s = host.store();
    GridSpec g;
    g.xStart = g.yStart = -1;
    g.xStop = g.yStop = 1;
    g.nx = g.ny = 2;
    g.nz = 1;
    s.e.grid = g;
    s.e.points = PointArray(4);
    for (std::size_t i = 0; i < 4; ++i)
        s.e.points[i] = FieldPoint{.x = i % 2 ? 1.0 : -1.0,
                                   .y = i < 2 ? -1.0 : 1.0,
                                   .ampX = 1.0 + double(i),
                                   .phaseX = 30.0 * double(i),
                                   .magnitude = 1.0 + double(i)};
    s.e.max = 4;
    s.e.loaded = s.anyLoaded = true;
    makeSetCurrent(s, false);
    feature.shownSetChanged();
    feature.setComponent(FieldComponent::Instantaneous);
    ASSERT_EQ(feature.component(), FieldComponent::Instantaneous);

    struct Step {
        double deg;
        bool draw;
        int lists, redraws; // added by the step
    } steps[] = {
        {90, true, 1, 1},   // the views follow: new lists, one picture
        {180, false, 1, 0}, // new lists, the picture left to the caller
        {180, true, 0, 0},  // the same phase: nothing to do
        {270, true, 1, 1},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.deg);
        const int lists = host.listsBuilt, redraws = host.redraws;
        feature.setPhase(st.deg, st.draw);
        EXPECT_EQ(feature.phase(), st.deg);
        EXPECT_EQ(host.listsBuilt - lists, st.lists);
        EXPECT_EQ(host.redraws - redraws, st.redraws);
    }
}
