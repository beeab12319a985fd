#pragma once
// Two fields compared (File > "Compare with...", Field > "Compare off"): the view shows the
// difference of the shown field from the same field of a second file on the same grid.

#include "shownquantity.h"
#include "windowfeature.h"

#include <QString>

#include <memory>

class CompareRule;
class FeatureHost;
class QAction;
struct FieldStore;

class CompareFeature : public WindowFeature, public DerivedQuantity {
public:
    explicit CompareFeature(FeatureHost& host);
    ~CompareFeature() override;

    QAction *CompareWith1 = nullptr, *CompareOff1 = nullptr;
    // Shows the difference of the shown field from the same field of `name` (same kind, same
    // grid); false (and a message saying why, nothing changed) when it cannot.
    bool compareWith(const QString& name);
    void CompareWith1Click(); // the file dialog, then compareWith
    void CompareOff1Click();
    bool comparing() const { return m_compareRule != nullptr; }
    QString CompareFile; // the second field's file while comparing

    void build() override;
    void languageChanged() override;
    void fieldLoaded() override; // a new field ends the comparison
    // The compared value and the difference.
    QString readoutPart(const FieldPoint& p) const override;

    void giveWay() override { CompareOff1Click(); }
    std::string valueName() const override;

private:
    FeatureHost& m_host;
    std::unique_ptr<FieldStore> m_compareStore;
    std::unique_ptr<CompareRule> m_compareRule;
    // The engine's scale for the comparison, after a scale or field change.
    void applyCompareScale();
    void endCompare();
    // The caption names what is shown and file B while comparing ("  A/B, B: b.vrd" after the
    // window's own); without a comparison it is the window's again.
    void showCompareCaption();
    QString m_captionSuffix;
};
