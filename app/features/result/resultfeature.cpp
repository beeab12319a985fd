// The kept result of a calculation: its caption, File > "Save as..." and the question on
// closing with a result that was not saved.
#include "resultfeature.h"

#include "featurehost.h"
#include "localname.h"
#include "uitext.h"
#include "vrdfile.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

void ResultFeature::build() {
    QMenu* file = m_host.menu(WindowMenu::File);
    SaveAs1 = new QAction("Save &as...", file);
    SaveAs1->setObjectName("SaveAs1");
    SaveAs1->setData(0);
    m_host.place(SaveAs1, MenuPlace::AfterSave);
    onUiTexts(SaveAs1, [this] { SaveAs1->setText(uiText("CalcDrive", "SaveAs", "Save &as...")); });
    connect(SaveAs1, &QAction::triggered, this, &ResultFeature::SaveAs1Click);
}

void ResultFeature::fileOpened(const QString&) {
    // With the name cleared, a later change of language leaves the title alone (showResultCaption
    // returns on an empty name), and with the flag cleared askToSave has nothing to ask.
    ShownResult.clear();
    ResultUnsaved = false;
}

void ResultFeature::resultShown(const QString& result, bool unsaved) {
    ShownResult = result;
    ResultUnsaved = unsaved;
    showResultCaption();
}

void ResultFeature::showResultCaption() {
    // languageChanged calls this too, whether or not a result is shown; without one the title must
    // stay as it is.
    if (ShownResult.isEmpty())
        return;
    QString caption = uiText("Caption", "NearField", "Near field") + "  " + ShownResult;
    if (ResultUnsaved)
        caption += "  (" + uiText("CalcDrive", "NotSaved", "not saved") + ")";
    m_host.window().setWindowTitle(caption);
}

bool ResultFeature::saveShownFieldAs(const QString& path) {
    // Failed shows the error and gives false, Saved gives true even when a warning was shown, and
    // any other status gives false without an error message.
    const SaveResult r = saveVrdFile(m_host.store(), nameBytes(path));
    if (r.status == SaveStatus::Failed) {
        m_host.showMessage(uiText("CalcDrive", "CannotSave", "Can not save file") + " " +
                           QString::fromStdString(r.error));
        return false;
    }
    if (!r.warning.empty())
        m_host.showMessage(QString::fromStdString(r.warning));
    if (r.status != SaveStatus::Saved)
        return false;                         // nothing loaded: nothing written
    m_host.fieldSaved(nameFromBytes(r.path)); // the name written, not the one typed
    return true;
}

void ResultFeature::fieldSaved(const QString& path) {
    // Only an unsaved result takes on the new name. One that was saved before keeps its caption
    // when the field is saved again under another path.
    if (ShownResult.isEmpty() || !ResultUnsaved)
        return;
    ShownResult = QFileInfo(path).absoluteFilePath();
    ResultUnsaved = false;
    showResultCaption();
}

void ResultFeature::SaveAs1Click() {
    QFileDialog dlg(&m_host.window(), uiText("CalcDrive", "SaveAsTitle", "Save as"));
    dlg.setObjectName("SaveAsDialog");
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilter("(*.vrd)");
    dlg.setDefaultSuffix("vrd");
    if (const QString last = m_host.lastFileName(); !last.isEmpty())
        dlg.setDirectory(QFileInfo(last).absolutePath());
    // A cancelled dialog and a failed save both end here without a return value; askToSave tells
    // them from a success by ResultUnsaved.
    if (m_host.runDialog(dlg) && !dlg.selectedFiles().isEmpty())
        saveShownFieldAs(dlg.selectedFiles().first());
    m_host.redrawSoon();
}

bool ResultFeature::mayClose() {
    return askToSave(
        uiText("CalcDrive", "AskSave", "The computed field is not saved. Save it before closing?"));
}

bool ResultFeature::mayReplaceField() {
    return askToSave(uiText("CalcDrive", "AskSaveReplace",
                            "The computed field is not saved. Save it before another field "
                            "replaces it?"));
}

bool ResultFeature::askToSave(const QString& question) {
    // True lets the caller go on: the result is not marked unsaved, the store holds no field to
    // write, or the host is closed.
    if (!ResultUnsaved || !m_host.store().anyLoaded || m_host.closed())
        return true;
    if (!m_host.asksQuestions())
        return true; // tests that do not answer questions
    QMessageBox box(QMessageBox::Question, m_host.window().windowTitle(), question,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                    &m_host.window());
    box.setObjectName("SaveResultQuestion");
    box.setDefaultButton(QMessageBox::Save);
    box.button(QMessageBox::Save)->setText(uiText("CalcDrive", "Save", "Save..."));
    box.button(QMessageBox::Discard)->setText(uiText("CalcDrive", "Discard", "Do not save"));
    box.button(QMessageBox::Cancel)->setText(uiText("CalcDrive", "Cancel", "Cancel"));
    m_host.runDialog(box);
    // Discard lets the result go and Save goes on below; any other answer, also NoButton when no
    // button was clicked, counts as Cancel and keeps the result.
    const auto answer = box.standardButton(box.clickedButton());
    if (answer == QMessageBox::Discard)
        return true;
    if (answer != QMessageBox::Save)
        return false;
    // SaveAs1Click returns nothing, so the flag carries the outcome: fieldSaved clears it after a
    // save, while a cancelled dialog or a failed write leaves it set and the caller is told to
    // stay.
    SaveAs1Click();
    return !ResultUnsaved; // goes only once it was saved
}
