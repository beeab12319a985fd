// Main window: File > "Export profile..." and "Export slice...", the shown data as CSV.
#include "vireoform.h"

#include "csvexport.h"
#include "featurehost.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QRadioButton>
#include <QTimer>

namespace {

// The export of the current set at the current slices.
CsvExport currentExport(const TVireoForm& w, bool profile) {
    // Gathers the settings from the store and the window at the moment of the call, so an export
    // follows the slices and the set current at that time.
    const FieldStore& s = fieldStore();
    CsvExport r;
    r.isH = s.currentIsH;
    r.ix = s.slice.x;
    r.iy = s.slice.y;
    r.iz = s.slice.z;
    // A slice export takes the whole plane and ignores the radio button. A profile runs along X
    // when SliceXRB is checked and along Y otherwise.
    r.along = !profile ? CsvAlong::Plane : w.SliceXRB->isChecked() ? CsvAlong::X : CsvAlong::Y;
    // The engine's maximum goes first; the store's own stands in when there is no engine.
    r.dataMax = w.Engine ? w.Engine->DataMax : s.currentMax;
    return r;
}

} // namespace

// Writes the file without asking for a name, so it can be called with no dialog. Each failure is
// shown to the user before false is returned.
bool TVireoForm::exportCsvTo(bool profile, const QString& path) {
    const FieldStore& s = fieldStore();
    if (!s.anyLoaded) {
        showMessage(ownText("NoExportData", "No field data to export"));
        return false;
    }
    std::string error;
    // The column of the value shown: the exposure quotient, the difference of a comparison, a
    // component, or the magnitude.
    const DerivedQuantity* shown = host().quantity().shown();
    // The name stays empty when no derived quantity is shown.
    const std::string name = shown ? shown->valueName() : std::string();
    const CsvValue value{Engine ? Engine->ValueRule : nullptr, name};
    if (!writeCsvExport(s, currentExport(*this, profile), path.toStdString(), error, value)) {
        showMessage(ownText("ExportFailed", "Can not export %1", {QString::fromStdString(error)}));
        return false;
    }
    return true;
}

namespace {

void runExport(TVireoForm& w, bool profile) {
    // Checked before the dialog opens, so nobody picks a name for an export that cannot happen.
    // exportCsvTo checks again because it can be called directly.
    if (!fieldStore().anyLoaded) {
        w.showMessage(TVireoForm::ownText("NoExportData", "No field data to export"));
        return;
    }
    QFileDialog dlg(&w, profile ? TVireoForm::ownText("ExportProfileTitle", "Export profile")
                                : TVireoForm::ownText("ExportSliceTitle", "Export slice"));
    dlg.setObjectName(profile ? "ExportProfileDialog" : "ExportSliceDialog");
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilters({TVireoForm::ownText("CsvFilter", "CSV files (*.csv)"),
                        TVireoForm::ownText("AllFilter", "All files (*)")});
    dlg.setDefaultSuffix("csv");
    const QFileInfo data(w.RememberedFileName);
    if (!w.RememberedFileName.isEmpty()) {
        dlg.setDirectory(data.absolutePath());
        // completeBaseName drops only the last suffix: "run.1.vrd" suggests "run.1-profile.csv" or
        // "run.1-slice.csv" in the data's own folder. With no remembered file the dialog keeps its
        // default folder and an empty name.
        dlg.selectFile(data.completeBaseName() + (profile ? "-profile.csv" : "-slice.csv"));
    }
    const bool ok = w.ExecDialog ? w.ExecDialog(dlg) : dlg.exec() == QDialog::Accepted;
    if (ok && !dlg.selectedFiles().isEmpty())
        w.exportCsvTo(profile, dlg.selectedFiles().first());
}

} // namespace

void TVireoForm::ExportProfile1Click() {
    runExport(*this, true);
}

void TVireoForm::ExportSlice1Click() {
    runExport(*this, false);
}
