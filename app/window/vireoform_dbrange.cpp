// Main window: Scale > "dB range...", a fixed bottom for the dB scales.
#include "vireoform.h"

#include "extremes.h"
#include "uitext.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

// Lets the user fix the bottom of the dB scales. buildEveryday puts the action into the Scale
// menu, DbRange1Click shows the present setting in a dialog, and setDbRange stores the answer and
// rebuilds scale, frame and lists. Engine->DbRange holds a positive number of dB below the
// maximum, and 0 stands for the data's own range; a negative, infinite or NaN range becomes 0 as
// well.
void TVireoForm::setDbRange(double range) {
    if (!Engine)
        return;
    Engine->DbRange = range > 0 && std::isfinite(range) ? range : 0;
    FieldStore& s = fieldStore();
    UpdateScaleExtremes(s, *Engine, SliceDataCB->isChecked());
    Engine->RefreshPlotFrame(s.currentIsH);
    rebuildLists();
    RedrawView();
}

void TVireoForm::DbRange1Click() {
    QDialog dlg(this);
    dlg.setObjectName("DbRangeDialog");
    dlg.setWindowTitle(uiText("DbRange", "Title", "dB range"));
    auto* own = new QCheckBox(uiText("DbRange", "Own", "The data's own range"), &dlg);
    own->setObjectName("OwnRangeCB");
    auto* bottom = new QSpinBox(&dlg);
    bottom->setObjectName("DbBottomSE");
    bottom->setRange(-200, -10);
    bottom->setSingleStep(10);
    bottom->setSuffix(" dB");
    auto* text =
        new QLabel(uiText("DbRange", "Bottom", "Bottom of the scale, below the maximum:"), &dlg);
    const double range = Engine ? Engine->DbRange : 0;
    own->setChecked(range <= 0);
    // Offered when switching from the data's range: what the data span now (at least 10 dB).
    const double shown = range > 0 ? range : Engine ? -Engine->DbBottom : 40;
    // Rounded to tens and kept within 10 to 200: 37 is offered as -40, and 3 rounds to 0 and is
    // raised to -10.
    bottom->setValue(-int(std::clamp(std::round(shown / 10) * 10, 10.0, 200.0)));
    bottom->setEnabled(!own->isChecked());
    text->setEnabled(!own->isChecked());
    connect(own, &QCheckBox::toggled, &dlg, [bottom, text](bool on) {
        bottom->setEnabled(!on);
        text->setEnabled(!on);
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addWidget(text);
    row->addWidget(bottom);
    auto* layout = new QVBoxLayout(&dlg);
    layout->addWidget(own);
    layout->addLayout(row);
    layout->addWidget(buttons);

    // ExecDialog, when set, answers in place of the modal loop.
    const bool ok = ExecDialog ? ExecDialog(dlg) : dlg.exec() == QDialog::Accepted;
    // The box shows negative values, the engine wants the distance: -60 becomes 60.
    if (ok)
        setDbRange(own->isChecked() ? 0 : -double(bottom->value()));
}

void TVireoForm::buildEveryday() {
    // Scale: the dB range after the scale items.
    DbRange1 = new QAction("dB range...", this);
    DbRange1->setObjectName("DbRange1");
    // If dBuV1 is the last item, value() gives null and insertAction appends.
    ScaleMenu->insertAction(ScaleMenu->actions().value(ScaleMenu->actions().indexOf(dBuV1) + 1),
                            DbRange1);
    connect(DbRange1, &QAction::triggered, this, &TVireoForm::DbRange1Click);
}
