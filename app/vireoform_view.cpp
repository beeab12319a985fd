// Main window: the field, scale, slice and zoom handlers.
#include "vireoform.h"

#include "extremes.h"
#include "grid.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>

#include <cmath>

QString TVireoForm::CurrentUnitText() const {
    // Any index but 0 counts as H here.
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

void TVireoForm::FielRGClick() {
    FieldStore& s = fieldStore();
    // Stays false when neither set is loaded; the lists are then rebuilt and drawn without field
    // data.
    s.anyLoaded = false;
    const bool wantH = FielRG->itemIndex() == 1;
    FieldSet& want = wantH ? s.h : s.e;
    FieldSet& other = wantH ? s.e : s.h;
    if (want.loaded) {
        s.currentIsH = wantH;
        s.selectPlane(s.slice.z);
        s.currentMax = want.max;
        s.currentMin = want.min;
        s.anyLoaded = want.loaded;
        // The set's own extremes are in place before this call, and SetScaleRange below takes what
        // currentMin and currentMax hold after it.
        UpdateScaleExtremes(s, *Engine, SliceDataCB->isChecked());
        s.currentGrid.fieldKind = wantH ? 1 : 0;
    } else if (other.loaded) {
        // The nested run finds its set loaded and takes the first branch, so the two sets cannot
        // keep switching to each other.
        FielRG->setItemIndex(wantH ? 0 : 1); // runs this handler for the other set
        s.anyLoaded = other.loaded;
    }
    Engine->UnitText = CurrentUnitText();
    Engine->SetScaleRange(s.currentMin, s.currentMax);
    Engine->RefreshPlotFrame(s.currentIsH);
    rebuildLists();
    RedrawView();
}

void TVireoForm::ScaleRGClick() {
    int mode = ScaleRG->itemIndex();
    // The engine has four modes for three buttons: the third button is mode 2 for E and 3 for H,
    // the same split that CurrentUnitText makes.
    if (mode == 2 && FielRG->itemIndex() != 0)
        mode = 3;
    // A negative index, with no button chosen, becomes mode 0.
    Engine->ScaleMode = std::max(mode, 0);
    Engine->UnitText = CurrentUnitText();
    rebuildLists();
    if (!FirstShowPending)
        Engine->RefreshPlotFrame(fieldStore().currentIsH);
    RedrawView();
    QAction* items[3] = {Linear1, dB1, dBuV1};
    // The button index is read again because mode may be 3, which has no menu action.
    const int idx = ScaleRG->itemIndex();
    if (idx >= 0 && idx < 3)
        items[idx]->setChecked(true);
    NormalCB->setEnabled(idx == 0);
    Set2->setEnabled(idx == 0);
}

void TVireoForm::SliceRegCBClick() {
    SlicePan->setVisible(SliceRegCB->isChecked());
    // Set before FormResize, which thus runs with the panel and the engine already in the new
    // state.
    Engine->ShowSlices = SliceRegCB->isChecked();
    FormResize();
}

void TVireoForm::MastTBChange() {
    if (!ZoomTB)
        return;
    // The middle of the bar is factor 1 and each step multiplies by 1.015. With a maximum of 200,
    // position 100 gives 1 and 147 gives about 2.
    ZoomFactor = std::pow(1.015, ZoomTB->value() - ZoomTB->maximum() / 2);
    RedrawView();
}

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
        // Only the Z bar selects another plane of data, so only this case updates the extremes and
        // rebuilds the lists; X and Y just move their slice.
        s.selectPlane(p);
        s.currentMax = s.currentSet().max;
        UpdateScaleExtremes(s, *Engine, SliceDataCB->isChecked());
        rebuildLists();
        break;
    default:
        // An unknown Tag leaves before anything is rebuilt or drawn.
        return;
    }
    if (!Mode2D) {
        // The X line depends on y and z, the Y line on x and z. A Z move therefore changes both,
        // and both are rebuilt whichever bar moved.
        Engine->BuildSliceLineX(s.currentPoints(), s.slice.y, s.slice.z, s.anyLoaded);
        Engine->BuildSliceLineY(s.currentPoints(), s.slice.x, s.slice.z, s.anyLoaded);
    }
    RedrawView();
}
