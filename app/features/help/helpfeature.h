#pragma once
// Help > "User's guide" (F1), the page of the chosen language, and Help > "About...".

#include "windowfeature.h"

class FeatureHost;
class QAction;

class HelpFeature : public WindowFeature {
public:
    explicit HelpFeature(FeatureHost& host) : m_host(host) {}

    QAction *HelpGuide1 = nullptr, *About1 = nullptr;
    void HelpGuide1Click(); // the help page of the chosen language
    void About1Click();

    void build() override;
    void languageChanged() override;

private:
    FeatureHost& m_host;
};
