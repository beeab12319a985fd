#pragma once
// Scale > "Exposure...": the field in percent of the reference levels of an exposure standard,
// its readout and its settings ("Exposure").

#include "shownquantity.h"
#include "windowfeature.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

class ExposureRule;
class FeatureHost;
class PointValueRule;
struct FieldStore;
class QAction;

// A choice of the exposure dialog.
struct ExposureSetup {
    int standard = 0, people = 0, fields = 2; // ExposureStandard, ExposurePeople, Fields
    double mhz = 145;
};

// The quotients of a choice on the store's sets: the one place where the dialog's choice
// becomes a rule (the view's exposure scale and the boundary both take theirs from here).
// Null, with the message, when the choice does not fit the sets.
std::shared_ptr<const ExposureRule>
exposureRuleFor(const FieldStore& store, const ExposureSetup& choice, std::string& error);

class ExposureFeature : public WindowFeature, public DerivedQuantity {
public:
    explicit ExposureFeature(FeatureHost& host) : m_host(host) {}

    QAction* Exposure1 = nullptr;
    ExposureSetup ExposureChoice; // the last choice (the dialog's preset)
    void Exposure1Click();
    // Switches the exposure scale on; false with a message when the choice does not fit.
    bool setExposure(const ExposureSetup& choice);
    void leaveExposure(); // back to the scale of the radio group
    bool exposureOn() const { return m_exposureRule != nullptr; }

    void build() override;
    void languageChanged() override;
    void readSettings(const TIniFile& ini) override;
    void writeSettings(TIniFile& ini) override;
    void fieldLoaded() override; // the rule on the new sets

    void giveWay() override { leaveExposure(); }
    std::string valueName() const override;
    // The readout of a point (null: of the slice) in the exposure scale.
    std::optional<QString> readoutOf(const FieldPoint* p) override;

private:
    FeatureHost& m_host;
    // setExposure; `report`: a choice that does not fit gives a message.
    bool applyExposure(const ExposureSetup& choice, bool report);
    std::shared_ptr<const PointValueRule> m_exposureRule;
    ExposureSetup m_exposureShown; // the choice the rule was made with
    double m_exposureE = 0, m_exposureH = 0;
    const void* m_exposureCacheOf = nullptr;
    std::size_t m_exposureCacheAt = 0;
    int m_exposureCacheCut = 0; // the cut of the plane (its CutAxis)
    double m_exposureCacheMax = 0;
    QString m_exposureCache;
};
