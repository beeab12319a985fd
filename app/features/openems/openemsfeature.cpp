/*
 * Lets the user choose how openEMS dumps are read and writes the shown field as VTK image data.
 * The step and the input power live in the options openEmsOptions() returns, which the settings,
 * the dialog and the load hook share; a step of 0 or an empty power means no choice. Changing them
 * in the dialog opens the shown dump again, since they take effect while a file is read. The
 * export goes from the menu handler, which asks for the extent and the file name, to
 * exportVtkTo(), which does the writing and reports failures.
 */
#include "openemsfeature.h"

#include "exposure.h"
#include "featurehost.h"
#include "fieldstore.h"
#include "inifile.h"
#include "loadfile.h"
#include "localname.h"
#include "numfmt.h"
#include "openemsload.h"
#include "vrdraw.h"
#include "vtkexport.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Reading and writing share this section name, and writeSettings() also tests for its presence.
constexpr const char* kSection = "OpenEMS";

// "" for none, else a number above 0; false for anything else.
bool readOptional(const QString& text, std::optional<double>& out) {
    // On failure `out` keeps its old value, so callers must look at the result first.
    const std::string t = text.trimmed().toStdString();
    if (t.empty()) {
        out.reset();
        return true;
    }
    double v = 0;
    // Written as !(v > 0) so that NaN is refused along with zero and negative numbers.
    if (!parseDouble(t, v) || !(v > 0))
        return false;
    out = v;
    return true;
}

} // namespace

// BeforeExit keeps the order of placing, so the dump options stand above the VTK export in the
// File menu.
void OpenEmsFeature::build() {
    DumpOptions1 = new QAction("openEMS dumps...", &m_host.window());
    DumpOptions1->setObjectName("DumpOptions1");
    ExportVtk1 = new QAction("Export VTK...", &m_host.window());
    ExportVtk1->setObjectName("ExportVtk1");
    m_host.place(DumpOptions1, MenuPlace::BeforeExit);
    m_host.place(ExportVtk1, MenuPlace::BeforeExit);
    connect(DumpOptions1, &QAction::triggered, this, &OpenEmsFeature::DumpOptions1Click);
    connect(ExportVtk1, &QAction::triggered, this, &OpenEmsFeature::ExportVtk1Click);
}

void OpenEmsFeature::languageChanged() {
    DumpOptions1->setText(m_host.text("DumpOptions1", "openEMS dumps..."));
    DumpOptions1->setStatusTip(m_host.text(
        "DumpOptions1Hint", "The resampling step and the input power of openEMS field dumps"));
    ExportVtk1->setText(m_host.text("ExportVtk1", "Export VTK..."));
    ExportVtk1->setStatusTip(m_host.text(
        "ExportVtk1Hint", "Writes the field as VTK image data (.vti) for ParaView or VisIt"));
}

// Runs before build(), so the actions are still null here and must not be touched.
void OpenEmsFeature::readSettings(const TIniFile& ini) {
    OpenEmsOptions& o = openEmsOptions();
    // The command line's choice stands over the settings'.
    if (o.resampleStep == 0) {
        // A negative or missing step ends as 0, the mark for no choice.
        const double step = ini.ReadFloat(kSection, "ResampleStep", 0);
        o.resampleStep = step > 0 ? step : 0;
    }
    if (!o.power) {
        const double p = ini.ReadFloat(kSection, "InputPower", 0);
        if (p > 0)
            o.power = p;
    }
}

void OpenEmsFeature::writeSettings(TIniFile& ini) {
    const OpenEmsOptions& o = openEmsOptions();
    // The section appears once a choice was made (a first run writes only the window's keys).
    if (o.resampleStep == 0 && !o.power && !ini.SectionExists(kSection))
        return;
    ini.WriteFloat(kSection, "ResampleStep", o.resampleStep);
    ini.WriteFloat(kSection, "InputPower", o.power.value_or(0));
}

void OpenEmsFeature::DumpOptions1Click() {
    FeatureHost& w = m_host;
    OpenEmsOptions& o = openEmsOptions();
    QDialog dlg(&w.window());
    dlg.setObjectName("DumpOptionsDialog");
    dlg.setWindowTitle(w.text("DumpOptionsTitle", "openEMS dumps"));
    auto* form = new QFormLayout;
    // The step is kept in metres and shown in millimetres: 0.01 appears as "10". An unset value
    // leaves the box empty, and the placeholder tells what applies then.
    auto* step = new QLineEdit(o.resampleStep > 0
                                   ? QString::fromStdString(formatGeneral(o.resampleStep * 1000))
                                   : QString());
    step->setObjectName("StepEd");
    step->setPlaceholderText(w.text("StepFinest", "the finest step of the mesh"));
    auto* power =
        new QLineEdit(o.power ? QString::fromStdString(formatGeneral(*o.power)) : QString());
    power->setObjectName("PowerEd");
    power->setPlaceholderText(w.text("PowerDefault", "100"));
    form->addRow(w.text("StepLb", "Resampling step (mm):"), step);
    form->addRow(w.text("InputPowerLb", "Input power (W):"), power);
    auto* note = new QLabel(w.text(
        "DumpOptionsNote",
        "A mesh that is not uniform is resampled onto a regular grid with this step. With the "
        "port's probe files beside the dump the field is scaled to the input power (peak "
        "values); without them it is the power the values as dumped stand for."));
    note->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // Bad input gives a message and leaves the dialog open with the typed text. Capturing by
    // reference is fine because the dialog ends before these locals do.
    connect(buttons, &QDialogButtonBox::accepted, &dlg, [&] {
        std::optional<double> s, p;
        if (!readOptional(step->text(), s) || !readOptional(power->text(), p)) {
            w.showMessage(
                w.text("DumpOptionsBad", "The step and the power must be numbers above 0"));
            return;
        }
        dlg.accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    // The layout is installed on the dialog, which thereby becomes the parent of the widgets made
    // above without one and deletes them with itself.
    auto* box = new QVBoxLayout(&dlg);
    box->addLayout(form);
    box->addWidget(note);
    box->addWidget(buttons);
    if (!w.runDialog(dlg))
        return;
    std::optional<double> s, p;
    // The handler's parsed values were local to it, so the boxes are read again. The options
    // change only when both parse, never one alone.
    if (!readOptional(step->text(), s) || !readOptional(power->text(), p))
        return;
    // Back to metres: "10" is stored as 0.01, and an empty box as 0.
    o.resampleStep = s ? *s / 1000 : 0;
    o.power = p;
    // The dump shown opens again with the new choice.
    const QString last = w.lastFileName();
    // A file of another format is left alone, as these options do not concern it.
    if (formatForName(nameBytes(last)) == FileFormat::OpenEms && w.store().anyLoaded)
        w.openFile(last);
}

void OpenEmsFeature::fieldLoaded() {
    FeatureHost& w = m_host;
    // The load's note is matched by this exact wording, so the two must change together. A power
    // already chosen in the options makes the question needless.
    if (!w.fieldNote().contains("values as dumped") || openEmsOptions().power || !w.asksQuestions())
        return;
    QInputDialog dlg(&w.window());
    dlg.setObjectName("DumpPowerDialog");
    dlg.setInputMode(QInputDialog::DoubleInput);
    dlg.setDoubleRange(1e-9, 1e9);
    dlg.setDoubleDecimals(6);
    dlg.setDoubleValue(kDefaultDumpPower);
    dlg.setWindowTitle(w.text("DumpPowerTitle", "openEMS dump"));
    dlg.setLabelText(w.text("DumpPowerAsk",
                            "No port's probe files lie beside the dump: its values are as "
                            "dumped. What input power (W) do they stand for?"));
    // The answer goes to this field's store and not to the shared options, so the next such dump
    // asks again. Cancelling keeps the power the load set.
    if (w.runDialog(dlg))
        w.store().power = dlg.doubleValue();
}

// Checks for data itself, although the menu handler did so before asking, because it can be called
// directly with a path.
bool OpenEmsFeature::exportVtkTo(const QString& path, bool currentLevelOnly) {
    FeatureHost& w = m_host;
    const FieldStore& s = w.store();
    if (!s.anyLoaded) {
        w.showMessage(w.text("NoExportData", "No field data to export"));
        return false;
    }
    VtkExport what;
    if (currentLevelOnly) {
        // The plane the views show: the cut through the slice index of its own axis.
        what.cut = s.cut;
        const int32_t index[3] = {s.slice.x, s.slice.y, s.slice.z};
        // With slice indexes {4, 7, 2} and a cut whose axis number is 1, plane 7 is written. A
        // negative index is raised to 0.
        what.index = std::max(0, index[cutAxisNumber(s.cut)]);
    }
    const TVRDRAW* Engine = w.engine();
    // The engine is null once the window has closed. The cast also gives null when no rule or one
    // of another kind is active, and then no exposure quotient is handed to the writer.
    what.quotient = Engine ? dynamic_cast<const ExposureRule*>(Engine->ValueRule) : nullptr;
    std::string error;
    if (!writeVtkImageData(s, nameBytes(path), what, error)) {
        w.showMessage(w.text("ExportFailed", "Can not export %1", {nameFromBytes(error)}));
        return false;
    }
    return true;
}

void OpenEmsFeature::ExportVtk1Click() {
    FeatureHost& w = m_host;
    const FieldStore& s = w.store();
    if (!s.anyLoaded) {
        w.showMessage(w.text("NoExportData", "No field data to export"));
        return;
    }
    bool levelOnly = false;
    // With a single Z level there is nothing to choose, so the question is skipped and levelOnly
    // stays false.
    if (s.currentGrid.nz > 1) {
        QDialog ask(&w.window());
        ask.setObjectName("ExportVtkDialog");
        ask.setWindowTitle(w.text("ExportVtkTitle", "Export VTK"));
        auto* whole = new QRadioButton(w.text("VtkWhole", "The whole grid"));
        whole->setObjectName("VtkWholeRB");
        whole->setChecked(true);
        auto* level = new QRadioButton(w.text("VtkLevel", "The current Z slice as one plane"));
        level->setObjectName("VtkLevelRB");
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        connect(buttons, &QDialogButtonBox::accepted, &ask, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, &ask, &QDialog::reject);
        auto* box = new QVBoxLayout(&ask);
        box->addWidget(whole);
        box->addWidget(level);
        box->addWidget(buttons);
        if (!w.runDialog(ask))
            return;
        levelOnly = level->isChecked();
    }
    QFileDialog dlg(&w.window(), w.text("ExportVtkTitle", "Export VTK"));
    dlg.setObjectName("ExportVtkFileDialog");
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilter(w.text("VtkFilter", "VTK image data (*.vti)"));
    dlg.setDefaultSuffix("vti");
    const QFileInfo last(w.lastFileName());
    // Suggests a name beside the opened file with just the last suffix replaced: /data/run.1.h5
    // gives /data/run.1.vti.
    if (!w.lastFileName().isEmpty())
        dlg.selectFile(last.absolutePath() + "/" + last.completeBaseName() + ".vti");
    if (!w.runDialog(dlg) || dlg.selectedFiles().isEmpty())
        return;
    // The result can be dropped here, since exportVtkTo() has already shown a message if it
    // failed.
    exportVtkTo(dlg.selectedFiles().first(), levelOnly);
}
