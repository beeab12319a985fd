// Two fields compared (File > "Compare with...", Field > "Compare off"). The view shows the
// difference of the shown field from the same field of a second file on the same grid: on the
// dB scales 20 log10(|A| / |B|), on the linear scale |A| - |B|, each on a linear scale
// symmetric around 0.
#include "comparefeature.h"

#include "featurehost.h"
#include "fieldcompare.h"
#include "fieldstore.h"
#include "loadfile.h"
#include "numfmt.h"
#include "uitext.h"
#include "vrdraw.h"
#include "widgets.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>

namespace {

constexpr const char* kSection = "AntennaCompare";

} // namespace

CompareFeature::CompareFeature(FeatureHost& host) : m_host(host) {}

CompareFeature::~CompareFeature() = default;

bool CompareFeature::compareWith(const QString& name) {
    FieldStore& s = m_host.store();
    const std::string file = name.toStdString();
    auto refuse = [&](const QString& why) {
        m_host.showMessage(why);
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
    m_host.settleView();
    endCompare();
    // One quantity is shown at a time: the comparison takes the place of the exposure scale or a
    // component.
    m_host.quantity().take(*this);
    m_compareStore = std::move(other);
    m_compareRule = std::make_unique<CompareRule>(s, *m_compareStore);
    CompareFile = name;
    CompareOff1->setEnabled(true);
    m_host.engine()->ValueRule = m_compareRule.get();
    applyCompareScale();
    return true;
}

void CompareFeature::applyCompareScale() {
    TVRDRAW* Engine = m_host.engine();
    if (!m_compareRule || !Engine)
        return;
    FieldStore& s = m_host.store();
    const FieldSet& theirs = s.currentIsH ? m_compareStore->h : m_compareStore->e;
    if (!theirs.loaded || !gridMismatch(s.currentSet().grid, theirs.grid).empty()) {
        // The other field of the file shown has nothing to compare with.
        const QString file = CompareFile;
        CompareOff1Click();
        m_host.showMessage(file + ": " +
                           uiText(kSection, "NothingToCompare",
                                  "nothing to compare the shown field with; "
                                  "compare is off"));
        return;
    }
    const bool linear = m_host.scaleChoice().itemIndex() == 0;
    m_compareRule->scale = linear ? CompareScale::Linear : CompareScale::Db;
    Engine->ScaleMode = 0;
    Engine->CenteredScale = true;
    // The scale's title says what is shown: the quotient or the difference of A and B.
    Engine->UnitText =
        linear ? (s.currentIsH ? QStringLiteral("|A|-|B| A/m") : QStringLiteral("|A|-|B| V/m"))
               : QStringLiteral("A/B dB");
    m_host.rescaleViews();
    m_host.refreshReadout();
    showCompareCaption();
}

void CompareFeature::showCompareCaption() {
    QMainWindow& w = m_host.window();
    QString title = w.windowTitle();
    if (!m_captionSuffix.isEmpty() && title.endsWith(m_captionSuffix))
        title.chop(m_captionSuffix.size());
    m_captionSuffix.clear();
    if (m_compareRule) {
        const QString what = m_compareRule->scale == CompareScale::Db ? "A/B" : "|A|-|B|";
        m_captionSuffix = "  " + uiText("CompareCaption", "Caption", "%1, B: %2")
                                     .arg(what, QFileInfo(CompareFile).fileName());
    }
    w.setWindowTitle(title + m_captionSuffix);
}

void CompareFeature::endCompare() {
    if (!m_compareRule)
        return;
    if (TVRDRAW* Engine = m_host.engine()) {
        Engine->ValueRule = nullptr;
        Engine->CenteredScale = false;
    }
    m_compareRule.reset();
    m_compareStore.reset();
    m_host.quantity().release(*this);
    CompareFile.clear();
    CompareOff1->setEnabled(false);
    showCompareCaption(); // the caption without the comparison
}

void CompareFeature::CompareOff1Click() {
    if (!m_compareRule)
        return;
    m_host.settleView();
    endCompare();
    m_host.updateScaleEnds();
    m_host.showChosenScale(); // the engine's scale mode and unit for magnitudes, the lists rebuilt
    m_host.refreshReadout();
}

void CompareFeature::fieldLoaded() {
    endCompare();
}

std::string CompareFeature::valueName() const {
    if (!m_compareRule)
        return {};
    return m_compareRule->scale == CompareScale::Db
               ? std::string("A/B (dB)")
               : std::string(m_host.store().currentIsH ? "|A|-|B| (A/m)" : "|A|-|B| (V/m)");
}

void CompareFeature::CompareWith1Click() {
    QFileDialog dlg(&m_host.window(), uiText(kSection, "CompareTitle", "Compare with"));
    dlg.setObjectName("CompareDialog");
    dlg.setFileMode(QFileDialog::ExistingFile);
    if (const QString last = m_host.lastFileName(); !last.isEmpty())
        dlg.setDirectory(QFileInfo(last).absolutePath());
    dlg.setNameFilters({"(*.vrd)", "(*.csv)", uiText(kSection, "AllFiles", "All files (*)")});
    if (!m_host.runDialog(dlg) || dlg.selectedFiles().isEmpty())
        return;
    compareWith(dlg.selectedFiles().front());
}
