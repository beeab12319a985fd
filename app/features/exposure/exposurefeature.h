#pragma once
// Scale > "Exposure...": the field in percent of the reference levels of an exposure standard,
// its readout and its settings ("Exposure").

#include "shownquantity.h"
#include "windowfeature.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct FieldStore;

class ExposureRule;
class FeatureHost;
class PointValueRule;
class QAction;

// A choice of the exposure dialog.
struct ExposureSetup {
    int standard = 0, people = 0, fields = 2; // ExposureStandard, ExposurePeople, Fields
    double mhz = 145;
    double powerW = 0; // PEP at the feed; 0: the field's own
    double duty = 1;   // 0 < duty <= 1
    int amplitude = 0; // 0 the field's own, 1 peak, 2 rms
    bool farField = false;
    // The whole-body average over a person standing at bodyZ0, bodyHeight tall (a 3-D grid):
    // every level shows the averaged map.
    bool body = false;
    double bodyZ0 = 0, bodyHeight = 1.8;
};

// Another transmitter on the grid of the shown field (File > "Add exposure source..."): its
// quotient adds to the shown field's.
struct ExposureExtraSource {
    std::string file;
    std::shared_ptr<FieldStore> store;
    double mhz = 0;
    double powerW = 0; // 0: the field's own
    double duty = 1;
};

class ExposureFeature : public WindowFeature, public DerivedQuantity {
public:
    explicit ExposureFeature(FeatureHost& host) : m_host(host) {}

    // The quotients of a choice on the store's sets and the other sources: the one place where
    // the dialog's choice becomes a rule (the view's exposure scale and the boundary both take
    // theirs from here). No rule, and the message, when the choice does not fit.
    struct Built {
        std::shared_ptr<const ExposureRule> rule;
        std::string error;
        QString zoneText, conventionText, wholeText;
    };
    Built ruleFor(const ExposureSetup& choice) const;

    QAction* Exposure1 = nullptr;
    QAction* AddSource1 = nullptr;    // File > "Add exposure source..."
    QAction* ClearSources1 = nullptr; // File > "Remove exposure sources"
    ExposureSetup ExposureChoice;     // the last choice (the dialog's preset)
    void Exposure1Click();
    // Switches the exposure scale on; false with a message when the choice does not fit.
    bool setExposure(const ExposureSetup& choice);
    void leaveExposure(); // back to the scale of the radio group
    bool exposureOn() const { return m_exposureRule != nullptr; }
    // Another source on the shown field's grid: false with a message when it does not fit.
    bool addExposureSource(const std::string& file, double mhz, double powerW, double duty);
    void AddSource1Click();
    const std::vector<ExposureExtraSource>& extraSources() const { return m_sources; }
    void clearExposureSources();
    // The zone rule and verdict of the last choice, for the dialog and the readout.
    QString zoneText() const { return m_zoneText; }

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
    std::vector<ExposureExtraSource> m_sources;
    QString m_zoneText, m_conventionText, m_wholeText;
    const void* m_exposureCacheOf = nullptr;
    std::size_t m_exposureCacheAt = 0;
    int m_exposureCacheCut = 0; // the cut of the plane (its CutAxis)
    double m_exposureCacheMax = 0;
    QString m_exposureCache;
};
