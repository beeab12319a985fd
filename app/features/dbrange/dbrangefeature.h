#pragma once
// Scale > "dB range...": a fixed bottom for the dB scales, below the maximum, or the data's own
// range; its settings section ("DbRange").

#include "windowfeature.h"

class FeatureHost;
class QAction;

class DbRangeFeature : public WindowFeature {
public:
    explicit DbRangeFeature(FeatureHost& host) : m_host(host) {}

    QAction* DbRange1 = nullptr;
    void DbRange1Click();
    // 0: the data's own range; else the dB scales reach `range` dB below the maximum.
    void setDbRange(double range);

    void build() override;
    void languageChanged() override;
    void readSettings(const TIniFile& ini) override;
    void writeSettings(TIniFile& ini) override;

private:
    FeatureHost& m_host;
};
