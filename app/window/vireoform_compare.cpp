// Main window: two fields compared (File > "Compare with...", Field > "Compare off"). The view
// shows the difference of the shown field from the same field of a second file on the same
// grid: on the dB scales 20 log10(|A| / |B|), on the linear scale |A| - |B|, each on a linear
// scale symmetric around 0.
#include "vireoform.h"

#include "extremes.h"
#include "featurehost.h"
#include "loadfile.h"
#include "uitext.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>

namespace {

constexpr const char* kSection = "AntennaCompare";

} // namespace

bool TVireoForm::compareWith(const QString& name) {
    FieldStore& s = fieldStore();
    const std::string file = name.toStdString();
    auto refuse = [&](const QString& why) {
        showMessage(why);
        return false;
    };
    if (!s.anyLoaded || !s.hasCurrent)
        return refuse(uiText(kSection, "NothingShown", "Open a field first, then compare it."));
    const FileFormat f = formatForName(file);
    if (f == FileFormat::Wzk)
        return refuse(QString::fromStdString(file) + ": " +
                      uiText(kSection, "NotAField", "an antenna model, not a field file"));
    auto other = std::make_unique<FieldStore>();
    std::string error;
    if (!loadFieldFile(*other, file, error))
        return refuse(QString::fromStdString(error));
    const bool h = s.currentIsH;
    const FieldSet& mine = s.currentSet();
    const FieldSet& theirs = h ? other->h : other->e;
    if (!theirs.loaded)
        return refuse(QString::fromStdString(file) + ": " +
                      (h ? uiText(kSection, "NoH", "no H field to compare with")
                         : uiText(kSection, "NoE", "no E field to compare with")));
    const std::string mismatch = gridMismatch(mine.grid, theirs.grid);
    if (!mismatch.empty())
        return refuse(QString::fromStdString(file) + ": " +
                      uiText(kSection, "OtherGrid", "not on the grid of the shown field (%1)")
                          .arg(QString::fromStdString(mismatch)));
    settleView();
    endCompare();
    // One quantity is shown at a time: the comparison takes the place of the exposure scale or a
    // component.
    host().quantity().take(m_compareQuantity);
    m_compareStore = std::move(other);
    m_compareRule = std::make_unique<CompareRule>(s, *m_compareStore);
    CompareFile = name;
    CompareOff1->setEnabled(true);
    Engine->ValueRule = m_compareRule.get();
    applyCompareScale();
    return true;
}

void TVireoForm::applyCompareScale() {
    if (!m_compareRule)
        return;
    FieldStore& s = fieldStore();
    const FieldSet& theirs = s.currentIsH ? m_compareStore->h : m_compareStore->e;
    if (!theirs.loaded || !gridMismatch(s.currentSet().grid, theirs.grid).empty()) {
        // The other field of the file shown has nothing to compare with.
        const QString file = CompareFile;
        CompareOff1Click();
        showMessage(file + ": " +
                    uiText(kSection, "NothingToCompare",
                           "nothing to compare the shown field with; "
                           "compare is off"));
        return;
    }
    const bool linear = ScaleRG->itemIndex() == 0;
    m_compareRule->scale = linear ? CompareScale::Linear : CompareScale::Db;
    Engine->ScaleMode = 0;
    Engine->CenteredScale = true;
    Engine->UnitText = linear ? (s.currentIsH ? "A/m" : "V/m") : "dB";
    UpdateScaleExtremes(s, *Engine, SliceDataCB->isChecked());
    Engine->RefreshPlotFrame(s.currentIsH);
    rebuildLists();
    RedrawView();
    refreshReadout();
}

void TVireoForm::endCompare() {
    if (!m_compareRule)
        return;
    Engine->ValueRule = nullptr;
    Engine->CenteredScale = false;
    m_compareRule.reset();
    m_compareStore.reset();
    host().quantity().release(m_compareQuantity);
    CompareFile.clear();
    CompareOff1->setEnabled(false);
}

void TVireoForm::CompareOff1Click() {
    if (!m_compareRule)
        return;
    settleView();
    endCompare();
    FieldStore& s = fieldStore();
    UpdateScaleExtremes(s, *Engine, SliceDataCB->isChecked());
    ScaleRGClick(); // the engine's scale mode and unit for magnitudes, the lists rebuilt
    refreshReadout();
}

void TVireoForm::CompareWith1Click() {
    QFileDialog dlg(this, uiText(kSection, "CompareTitle", "Compare with"));
    dlg.setObjectName("CompareDialog");
    dlg.setFileMode(QFileDialog::ExistingFile);
    if (!RememberedFileName.isEmpty())
        dlg.setDirectory(QFileInfo(RememberedFileName).absolutePath());
    dlg.setNameFilters({"(*.vrd)", "(*.csv)", uiText(kSection, "AllFiles", "All files (*)")});
    if (!runDialog(dlg) || dlg.selectedFiles().isEmpty())
        return;
    compareWith(dlg.selectedFiles().front());
}
