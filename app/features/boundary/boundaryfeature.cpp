/*
 * Connects the boundary computation to the window: the menu actions, the status bar label, the
 * dialog, the settings and the 3D engine. Every change of the field or the choice goes through
 * recompute, which stores the result and gives its vertices to the engine; showBoundary and
 * hideBoundary then bring the shown flag, the engine's switch, the menu's check mark and the label
 * into step. The exposure choice used is remembered, so that refreshReadout recomputes only when
 * it differs. build has to run before the methods that touch the actions or the label.
 */
#include "boundaryfeature.h"

#include "exposurefeature.h"
#include "featurehost.h"
#include "fieldstore.h"
#include "inifile.h"
#include "numfmt.h"
#include "uitext.h"
#include "vrdraw.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QStatusBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr const char* kSection = "Boundary";

QString bText(const char* key, const char* english) {
    return uiText(kSection, key, english);
}

std::string word(const char* key, const char* english) {
    return bText(key, english).toStdString();
}

// The texts' words in the chosen language.
BoundaryWords words() {
    // A default-constructed set supplies the built-in English, so each fallback text is written in
    // one place, the struct.
    const BoundaryWords d;
    BoundaryWords w;
    w.status = word("Status", d.status.c_str());
    w.none = word("NonePoint", d.none.c_str());
    w.radius = word("Radius", d.radius.c_str());
    w.from = word("From", d.from.c_str());
    w.fromFeed = word("FromFeed", d.fromFeed.c_str());
    w.fromCentre = word("FromCentre", d.fromCentre.c_str());
    w.noPoint = word("NoPoint", d.noPoint.c_str());
    w.box = word("Box", d.box.c_str());
    w.cylinder = word("Cylinder", d.cylinder.c_str());
    w.triangles = word("Triangles", d.triangles.c_str());
    w.notClosed = word("NotClosed", d.notClosed.c_str());
    w.body = word("BodyForm", d.body.c_str());
    return w;
}

// Tells whether two choices give the same boundary. The body's position and height count only when
// the body average is on, so editing them while it is off causes no recomputation.
bool sameChoice(const ExposureSetup& a, const ExposureSetup& b) {
    return a.standard == b.standard && a.people == b.people && a.fields == b.fields &&
           a.mhz == b.mhz && a.powerW == b.powerW && a.duty == b.duty &&
           a.amplitude == b.amplitude && a.farField == b.farField && a.body == b.body &&
           (!a.body || (a.bodyZ0 == b.bodyZ0 && a.bodyHeight == b.bodyHeight));
}

} // namespace

void BoundaryFeature::build() {
    QMainWindow& w = m_host.window();
    Boundary1 = new QAction("Boundary", &w);
    Boundary1->setObjectName("Boundary1");
    Boundary1->setCheckable(true);
    BoundaryExtent1 = new QAction("Boundary extent...", &w);
    BoundaryExtent1->setObjectName("BoundaryExtent1");
    // Of two items in one place the later stands first.
    m_host.place(BoundaryExtent1, MenuPlace::AfterViewSwitches);
    m_host.place(Boundary1, MenuPlace::AfterViewSwitches);
    connect(Boundary1, &QAction::triggered, this, &BoundaryFeature::Boundary1Click);
    connect(BoundaryExtent1, &QAction::triggered, this, &BoundaryFeature::BoundaryExtent1Click);
    BoundaryLb = new QLabel(&w);
    BoundaryLb->setObjectName("BoundaryLb");
    BoundaryLb->hide();
    w.statusBar()->addPermanentWidget(BoundaryLb);
}

void BoundaryFeature::languageChanged() {
    Boundary1->setText(bText("Menu", "Boundary"));
    Boundary1->setStatusTip(
        bText("MenuTip", "Shows the surface where the field reaches the level in the 3D view"));
    BoundaryExtent1->setText(bText("ExtentMenu", "Boundary extent..."));
    BoundaryExtent1->setStatusTip(
        bText("ExtentMenuTip", "Chooses the boundary's level and shows how far it reaches"));
}

void BoundaryFeature::readSettings(const TIniFile& ini) {
    BoundarySetup s;
    // Clamped before the cast so that the enum holds one of its three values: a stored 7 becomes
    // 2, the H field.
    s.quantity =
        BoundarySetup::Quantity(std::clamp(ini.ReadInteger(kSection, "Quantity", 0), 0, 2));
    // Zero, negative, infinite and NaN entries fall back to the default, because computeBoundary
    // would refuse them as levels.
    auto positive = [&](const char* key, double def) {
        const double v = ini.ReadFloat(kSection, key, def);
        return v > 0 && std::isfinite(v) ? v : def;
    };
    s.percent = positive("Percent", s.percent);
    s.eLevel = positive("LevelE", s.eLevel);
    s.hLevel = positive("LevelH", s.hLevel);
    Setup = s;
}

// Settings still at their defaults add no section to the file. Once the section exists it is
// written each time, so that a return to the defaults replaces the older values.
void BoundaryFeature::writeSettings(TIniFile& ini) {
    const BoundarySetup d;
    if (!ini.SectionExists(kSection) && Setup.quantity == d.quantity &&
        Setup.percent == d.percent && Setup.eLevel == d.eLevel && Setup.hLevel == d.hLevel)
        return;
    ini.WriteInteger(kSection, "Quantity", int(Setup.quantity));
    ini.WriteFloat(kSection, "Percent", Setup.percent);
    ini.WriteFloat(kSection, "LevelE", Setup.eLevel);
    ini.WriteFloat(kSection, "LevelH", Setup.hLevel);
}

// Recomputes and hands over the surface but leaves the shown flag to the callers, who must hide
// the boundary or update the text according to the return value. With report false a failure stays
// silent, as suits updates the user did not ask for directly.
bool BoundaryFeature::recompute(bool report) {
    TVRDRAW* Engine = m_host.engine();
    if (!Engine)
        return false;
    std::string error;
    // The choice is copied first, and the rule and the boundary are both made from the copy, so
    // what refreshReadout compares later is exactly what was used.
    m_madeWith = m_exposure.ExposureChoice;
    // Frames while the view turns draw a coarse copy of a big surface: the software renderer
    // turns some 30 000 lit, blended triangles at a frame rate a drag follows.
    const ExposureFeature::Built built = Setup.quantity == BoundarySetup::Quantity::Exposure
                                             ? m_exposure.ruleFor(m_madeWith)
                                             : ExposureFeature::Built{};
    m_sourcesWith = m_exposure.extraSources().size();
    m_result = computeBoundary(m_host.store(), Setup, m_madeWith, built.rule.get(), built.error,
                               feedPoint(Engine->Wires), error, 30000);
    if (!m_result) {
        if (report)
            m_host.showMessage(QString::fromStdString("Boundary: " + error));
        // Replaces the engine's earlier surface with an empty one, so the old boundary does not
        // outlive the field or choice it belonged to.
        Engine->SetBoundary({});
        return false;
    }
    Engine->SetBoundary(m_result->surface.vertices, m_result->motion.vertices);
    return true;
}

void BoundaryFeature::showText() {
    if (!m_shown || !m_result) {
        BoundaryLb->hide();
        return;
    }
    BoundaryLb->setText(QString::fromStdString(boundaryStatusText(*m_result, words())));
    BoundaryLb->show();
}

// The setup is kept even when no boundary results, so the dialog opens with the user's last entry
// and the menu item tries it again.
bool BoundaryFeature::showBoundary(const BoundarySetup& setup, bool report) {
    Setup = setup;
    const bool ok = recompute(report);
    m_shown = ok;
    if (TVRDRAW* Engine = m_host.engine())
        Engine->ShowBoundary = ok;
    // setChecked emits toggled but not triggered, so this does not run Boundary1Click again.
    Boundary1->setChecked(ok);
    showText();
    m_host.redraw();
    return ok;
}

void BoundaryFeature::hideBoundary() {
    m_shown = false;
    if (TVRDRAW* Engine = m_host.engine())
        Engine->ShowBoundary = false;
    Boundary1->setChecked(false);
    showText();
    m_host.redraw();
}

// Goes by the shown flag, not the check mark, which Qt has already flipped when triggered arrives.
// If showing fails, showBoundary takes the mark off again.
void BoundaryFeature::Boundary1Click() {
    if (m_shown)
        hideBoundary();
    else
        showBoundary(Setup);
}

// A shown boundary follows the new field; if that field gives none, it is switched off without a
// message. A hidden one is not computed.
void BoundaryFeature::fieldLoaded() {
    if (m_shown && !recompute(false))
        hideBoundary();
    else
        showText();
}

void BoundaryFeature::shownSetChanged() {
    // The grid and the wires the distances are measured from may have changed with the set.
    if (m_shown)
        fieldLoaded();
}

void BoundaryFeature::refreshReadout() {
    // Only an exposure boundary depends on the exposure dialog; those of |E| and |H| stand until
    // the field or their own level changes. For the other sources just the number is compared.
    if (m_shown && Setup.quantity == BoundarySetup::Quantity::Exposure &&
        (!sameChoice(m_madeWith, m_exposure.ExposureChoice) ||
         m_sourcesWith != m_exposure.extraSources().size())) {
        // hideBoundary redraws by itself, so only the successful branch has to ask for it.
        if (!recompute(false))
            hideBoundary();
        else {
            showText();
            m_host.redraw();
        }
    }
}

// The dialog works on a copy of the setup, so Cancel or a bad level leaves the shown boundary and
// its settings untouched. The extent it displays is that of the boundary shown when it opened; new
// values take effect after OK.
void BoundaryFeature::BoundaryExtent1Click() {
    QDialog dlg(&m_host.window());
    dlg.setObjectName("BoundaryDialog");
    dlg.setWindowTitle(bText("Title", "Boundary"));
    auto* quantity = new QComboBox(&dlg);
    quantity->setObjectName("BoundaryQuantityCB");
    quantity->addItems({bText("Exposure", "Exposure quotient (the choice of Scale > Exposure...)"),
                        bText("E", "|E|"), bText("H", "|H|")});
    quantity->setCurrentIndex(int(Setup.quantity));
    auto* level = new QLineEdit(&dlg);
    level->setObjectName("BoundaryLevelEd");
    auto* unit = new QLabel(&dlg);
    auto* extent = new QLabel(&dlg);
    extent->setObjectName("BoundaryExtentLb");
    extent->setTextInteractionFlags(Qt::TextSelectableByMouse);
    BoundarySetup edited = Setup;
    auto levelOf = [&](int q) {
        return q == 0 ? edited.percent : q == 1 ? edited.eLevel : edited.hLevel;
    };
    // Switching the quantity refills the field with that quantity's stored level and its unit, so
    // a number typed before the switch is not carried over to another unit.
    auto showQuantity = [&](int q) {
        level->setText(QString::fromStdString(formatGeneral(levelOf(q))));
        unit->setText(q == 0 ? "%" : q == 1 ? "V/m" : "A/m");
    };
    // Called once by hand, because the combo box's index was set before the connection and no
    // signal will fill the field for it.
    showQuantity(quantity->currentIndex());
    connect(quantity, &QComboBox::currentIndexChanged, &dlg, showQuantity);
    if (m_result && m_shown)
        extent->setText(QString::fromStdString(boundaryExtentText(*m_result, words())));
    else
        extent->setText(bText("None", "The boundary is not shown."));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    auto* form = new QFormLayout;
    form->addRow(bText("Quantity", "Quantity:"), quantity);
    auto* levelRow = new QHBoxLayout;
    levelRow->addWidget(level);
    levelRow->addWidget(unit);
    form->addRow(bText("Level", "Level:"), levelRow);
    auto* layout = new QVBoxLayout(&dlg);
    layout->addLayout(form);
    layout->addWidget(extent);
    layout->addWidget(buttons);
    if (!m_host.runDialog(dlg))
        return;
    double v = 0;
    // The same condition as in computeBoundary, tested here so that the message can quote the text
    // as typed.
    if (!parseDouble(level->text().toStdString(), v) || !(v > 0) || !std::isfinite(v)) {
        m_host.showMessage(
            bText("BadLevel", "The level must be a positive number: %1").arg(level->text()));
        return;
    }
    const int q = quantity->currentIndex();
    // The combo box lists its items in the enum's order, so the index converts directly. Only the
    // chosen quantity's level is replaced: entering 50 for |E| leaves the percentage and the H
    // level as they were.
    edited.quantity = BoundarySetup::Quantity(q);
    (q == 0 ? edited.percent : q == 1 ? edited.eLevel : edited.hLevel) = v;
    // Also stores the edited setup, and shows the boundary even if it was hidden before the
    // dialog.
    showBoundary(edited);
}
