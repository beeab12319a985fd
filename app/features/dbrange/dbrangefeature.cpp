// Scale > "dB range...", a fixed bottom for the dB scales.
#include "dbrangefeature.h"

#include "featurehost.h"
#include "fieldstore.h"
#include "inifile.h"
#include "uitext.h"
#include "vrdraw.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr const char* kDbRange = "DbRange";

} // namespace

void DbRangeFeature::build() {
    // Scale: the dB range after the scale items.
    DbRange1 = new QAction("dB range...", &m_host.window());
    DbRange1->setObjectName("DbRange1");
    m_host.place(DbRange1, MenuPlace::AfterScales);
    connect(DbRange1, &QAction::triggered, this, &DbRangeFeature::DbRange1Click);
}

void DbRangeFeature::languageChanged() {
    DbRange1->setText(m_host.text("DbRange1", "dB range..."));
    DbRange1->setStatusTip(
        m_host.text("DbRange1Hint", "Fixes the bottom of the dB scales below the maximum"));
}

void DbRangeFeature::readSettings(const TIniFile& ini) {
    // "Bottom": the bottom of the dB scales in dB below the maximum (negative), 0 for the
    // data's own range. Anything else reads as the default.
    const double bottom = ini.ReadFloat(kDbRange, "Bottom", 0);
    if (TVRDRAW* Engine = m_host.engine())
        Engine->DbRange = bottom < 0 && bottom >= -1000 ? -bottom : 0;
}

void DbRangeFeature::writeSettings(TIniFile& ini) {
    // The data's own range is the default: it adds no section to a file without one.
    const TVRDRAW* Engine = m_host.engine();
    const double range = Engine ? Engine->DbRange : 0;
    if (range > 0 || ini.SectionExists(kDbRange))
        ini.WriteFloat(kDbRange, "Bottom", range > 0 ? -range : 0.0);
}

void DbRangeFeature::setDbRange(double range) {
    TVRDRAW* Engine = m_host.engine();
    if (!Engine)
        return;
    Engine->DbRange = range > 0 && std::isfinite(range) ? range : 0;
    m_host.rescaleViews();
}

void DbRangeFeature::DbRange1Click() {
    const TVRDRAW* Engine = m_host.engine();
    QDialog dlg(&m_host.window());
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

    const bool ok = m_host.runDialog(dlg);
    if (ok)
        setDbRange(own->isChecked() ? 0 : -double(bottom->value()));
}
