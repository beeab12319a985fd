// File > "Export profile..." and "Export slice...", the shown data as CSV.
#include "exportfeature.h"

#include "csvexport.h"
#include "featurehost.h"
#include "fieldstore.h"
#include "vrdraw.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>

namespace {

// The export of the current set at the current slices.
CsvExport currentExport(FeatureHost& w, bool profile) {
    // The slice indices and the cut are copied from the store at the moment of the call, so the
    // export follows what is selected then.
    const FieldStore& s = w.store();
    CsvExport r;
    r.isH = s.currentIsH;
    r.ix = s.slice.x;
    r.iy = s.slice.y;
    r.iz = s.slice.z;
    // A vertical plane's profile runs along its first axis (X or Y) or up Z.
    const CsvAlong first = s.cut == CutAxis::X ? CsvAlong::Y : CsvAlong::X;
    // With the cut on Z the two axes are X and Y, on Y they are X and Z, and on X they are Y and
    // Z.
    const CsvAlong second = s.cut == CutAxis::Z ? CsvAlong::Y : CsvAlong::Z;
    // A slice export takes the whole plane and ignores the profile's direction. For a profile,
    // profileAlongX() means the plane's first axis, which is Y when the cut is on X.
    r.along = !profile ? CsvAlong::Plane : w.profileAlongX() ? first : second;
    r.cut = s.cut;
    // The engine's maximum belongs to the value being shown, which may be a component and not the
    // magnitude; the store's maximum stands in when there is no engine.
    r.dataMax = w.engine() ? w.engine()->DataMax : s.currentMax;
    return r;
}

} // namespace

void ExportFeature::build() {
    // The window is the parent and so owns both actions. The texts given here last until
    // languageChanged() replaces them.
    ExportProfile1 = new QAction("Export profile...", &m_host.window());
    ExportProfile1->setObjectName("ExportProfile1");
    ExportSlice1 = new QAction("Export slice...", &m_host.window());
    ExportSlice1->setObjectName("ExportSlice1");
    // File: the exports before the separator above Exit.
    m_host.place(ExportProfile1, MenuPlace::BeforeExit);
    m_host.place(ExportSlice1, MenuPlace::BeforeExit);
    connect(ExportProfile1, &QAction::triggered, this, &ExportFeature::ExportProfile1Click);
    connect(ExportSlice1, &QAction::triggered, this, &ExportFeature::ExportSlice1Click);
}

void ExportFeature::languageChanged() {
    ExportProfile1->setText(m_host.text("ExportProfile1", "Export profile..."));
    ExportProfile1->setStatusTip(
        m_host.text("ExportProfile1Hint", "Writes the profile of the current slice line as CSV"));
    ExportSlice1->setText(m_host.text("ExportSlice1", "Export slice..."));
    ExportSlice1->setStatusTip(
        m_host.text("ExportSlice1Hint", "Writes the whole current Z slice as CSV"));
}

// Writes without asking for a name, so it can be called without the dialog and checks for data
// itself. On false the user has already been shown a message.
bool ExportFeature::exportCsvTo(bool profile, const QString& path) {
    const FieldStore& s = m_host.store();
    if (!s.anyLoaded) {
        m_host.showMessage(m_host.text("NoExportData", "No field data to export"));
        return false;
    }
    std::string error;
    // The column of the value shown: the exposure quotient, the difference of a comparison, a
    // component, or the magnitude.
    const DerivedQuantity* shown = m_host.quantity().shown();
    // The name stays empty when no derived quantity is shown.
    const std::string name = shown ? shown->valueName() : std::string();
    const TVRDRAW* Engine = m_host.engine();
    // The rule computes the exported value and the name labels it, so both must come from the same
    // shown quantity. A null rule stands for the plain magnitude.
    const CsvValue value{Engine ? Engine->ValueRule : nullptr, name};
    if (!writeCsvExport(s, currentExport(m_host, profile), path.toStdString(), error, value)) {
        m_host.showMessage(
            m_host.text("ExportFailed", "Can not export %1", {QString::fromStdString(error)}));
        return false;
    }
    return true;
}

void ExportFeature::runExport(bool profile) {
    FeatureHost& w = m_host;
    // Checked before the dialog opens, so that nobody picks a file name for an export that cannot
    // happen.
    if (!w.store().anyLoaded) {
        w.showMessage(w.text("NoExportData", "No field data to export"));
        return;
    }
    QFileDialog dlg(&w.window(), profile ? w.text("ExportProfileTitle", "Export profile")
                                         : w.text("ExportSliceTitle", "Export slice"));
    dlg.setObjectName(profile ? "ExportProfileDialog" : "ExportSliceDialog");
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilters(
        {w.text("CsvFilter", "CSV files (*.csv)"), w.text("AllFilter", "All files (*)")});
    // Added when the name typed has no suffix of its own.
    dlg.setDefaultSuffix("csv");
    const QFileInfo data(w.lastFileName());
    // Suggests a name beside the data file. Only the last suffix is cut off: "scan.old.vrd" gives
    // "scan.old-profile.csv" or "scan.old-slice.csv". Without a last file the dialog keeps its own
    // defaults.
    if (!w.lastFileName().isEmpty()) {
        dlg.setDirectory(data.absolutePath());
        dlg.selectFile(data.completeBaseName() + (profile ? "-profile.csv" : "-slice.csv"));
    }
    const bool ok = w.runDialog(dlg);
    // Cancelling writes nothing. The result of the export can be ignored here because
    // exportCsvTo() reports its own failures.
    if (ok && !dlg.selectedFiles().isEmpty())
        exportCsvTo(profile, dlg.selectedFiles().first());
}

void ExportFeature::ExportProfile1Click() {
    runExport(true);
}

void ExportFeature::ExportSlice1Click() {
    runExport(false);
}
