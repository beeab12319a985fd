// Main window: the field, scale, normalisation, 2D/3D, view-mode, slice and zoom handlers.
#include "vireoform.h"

#include "extremes.h"
#include "glpanel.h"
#include "grid.h"
#include "viewmotion.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>

#include <cmath>

// Turns menu, check box and slice bar actions into changes of the engine and the field store, then
// brings the picture up to date. Most handlers follow one path: set the state, work out the scale
// ends where they depend on it, refresh the plot frame, rebuild the lists and redraw. The order
// matters, since later steps use what earlier ones set. A setting shown both in a menu and as a
// check box is first made equal in both places.
void TVireoForm::connectViewHandlers() {
    // The items are connected by triggered() and the buttons by clicked(), which setChecked() does
    // not emit. Code can therefore set a check without running the handler, and must then update
    // the engine itself.
    for (QAction* a : {Linear1, dB1, dBuV1})
        connect(a, &QAction::triggered, this, [this, a] { Linear1Click(a); });
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{SliceCB, SliceXRB, SliceYRB})
        connect(b, &QAbstractButton::clicked, this, &TVireoForm::SliceCBClick);
    connect(Set2, &QAction::triggered, this, [this] { Set2Click(Set2); });
    connect(NormalCB, &QCheckBox::clicked, this, [this] { Set2Click(NormalCB); });
    connect(SliceNorm, &QAction::triggered, this, [this] { SliceDataCBClick(SliceNorm); });
    connect(SliceDataCB, &QCheckBox::clicked, this, [this] { SliceDataCBClick(SliceDataCB); });
    // XYFRB stays unconnected: it is hidden, and checked only in code.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{FlatCB, XYZRB})
        connect(b, &QAbstractButton::clicked, this, [this, b] { XYZRBClick(b); });
    for (QAction* a : {Vp1, Vp2, Vp3})
        connect(a, &QAction::triggered, this, [this, a] { Vp1Click(a); });
    connect(Pattern1, &QAction::triggered, this, &TVireoForm::Pattern1Click);
    connect(Vg1, &QAction::triggered, this, &TVireoForm::Vg1Click);
    connect(ViewColSc, &QAction::triggered, this, &TVireoForm::ViewColScClick);
    connect(VRgrid, &QAction::triggered, this, &TVireoForm::VRgridClick);
    connect(VDigit, &QAction::triggered, this, &TVireoForm::VDigitClick);
    for (TUpDown* u : {XSlMin, YSlMin, ZSlMin})
        connect(u, &TUpDown::changingEx, this,
                [this, u](bool* allow, int, TUpDown::Direction) { XSlMinChangingEx(u, allow); });
    for (TUpDown* u : {XSlPls, YSlPls, ZSlPls})
        connect(u, &TUpDown::changingEx, this,
                [this, u](bool* allow, int, TUpDown::Direction) { XSlPlsChangingEx(u, allow); });

    for (QAction* a : {Col1, Col2, Col3, SCol1, SCol2})
        connect(a, &QAction::triggered, this, [this, a] { Col1Click(a); });
    for (QAction* a : {X1, Y1, Z1})
        connect(a, &QAction::triggered, this, [this, a] { X1Click(a); });
    connect(N6, &QAction::triggered, this, &TVireoForm::N6Click);
    connect(N3DFont, &QAction::triggered, this, &TVireoForm::N3DFontClick);
    connect(N2DFont1, &QAction::triggered, this, &TVireoForm::N2DFont1Click);
    connect(Save1, &QAction::triggered, this, &TVireoForm::Save1Click);

    // Events of the 3D panel pass through the window's eventFilter before the panel handles them.
    VRGLPan->installEventFilter(this);
}

// Plain dB is relative to the maximum, so it reads the same for both fields; the other scales name
// the unit of the field chosen.
QString TVireoForm::CurrentUnitText() const {
    const bool h = FielRG->itemIndex() != 0;
    switch (ScaleRG->itemIndex()) {
    case 0:
        return h ? "A/m" : "V/m";
    case 1:
        return "dB";
    default:
        return h ? "dBuA/m" : "dBuV/m";
    }
}

// Makes the chosen field the shown one, or goes back to the other field when the chosen one is not
// loaded. With neither loaded, anyLoaded stays false and the steps at the end still run, so that
// the view drops the earlier field.
void TVireoForm::FielRGClick() {
    FieldStore& s = fieldStore();
    s.anyLoaded = false;
    const bool wantH = FielRG->itemIndex() == 1;
    FieldSet& want = wantH ? s.h : s.e;
    FieldSet& other = wantH ? s.e : s.h;
    if (want.loaded) {
        s.currentIsH = wantH;
        // Sets from different files may lie on different grids: the view follows the grid of
        // the set it shows.
        if (!want.grid.sameSampling(s.currentGrid)) {
            // The grid is replaced first, because the view copy and the slice setup that follow
            // work from currentGrid.
            s.currentGrid = want.grid;
            s.copyViewFromCurrentGrid();
            applySliceSetup();
        }
        s.selectCutPlane();
        // The extremes of the whole set go in before UpdateScaleExtremes, which then applies the
        // choice of scaling by slice.
        s.currentMax = want.max;
        s.currentMin = want.min;
        s.anyLoaded = want.loaded;
        UpdateScaleExtremes(s, *Engine, SliceDataCB->isChecked());
        s.currentGrid.fieldKind = wantH ? 1 : 0;
    } else if (other.loaded) {
        // The nested run finds its set loaded and takes the first branch, so the switch back goes
        // one level deep. The steps below then run once more in the outer call.
        FielRG->setItemIndex(wantH ? 0 : 1); // runs this handler for the other set
        s.anyLoaded = other.loaded;
    }
    Engine->UnitText = CurrentUnitText();
    Engine->SetScaleRange(s.currentMin, s.currentMax);
    Engine->RefreshPlotFrame(s.currentIsH);
    rebuildLists();
    RedrawView();
    forEachFeature([](WindowFeature& f) { f.shownSetChanged(); });
}

// The scale choice has three entries but the engine has four modes: entry 2 stays 2 for the
// electric field and becomes 3 for the magnetic one. With no entry chosen the index is -1, which
// becomes 0, linear.
void TVireoForm::ScaleRGClick() {
    int mode = ScaleRG->itemIndex();
    if (mode == 2 && FielRG->itemIndex() != 0)
        mode = 3;
    Engine->ScaleMode = std::max(mode, 0);
    Engine->UnitText = CurrentUnitText();
    rebuildLists();
    if (!FirstShowPending)
        Engine->RefreshPlotFrame(fieldStore().currentIsH);
    RedrawView();
    QAction* items[3] = {Linear1, dB1, dBuV1};
    const int idx = ScaleRG->itemIndex();
    // An index of -1 has no menu item. setChecked() does not emit triggered(), so Linear1Click is
    // not run again from here.
    if (idx >= 0 && idx < 3)
        items[idx]->setChecked(true);
    // Normalisation concerns the linear scale, so both of its controls are disabled for the dB
    // scales.
    NormalCB->setEnabled(idx == 0);
    Set2->setEnabled(idx == 0);
}

void TVireoForm::SliceRegCBClick() {
    settleView();
    SlicePan->setVisible(SliceRegCB->isChecked());
    Engine->ShowSlices = SliceRegCB->isChecked();
    // Showing or hiding the slice panel changes the room left for the view, so the layout is done
    // after it.
    FormResize();
}

void TVireoForm::MastTBChange() {
    if (!ZoomTB)
        return;
    // The middle of the bar is zoom 1 and one step changes it by 1.5 %. With a maximum of 200,
    // position 147 gives 1.015 to the power 47, about 2.01; position 53 gives about 0.50.
    ZoomFactor = std::pow(1.015, ZoomTB->value() - ZoomTB->maximum() / 2);
    if (Engine && Engine->Moving())
        m_motion->follow(); // the reduced lists follow the zoom
    RedrawView();
}

// Tags 1, 2 and 3 stand for the X, Y and Z bars. The new position goes into the store first,
// because the plane, the scale ends and the slice lines below are all worked out from it.
void TVireoForm::SliceTBChange(TTrackBar2* sender) {
    FieldStore& s = fieldStore();
    const int p = sender->value();
    const GridSpec& g = s.currentGrid;
    switch (sender->Tag) {
    case 1:
        s.slice.x = p;
        SlXLb->setText(QString::fromStdString(sliceLabel(0, g, p)));
        SlXLb->adjustSize();
        break;
    case 2:
        s.slice.y = p;
        SlYLb->setText(QString::fromStdString(sliceLabel(1, g, p)));
        SlYLb->adjustSize();
        break;
    case 3:
        s.slice.z = p;
        SlZLb->setText(QString::fromStdString(sliceLabel(2, g, p)));
        SlZLb->adjustSize();
        break;
    default:
        return;
    }
    // The bar of the cut's own axis picks the plane; the two others move the lines in it.
    if (sender->Tag - 1 == cutAxisNumber(s.cut)) {
        // The plane is chosen before the scale ends are computed, since these may depend on the
        // slice. The maximum of the whole set is put back first, so that each move starts from the
        // same value.
        s.selectCutPlane();
        s.currentMax = s.currentSet().max;
        UpdateScaleExtremes(s, *Engine, SliceDataCB->isChecked());
        // While sliceDeferred() holds the rebuild back, the lists are not made here; the label and
        // the stored position are already the new ones.
        if (!m_motion->sliceDeferred(sender))
            rebuildLists();
    }
    if (!Mode2D) {
        // Translates the x, y and z positions into row, column and level of the present cut, so
        // that the two lines below work for a cut along whichever axis.
        const PlaneIndices sp = planeIndices(s.cut, s.slice);
        Engine->BuildSliceLineX(s.currentPoints(), sp.row, sp.level, s.anyLoaded);
        Engine->BuildSliceLineY(s.currentPoints(), sp.col, sp.level, s.anyLoaded);
        if (Engine->Moving() || m_motion->fullListsStale)
            m_motion->follow();
    }
    RedrawView();
    refreshReadout(); // the new level at once, not at the next repaint tick
}

// The items carry numbers from 1 and the radio group counts from 0: the item with 3 chooses index
// 2.
void TVireoForm::Linear1Click(QAction* sender) {
    ScaleRG->setItemIndex(sender->data().toInt() - 1); // runs ScaleRGClick when it changes
}

// One handler for the 2D switch and both direction buttons; it reads their states afresh, so it
// does not matter which was clicked.
void TVireoForm::SliceCBClick() {
    settleView();
    Mode2D = SliceCB->isChecked();
    const bool alongX = SliceXRB->isChecked();
    if (Mode2D) {
        VRGLPan->hide();
        Img->show();
        Slice2DPan->show();
        Slice2DPan->raise();
        ZoomTB->hide();
        // A profile along X is placed by the Y slice, so the X controls have no effect on it and
        // are disabled; along Y it is the reverse.
        for (QWidget* w : std::initializer_list<QWidget*>{XSlMin, XSlPls, XSliceTB})
            w->setEnabled(!alongX);
        for (QWidget* w : std::initializer_list<QWidget*>{YSlMin, YSlPls, YSliceTB})
            w->setEnabled(alongX);
        SliceXRB->setEnabled(true);
        SliceYRB->setEnabled(true);
        // The frame is made ready here, before FormResize and the redraw at the end use the plot.
        Engine->RefreshPlotFrame(fieldStore().currentIsH);
    } else {
        Img->hide();
        VRGLPan->show();
        Slice2DPan->hide();
        ZoomTB->show();
        for (QWidget* w :
             std::initializer_list<QWidget*>{XSlMin, XSlPls, XSliceTB, YSlMin, YSlPls, YSliceTB})
            w->setEnabled(true);
        SliceXRB->setEnabled(false);
        SliceYRB->setEnabled(false);
    }
    FormResize();
    if (Mode2D)
        RedrawView();
    else
        rebuildLists();
}

namespace {

// A menu item and a check box that show one setting: the one not clicked follows the other,
// with its signals blocked so that its handler does not run a second time.
void mirrorCheck(QObject* sender, QAction* item, QCheckBox* box) {
    if (sender == item) {
        QSignalBlocker b(box);
        box->setChecked(item->isChecked());
    } else if (sender == box) {
        QSignalBlocker b(item);
        item->setChecked(box->isChecked());
    }
}

} // namespace

// The check marks are made equal first, as Set2 is read below even when NormalCB was clicked. The
// scale ends come next, since the plot frame and the lists are drawn to them.
void TVireoForm::Set2Click(QObject* sender) {
    mirrorCheck(sender, Set2, NormalCB);
    Engine->Normalized = Set2->isChecked();
    FieldStore& s = fieldStore();
    UpdateScaleExtremes(s, *Engine, SliceDataCB->isChecked());
    Engine->RefreshPlotFrame(s.currentIsH);
    rebuildLists();
    RedrawView();
}

// The handler reads SliceDataCB, so a click on the menu item must be mirrored before that. With
// nothing loaded there are no extremes to compute, and the new check counts when a field is shown.
void TVireoForm::SliceDataCBClick(QObject* sender) {
    mirrorCheck(sender, SliceNorm, SliceDataCB);
    FieldStore& s = fieldStore();
    if (s.anyLoaded) {
        UpdateScaleExtremes(s, *Engine, SliceDataCB->isChecked());
        rebuildLists();
        Engine->RefreshPlotFrame(s.currentIsH);
    }
    RedrawView();
}

void TVireoForm::XYZRBClick(QAbstractButton* sender) {
    Engine->FieldAxis = sender->isChecked() ? 0 : 1;
    rebuildLists();
    Engine->RefreshPlotFrame(fieldStore().currentIsH);
    update(); // the 3D picture follows at the next repaint tick
}

// The items carry numbers from 1, the engine's modes start at 0. Mode 1 looks from fixed angles of
// zero, so the user's own angles are set aside while it lasts.
void TVireoForm::Vp1Click(QAction* sender) {
    const int mode = sender->data().toInt() - 1;
    if (mode == Engine->ViewMode) {
        // The active item: it stays checked and nothing changes.
        if (!sender->isChecked()) {
            // The click has already toggled the item off; it is set back with its signals blocked.
            QSignalBlocker b(sender);
            sender->setChecked(true);
        }
        RedrawView();
        return;
    }
    // Elevation 30 and azimuth 45 are kept, 0 and 0 are shown, and leaving mode 1 brings 30 and 45
    // back. Choosing mode 1 again returned above, so the zeros cannot overwrite the kept angles.
    if (mode == 1) {
        SavedElevation = Engine->Elevation;
        SavedAzimuth = Engine->Azimuth;
        Engine->Elevation = 0;
        Engine->Azimuth = 0;
    } else if (Engine->ViewMode == 1) {
        Engine->Elevation = SavedElevation;
        Engine->Azimuth = SavedAzimuth;
    }
    // Assigned after the angles, because the test above needs the mode that is being left.
    Engine->ViewMode = mode;
    rebuildLists();
    RedrawView();
}

void TVireoForm::Pattern1Click() {
    settleView();
    Engine->ShowPattern = Pattern1->isChecked();
}

void TVireoForm::Vg1Click() {
    settleView();
    Engine->ShowCord = Vg1->isChecked();
    RedrawView();
}

void TVireoForm::ViewColScClick() {
    settleView();
    // The action toggled its own check when triggered.
    Engine->ShowColScale = ViewColSc->isChecked();
    RedrawView();
    DrawTimer->start();
}

void TVireoForm::VRgridClick() {
    settleView();
    Engine->ShowRefGrid = VRgrid->isChecked();
}

void TVireoForm::VDigitClick() {
    settleView();
    Engine->ShowDigits = VDigit->isChecked();
    RedrawView();
}

// The step buttons refuse their own change and move the slice bar of their axis by one; the
// bar clamps and reports a change only when its position really moves.
void TVireoForm::XSlMinChangingEx(TUpDown* sender, bool* allowChange) {
    *allowChange = false;
    // Tags count from 1 and sliceBar() from 0. An axis without a bar is ignored.
    if (TTrackBar2* bar = sliceBar(sender->Tag - 1))
        bar->setValue(bar->value() - 1);
}

// Refusing the change keeps the button's own counter still, so it cannot run into a limit and stop
// answering; the slice bar alone holds the position.
void TVireoForm::XSlPlsChangingEx(TUpDown* sender, bool* allowChange) {
    *allowChange = false;
    if (TTrackBar2* bar = sliceBar(sender->Tag - 1))
        bar->setValue(bar->value() + 1);
}

// Goes by way of the window's close event, as its title bar button does, so that closing can still
// be refused.
void TVireoForm::Close1Click() {
    close();
}
