#pragma once
// File > "Save plot image...": the view panel alone (the 3D view or the 2D plot at its own
// size) as a BMP or PNG file, as --export-image writes it.

#include "windowfeature.h"

class FeatureHost;
class QAction;

class PlotImageFeature : public WindowFeature {
public:
    explicit PlotImageFeature(FeatureHost& host) : m_host(host) {}

    QAction* SavePlotImage1 = nullptr;
    void SavePlotImage1Click();

    void build() override;
    void languageChanged() override;

private:
    FeatureHost& m_host;
};
