#pragma once
// File > "Export profile..." and "Export slice...": the line of the current projection, or the
// whole current Z plane, as CSV, with the value the views show.

#include "windowfeature.h"

class FeatureHost;
class QAction;

class ExportFeature : public WindowFeature {
public:
    explicit ExportFeature(FeatureHost& host) : m_host(host) {}

    QAction *ExportProfile1 = nullptr, *ExportSlice1 = nullptr;
    void ExportProfile1Click();
    void ExportSlice1Click();
    // Writes the export to `path`; false (and a message) when it cannot.
    bool exportCsvTo(bool profile, const QString& path);

    void build() override;
    void languageChanged() override;

private:
    FeatureHost& m_host;
    void runExport(bool profile); // the file dialog, then exportCsvTo
};
