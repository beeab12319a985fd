// Main window: the antenna's wires in the scene (View > "Antenna", File > "Show antenna..."),
// the menu items of the comparison, and what the readout adds for both.
#include "vireoform.h"

#include "antennafile.h"
#include "numfmt.h"
#include "uitext.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>

namespace {

constexpr const char* kSection = "AntennaCompare";

// The menu of the shown quantity, shared with the other features that choose what a point
// shows: found by its name, made after Scale when it is not there yet.
QMenu* fieldMenuOf(TVireoForm& w) {
    // This and the function that builds the component choices search for the same object name, so
    // whichever runs first makes the menu and the other reuses it. Only direct children are
    // searched, hence the menu bar as parent.
    if (auto* m = w.menuBar()->findChild<QMenu*>("FieldMenu", Qt::FindDirectChildrenOnly))
        return m;
    auto* m = new QMenu("Fiel&d", w.menuBar());
    m->setObjectName("FieldMenu");
    const QList<QAction*> top = w.menuBar()->actions();
    const qsizetype at = top.indexOf(w.ScaleMenu->menuAction());
    // insertMenu puts the menu before the action given. With Scale at index 2 of 5 that is top[3];
    // when Scale is last or not found, the null action makes Qt append the menu.
    w.menuBar()->insertMenu(at >= 0 && at + 1 < top.size() ? top[at + 1] : nullptr, m);
    onUiTexts(m, [m] { m->setTitle(uiText(kSection, "FieldMenu", "Fiel&d")); });
    return m;
}

} // namespace

void TVireoForm::buildAntennaAndCompare() {
    // File: after the exports, before the separator above Exit.
    QAction* beforeExit = FileMenu->actions().value(FileMenu->actions().indexOf(Close1) - 1);
    ShowAntenna1 = new QAction(this);
    ShowAntenna1->setObjectName("ShowAntenna1");
    CompareWith1 = new QAction(this);
    CompareWith1->setObjectName("CompareWith1");
    // value() yields null for an index out of range, and insertActions with null appends, so
    // without Close1 in the menu both items would simply go to the end.
    FileMenu->insertActions(beforeExit, {ShowAntenna1, CompareWith1});

    // View: after the items that switch parts of the scene on and off.
    Antenna1 = new QAction(this);
    Antenna1->setObjectName("Antenna1");
    Antenna1->setCheckable(true);
    Antenna1->setEnabled(false); // until wires are known
    ViewMenu->insertAction(ViewMenu->actions().value(ViewMenu->actions().indexOf(VDigit) + 1),
                           Antenna1);

    CompareOff1 = new QAction(this);
    CompareOff1->setObjectName("CompareOff1");
    CompareOff1->setEnabled(false);
    fieldMenuOf(*this)->addAction(CompareOff1);

    onUiTexts(this, [this] {
        ShowAntenna1->setText(uiText(kSection, "ShowAntenna", "Show antenna..."));
        ShowAntenna1->setStatusTip(uiText(kSection, "ShowAntennaTip",
                                          "Draws the wires of a NEC-2 deck or a model beside "
                                          "the field"));
        CompareWith1->setText(uiText(kSection, "CompareWith", "Compare with..."));
        CompareWith1->setStatusTip(uiText(kSection, "CompareWithTip",
                                          "Shows the difference from a second field file on "
                                          "the same grid"));
        Antenna1->setText(uiText(kSection, "Antenna", "Antenna"));
        CompareOff1->setText(uiText(kSection, "CompareOff", "Compare off"));
    });
    connect(ShowAntenna1, &QAction::triggered, this, &TVireoForm::ShowAntenna1Click);
    // triggered is not emitted by setChecked, so the calls in showAntennaFile and clearAntenna do
    // not run Antenna1Click.
    connect(Antenna1, &QAction::triggered, this, &TVireoForm::Antenna1Click);
    connect(CompareWith1, &QAction::triggered, this, &TVireoForm::CompareWith1Click);
    connect(CompareOff1, &QAction::triggered, this, &TVireoForm::CompareOff1Click);
    // After the window's own handlers, which set the engine's scale for magnitudes.
    connect(ScaleRG, &TRadioGroup::clicked, this, [this] {
        if (comparing())
            applyCompareScale();
    });
    // Switching between E and H changes the set compared: applyCompareScale checks the other
    // file's matching set and grid again, and ends the comparison if they do not fit.
    connect(FielRG, &TRadioGroup::clicked, this, [this] {
        if (comparing())
            applyCompareScale();
    });
}

// Reads into a local list first, so a failed read leaves the earlier wires, file name and menu
// state as they were. OpenModelFile passes false to stay silent and keeps the result in
// m_antennaKept.
bool TVireoForm::showAntennaFile(const QString& name, bool report) {
    std::vector<WireLine> wires;
    std::string error;
    if (!readAntennaWires(name.toStdString(), wires, error, Nec2cProgram.toStdString())) {
        if (report)
            showMessage(QString::fromStdString(error));
        return false;
    }
    settleView();
    AntennaFile = name;
    Engine->Wires = std::move(wires);
    Antenna1->setEnabled(true);
    Antenna1->setChecked(true); // shown whenever wires become known
    Engine->ShowAntenna = true;
    Engine->BuildAntenna();
    RedrawView();
    refreshReadout();
    return true;
}

// Neither redraws nor refreshes the readout, unlike showAntennaFile; that is left to the caller.
void TVireoForm::clearAntenna() {
    AntennaFile.clear();
    Engine->Wires.clear();
    Engine->ShowAntenna = false;
    Antenna1->setChecked(false);
    Antenna1->setEnabled(false);
    Engine->BuildAntenna();
}

void TVireoForm::Antenna1Click() {
    settleView();
    // Qt has already flipped the check mark when triggered arrives, so isChecked() is the new
    // state.
    Engine->ShowAntenna = Antenna1->isChecked();
    Engine->BuildAntenna();
    RedrawView();
}

void TVireoForm::ShowAntenna1Click() {
    QFileDialog dlg(this, uiText(kSection, "ShowAntennaTitle", "Show antenna"));
    dlg.setObjectName("ShowAntennaDialog");
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilters({uiText(kSection, "AntennaFilter", "Antennas (*.nec *.wzk)"),
                        uiText(kSection, "AllFiles", "All files (*)")});
    if (!runDialog(dlg) || dlg.selectedFiles().isEmpty())
        return;
    showAntennaFile(dlg.selectedFiles().front());
}

void TVireoForm::sceneAfterLoad() {
    endCompare();
    // m_antennaKept holds for one load: wires read from the model just computed survive its
    // result, while a field file loaded later on its own drops them. Set1Click clears the flag
    // itself when the calculation is cancelled.
    if (!m_antennaKept && !AntennaFile.isEmpty())
        clearAntenna();
    m_antennaKept = false;
}

QString TVireoForm::sceneReadout(const FieldPoint& p) const {
    QString text;
    if (m_compareRule) {
        const bool h = fieldStore().currentIsH;
        const QString unit = h ? "A/m" : "V/m";
        if (const FieldPoint* q = m_compareRule->partner(p)) {
            text += "    " + uiText(kSection, "ReadoutB", "B = %1 %2")
                                 .arg(QString::fromStdString(formatC("%.4g", q->magnitude)), unit);
            // The difference the view shows: in dB, or linear on the linear scale.
            if (m_compareRule->scale == CompareScale::Linear) {
                text +=
                    "    " +
                    uiText(kSection, "ReadoutLinear", "A - B = %1 %2")
                        .arg(QString::fromStdString(formatC("%+.4g", p.magnitude - q->magnitude)),
                             unit);
            } else {
                // For |A| = 2 and |B| = 1 this reads +6.02 dB, from 20 log10(2). An empty result
                // means there is no ratio in dB, and the text says so instead of giving a number.
                const auto db = dbDifference(p.magnitude, q->magnitude);
                text += "    " + uiText(kSection, "ReadoutDb", "A/B = %1")
                                     .arg(db ? QString::fromStdString(formatC("%+.2f dB", *db))
                                             : uiText(kSection, "Undefined", "undefined (a zero)"));
            }
        }
    }
    // Looks at the stored wires and not at ShowAntenna, so the distance is given even while the
    // antenna is hidden.
    if (const auto d = nearestWireDistance(Engine->Wires, p.x, p.y, p.z))
        text += "    " + uiText(kSection, "ReadoutWire", "wire %1 m")
                             .arg(QString::fromStdString(formatC("%.3g", *d)));
    return text;
}
