// Main window: the features beyond its own controls. The list below is the order they are
// built in (and so the order of their items in the menus) and called in at every hook.
#include "vireoform.h"

#include "antennafeature.h"
#include "boundaryfeature.h"
#include "comparefeature.h"
#include "componentsfeature.h"
#include "cutfeature.h"
#include "dbrangefeature.h"
#include "exportfeature.h"
#include "exposurefeature.h"
#include "helpfeature.h"
#include "openemsfeature.h"
#include "plotimagefeature.h"
#include "readoutfeature.h"
#include "recentfeature.h"
#include "resultfeature.h"
#include "tipsfeature.h"
#include "uitext.h"
#include "windowhost.h"

void TVireoForm::makeFeatures() {
    m_host = std::make_unique<WindowHost>(*this);
    FeatureHost& h = *m_host;
    m_features.push_back(std::make_unique<ReadoutFeature>(h));
    m_features.push_back(std::make_unique<CutFeature>(h));
    m_features.push_back(std::make_unique<ExportFeature>(h));
    m_features.push_back(std::make_unique<OpenEmsFeature>(h));
    m_features.push_back(std::make_unique<RecentFeature>(h));
    m_features.push_back(std::make_unique<DbRangeFeature>(h));
    auto exposure = std::make_unique<ExposureFeature>(h);
    const ExposureFeature& exposureChoice = *exposure;
    m_features.push_back(std::move(exposure));
    m_features.push_back(std::make_unique<ComponentsFeature>(h));
    m_features.push_back(std::make_unique<AntennaFeature>(h));
    m_features.push_back(std::make_unique<CompareFeature>(h));
    m_features.push_back(std::make_unique<PlotImageFeature>(h));
    m_features.push_back(std::make_unique<ResultFeature>(h));
    m_features.push_back(std::make_unique<BoundaryFeature>(h, exposureChoice));
    m_features.push_back(std::make_unique<HelpFeature>(h));
    // Last: the readout it refreshes after a change of language shows every feature's new texts.
    m_features.push_back(std::make_unique<TipsFeature>(h));
}

void TVireoForm::refreshReadout() {
    forEachFeature([](WindowFeature& f) { f.refreshReadout(); });
}

FeatureHost& TVireoForm::host() {
    return *m_host;
}

void TVireoForm::buildFeatures() {
    for (const auto& f : m_features) {
        f->build();
        WindowFeature* feature = f.get();
        onUiTexts(feature, [feature] { feature->languageChanged(); });
    }
}
