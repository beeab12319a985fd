// The status-bar readout, the click that moves the X and Y slices, the wheel zoom and Reset
// view.
#include "readoutfeature.h"

#include "featurehost.h"
#include "fieldstore.h"
#include "geometry.h"
#include "glpanel.h"
#include "inifile.h"
#include "pick.h"
#include "readout.h"
#include "readoutpanel.h"
#include "uitext.h"
#include "vrdraw.h"
#include "widgets.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QStatusBar>
#include <QWheelEvent>

namespace {

// A press and a release closer than this (pixels, each way) are a click, not a drag.
constexpr double kClickSlop = 3;

// The readout's words in the chosen language.
ReadoutWords readoutWords() {
    auto word = [](const char* key, const char* english) {
        return uiText("StatusBar", key, english).toStdString();
    };
    return {word("Slice", "Slice"), word("Max", "max"), word("At", "at")};
}

} // namespace

void ReadoutFeature::build() {
    QMainWindow& w = m_host.window();
    ReadoutLb = new QLabel(&w);
    ReadoutLb->setObjectName("ReadoutLb");
    ReadoutLb->setTextInteractionFlags(Qt::TextSelectableByMouse);
    w.statusBar()->setObjectName("StatusBar");
    w.statusBar()->addWidget(ReadoutLb, 1);
    w.statusBar()->setSizeGripEnabled(true);

    ResetView1 = new QAction("Reset view", &w);
    ResetView1->setObjectName("ResetView1");
    ResetView1->setShortcut(QKeySequence(Qt::Key_Home));
    m_host.place(ResetView1, MenuPlace::AfterViewModes);
    connect(ResetView1, &QAction::triggered, this, &ReadoutFeature::ResetView1Click);

    Readout1 = new QAction("Readout", &w);
    Readout1->setObjectName("Readout1");
    Readout1->setCheckable(true);
    Readout1->setChecked(m_showPanelAtStart);
    m_host.place(Readout1, MenuPlace::AfterViewSwitches);
    connect(Readout1, &QAction::triggered, this, &ReadoutFeature::Readout1Click);

    // The view takes the keyboard focus (at the start and when clicked), so that Home resets it
    // unless a slider was chosen for the keys.
    GLPanel& view = m_host.viewPanel();
    view.setFocusPolicy(Qt::ClickFocus);
    view.setFocus();
    view.setMouseTracking(true);
    view.installEventFilter(this);
    m_host.plotPanel().setMouseTracking(true);
    m_host.plotPanel().installEventFilter(this);
    // The sliders keep their own Home and End keys (see eventFilter).
    for (QWidget* bar : std::initializer_list<QWidget*>{m_host.sliceBar(0), m_host.sliceBar(1),
                                                        m_host.sliceBar(2), m_host.zoomBar()})
        bar->installEventFilter(this);
}

void ReadoutFeature::languageChanged() {
    ResetView1->setText(m_host.text("ResetView1", "Reset view"));
    Readout1->setText(uiText("Readout", "Readout1", "Readout"));
    if (Panel)
        Panel->retranslate();
}

void ReadoutFeature::Readout1Click() {
    if (!Readout1->isChecked()) {
        if (Panel)
            Panel->hide();
        return;
    }
    if (!Panel) {
        Panel = new ReadoutPanel(&m_host.window());
        connect(Panel, &ReadoutPanel::closed, this, [this] { Readout1->setChecked(false); });
        const QRect w = m_host.window().frameGeometry();
        Panel->move(w.right() - Panel->width(), w.bottom() + 4 - Panel->height());
    }
    Panel->showReadout(ReadoutLb->text());
    Panel->show();
}

void ReadoutFeature::readSettings(const TIniFile& ini) {
    // Read before the items are built (at the window's start) and after (tests).
    m_showPanelAtStart = ini.ReadBool("Readout", "Shown", false);
    if (Readout1)
        Readout1->setChecked(m_showPanelAtStart);
}

void ReadoutFeature::writeSettings(TIniFile& ini) {
    // A section once the panel was shown: a first run writes the window's own keys alone.
    const bool shown = Readout1 && Readout1->isChecked();
    if (shown || ini.SectionExists("Readout"))
        ini.WriteBool("Readout", "Shown", shown);
}

void ReadoutFeature::ResetView1Click() {
    if (!m_host.engine())
        return;
    // "2D Pattern" keeps looking from above; the angles come back when it is left.
    m_host.setCameraAngles(65, 230);
    TTrackBar2* ZoomTB = m_host.zoomBar();
    if (ZoomTB && ZoomTB->value() != 70)
        ZoomTB->setValue(70); // MastTBChange redraws
    else
        m_host.redraw();
}

std::optional<std::pair<int32_t, int32_t>> ReadoutFeature::gridPointAt(QPointF pos) const {
    const FieldStore& s = m_host.store();
    const TVRDRAW* Engine = m_host.engine();
    if (!Engine || m_host.profileShown() || !s.anyLoaded || !s.hasCurrent)
        return std::nullopt;
    const bool top = Engine->ViewMode == 1, flat = Engine->FieldAxis == 0;
    if (!top && !flat)
        return std::nullopt;
    ViewCamera cam;
    cam.width = m_host.viewPanel().width();
    cam.height = m_host.viewPanel().height();
    cam.distance = Engine->Distance;
    cam.elevation = Engine->Elevation;
    cam.azimuth = Engine->Azimuth;
    cam.zoom = m_host.zoomFactor();
    // From straight above every height looks the same; the flat plane lies at its slice height.
    const double height = flat ? flatHeight(planeIndices(s.cut, s.slice).level, Engine->NZ) : -1.0;
    const auto p = scenePointAt(cam, {pos.x(), pos.y()}, height);
    if (!p)
        return std::nullopt;
    const UnitFrame f = unitFrame(Engine->XStart, Engine->XStop, Engine->YStart, Engine->YStop);
    const double x = f.cx + p->x * f.divisor(), y = f.cy + p->y * f.divisor();
    // The plane's own axes: X and Y, or in a vertical cut X (or Y) and Z.
    const PlaneExtents g = planeExtents(s.currentGrid, s.cut);
    const auto ix = nearestAxisIndex(g.uStart, g.uStop, g.nu, x);
    const auto iy = nearestAxisIndex(g.vStart, g.vStop, g.nv, y);
    if (!ix || !iy)
        return std::nullopt;
    return std::pair{*ix, *iy};
}

void ReadoutFeature::refreshReadout() {
    if (!ReadoutLb || m_host.closed())
        return;
    const FieldStore& s = m_host.store();
    const TVRDRAW* Engine = m_host.engine();
    const bool Mode2D = m_host.profileShown();
    const QWidget* VRGLPan = &m_host.viewPanel();
    const QWidget* Img = &m_host.plotPanel();
    const FieldSet& set = s.currentSet();
    if (m_maxOf != set.points.data() || m_maxSize != set.points.size()) {
        m_maxOf = set.points.data();
        m_maxSize = set.points.size();
        m_maxIndex = maxRecord(set.points.span());
    }
    const double top = Engine ? Engine->DataMax : 0;
    QString text;
    const FieldPoint* p = nullptr;
    if (m_pointerOn == VRGLPan && !Mode2D) {
        if (const auto at = gridPointAt(m_pointerPos))
            p = planePoint(s, at->first, at->second);
    } else if (m_pointerOn == Img && Mode2D && Engine && s.anyLoaded) {
        // The 2D plot: the point of the line nearest the mouse's horizontal position.
        const bool alongX = m_host.profileAlongX();
        const PlaneLayout plane = s.plane();
        const PlaneIndices at = planeIndices(s.cut, s.slice);
        const int32_t n = alongX ? plane.cols : plane.rows;
        const auto k = nearestAxisIndex(Engine->PlotLeft, Engine->PlotLeft + Engine->PlotWidth, n,
                                        m_pointerPos.x());
        if (k)
            p = alongX ? planePoint(s, *k, at.row) : planePoint(s, at.col, *k);
    }
    const bool pointView =
        !Mode2D ? Engine && (Engine->ViewMode == 1 || Engine->FieldAxis == 0) : true;
    DerivedQuantity* shown = m_host.quantity().shown();
    const std::optional<QString> own =
        shown && (p || !pointView || !m_pointerOn) ? shown->readoutOf(p) : std::nullopt;
    if (own)
        text = *own + (p ? m_host.readoutParts(*p) : QString());
    else if (p) // with a rule the value shown has its own dB below the top of the scale
        text = QString::fromStdString(
                   pointReadout(*p, s.currentIsH, Engine && Engine->ValueRule ? 0 : top)) +
               m_host.readoutParts(*p);
    else if (!pointView || !m_pointerOn)
        text = QString::fromStdString(sliceReadout(s, m_maxIndex, readoutWords()));
    // The numbers of a NEC-2 field are peak values; the exposure levels rms: say which.
    if (!own && !text.isEmpty() && set.loaded) {
        if (set.meta.amplitude == AmplitudeConvention::Peak)
            text += "  (" + uiText("StatusBar", "PeakValues", "peak values") + ")";
        else if (set.meta.amplitude == AmplitudeConvention::Rms)
            text += "  (" + uiText("StatusBar", "RmsValues", "rms values") + ")";
    }
    if (const QString note = m_host.fieldNote(); !note.isEmpty() && !text.isEmpty())
        text += "  (" + note + ")";
    if (ReadoutLb->text() != text)
        ReadoutLb->setText(text);
    if (m_showPanelAtStart && m_host.window().isVisible()) {
        m_showPanelAtStart = false;
        if (Readout1->isChecked())
            Readout1Click();
    }
    if (Panel && Panel->isVisible())
        Panel->showReadout(text);
}

bool ReadoutFeature::eventFilter(QObject* watched, QEvent* e) {
    const QWidget* VRGLPan = &m_host.viewPanel();
    const QWidget* Img = &m_host.plotPanel();
    TTrackBar2* ZoomTB = m_host.zoomBar();
    if (watched == m_host.sliceBar(0) || watched == m_host.sliceBar(1) ||
        watched == m_host.sliceBar(2) || watched == ZoomTB) {
        // Home and End move a focused slider to its ends, as without the window's Home short cut.
        if (e->type() == QEvent::ShortcutOverride) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Home || key == Qt::Key_End) {
                e->accept();
                return true;
            }
        }
        return false;
    }
    if (watched != VRGLPan && watched != Img)
        return false;
    auto* w = static_cast<QWidget*>(watched);
    switch (e->type()) {
    case QEvent::MouseMove:
        m_pointerOn = w;
        m_pointerPos = static_cast<QMouseEvent*>(e)->position();
        refreshReadout();
        return false;
    case QEvent::Leave:
        m_pointerOn = nullptr;
        refreshReadout();
        return false;
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(e);
        m_pressed = m->button() == Qt::LeftButton;
        m_pressPos = m->position();
        return false;
    }
    case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(e);
        const QPointF d = m->position() - m_pressPos;
        const bool click = m_pressed && m->button() == Qt::LeftButton &&
                           std::abs(d.x()) <= kClickSlop && std::abs(d.y()) <= kClickSlop;
        m_pressed = false;
        if (click && w == VRGLPan) {
            if (const auto at = gridPointAt(m->position())) {
                // As if the sliders had been moved: SliceTBChange follows each real change.
                // The bars of the plane's two axes: X and Y, or X (Y) and Z.
                const PlaneLayout plane = m_host.store().plane();
                m_host.sliceBar(plane.uAxis)->setValue(at->first);
                m_host.sliceBar(plane.vAxis)->setValue(at->second);
            }
        }
        return false;
    }
    case QEvent::Wheel: {
        if (w != VRGLPan || !ZoomTB || m_host.profileShown())
            return false;
        // One notch (120) moves the zoom bar as a wheel notch over the bar itself would.
        m_wheelAngle += static_cast<QWheelEvent*>(e)->angleDelta().y();
        const int notches = m_wheelAngle / 120;
        m_wheelAngle -= notches * 120;
        if (notches != 0)
            ZoomTB->setValue(ZoomTB->value() +
                             notches * ZoomTB->singleStep() * QApplication::wheelScrollLines());
        e->accept();
        return true;
    }
    default:
        return false;
    }
}
