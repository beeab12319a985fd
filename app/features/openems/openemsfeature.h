#pragma once
// openEMS dumps and VTK files: File > "openEMS dumps..." (the resampling step and the input power
// the dumps are opened with), the question for the power of values as dumped, and File >
// "Export VTK..." (the field as VTK XML ImageData for ParaView).

#include "windowfeature.h"

#include <QString>

#include <optional>

class FeatureHost;
class QAction;

class OpenEmsFeature : public WindowFeature {
public:
    explicit OpenEmsFeature(FeatureHost& host) : m_host(host) {}

    QAction *DumpOptions1 = nullptr, *ExportVtk1 = nullptr;
    void DumpOptions1Click();
    void ExportVtk1Click();
    // Writes the shown field (the plane the views show, or all) to `path`; false (and a
    // message) when it cannot. The quotient goes with it while the exposure is shown.
    bool exportVtkTo(const QString& path, bool currentLevelOnly);

    void build() override;
    void languageChanged() override;
    void readSettings(const TIniFile& ini) override;
    void writeSettings(TIniFile& ini) override;
    void fieldLoaded() override;

private:
    FeatureHost& m_host;
};
