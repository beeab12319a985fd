// What the field is made of. Field > "Component" chooses the value every view shows (the
// magnitude, one component's amplitude, or the instantaneous field at a phase of the cycle);
// the "Phase" control beside the slice panel sets that phase and Play turns it round, drawing
// the reduced lists while it plays; the readout adds the point's components and its axial
// ratio.
#include "componentsfeature.h"

#include "componentreadout.h"
#include "featurehost.h"
#include "fieldstore.h"
#include "uitext.h"
#include "vrdraw.h"
#include "widgets.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

#include <cmath>

namespace {

constexpr const char* kSection = "Components";

// Keeps the phase panel at the top left of the view, right of the slice panel when shown.
class PhasePlacer : public QObject {
public:
    PhasePlacer(QWidget* pan, QWidget* slicePan, QObject* parent)
        : QObject(parent), m_pan(pan), m_slicePan(slicePan) {}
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
        return false;
    }

private:
    QWidget *m_pan, *m_slicePan;
};

} // namespace

ComponentsFeature::ComponentsFeature(FeatureHost& host)
    : m_host(host), m_componentRule(std::make_unique<ComponentRule>()) {}

ComponentsFeature::~ComponentsFeature() = default;

void ComponentsFeature::build() {
    ComponentMenu = m_host.menu(WindowMenu::Field)->addMenu("Component");
    ComponentMenu->setObjectName("ComponentMenu");
    ComponentMenu->setToolTipsVisible(true);
    auto* group = new QActionGroup(this);
    auto item = [&](const char* name, FieldComponent c) {
        QAction* a = ComponentMenu->addAction(name);
        a->setObjectName(name);
        a->setCheckable(true);
        a->setData(int(c));
        group->addAction(a);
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

    PhasePan = new QWidget(&m_host.viewArea());
    PhasePan->setObjectName("PhasePan");
    PhasePan->setAutoFillBackground(true);
    PhaseLb = new QLabel("Phase", PhasePan);
    PhaseLb->setObjectName("PhaseLb");
    PhaseTB = new TTrackBar2(PhasePan);
    PhaseTB->setObjectName("PhaseTB");
    PhaseTB->setOrientation(Qt::Horizontal);
    PhaseTB->setRange(0, 360 / kPhaseStepDeg);
    PhaseTB->setSingleStep(1);
    PhaseTB->setPageStep(45 / kPhaseStepDeg);
    PhaseTB->setTickInterval(90 / kPhaseStepDeg);
    PhaseTB->setTickPosition(QSlider::TicksBelow);
    PhaseTB->setFixedWidth(150);
    PhaseValueLb = new QLabel(PhasePan);
    PhaseValueLb->setObjectName("PhaseValueLb");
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
    auto* placer = new PhasePlacer(PhasePan, &m_host.slicePanel(), PhasePan);
    m_host.viewArea().installEventFilter(placer);
    m_host.slicePanel().installEventFilter(placer);
    PhasePan->installEventFilter(placer);

    connect(PhaseTB, &QSlider::valueChanged, this,
            [this](int v) { setPhase(double(v * kPhaseStepDeg)); });
    connect(PhaseTB, &QSlider::sliderPressed, this, [this] {
        setPlaying(false);
        m_phaseDragging = true;
    });
    connect(PhaseTB, &QSlider::sliderReleased, this, [this] {
        m_phaseDragging = false;
        m_host.settleView(); // the still frame at the phase let go at
    });
    connect(PlayBtn, &QPushButton::clicked, this, [this](bool on) { setPlaying(on); });
    PlayTimer = new QTimer(this);
    PlayTimer->setObjectName("PlayTimer");
    PlayTimer->setTimerType(Qt::PreciseTimer);
    PlayTimer->setInterval(kPlayIntervalMs);
    connect(PlayTimer, &QTimer::timeout, this, &ComponentsFeature::playStep);
    setPhase(0);
}

void ComponentsFeature::languageChanged() {
    ComponentMenu->setTitle(uiText(kSection, "Component", "Component"));
    CompMag1->setText(uiText(kSection, "Magnitude", "Magnitude"));
    CompX1->setText(uiText(kSection, "X", "|X|"));
    CompY1->setText(uiText(kSection, "Y", "|Y|"));
    CompZ1->setText(uiText(kSection, "Z", "|Z|"));
    CompInst1->setText(uiText(kSection, "Instantaneous", "Instantaneous"));
    PhaseLb->setText(uiText(kSection, "Phase", "Phase"));
    PhaseTB->setToolTip(
        uiText(kSection, "PhaseTip", "Phase of the cycle (wt) of the instantaneous field"));
    PlayBtn->setText(playing() ? uiText(kSection, "Pause", "Pause")
                               : uiText(kSection, "Play", "Play"));
    PlayBtn->setToolTip(uiText(kSection, "PlayTip", "Turns the phase round, 10° a frame"));
    shownSetChanged(); // the tooltips of the choices
    PhasePan->adjustSize();
}

FieldComponent ComponentsFeature::component() const {
    return m_componentRule ? m_componentRule->component : FieldComponent::Magnitude;
}

double ComponentsFeature::phase() const {
    return m_componentRule ? m_componentRule->phaseDeg : 0.0;
}

bool ComponentsFeature::playing() const {
    return PlayTimer && PlayTimer->isActive();
}

void ComponentsFeature::shownSetChanged() {
    if (!CompX1)
        return;
    const FieldStore& s = m_host.store();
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
    if (!has && component() != FieldComponent::Magnitude)
        setComponent(FieldComponent::Magnitude);
}

namespace {
constexpr double kComponentDbFloor = 60;
} // namespace

void ComponentsFeature::setComponent(FieldComponent c) {
    TVRDRAW* Engine = m_host.engine();
    if (!m_componentRule || !Engine || m_host.closed())
        return;
    QAction* items[] = {CompMag1, CompX1, CompY1, CompZ1, CompInst1};
    QAction* chosen = items[int(c)];
    if (!chosen->isEnabled()) {
        c = FieldComponent::Magnitude;
        chosen = CompMag1;
    }
    chosen->setChecked(true);
    const bool inst = c == FieldComponent::Instantaneous;
    if (!inst)
        setPlaying(false);
    PhasePan->setVisible(inst);
    if (c == m_componentRule->component &&
        Engine->ValueRule == (c == FieldComponent::Magnitude ? nullptr : m_componentRule.get()))
        return;
    if (c != FieldComponent::Magnitude) {
        // One quantity is shown at a time: a component takes the place of the exposure scale
        // or a comparison.
        m_host.quantity().take(*this);
    }
    m_componentRule->component = c;
    if (c == FieldComponent::Magnitude)
        m_host.quantity().release(*this);
    // The magnitude is the engine's own value: no rule, the pictures as without this feature.
    Engine->ValueRule = c == FieldComponent::Magnitude ? nullptr : m_componentRule.get();
    // A component of a field polarised along another axis reaches hundreds of dB down, where
    // one colour would paint the map: its dB scales start 60 dB below its maximum (Scale >
    // dB range still sets them).
    const bool axial = c == FieldComponent::X || c == FieldComponent::Y || c == FieldComponent::Z;
    Engine->DbFloor = axial ? kComponentDbFloor : 0;
    m_host.rescaleViews();
    m_host.refreshReadout();
}

void ComponentsFeature::setPhase(double deg, bool draw) {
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
        const int step = int(std::lround(deg / kPhaseStepDeg));
        // 360 and 0 are the same phase: the bar stays at either end.
        if (step != PhaseTB->value() % (360 / kPhaseStepDeg)) {
            QSignalBlocker b(PhaseTB);
            PhaseTB->setValue(step);
        }
    }
    PhaseValueLb->setText(QString::number(deg, 'g', 4) + "\u00b0");
    if (changed && component() == FieldComponent::Instantaneous)
        phaseChanged(draw);
}

void ComponentsFeature::phaseChanged(bool draw) {
    if (!m_host.engine() || m_host.closed() || !m_host.store().anyLoaded)
        return;
    if (m_host.profileShown()) {
        if (draw)
            m_host.redraw(); // the profile is drawn from the points at once
    } else {
        if (playing() || m_phaseDragging) {
            // As while the view turns: the reduced lists now, the full ones once it stops.
            m_host.drawMoving();
        } else {
            m_host.rebuildLists();
            if (draw)
                m_host.redraw();
        }
    }
    m_host.refreshReadout();
}

void ComponentsFeature::setPlaying(bool on) {
    if (!PlayTimer)
        return;
    on = on && component() == FieldComponent::Instantaneous && m_host.engine() && !m_host.closed();
    const bool was = playing();
    if (on) {
        PlayTimer->start();
    } else {
        PlayTimer->stop();
    }
    PlayBtn->setChecked(on);
    PlayBtn->setText(on ? uiText(kSection, "Pause", "Pause") : uiText(kSection, "Play", "Play"));
    if (was && !on)
        m_host.settleView(); // the still frame
}

void ComponentsFeature::playStep() {
    if (!m_host.engine() || m_host.closed() || component() != FieldComponent::Instantaneous) {
        setPlaying(false);
        return;
    }
    setPhase(phase() + kPlayStepDeg);
}

QString ComponentsFeature::readoutPart(const FieldPoint& p) const {
    const TVRDRAW* Engine = m_host.engine();
    if (!Engine || !m_componentRule || Engine->ValueRule != m_componentRule.get())
        return {};
    const bool isH = m_host.store().currentIsH;
    const FieldComponent c = component();
    return QString::fromStdString(
        "    " + shownComponentText(c, isH, phase(), m_componentRule->valueAt(p), Engine->DataMax) +
        "    " + polarisationText(p, isH));
}

std::string ComponentsFeature::valueName() const {
    const TVRDRAW* Engine = m_host.engine();
    if (!Engine || !m_componentRule || Engine->ValueRule != m_componentRule.get())
        return {};
    return componentName(component(), m_host.store().currentIsH, phase());
}
