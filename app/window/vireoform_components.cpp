// Main window: what the field is made of. Field > "Component" chooses the value every view
// shows (the magnitude, one component's amplitude, or the instantaneous field at a phase of the
// cycle); the "Phase" control beside the slice panel sets that phase and Play turns it round,
// drawing the reduced lists while it plays; the readout adds the point's components and its
// axial ratio.
#include "vireoform.h"

#include "componentreadout.h"
#include "extremes.h"
#include "featurehost.h"
#include "glpanel.h"
#include "uitext.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

#include <cmath>

namespace {

// Offers the choice of the value shown and the phase control, and keeps menu, panel and engine in
// step. setComponent stores the choice in m_componentRule and puts that rule into
// Engine->ValueRule, or null for the magnitude, then rebuilds the scale and the lists. The slider
// and the Play timer both end in setPhase, which keeps the angle in the same rule and lets
// phaseChanged redraw. buildComponents makes the rule and the widgets, so it has to run before a
// choice or a phase can take effect.
constexpr const char* kSection = "Components";

// Keeps the phase panel at the top left of the view, right of the slice panel when shown.
class PhasePlacer : public QObject {
public:
    PhasePlacer(QWidget* pan, QWidget* slicePan, QObject* parent)
        : QObject(parent), m_pan(pan), m_slicePan(slicePan) {}
    // With the slice panel shown at its width of 107 the panel lands at x = 111, otherwise at x =
    // 4. adjustSize comes back through the filter as a Resize, but the second pass finds the size
    // unchanged and the loop ends.
    void place() {
        const int left = m_slicePan->isVisible() ? m_slicePan->width() : 0;
        m_pan->adjustSize();
        m_pan->move(left + 4, 4);
        m_pan->raise();
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::LayoutRequest:
            place();
            break;
        default:
            break;
        }
        // False lets the event go on to the watched widget, which still has to handle it.
        return false;
    }

private:
    QWidget *m_pan, *m_slicePan;
};

// The Field menu, made by the first feature that puts an item into it.
QMenu* fieldMenu(TVireoForm& w, QMenu* before) {
    // The object name is the key by which later callers find the menu, so it has to match the name
    // set below.
    if (auto* m = w.menuBar()->findChild<QMenu*>("FieldMenu", Qt::FindDirectChildrenOnly))
        return m;
    auto* m = new QMenu("F&ield", w.menuBar());
    m->setObjectName("FieldMenu");
    w.menuBar()->insertMenu(before->menuAction(), m);
    return m;
}

} // namespace

// Needs Central, SlicePan and ScaleMenu to exist. The rule comes first because setPhase at the end
// does nothing without it.
void TVireoForm::buildComponents() {
    m_componentRule = std::make_unique<ComponentRule>();

    QMenu* field = fieldMenu(*this, ScaleMenu);
    onUiTexts(field, [field] { field->setTitle(uiText(kSection, "Field", "F&ield")); });
    ComponentMenu = field->addMenu("Component");
    ComponentMenu->setObjectName("ComponentMenu");
    ComponentMenu->setToolTipsVisible(true);
    // The group is exclusive, so ticking one choice in setComponent clears the tick of the one
    // before.
    auto* group = new QActionGroup(this);
    auto item = [&](const char* name, FieldComponent c) {
        QAction* a = ComponentMenu->addAction(name);
        a->setObjectName(name);
        a->setCheckable(true);
        a->setData(int(c));
        group->addAction(a);
        // triggered is not sent by setChecked, so the tick set inside setComponent does not call
        // it again.
        connect(a, &QAction::triggered, this, [this, c] { setComponent(c); });
        return a;
    };
    CompMag1 = item("CompMag1", FieldComponent::Magnitude);
    CompX1 = item("CompX1", FieldComponent::X);
    CompY1 = item("CompY1", FieldComponent::Y);
    CompZ1 = item("CompZ1", FieldComponent::Z);
    ComponentMenu->addSeparator();
    CompInst1 = item("CompInst1", FieldComponent::Instantaneous);
    CompMag1->setChecked(true);

    PhasePan = new QWidget(Central);
    PhasePan->setObjectName("PhasePan");
    PhasePan->setAutoFillBackground(true);
    PhaseLb = new QLabel("Phase", PhasePan);
    PhaseLb->setObjectName("PhaseLb");
    PhaseTB = new TTrackBar2(PhasePan);
    PhaseTB->setObjectName("PhaseTB");
    PhaseTB->setOrientation(Qt::Horizontal);
    // The bar counts steps, not degrees: with a step of 5 it would run from 0 to 72. The divisions
    // are whole-number ones, so the step has to divide 360, 90 and 45 evenly for the marks to fall
    // on those angles.
    PhaseTB->setRange(0, 360 / kPhaseStepDeg);
    PhaseTB->setSingleStep(1);
    PhaseTB->setPageStep(45 / kPhaseStepDeg);
    PhaseTB->setTickInterval(90 / kPhaseStepDeg);
    PhaseTB->setTickPosition(QSlider::TicksBelow);
    PhaseTB->setFixedWidth(150);
    PhaseValueLb = new QLabel(PhasePan);
    PhaseValueLb->setObjectName("PhaseValueLb");
    // Keeps the row from shifting as the number gains or loses digits.
    PhaseValueLb->setMinimumWidth(PhaseValueLb->fontMetrics().horizontalAdvance("360\u00b0 "));
    PlayBtn = new QPushButton(PhasePan);
    PlayBtn->setObjectName("PlayBtn");
    PlayBtn->setCheckable(true);
    auto* row = new QHBoxLayout(PhasePan);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(6);
    row->addWidget(PhaseLb);
    row->addWidget(PhaseTB);
    row->addWidget(PhaseValueLb);
    row->addWidget(PlayBtn);
    PhasePan->hide();
    // Watches the view, the slice panel, whose showing or hiding moves the left edge, and the
    // phase panel itself, whose texts can change its size.
    auto* placer = new PhasePlacer(PhasePan, SlicePan, PhasePan);
    Central->installEventFilter(placer);
    SlicePan->installEventFilter(placer);
    PhasePan->installEventFilter(placer);

    connect(PhaseTB, &QSlider::valueChanged, this,
            [this](int v) { setPhase(double(v * kPhaseStepDeg)); });
    // A drag takes over from Play, or the timer would go on moving the phase under the mouse. The
    // flag then makes phaseChanged use the reduced lists.
    connect(PhaseTB, &QSlider::sliderPressed, this, [this] {
        setPlaying(false);
        m_phaseDragging = true;
    });
    connect(PhaseTB, &QSlider::sliderReleased, this, [this] {
        m_phaseDragging = false;
        settleView(); // the still frame at the phase let go at
    });
    // clicked comes from the user alone; the setChecked in setPlaying does not send it, so there
    // is no loop.
    connect(PlayBtn, &QPushButton::clicked, this, [this](bool on) { setPlaying(on); });
    PlayTimer = new QTimer(this);
    PlayTimer->setObjectName("PlayTimer");
    PlayTimer->setTimerType(Qt::PreciseTimer);
    PlayTimer->setInterval(kPlayIntervalMs);
    connect(PlayTimer, &QTimer::timeout, this, &TVireoForm::playStep);

    onUiTexts(this, [this] {
        ComponentMenu->setTitle(uiText(kSection, "Component", "Component"));
        CompMag1->setText(uiText(kSection, "Magnitude", "Magnitude"));
        CompX1->setText(uiText(kSection, "X", "|X|"));
        CompY1->setText(uiText(kSection, "Y", "|Y|"));
        CompZ1->setText(uiText(kSection, "Z", "|Z|"));
        CompInst1->setText(uiText(kSection, "Instantaneous", "Instantaneous"));
        PhaseLb->setText(uiText(kSection, "Phase", "Phase"));
        PhaseTB->setToolTip(
            uiText(kSection, "PhaseTip", "Phase of the cycle (wt) of the instantaneous field"));
        // The caption follows the play state, so setting the texts anew during play keeps "Pause".
        PlayBtn->setText(playing() ? uiText(kSection, "Pause", "Pause")
                                   : uiText(kSection, "Play", "Play"));
        PlayBtn->setToolTip(uiText(kSection, "PlayTip", "Turns the phase round, 10° a frame"));
        // Comes after the setText calls, because the tooltips are copied from the texts of the
        // actions.
        componentsFollowData(); // the tooltips of the choices
        PhasePan->adjustSize();
    });
    // Gives the value label its first text.
    setPhase(0);
}

FieldComponent TVireoForm::component() const {
    return m_componentRule ? m_componentRule->component : FieldComponent::Magnitude;
}

double TVireoForm::phase() const {
    return m_componentRule ? m_componentRule->phaseDeg : 0.0;
}

// The running timer is itself the play state; there is no second flag to keep in step with it.
bool TVireoForm::playing() const {
    return PlayTimer && PlayTimer->isActive();
}

void TVireoForm::componentsFollowData() {
    if (!CompX1)
        return;
    const FieldStore& s = fieldStore();
    // With nothing loaded the choices stay enabled, and the short circuit keeps currentSet() from
    // being asked.
    const bool has = !s.anyLoaded || hasComponents(s.currentSet().points.span());
    const QString why =
        has ? QString()
            : uiText(kSection, "NoComponents",
                     "The file gives the magnitude alone: its component fields are all zero");
    for (QAction* a : {CompX1, CompY1, CompZ1, CompInst1}) {
        a->setEnabled(has);
        a->setToolTip(has ? a->text() : why);
        a->setStatusTip(why);
    }
    // A component chosen for earlier data would show nothing but zeros here, so the view goes back
    // to the magnitude.
    if (!has && component() != FieldComponent::Magnitude)
        setComponent(FieldComponent::Magnitude);
}

void TVireoForm::setComponent(FieldComponent c) {
    if (!m_componentRule || !Engine || m_closed)
        return;
    QAction* items[] = {CompMag1, CompX1, CompY1, CompZ1, CompInst1};
    // Indexed by the enum value: the order of the array has to stay that of FieldComponent.
    QAction* chosen = items[int(c)];
    // A call from code can ask for a choice that the data rule out; it gets the magnitude instead.
    if (!chosen->isEnabled()) {
        c = FieldComponent::Magnitude;
        chosen = CompMag1;
    }
    chosen->setChecked(true);
    const bool inst = c == FieldComponent::Instantaneous;
    if (!inst)
        setPlaying(false);
    PhasePan->setVisible(inst);
    // The component alone does not prove that nothing changes, since another feature, such as the
    // comparison, can have put its own rule into the engine.
    if (c == m_componentRule->component &&
        Engine->ValueRule == (c == FieldComponent::Magnitude ? nullptr : m_componentRule.get()))
        return;
    if (c != FieldComponent::Magnitude) {
        // One quantity is shown at a time: a component takes the place of the exposure scale
        // or a comparison.
        host().quantity().take(m_componentQuantity);
    }
    m_componentRule->component = c;
    if (c == FieldComponent::Magnitude)
        host().quantity().release(m_componentQuantity);
    // The magnitude is the engine's own value: no rule, the pictures as without this feature.
    Engine->ValueRule = c == FieldComponent::Magnitude ? nullptr : m_componentRule.get();
    FieldStore& s = fieldStore();
    // Another value has another range, so the extremes are found anew before the frame and the
    // lists are made.
    UpdateScaleExtremes(s, *Engine, SliceDataCB->isChecked());
    Engine->RefreshPlotFrame(s.currentIsH);
    rebuildLists();
    RedrawView();
    refreshReadout();
}

// Brings any angle into one turn: 370 becomes 10, -30 becomes 330, 360 becomes 0, and an infinite
// or NaN angle becomes 0. The label is written each time, but the picture is redrawn only when the
// phase differs and the instantaneous field is shown.
void TVireoForm::setPhase(double deg) {
    if (!m_componentRule)
        return;
    if (!std::isfinite(deg))
        deg = 0;
    deg = std::fmod(deg, 360.0);
    if (deg < 0)
        deg += 360.0;
    const bool changed = deg != m_componentRule->phaseDeg;
    m_componentRule->phaseDeg = deg;
    {
        // With a step of 5, dragging to the right end gives 360, hence phase 0 and step 0; 72 % 72
        // is 0 too, so the bar is not thrown back to the left.
        const int step = int(std::lround(deg / kPhaseStepDeg));
        // 360 and 0 are the same phase: the bar stays at either end.
        if (step != PhaseTB->value() % (360 / kPhaseStepDeg)) {
            // Without the blocker valueChanged would call setPhase again with the rounded angle:
            // at a step of 5, a phase of 12 would turn into 10.
            QSignalBlocker b(PhaseTB);
            PhaseTB->setValue(step);
        }
    }
    PhaseValueLb->setText(QString::number(deg, 'g', 4) + "\u00b0");
    if (changed && component() == FieldComponent::Instantaneous)
        phaseChanged();
}

// Leaves out UpdateScaleExtremes, which setComponent calls: a new phase is no reason to find the
// extremes again.
void TVireoForm::phaseChanged() {
    if (!Engine || m_closed || !fieldStore().anyLoaded)
        return;
    if (Mode2D) {
        RedrawView(); // the profile is drawn from the points at once
    } else {
        if (playing() || m_phaseDragging) {
            // As while the view turns: the reduced lists now, the full ones once it stops.
            m_fullListsStale = true;
            Engine->RefreshMotion();
            followViewMotion();
            RedrawView();
        } else {
            // A single step by key or from code is followed by no release or stop, so the full
            // lists are built at once.
            rebuildLists();
            RedrawView();
        }
    }
    refreshReadout();
}

void TVireoForm::setPlaying(bool on) {
    if (!PlayTimer)
        return;
    // A request to play is granted only while the instantaneous field is shown.
    on = on && component() == FieldComponent::Instantaneous && Engine && !m_closed;
    const bool was = playing();
    if (on) {
        PlayTimer->start();
    } else {
        PlayTimer->stop();
    }
    // A checkable button has already toggled itself when clicked; this takes it back when play was
    // refused.
    PlayBtn->setChecked(on);
    PlayBtn->setText(on ? uiText(kSection, "Pause", "Pause") : uiText(kSection, "Play", "Play"));
    // Only a real stop settles the view; setComponent also calls this when nothing plays.
    if (was && !on)
        settleView(); // the still frame
}

void TVireoForm::playStep() {
    if (!Engine || m_closed || component() != FieldComponent::Instantaneous) {
        setPlaying(false);
        return;
    }
    // setPhase wraps the sum, so at 10 degrees a frame 350 is followed by 0.
    setPhase(phase() + kPlayStepDeg);
}

// Empty unless the component rule is the one in the engine, so neither the magnitude nor a
// comparison gets this text. The leading spaces set it apart from what stands before it.
QString TVireoForm::componentReadout(const FieldPoint& p) const {
    if (!Engine || !m_componentRule || Engine->ValueRule != m_componentRule.get())
        return {};
    const bool isH = fieldStore().currentIsH;
    const FieldComponent c = component();
    return QString::fromStdString(
        "    " + shownComponentText(c, isH, phase(), m_componentRule->valueAt(p), Engine->DataMax) +
        "    " + polarisationText(p, isH));
}

std::string TVireoForm::componentValueName() const {
    // Asks the engine's rule, not component(), since the stored choice says nothing about whether
    // it is on show.
    if (!Engine || !m_componentRule || Engine->ValueRule != m_componentRule.get())
        return {};
    return componentName(component(), fieldStore().currentIsH, phase());
}
