#pragma once
// View > "Boundary": the compliance boundary of the field in the 3D view (the surface where the
// exposure quotient reaches 100 % of the exposure dialog's choice, or |E| or |H| a value), its
// extent in the status bar and in View > "Boundary extent...", and its settings ("Boundary").

#include "boundarychoice.h"
#include "windowfeature.h"

#include <optional>

class ExposureFeature;
class FeatureHost;
class QAction;
class QLabel;

class BoundaryFeature : public WindowFeature {
public:
    // `exposure`: the feature whose dialog's choice the exposure boundary follows.
    BoundaryFeature(FeatureHost& host, const ExposureFeature& exposure)
        : m_host(host), m_exposure(exposure) {}

    QAction *Boundary1 = nullptr, *BoundaryExtent1 = nullptr;
    QLabel* BoundaryLb = nullptr;
    BoundarySetup Setup;

    void Boundary1Click();
    void BoundaryExtent1Click(); // the dialog: the quantity, its level, the extent
    // Shows (or hides) the boundary of `setup`; false with a message when there is none.
    bool showBoundary(const BoundarySetup& setup, bool report = true);
    void hideBoundary();
    bool shown() const { return m_shown; }
    const std::optional<BoundaryResult>& result() const { return m_result; }

    void build() override;
    void languageChanged() override;
    void readSettings(const TIniFile& ini) override;
    void writeSettings(TIniFile& ini) override;
    void fieldLoaded() override;
    void shownSetChanged() override;
    // The exposure dialog's choice may have changed: the boundary follows it.
    void refreshReadout() override;

private:
    FeatureHost& m_host;
    const ExposureFeature& m_exposure;
    bool m_shown = false;
    std::optional<BoundaryResult> m_result;
    ExposureSetup m_madeWith;      // the exposure choice of the shown boundary
    std::size_t m_sourcesWith = 0; // and the number of other sources it had
    bool recompute(bool report);
    void showText();
};
