#pragma once
// What the field is made of: Field > "Component" chooses the value every view shows (the
// magnitude, one component's amplitude, or the instantaneous field at a phase of the cycle);
// the "Phase" control beside the slice panel sets that phase and Play turns it round; the
// readout adds the point's components and its axial ratio.

#include "polarisation.h"
#include "shownquantity.h"
#include "windowfeature.h"

#include <memory>

class FeatureHost;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class QWidget;
class TTrackBar2;

class ComponentsFeature : public WindowFeature, public DerivedQuantity {
public:
    explicit ComponentsFeature(FeatureHost& host);
    ~ComponentsFeature() override;

    QMenu* ComponentMenu = nullptr;
    QAction *CompMag1 = nullptr, *CompX1 = nullptr, *CompY1 = nullptr, *CompZ1 = nullptr,
            *CompInst1 = nullptr;
    QWidget* PhasePan = nullptr;   // beside the slice panel while "Instantaneous" is chosen
    TTrackBar2* PhaseTB = nullptr; // the phase in steps of kPhaseStepDeg
    QLabel *PhaseLb = nullptr, *PhaseValueLb = nullptr;
    QPushButton* PlayBtn = nullptr; // Play / Pause
    QTimer* PlayTimer = nullptr;    // a frame of the animation at each tick
    static constexpr int kPhaseStepDeg = 5, kPlayStepDeg = 10, kPlayIntervalMs = 40;
    // The value the views show; the component choices are refused while the shown set holds
    // no components.
    void setComponent(FieldComponent c);
    FieldComponent component() const;
    // The phase of the cycle, degrees (any value, kept in [0, 360)). Without `draw` the views
    // are made ready for the new phase but not drawn: the caller draws the picture itself.
    void setPhase(double deg, bool draw = true);
    double phase() const;
    void setPlaying(bool on);
    bool playing() const;
    void playStep(); // one frame of the animation

    void build() override;
    void languageChanged() override;
    // After a load or a change of the shown set: the choices enabled by the set's components.
    void shownSetChanged() override;
    // The point's components (empty while the magnitude is shown).
    QString readoutPart(const FieldPoint& p) const override;

    void giveWay() override { setComponent(FieldComponent::Magnitude); }
    // The name of the shown value in exports ("|Ex|"); empty for the magnitude.
    std::string valueName() const override;

private:
    FeatureHost& m_host;
    std::unique_ptr<ComponentRule> m_componentRule;
    bool m_phaseDragging = false; // the phase bar held: frames are reduced until its release
    void phaseChanged(bool draw); // the views follow a new phase
};
