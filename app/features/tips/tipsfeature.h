#pragma once
// The hints and tooltips of the window's own items and controls in the chosen language; the
// readout follows every change of language.

#include "windowfeature.h"

class FeatureHost;

class TipsFeature : public WindowFeature {
public:
    explicit TipsFeature(FeatureHost& host) : m_host(host) {}

    void languageChanged() override;

private:
    FeatureHost& m_host;
};
