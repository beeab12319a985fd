// Main window: the kept result of a calculation: its caption, File > "Save as..." and the
// question on closing with a result that was not saved.
#include "vireoform.h"

#include "uitext.h"
#include "vrdfile.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

// Keeps the window title, the ResultUnsaved flag and the written file in step for a computed
// field. SaveAs1Click asks for a path and saveShownFieldAs writes it; a write that reports Saved
// goes on to noteFieldSaved, which tells the features, clears the flag and puts the new path into
// the title. confirmCloseWithResult runs the same chain for its Save answer, then reads the flag
// to decide whether the window may close.
void TVireoForm::showResultCaption() {
    if (ShownResult.isEmpty())
        return;
    QString caption = "Near field  " + ShownResult;
    if (ResultUnsaved)
        caption += "  (" + uiText("CalcDrive", "NotSaved", "not saved") + ")";
    setWindowTitle(caption);
}

bool TVireoForm::saveShownFieldAs(const QString& path) {
    const SaveResult r = saveVrdFile(fieldStore(), path.toStdString());
    if (r.status == SaveStatus::Failed) {
        showMessage(uiText("CalcDrive", "CannotSave", "Can not save file") + " " +
                    QString::fromStdString(r.error));
        return false;
    }
    // A warning does not end the save: the status below still decides whether the field counts as
    // written.
    if (!r.warning.empty())
        showMessage(QString::fromStdString(r.warning));
    if (r.status != SaveStatus::Saved)
        return false; // nothing loaded: nothing written
    noteFieldSaved(path);
    return true;
}

void TVireoForm::noteFieldSaved(const QString& path) {
    // The features hear of the save even when the shown field is not an unsaved result; the title
    // and the flag change for an unsaved result alone.
    forEachFeature([&path](WindowFeature& f) { f.fieldSaved(path); });
    if (ShownResult.isEmpty() || !ResultUnsaved)
        return;
    ShownResult = QFileInfo(path).absoluteFilePath();
    ResultUnsaved = false;
    showResultCaption();
}

void TVireoForm::SaveAs1Click() {
    QFileDialog dlg(this, uiText("CalcDrive", "SaveAsTitle", "Save as"));
    dlg.setObjectName("SaveAsDialog");
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilter("(*.vrd)");
    dlg.setDefaultSuffix("vrd");
    if (!RememberedFileName.isEmpty())
        dlg.setDirectory(QFileInfo(RememberedFileName).absolutePath());
    if (runDialog(dlg) && !dlg.selectedFiles().isEmpty())
        saveShownFieldAs(dlg.selectedFiles().first());
    DrawTimer->start();
}

bool TVireoForm::confirmCloseWithResult() {
    if (!ResultUnsaved || !fieldStore().anyLoaded || m_closed)
        return true;
    if (QuietMessages && !ExecDialog)
        return true; // tests that do not answer questions
    QMessageBox box(
        QMessageBox::Question, windowTitle(),
        uiText("CalcDrive", "AskSave", "The computed field is not saved. Save it before closing?"),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setObjectName("SaveResultQuestion");
    box.setDefaultButton(QMessageBox::Save);
    box.button(QMessageBox::Save)->setText(uiText("CalcDrive", "Save", "Save..."));
    box.button(QMessageBox::Discard)->setText(uiText("CalcDrive", "Discard", "Do not save"));
    box.button(QMessageBox::Cancel)->setText(uiText("CalcDrive", "Cancel", "Cancel"));
    if (ExecDialog)
        ExecDialog(box);
    else
        box.exec();
    // With no button clicked, clickedButton() is null and the answer is NoButton. That is neither
    // Discard nor Save, so the window stays open, as for Cancel.
    const auto answer = box.standardButton(box.clickedButton());
    if (answer == QMessageBox::Discard)
        return true;
    if (answer != QMessageBox::Save)
        return false;
    SaveAs1Click();
    return !ResultUnsaved; // closes only once it was saved
}
