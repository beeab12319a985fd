// Main window: the antenna's wires in the scene (View > "Antenna", File > "Show antenna..."),
// and what the readout adds for them.
#include "vireoform.h"

#include "antennafile.h"
#include "numfmt.h"
#include "uitext.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>

namespace {

// The language file section that holds the texts of these commands.
constexpr const char* kSection = "AntennaCompare";

} // namespace

void TVireoForm::buildAntennaAndCompare() {
    // File: after the exports, before the separator above Exit.
    QAction* beforeExit = FileMenu->actions().value(FileMenu->actions().indexOf(Close1) - 1);
    ShowAntenna1 = new QAction(this);
    ShowAntenna1->setObjectName("ShowAntenna1");
    FileMenu->insertActions(beforeExit, {ShowAntenna1});

    // View: after the items that switch parts of the scene on and off.
    Antenna1 = new QAction(this);
    Antenna1->setObjectName("Antenna1");
    Antenna1->setCheckable(true);
    Antenna1->setEnabled(false); // until wires are known
    // When VDigit is the last item, value() returns null and insertAction then appends.
    ViewMenu->insertAction(ViewMenu->actions().value(ViewMenu->actions().indexOf(VDigit) + 1),
                           Antenna1);

    // The texts are set in a callback, not once here, so that they can follow a change of
    // language.
    onUiTexts(this, [this] {
        ShowAntenna1->setText(uiText(kSection, "ShowAntenna", "Show antenna..."));
        ShowAntenna1->setStatusTip(uiText(kSection, "ShowAntennaTip",
                                          "Draws the wires of a NEC-2 deck or a model beside "
                                          "the field"));
        Antenna1->setText(uiText(kSection, "Antenna", "Antenna"));
    });
    connect(ShowAntenna1, &QAction::triggered, this, &TVireoForm::ShowAntenna1Click);
    // Uses triggered, which setChecked does not emit, so the code below can set the check mark
    // without running Antenna1Click.
    connect(Antenna1, &QAction::triggered, this, &TVireoForm::Antenna1Click);
}

// The wires are read into a local list first, so a file that fails leaves the antenna on show
// untouched. With report false the failure is silent and only the return value tells of it.
bool TVireoForm::showAntennaFile(const QString& name, bool report) {
    std::vector<WireLine> wires;
    std::string error;
    if (!readAntennaWires(name.toStdString(), wires, error, Nec2cProgram.toStdString())) {
        if (report)
            showMessage(QString::fromStdString(error));
        return false;
    }
    // Builds any full lists a held Z step left over and ends a motion that no mouse holds, before
    // the scene changes.
    settleView();
    AntennaFile = name;
    Engine->Wires = std::move(wires);
    Antenna1->setEnabled(true);
    Antenna1->setChecked(true); // shown whenever wires become known
    // Set by hand because setChecked does not reach the handler; BuildAntenna comes after the
    // wires and this flag are both in place.
    Engine->ShowAntenna = true;
    Engine->BuildAntenna();
    RedrawView();
    refreshReadout();
    return true;
}

// Forgets the file and its wires and disables the menu item until wires are known again. It does
// not redraw; that is left to the caller.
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

// A load drops the antenna unless m_antennaKept was set beforehand. The flag is used up here, so
// it spares the antenna for one load only.
void TVireoForm::sceneAfterLoad() {
    if (!m_antennaKept && !AntennaFile.isEmpty())
        clearAntenna();
    m_antennaKept = false;
}

// Adds nothing when no distance is found. The wires count even while the antenna is switched off
// in the menu. Three significant digits are shown: 0.12345 reads "wire 0.123 m" in English.
QString TVireoForm::sceneReadout(const FieldPoint& p) const {
    QString text;
    if (const auto d = nearestWireDistance(Engine->Wires, p.x, p.y, p.z))
        text += "    " + uiText(kSection, "ReadoutWire", "wire %1 m")
                             .arg(QString::fromStdString(formatC("%.3g", *d)));
    return text;
}
