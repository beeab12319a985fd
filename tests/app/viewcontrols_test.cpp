// The view controls of the main window, driven with input events on the real window.
#include "apptest.h"

#include "glpanel.h"
#include "setcolorform.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// A shown window with `file` opened interactively.
std::unique_ptr<TVireoForm> windowWith(const std::string& file) {
    // The window comes first, then the file goes through the same accept handler that the open
    // dialog uses. A failed load is reported with EXPECT because ASSERT cannot be used in a
    // function that returns a value, so the caller still gets a window.
    auto w = openWindow();
    w->FileOpen1Accept(QString::fromStdString(file));
    EXPECT_TRUE(fieldStore().anyLoaded) << w->LastMessage.toStdString();
    return w;
}

// A window over a 4 x 3 x 3 grid with E (1 .. 36) and H (0.01 .. 0.36).
std::unique_ptr<TVireoForm> windowWithEH(const char* name) {
    // 4 x 3 x 3 is 36 points, 12 to a Z plane: plane 0 holds E 1 to 12, plane 1 holds 13 to 24,
    // plane 2 holds 25 to 36. The expected slice values in the tests below rest on this order.
    const std::string file = (appTempDir(name) / "eh.vrd").string();
    writeVrd(file, 4, 3, 3, 100, true);
    return windowWith(file);
}

// Clicks near the left edge at half height, where a check box or radio button has its indicator.
// The centre of a wide control can lie beyond the caption, and Qt ignores a click there.
void click(QAbstractButton* b) {
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

// Both points are in the coordinates of the widget `on`. There is one single move between press
// and release, so the whole distance arrives in one step.
void drag(QWidget* on, QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mousePress(on, button, {}, from);
    QTest::mouseMove(on, to);
    QTest::mouseRelease(on, button, {}, to);
}

} // namespace

// Home and End are sent as keys to reach the ends of the bar without naming its range. The
// expected end factors are reciprocals (0.475005 x 2.105242 is 1 to six digits), so the bar zooms
// out as far as it zooms in, with factor 1 at position 50.
TEST(ViewControls, ZoomBarPositions) {
    auto w = openWindow();
    QTest::keyClick(w->ZoomTB, Qt::Key_Home);
    EXPECT_NEAR(w->ZoomFactor, 0.475005, 1e-6);
    const std::pair<int, double> zooms[] = {{50, 1.0}, {70, 1.346855}};
    for (auto [pos, factor] : zooms) {
        w->ZoomTB->setValue(pos);
        EXPECT_NEAR(w->ZoomFactor, factor, 1e-6) << pos;
    }
    QTest::keyClick(w->ZoomTB, Qt::Key_End);
    EXPECT_NEAR(w->ZoomFactor, 2.105242, 1e-6);
}

TEST(ViewControls, DragTurnsTheView) {
    auto w = windowWithEH("drag");
    // The expected angles hold for this frame size: 66 px is a tenth of the width and 48 px a
    // tenth of the height, and each is to turn the view by 90 degrees. With another size the table
    // below would be wrong, so the test stops here.
    ASSERT_EQ(w->frameGeometry().width(), 660);
    ASSERT_EQ(w->frameGeometry().height(), 480);
    TVRDRAW& e = *w->Engine;
    struct Case {
        const char* what;
        QWidget* on;
        QPoint from, delta;
        Qt::MouseButton button;
        double dElevation, dAzimuth;
    };
    const Case cases[] = {
        {"right 66 px", w->VRGLPan, {100, 100}, {66, 0}, Qt::LeftButton, 0, -90},
        {"left 66 px", w->VRGLPan, {100, 100}, {-66, 0}, Qt::LeftButton, 0, 90},
        {"down 48 px", w->VRGLPan, {100, 100}, {0, 48}, Qt::LeftButton, 90, 0},
        {"right button", w->VRGLPan, {100, 100}, {66, 48}, Qt::RightButton, 0, 0},
        // A press that a panel lets through to the window (an empty spot of the bottom or the
        // left panel) starts no drag.
        {"bottom panel", w.get(), {620, 450}, {-33, -24}, Qt::LeftButton, 0, 0},
        {"left panel",
         w->SlicePan,
         {50, w->SlicePan->height() - 4},
         {33, -24},
         Qt::LeftButton,
         0,
         0},
    };
    for (const Case& c : cases) {
        // The angles are not reset between cases, so each case is measured against its own start.
        // The first two cancel out in azimuth, while the third leaves the elevation 90 degrees
        // higher for those that follow.
        const double el = e.Elevation, az = e.Azimuth;
        drag(c.on, c.from, c.from + c.delta, c.button);
        EXPECT_NEAR(e.Elevation - el, c.dElevation, 1e-9) << c.what;
        EXPECT_NEAR(e.Azimuth - az, c.dAzimuth, 1e-9) << c.what;
        EXPECT_FALSE(w->Dragging) << c.what;
    }

    // A move after the release turns nothing.
    const double az = e.Azimuth;
    // This also shows that the release ended the drag inside the control and not just in the flag.
    QTest::mouseMove(w->VRGLPan, {300, 100});
    EXPECT_EQ(e.Azimuth, az);

    // "2D Pattern" and the 2D plot: drags do not rotate.
    w->Vp2->trigger();
    // In the 2D pattern view both angles are set to 0, so the drag is checked against 0. The same
    // distance of 66 and 48 px would turn both by 90 degrees in the normal view.
    drag(w->VRGLPan, {100, 100}, {166, 148});
    EXPECT_EQ(e.Elevation, 0);
    EXPECT_EQ(e.Azimuth, 0);
    w->Vp1->trigger();
    click(w->SliceCB);
    const double el2 = e.Elevation, az2 = e.Azimuth;
    // The GL panel is hidden while the 2D plot is on, so the handlers are called directly instead
    // of sending events to it.
    w->FormMouseDown(Qt::LeftButton, 100, 100);
    w->FormMouseMove(166, 148);
    EXPECT_EQ(e.Elevation, el2);
    EXPECT_EQ(e.Azimuth, az2);
}

TEST(ViewControls, FieldAndScaleGiveModeAndUnit) {
    auto w = windowWithEH("scale");
    TVRDRAW& e = *w->Engine;
    // Button 1 is H and button 0 is E. The H values are a hundredth of the E values, so the
    // maximum of 36 becomes 0.36.
    click(static_cast<QAbstractButton*>(w->FielRG->button(1)));
    EXPECT_TRUE(fieldStore().currentIsH);
    EXPECT_EQ(fieldStore().currentGrid.fieldKind, 1);
    EXPECT_DOUBLE_EQ(fieldStore().currentMax, 0.36);

    struct Case {
        int field, scale;
        int mode;
        const char* unit;
        QAction* item;
    };
    // The dBu scale has two modes, 2 when it is chosen with E shown and 3 when it is chosen with H
    // shown. Linear is 0 and dB is 1 for both fields. Each row clicks the field before the scale,
    // so the mode is settled with the right field in place.
    const Case cases[] = {
        {1, 2, 3, "dBuA/m", w->dBuV1}, {1, 0, 0, "A/m", w->Linear1}, {0, 0, 0, "V/m", w->Linear1},
        {0, 2, 2, "dBuV/m", w->dBuV1}, {0, 1, 1, "dB", w->dB1},
    };
    for (const Case& c : cases) {
        click(static_cast<QAbstractButton*>(w->FielRG->button(c.field)));
        click(static_cast<QAbstractButton*>(w->ScaleRG->button(c.scale)));
        EXPECT_EQ(e.ScaleMode, c.mode) << c.unit;
        EXPECT_EQ(e.UnitText, c.unit);
        EXPECT_EQ(w->CurrentUnitText(), c.unit);
        EXPECT_TRUE(c.item->isChecked()) << c.unit;
        // Normalisation applies to the linear scale only.
        EXPECT_EQ(w->NormalCB->isEnabled(), c.scale == 0) << c.unit;
        EXPECT_EQ(w->Set2->isEnabled(), c.scale == 0) << c.unit;
    }
    // Changing E/H afterwards keeps the scale mode.
    click(static_cast<QAbstractButton*>(w->ScaleRG->button(2)));
    click(static_cast<QAbstractButton*>(w->FielRG->button(1)));
    EXPECT_EQ(e.ScaleMode, 2);
    EXPECT_EQ(e.UnitText, "dBuA/m");

    // The Scale menu sets the radio group, which does the rest.
    w->Linear1->trigger();
    EXPECT_EQ(w->ScaleRG->itemIndex(), 0);
    EXPECT_EQ(e.ScaleMode, 0);
    EXPECT_EQ(e.UnitText, "A/m");
    w->dB1->trigger();
    EXPECT_EQ(w->ScaleRG->itemIndex(), 1);
    EXPECT_EQ(e.ScaleMode, 1);
}

TEST(ViewControls, FieldFallsBackToTheLoadedSet) {
    const std::string file = (appTempDir("honly") / "h.vrd").string();
    // 3 x 3 x 2 is 18 points, so H runs from 0.01 to 0.18 and there is no E set to switch to.
    writeVrd(file, 3, 3, 2, 1, /*withH=*/true, /*withE=*/false);
    auto w = windowWith(file);
    ASSERT_EQ(w->FielRG->itemIndex(), 1);
    w->Linear1->trigger();
    // With only H loaded, the click on E must be taken back: the group index, both radio buttons,
    // the store and the unit all have to stay on H. A button left checked on E would contradict
    // the data drawn.
    click(static_cast<QAbstractButton*>(w->FielRG->button(0)));
    EXPECT_EQ(w->FielRG->itemIndex(), 1);
    EXPECT_TRUE(w->FielRG->button(1)->isChecked());
    EXPECT_FALSE(w->FielRG->button(0)->isChecked());
    const FieldStore& s = fieldStore();
    EXPECT_TRUE(s.currentIsH);
    EXPECT_TRUE(s.anyLoaded);
    EXPECT_DOUBLE_EQ(s.currentPoints().front().magnitude, 0.01);
    EXPECT_EQ(w->Engine->UnitText, "A/m");
    EXPECT_DOUBLE_EQ(w->Engine->DataMax, 0.18);
}

TEST(ViewControls, NothingLoadedFieldClickShowsNoData) {
    auto w = openWindow();
    // With no set loaded at all there is nothing to fall back to, so the choice of H stays, the
    // point list is empty and the unit remains dB.
    click(static_cast<QAbstractButton*>(w->FielRG->button(1)));
    EXPECT_EQ(w->FielRG->itemIndex(), 1);
    EXPECT_FALSE(fieldStore().anyLoaded);
    EXPECT_TRUE(fieldStore().currentPoints().empty());
    EXPECT_EQ(w->Engine->UnitText, "dB");
}

TEST(ViewControls, NormalisationMenuAndCheckBoxInStep) {
    auto w = windowWithEH("normal");
    w->Linear1->trigger();
    TVRDRAW& e = *w->Engine;
    ASSERT_DOUBLE_EQ(e.LinTop, 40); // the rounded top of 36
    // The two controls mirror each other, and the spies count what each one emits. If setting the
    // partner emitted a signal as well, its handler could run for the same change a second time.
    QSignalSpy menuToggles(w->Set2, &QAction::toggled);
    QSignalSpy boxToggles(w->NormalCB, &QCheckBox::toggled);

    click(w->NormalCB);
    EXPECT_TRUE(w->Set2->isChecked());
    EXPECT_TRUE(e.Normalized);
    // Normalised, the scale ends at the true maximum of 36 instead of the rounded 40.
    EXPECT_DOUBLE_EQ(e.LinTop, 36);
    EXPECT_EQ(menuToggles.count(), 0); // set with its handler detached

    // Now the other direction: the menu item clears the box, and the count of 1 below is still
    // that of the first click.
    w->Set2->trigger();
    EXPECT_FALSE(w->NormalCB->isChecked());
    EXPECT_FALSE(e.Normalized);
    EXPECT_DOUBLE_EQ(e.LinTop, 40);
    EXPECT_EQ(boxToggles.count(), 1); // the click only

    // Another scale keeps the state but disables the controls.
    click(w->NormalCB);
    w->dB1->trigger();
    EXPECT_TRUE(w->NormalCB->isChecked());
    EXPECT_FALSE(w->NormalCB->isEnabled());
    EXPECT_TRUE(e.Normalized);
}

TEST(ViewControls, SelectedSliceFollowsTheZPlane) {
    auto w = windowWithEH("selslice");
    const FieldStore& s = fieldStore();
    TVRDRAW& e = *w->Engine;
    ASSERT_DOUBLE_EQ(s.currentMax, 36);

    // Only the chosen plane now gives the range. The slice starts at plane 0, whose 12 points run
    // from 1 to 12, so the maximum falls from 36 to 12.
    click(w->SliceDataCB);
    EXPECT_TRUE(w->SliceNorm->isChecked());
    EXPECT_DOUBLE_EQ(s.currentMax, 12);
    EXPECT_DOUBLE_EQ(s.currentMin, 1);
    EXPECT_DOUBLE_EQ(e.DataMax, 12);

    // Plane 2 starts after 2 x 12 = 24 points, so its first value is 25 and its last 36. The
    // store, the label and the engine must all follow the bar.
    w->ZSliceTB->setValue(2);
    EXPECT_EQ(s.slice.z, 2);
    EXPECT_EQ(w->SlZLb->text(), "Z = 1.000 m");
    EXPECT_DOUBLE_EQ(s.currentPoints().front().magnitude, 25);
    EXPECT_DOUBLE_EQ(s.currentMax, 36);
    EXPECT_DOUBLE_EQ(s.currentMin, 25);
    EXPECT_DOUBLE_EQ(e.DataMin, 25);
    EXPECT_EQ(e.ZSlice, 2);

    // The menu item undoes what the check box did, so the two share one state. Only the range goes
    // back to the whole set; the points still begin at the plane chosen with the bar.
    w->SliceNorm->trigger();
    EXPECT_FALSE(w->SliceDataCB->isChecked());
    EXPECT_DOUBLE_EQ(s.currentMin, 1); // the whole set again
    EXPECT_DOUBLE_EQ(e.DataMin, 1);
    EXPECT_DOUBLE_EQ(s.currentPoints().front().magnitude, 25); // still plane 2
}

TEST(ViewControls, SliceBarsAndStepButtons) {
    auto w = windowWithEH("steps");
    const FieldStore& s = fieldStore();
    ASSERT_EQ(w->XSliceTB->value(), 1);

    // X runs from -1 to 1 over four points, so index 3 is the last one and reads 1.000 m. Y index
    // 0 is likewise the first point, at -1.000 m.
    w->XSliceTB->setValue(3);
    EXPECT_EQ(s.slice.x, 3);
    EXPECT_EQ(w->SlXLb->text(), "X = 1.000 m");
    QTest::keyClick(w->YSliceTB, Qt::Key_Left);
    EXPECT_EQ(s.slice.y, 0);
    EXPECT_EQ(w->SlYLb->text(), "Y = -1.000 m");

    struct Case {
        TUpDown* button;
        TTrackBar2* bar;
        int before, after;
    };
    // The rows build on each other, because a bar keeps its value from row to row: X goes 3, 2, 3,
    // 3 and Z goes 0, 1, 2, 2. A new row must start where the last row for its bar ended, and the
    // ASSERT below checks that.
    const Case cases[] = {
        {w->XSlMin, w->XSliceTB, 3, 2}, {w->XSlPls, w->XSliceTB, 2, 3},
        {w->XSlPls, w->XSliceTB, 3, 3}, // at the end
        {w->YSlMin, w->YSliceTB, 0, 0}, // at the start
        {w->ZSlPls, w->ZSliceTB, 0, 1}, {w->ZSlPls, w->ZSliceTB, 1, 2},
        {w->ZSlPls, w->ZSliceTB, 2, 2},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.bar->value(), c.before) << c.button->objectName().toStdString();
        const int own = c.button->position();
        const int z = s.slice.z;
        // A new spy for each row counts only that step. At the end of a bar the value does not
        // change, so no signal may come.
        QSignalSpy changes(c.bar, &QSlider::valueChanged);
        // Both arrows of a step button step the same way.
        QTest::mouseClick(c.button->findChild<QWidget*>(c.before % 2 ? "up" : "down"),
                          Qt::LeftButton);
        EXPECT_EQ(c.bar->value(), c.after) << c.button->objectName().toStdString();
        EXPECT_EQ(changes.count(), c.before == c.after ? 0 : 1);
        EXPECT_EQ(c.button->position(), own); // its own change is refused
        if (c.bar == w->ZSliceTB) {
            EXPECT_EQ(s.slice.z, c.before == c.after ? z : c.after);
        }
    }
    EXPECT_EQ(w->SlZLb->text(), "Z = 1.000 m");
}

TEST(ViewControls, TwoDSwitchAndProjection) {
    auto w = windowWithEH("twod");
    // The switch swaps the GL panel and zoom bar for the image and the projection panel. A plot
    // width above 0 shows that the plot was laid out at once.
    click(w->SliceCB);
    EXPECT_TRUE(w->Mode2D);
    EXPECT_TRUE(w->Img->isVisible());
    EXPECT_FALSE(w->VRGLPan->isVisible());
    EXPECT_TRUE(w->Slice2DPan->isVisible());
    EXPECT_FALSE(w->ZoomTB->isVisible());
    EXPECT_TRUE(w->SliceXRB->isEnabled() && w->SliceYRB->isEnabled());
    EXPECT_TRUE(w->ZSliceTB->isEnabled()); // Z chooses the plane of the curve
    EXPECT_GT(w->Engine->PlotWidth, 0);
    // Gathers the states into one vector, so a single comparison covers a whole group of controls
    // and a failure prints each of them.
    auto enabled = [](std::initializer_list<QWidget*> ws) {
        std::vector<bool> r;
        for (QWidget* x : ws)
            r.push_back(x->isEnabled());
        return r;
    };
    using V = std::vector<bool>;
    // The projection starts on X, where the Y bar chooses the line. The X controls would have no
    // effect on the curve and are disabled.
    EXPECT_EQ(enabled({w->XSlMin, w->XSlPls, w->XSliceTB}), V(3, false));
    EXPECT_EQ(enabled({w->YSlMin, w->YSlPls, w->YSliceTB}), V(3, true));

    // Projection Y: the X bar chooses the line.
    click(w->SliceYRB);
    EXPECT_EQ(enabled({w->XSlMin, w->XSlPls, w->XSliceTB}), V(3, true));
    EXPECT_EQ(enabled({w->YSlMin, w->YSlPls, w->YSliceTB}), V(3, false));
    w->XSliceTB->setValue(0);
    EXPECT_EQ(fieldStore().slice.x, 0);

    // Back in 3D both bars matter again, so all six controls must be enabled even though
    // projection Y is still the one selected.
    click(w->SliceCB);
    EXPECT_FALSE(w->Mode2D);
    EXPECT_FALSE(w->Img->isVisible());
    EXPECT_TRUE(w->VRGLPan->isVisible());
    EXPECT_FALSE(w->Slice2DPan->isVisible());
    EXPECT_TRUE(w->ZoomTB->isVisible());
    EXPECT_EQ(enabled({w->XSlMin, w->XSlPls, w->XSliceTB, w->YSlMin, w->YSlPls, w->YSliceTB}),
              V(6, true));
    EXPECT_FALSE(w->SliceXRB->isEnabled() || w->SliceYRB->isEnabled());
}

TEST(ViewControls, ViewModesKeepTheirAngles) {
    auto w = windowWithEH("viewmode");
    TVRDRAW& e = *w->Engine;
    // Angles other than 0, so that a reset to 0 and a restore can be told apart.
    e.Elevation = 30;
    e.Azimuth = 120;

    w->Vp1->trigger(); // the active item
    EXPECT_TRUE(w->Vp1->isChecked());
    EXPECT_EQ(e.ViewMode, 0);
    EXPECT_EQ(e.Elevation, 30);

    w->Vp2->trigger();
    EXPECT_EQ(e.ViewMode, 1);
    EXPECT_EQ(e.Elevation, 0);
    EXPECT_EQ(e.Azimuth, 0);
    // Entering this view saves the angles and sets them to 0. If the second trigger saved again,
    // it would store 0 and 0 over 30 and 120, and the step to Vp3 below would restore the wrong
    // view.
    w->Vp2->trigger(); // again: the saved angles survive
    EXPECT_TRUE(w->Vp2->isChecked());
    w->Vp3->trigger();
    EXPECT_EQ(e.ViewMode, 2);
    EXPECT_TRUE(w->Vp3->isChecked() && !w->Vp2->isChecked());
    EXPECT_EQ(e.Elevation, 30);
    EXPECT_EQ(e.Azimuth, 120);
    w->Vp1->trigger();
    EXPECT_EQ(e.ViewMode, 0);
    EXPECT_EQ(e.Elevation, 30);
}

TEST(ViewControls, DisplayTogglesAndPanels) {
    auto w = windowWithEH("toggles");
    TVRDRAW& e = *w->Engine;
    struct Case {
        QAction* item;
        // A pointer to member lets one loop check a different flag of the engine for each menu
        // item.
        bool TVRDRAW::*flag;
    };
    const Case cases[] = {{w->Pattern1, &TVRDRAW::ShowPattern},
                          {w->Vg1, &TVRDRAW::ShowCord},
                          {w->ViewColSc, &TVRDRAW::ShowColScale},
                          {w->VRgrid, &TVRDRAW::ShowRefGrid},
                          {w->VDigit, &TVRDRAW::ShowDigits}};
    for (const Case& c : cases) {
        // The start state is read, not assumed, so the loop works for items that begin on or off.
        // The second trigger puts the flag back before the next case.
        const bool was = c.item->isChecked();
        c.item->trigger();
        EXPECT_EQ(c.item->isChecked(), !was) << c.item->objectName().toStdString();
        EXPECT_EQ(e.*c.flag, !was) << c.item->objectName().toStdString();
        c.item->trigger();
        EXPECT_EQ(e.*c.flag, was) << c.item->objectName().toStdString();
    }

    // Hiding the slice panel must also move the GL panel to the left edge, and showing it must
    // move the GL panel back to start where the slice panel ends.
    click(w->SliceRegCB);
    EXPECT_FALSE(w->SlicePan->isVisible());
    EXPECT_FALSE(e.ShowSlices);
    EXPECT_EQ(w->VRGLPan->x(), 0);
    click(w->SliceRegCB);
    EXPECT_TRUE(w->SlicePan->isVisible());
    EXPECT_TRUE(e.ShowSlices);
    EXPECT_EQ(w->VRGLPan->x(), w->SlicePan->width());

    // "Flat" lays the slice at its height; the flat kind has no wall profiles.
    auto wallBuilt = [&] { return e.ListGeometry(e.ListWallX)->built; };
    ASSERT_TRUE(wallBuilt());
    click(w->FlatCB);
    EXPECT_EQ(e.FieldAxis, 0);
    EXPECT_FALSE(wallBuilt());
    click(w->FlatCB);
    EXPECT_EQ(e.FieldAxis, 1);
    EXPECT_TRUE(wallBuilt());
}

TEST(ViewControls, ColourCommands) {
    auto w = windowWithEH("colours");
    TVRDRAW& e = *w->Engine;
    std::optional<ColorValue> answer;
    ColorValue preset = 0;
    int runs = 0;
    // Stands in for running the dialog. It notes the colour the dialog was opened with before
    // changing it, and an empty `answer` plays the part of Cancel.
    w->ExecDialog = [&](QDialog& d) {
        auto* c = qobject_cast<QColorDialog*>(&d);
        EXPECT_NE(c, nullptr);
        ++runs;
        const QColor q = c->currentColor();
        preset = makeColor(uint32_t(q.red()), uint32_t(q.green()), uint32_t(q.blue()));
        if (answer)
            c->setCurrentColor(QColor(redOf(*answer), greenOf(*answer), blueOf(*answer)));
        return answer.has_value();
    };
    // The low byte of a colour is red, so these are pure red and pure blue. The two differ, so a
    // dialog opened with the wrong one of them is noticed.
    e.XFColor = 0x0000FF;
    e.YFColor = 0xFF0000;
    // Does the digits list carry colour c?
    auto inDigits = [&](ColorValue c) {
        // The list can be missing, hence the test of the pointer before its texts are searched.
        const DrawList* d = e.ListGeometry(e.ListDigits);
        return d && std::any_of(d->texts.begin(), d->texts.end(),
                                [c](const TextItem& t) { return t.color == c; });
    };
    struct Case {
        QAction* item;
        std::vector<ColorValue TVRDRAW::*> fields; // the first one presets the dialog
        bool digits;                               // the digits are drawn in it
    };
    const Case cases[] = {
        {w->Col1, {&TVRDRAW::BackGr}, false},
        {w->Col2, {&TVRDRAW::CordColor}, false},
        {w->Col3, {&TVRDRAW::RFColor}, false},
        {w->SCol1, {&TVRDRAW::XColor, &TVRDRAW::YFColor}, true},
        {w->SCol2, {&TVRDRAW::YColor, &TVRDRAW::XFColor}, true},
        {w->X1, {&TVRDRAW::XFColor}, true},
        {w->Y1, {&TVRDRAW::YFColor}, true},
        {w->Z1, {&TVRDRAW::ZFColor}, true},
    };
    // Each row gets its own colour, so a value left by an earlier row cannot pass for the new one.
    // SCol2, for example, writes 0x142434 into XFColor, and X1 must then open with exactly that.
    ColorValue next = 0x102030;
    for (const Case& c : cases) {
        const std::string name = c.item->objectName().toStdString();
        const ColorValue before = e.*c.fields[0];
        // Each command runs twice: first cancelled, where nothing may change, then accepted, where
        // each listed field takes the colour.
        answer.reset();
        c.item->trigger();
        EXPECT_EQ(preset, before) << name;
        for (auto f : c.fields)
            EXPECT_NE(e.*f, next) << name << " cancelled";
        EXPECT_EQ(e.*c.fields[0], before) << name << " cancelled";
        EXPECT_FALSE(inDigits(next)) << name << " cancelled";

        answer = next;
        c.item->trigger();
        for (auto f : c.fields)
            EXPECT_EQ(e.*f, next) << name;
        EXPECT_EQ(inDigits(next), c.digits) << name;
        next += 0x010101;
    }
    // Eight commands run twice each, so every trigger opened exactly one dialog.
    EXPECT_EQ(runs, 16);
}

TEST(ViewControls, ColourScaleHandOff) {
    auto w = windowWithEH("ramp");
    TVRDRAW& e = *w->Engine;
    // The ramp is global and outlives the window, so it is saved here and put back at the end for
    // the tests that follow. The checks here are all EXPECT, so a failed one does not skip that
    // last line.
    const ColorRamp ramp = ScaleColors;
    const std::vector<ColorValue> table = e.ColorTable;

    // The editor gets the copies; closed at once, they come back unchanged.
    int shown = 0;
    w->ExecDialog = [&](QDialog& d) {
        ++shown;
        EXPECT_NE(qobject_cast<TSetColorForm*>(&d), nullptr);
        EXPECT_EQ(EditColors, ramp);
        EXPECT_EQ(EditBack, 0xFFFFFFu);
        return true;
    };
    w->N6->trigger();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(ScaleColors, ramp);
    EXPECT_EQ(e.ColorTable, table);

    // Real input in the dialog: the top swatch made black with the sliders, the background
    // darkened with nothing selected; closed with the window's close button, the edits stay.
    w->ExecDialog = [&](QDialog& d) {
        auto& editor = static_cast<TSetColorForm&>(d);
        // The dialog is shown without a modal loop, so the test can go on sending input to it from
        // inside the hook.
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        QTest::mouseMove(editor.Image1, QPoint(50, 15));
        QTest::mouseClick(editor.Image1, Qt::LeftButton, {}, QPoint(50, 15));
        EXPECT_EQ(SelIndex, 10);
        // The sliders run backwards: position 255 gives channel value 0. With all three at the
        // end, swatch 10 becomes black.
        for (int k = 0; k < 3; ++k) {
            editor.slider(k)->setFocus();
            QTest::keyClick(editor.slider(k), Qt::Key_End); // position 255: channel 0
        }
        QTest::mouseMove(editor.Image1, QPoint(50, 300));
        QTest::mouseClick(editor.Image1, Qt::LeftButton, {}, QPoint(50, 300));
        EXPECT_EQ(SelIndex, -1);
        editor.RTB->setFocus();
        // 16 presses of two positions move the slider by 32, so red drops from 255 to 223, which
        // is 0xDF. Red is the low byte, giving 0xFFFFDF for the background.
        for (int i = 0; i < 16; ++i)
            QTest::keyClick(editor.RTB, Qt::Key_PageDown); // two positions a press
        d.close();
        // Returns false, yet the edits are expected to be taken over: the result of the dialog
        // does not decide here.
        return false;
    };
    w->N6->trigger();
    EXPECT_EQ(ScaleColors[10], 0u);
    EXPECT_EQ(e.BackGr, 0xFFFFDFu);
    EXPECT_EQ(e.ColorTable, makeColorTable(ScaleColors));
    // Only the top swatch changed, so the last table entry must differ while entry 89, further
    // down, must not.
    EXPECT_NE(e.ColorTable[99], table[99]);
    EXPECT_EQ(e.ColorTable[89], table[89]);
    // The 3D view clears with the new background.
    w->RedrawView();
    const QImage frame = w->VRGLPan->grabFramebuffer();
    const QRgb corner = frame.pixel(frame.width() - 3, frame.height() - 3);
    EXPECT_EQ(makeColor(uint32_t(qRed(corner)), uint32_t(qGreen(corner)), uint32_t(qBlue(corner))),
              0xFFFFDFu);
    ScaleColors = ramp;
}

TEST(ViewControls, FontCommands) {
    auto w = windowWithEH("fonts");
    TVRDRAW& e = *w->Engine;
    std::optional<QFont> answer;
    QFont preset;
    QString dialogName;
    w->ExecDialog = [&](QDialog& d) {
        auto* f = qobject_cast<QFontDialog*>(&d);
        EXPECT_NE(f, nullptr);
        preset = f->currentFont();
        dialogName = d.objectName();
        if (answer)
            f->setCurrentFont(*answer);
        return answer.has_value();
    };
    // A face the dialog offers as it is, bold included.
    QString family;
    // Takes the first family that has a style named Bold, since a bold font is chosen further down
    // and has to come back from the dialog as such.
    for (const QString& f : QFontDatabase::families())
        if (family.isEmpty() && QFontDatabase::styles(f).contains("Bold"))
            family = f;
    ASSERT_FALSE(family.isEmpty());
    e.Font3D = QFont(family);
    e.PlotFont = QFont(family, 9);
    // The 3D size is a tenth of the point size: 1.55 presets the dialog with 15 points, the
    // fraction being cut off. After Cancel it must still be 1.55 and not 1.5 read back from the
    // dialog.
    e.FontSize3D = 1.55;
    const QFont font3D = e.Font3D;
    w->N3DFont->trigger();
    EXPECT_EQ(preset.pointSize(), 15);
    EXPECT_EQ(preset.family(), font3D.family());
    EXPECT_EQ(e.FontSize3D, 1.55); // cancelled
    EXPECT_EQ(e.Font3D, font3D);

    QFont chosen = QFont(family);
    chosen.setPointSize(12);
    answer = chosen;
    w->N3DFont->trigger();
    EXPECT_DOUBLE_EQ(e.FontSize3D, 1.2);
    EXPECT_EQ(e.Font3D.pointSize(), 12);

    // The 2D font: preset with the plot's font, read back on OK.
    answer.reset();
    const QFont plotFont = e.PlotFont;
    w->N2DFont1->trigger();
    EXPECT_EQ(dialogName, "FontDialog2D");
    EXPECT_EQ(preset.family(), plotFont.family());
    EXPECT_EQ(e.PlotFont, plotFont);
    chosen.setPointSize(20);
    chosen.setBold(true);
    answer = chosen;
    click(w->SliceCB);
    // Taken after the switch to 2D, when the plot has been laid out with the 9 point font, so the
    // later comparison shows the effect of the font alone.
    const int plotTop = e.PlotTop;
    w->N2DFont1->trigger();
    EXPECT_EQ(e.PlotFont.pointSize(), 20);
    EXPECT_TRUE(e.PlotFont.bold());
    EXPECT_GT(e.PlotTop, plotTop); // the frame was laid out again with the taller text
}

TEST(ViewControls, SaveCommand) {
    const auto dir = appTempDir("save");
    const std::string source = (dir / "eh.vrd").string();
    writeVrd(source, 4, 3, 3, 100, true);
    auto w = windowWith(source);
    std::optional<QString> answer;
    QFileDialog* seen = nullptr;
    w->ExecDialog = [&](QDialog& d) {
        seen = qobject_cast<QFileDialog*>(&d);
        EXPECT_NE(seen, nullptr);
        EXPECT_EQ(seen->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_FALSE(seen->testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(seen->nameFilters(), QStringList{"(*.vrd)"});
        if (answer)
            seen->selectFile(*answer);
        return answer.has_value();
    };

    // Ctrl+S reaches the hidden item.
    w->DrawTimer->stop();
    w->activateWindow();
    // Qt delivers a shortcut only in the active window, so the key would be lost without this
    // wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_NE(seen, nullptr);
    EXPECT_TRUE(w->DrawTimer->isActive()); // also when cancelled

    // The name ends in .txt but the file is read back as copy.vrd, so the save has to replace the
    // extension.
    answer = QString::fromStdString((dir / "copy.txt").string());
    w->Save1->trigger();
    VrdData back;
    std::string error;
    ASSERT_TRUE(readVrdFile((dir / "copy.vrd").string(), back, error)) << error;
    // Kind 3 means that both sets were written; the E set has 4 x 3 x 3 = 36 points.
    EXPECT_EQ(back.header.kind, 3);
    EXPECT_EQ(back.e.size(), 36u);
    EXPECT_TRUE(w->LastMessage.isEmpty());

    // The folder does not exist, so the write fails, and the message must name the file.
    answer = QString::fromStdString((dir / "missing" / "out.vrd").string());
    w->Save1->trigger();
    EXPECT_TRUE(w->LastMessage.contains("out.vrd")) << w->LastMessage.toStdString();
}

TEST(ViewControls, ExitClosesTheWindow) {
    auto w = windowWithEH("exit");
    w->Close1->trigger();
    // The test still owns the window after it closes, so it can be asked for its state. Closing
    // must also clear the global pointer and empty the store.
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(VRDraw, nullptr);
    EXPECT_FALSE(fieldStore().anyLoaded);
}
