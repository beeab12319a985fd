// The antenna's wires in the scene (View > "Antenna", File > "Show antenna..."), and what the
// readout adds for them.
#include "antennafeature.h"

#include "antennafile.h"
#include "featurehost.h"
#include "fieldstore.h"
#include "numfmt.h"
#include "uitext.h"
#include "vrdraw.h"

#include <QAction>
#include <QFileDialog>
#include <QMainWindow>

namespace {

constexpr const char* kSection = "AntennaCompare";

} // namespace

// Creates both actions, so it has to run before the other methods, which use Antenna1 without a
// null check. The window is their Qt parent and deletes them.
void AntennaFeature::build() {
    // File: after the exports, before the separator above Exit.
    ShowAntenna1 = new QAction(&m_host.window());
    ShowAntenna1->setObjectName("ShowAntenna1");
    m_host.place(ShowAntenna1, MenuPlace::BeforeExit);

    // View: after the items that switch parts of the scene on and off.
    Antenna1 = new QAction(&m_host.window());
    Antenna1->setObjectName("Antenna1");
    Antenna1->setCheckable(true);
    Antenna1->setEnabled(false); // until wires are known
    m_host.place(Antenna1, MenuPlace::AfterViewSwitches);

    onUiTexts(this, [this] {
        ShowAntenna1->setText(uiText(kSection, "ShowAntenna", "Show antenna..."));
        ShowAntenna1->setStatusTip(uiText(kSection, "ShowAntennaTip",
                                          "Draws the wires of a NEC-2 deck or a model beside "
                                          "the field"));
        Antenna1->setText(uiText(kSection, "Antenna", "Antenna"));
    });
    connect(ShowAntenna1, &QAction::triggered, this, &AntennaFeature::ShowAntenna1Click);
    // triggered is not emitted by setChecked, so the methods below can set the tick without
    // running Antenna1Click.
    connect(Antenna1, &QAction::triggered, this, &AntennaFeature::Antenna1Click);
}

bool AntennaFeature::showAntennaFile(const QString& name, bool report) {
    TVRDRAW* Engine = m_host.engine();
    std::vector<WireLine> wires;
    std::string error;
    // Reads into a local list, so a deck that fails leaves the wires on show untouched. Only then
    // is the message shown, and only if report is set.
    if (!readAntennaWires(name.toStdString(), wires, error, Nec2cProgram.toStdString())) {
        if (report)
            m_host.showMessage(QString::fromStdString(error));
        return false;
    }
    m_host.settleView();
    AntennaFile = name;
    Engine->Wires = std::move(wires);
    Antenna1->setEnabled(true);
    Antenna1->setChecked(true); // shown whenever wires become known
    Engine->ShowAntenna = true;
    // BuildAntenna comes after both Wires and ShowAntenna are set, here and in the other methods
    // that change them.
    Engine->BuildAntenna();
    m_host.redraw();
    m_host.refreshReadout();
    return true;
}

// Does not redraw or refresh the readout itself, unlike showAntennaFile.
void AntennaFeature::clearAntenna() {
    TVRDRAW* Engine = m_host.engine();
    AntennaFile.clear();
    Engine->Wires.clear();
    Engine->ShowAntenna = false;
    Antenna1->setChecked(false);
    Antenna1->setEnabled(false);
    Engine->BuildAntenna();
}

void AntennaFeature::Antenna1Click() {
    TVRDRAW* Engine = m_host.engine();
    m_host.settleView();
    // Qt has already flipped the tick, so isChecked gives the new state. The wires stay in the
    // engine while hidden, so the readout goes on showing their distance.
    Engine->ShowAntenna = Antenna1->isChecked();
    Engine->BuildAntenna();
    m_host.redraw();
}

void AntennaFeature::ShowAntenna1Click() {
    QFileDialog dlg(&m_host.window(), uiText(kSection, "ShowAntennaTitle", "Show antenna"));
    dlg.setObjectName("ShowAntennaDialog");
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilters({uiText(kSection, "AntennaFilter", "Antennas (*.nec *.wzk)"),
                        uiText(kSection, "AllFiles", "All files (*)")});
    if (!m_host.runDialog(dlg) || dlg.selectedFiles().isEmpty())
        return;
    showAntennaFile(dlg.selectedFiles().front());
}

void AntennaFeature::modelOpened(const QString& name) {
    m_beforeModel.reset();
    // The copy has to be taken before showAntennaFile replaces the wires. With no field loaded
    // there is nothing to go back to, and a cancelled calculation leaves the model's wires in
    // place.
    if (m_host.store().anyLoaded)
        m_beforeModel = Shown{AntennaFile, m_host.engine()->Wires, m_host.engine()->ShowAntenna,
                              Antenna1->isEnabled()};
    // Stays false when the model's wires cannot be read, so the next field clears whatever older
    // wires are still shown.
    m_antennaKept = showAntennaFile(name, false);
}

void AntennaFeature::calculationCancelled() {
    m_antennaKept = false;
    if (!m_beforeModel)
        return;
    // Moved out and reset, so a second cancel finds nothing to restore.
    Shown before = std::move(*m_beforeModel);
    m_beforeModel.reset();
    TVRDRAW* Engine = m_host.engine();
    m_host.settleView();
    AntennaFile = before.file;
    Engine->Wires = std::move(before.wires);
    Engine->ShowAntenna = before.show;
    Antenna1->setChecked(before.show);
    Antenna1->setEnabled(before.enabled);
    Engine->BuildAntenna();
    m_host.redraw();
    m_host.refreshReadout();
}

void AntennaFeature::fieldLoaded() {
    m_beforeModel.reset();
    // The flag covers one load only: the result of the calculation keeps the model's wires, and
    // the field after it clears them.
    if (!m_antennaKept && !AntennaFile.isEmpty())
        clearAntenna();
    m_antennaKept = false;
}

QString AntennaFeature::readoutPart(const FieldPoint& p) const {
    QString text;
    // Without a distance the part stays empty. A distance of 0.012345 is formatted to three
    // significant digits, as "wire 0.0123 m".
    if (const auto d = nearestWireDistance(m_host.engine()->Wires, p.x, p.y, p.z))
        text += "    " + uiText(kSection, "ReadoutWire", "wire %1 m")
                             .arg(QString::fromStdString(formatC("%.3g", *d)));
    return text;
}
