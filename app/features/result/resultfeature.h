#pragma once
// The kept result of a calculation: the caption that names it ("not saved" while it is the
// temporary file), File > "Save as..." and the question on closing with a result not saved.

#include "windowfeature.h"

class FeatureHost;
class QAction;

class ResultFeature : public WindowFeature {
public:
    explicit ResultFeature(FeatureHost& host) : m_host(host) {}

    QAction* SaveAs1 = nullptr; // File > "Save as...": the shown field as .vrd
    QString ShownResult;        // the result of the run shown last, "" when none
    bool ResultUnsaved = false; // it lies in the temporary file and was not saved since
    void SaveAs1Click();
    // Saves the shown field at `path`; false, with a message giving the reason, when it cannot.
    bool saveShownFieldAs(const QString& path);
    // The caption for a result shown (named, with "not saved" while it is the temporary one).
    void showResultCaption();

    void build() override;
    void languageChanged() override { showResultCaption(); }
    void fileOpened(const QString&) override; // a file's field is no result
    void resultShown(const QString& result, bool unsaved) override;
    // After the shown field was saved at `path`: the caption names it.
    void fieldSaved(const QString& path) override;
    // Asks whether to save an unsaved result before the window closes; false: do not close.
    bool mayClose() override;
    // The same question before another field replaces it.
    bool mayReplaceField() override;

private:
    // Save, do not save or cancel: true when the shown result may go.
    bool askToSave(const QString& question);
    FeatureHost& m_host;
};
