// View > "Cut": the plane of the grid the views show.
#include "cutfeature.h"

#include "featurehost.h"
#include "fieldstore.h"
#include "inifile.h"

#include <QAction>
#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>

namespace {

constexpr const char* kSection = "Cut";
constexpr CutAxis kCuts[3] = {CutAxis::Z, CutAxis::Y, CutAxis::X};

} // namespace

void CutFeature::build() {
    CutMenu = new QMenu("Cut", &m_host.window());
    CutMenu->setObjectName("Cut1");
    CutMenu->setToolTipsVisible(true); // the reason a vertical cut is not offered
    auto* group = new QActionGroup(CutMenu);
    const char* names[3] = {"CutZ1", "CutY1", "CutX1"};
    for (std::size_t i = 0; i < 3; ++i) {
        QAction* a = CutMenu->addAction(QString());
        a->setObjectName(names[i]);
        a->setCheckable(true);
        group->addAction(a);
        const CutAxis cut = kCuts[i];
        connect(a, &QAction::triggered, this, [this, cut] { chooseCut(cut); });
        CutItems[i] = a;
    }
    m_host.place(CutMenu->menuAction(), MenuPlace::AfterViewModes);
    showItems();
}

void CutFeature::languageChanged() {
    CutMenu->setTitle(m_host.text("Cut1", "Cut"));
    CutItems[0]->setText(m_host.text("CutZ1", "Horizontal (Z)"));
    CutItems[1]->setText(m_host.text("CutY1", "Vertical, X–Z (through Y)"));
    CutItems[2]->setText(m_host.text("CutX1", "Vertical, Y–Z (through X)"));
    showItems();
}

void CutFeature::readSettings(const TIniFile& ini) {
    // "Axis": the axis the plane is held on, z (the horizontal level), y or x; anything else
    // reads as z.
    const std::string word = ini.ReadString(kSection, "Axis", "z");
    m_chosen = cutFromWord(word).value_or(CutAxis::Z);
    m_host.store().cut = m_chosen;
}

void CutFeature::writeSettings(TIniFile& ini) {
    // The horizontal level is the default: it adds no section to a file without one.
    if (m_chosen != CutAxis::Z || ini.SectionExists(kSection))
        ini.WriteString(kSection, "Axis", cutWord(m_chosen));
}

void CutFeature::chooseCut(CutAxis cut) {
    m_chosen = cut;
    FieldStore& s = m_host.store();
    if (cut != CutAxis::Z && s.anyLoaded && !verticalCutPossible(s.currentGrid)) {
        showItems(); // kept for the next field
        return;
    }
    s.cut = cut;
    m_host.showCut();
    showItems();
}

void CutFeature::fieldLoaded() {
    // The choice holds for every field; the window falls back to the level for one level only.
    m_host.store().cut = m_chosen;
}

void CutFeature::shownSetChanged() {
    showItems();
}

void CutFeature::showItems() {
    if (!CutMenu)
        return;
    const FieldStore& s = m_host.store();
    const bool vertical = !s.anyLoaded || verticalCutPossible(s.currentGrid);
    const QString why =
        vertical ? QString()
                 : m_host.text("CutSingleLevel", "The field has a single Z level: there is no "
                                                 "vertical plane to cut");
    for (std::size_t i = 0; i < 3; ++i) {
        QAction* a = CutItems[i];
        a->setChecked(kCuts[i] == (s.anyLoaded ? s.cut : m_chosen));
        if (i > 0) {
            a->setEnabled(vertical);
            a->setToolTip(vertical ? a->text() : why);
        }
    }
}
