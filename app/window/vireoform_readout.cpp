// Main window: the status-bar readout, the click that moves the X and Y slices, the wheel
// zoom, Reset view, Ctrl+Q and the tooltips.
#include "vireoform.h"

#include "featurehost.h"
#include "geometry.h"
#include "glpanel.h"
#include "pick.h"
#include "readout.h"
#include "uitext.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>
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

void TVireoForm::buildEveryday() {
    setWindowIcon(QIcon(":/vireo.svg"));
    ReadoutLb = new QLabel(this);
    ReadoutLb->setObjectName("ReadoutLb");
    ReadoutLb->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar()->setObjectName("StatusBar");
    statusBar()->addWidget(ReadoutLb, 1);
    statusBar()->setSizeGripEnabled(true);

    ResetView1 = new QAction("Reset view", this);
    ResetView1->setObjectName("ResetView1");
    ResetView1->setShortcut(QKeySequence(Qt::Key_Home));
    ViewMenu->insertAction(ViewMenu->actions().value(3), ResetView1);
    connect(ResetView1, &QAction::triggered, this, &TVireoForm::ResetView1Click);
    Close1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    // File: the exports before the separator above Exit.
    QAction* beforeExit = FileMenu->actions().value(FileMenu->actions().indexOf(Close1) - 1);
    ExportProfile1 = new QAction("Export profile...", this);
    ExportProfile1->setObjectName("ExportProfile1");
    ExportSlice1 = new QAction("Export slice...", this);
    ExportSlice1->setObjectName("ExportSlice1");
    FileMenu->insertActions(beforeExit, {ExportProfile1, ExportSlice1});
    RecentMenu = new QMenu("Recent files", this);
    RecentMenu->setObjectName("RecentMenu");
    FileMenu->insertMenu(beforeExit, RecentMenu);
    rebuildRecentMenu();
    setAcceptDrops(true);

    // Scale: the dB range after the scale items.
    DbRange1 = new QAction("dB range...", this);
    DbRange1->setObjectName("DbRange1");
    ScaleMenu->insertAction(ScaleMenu->actions().value(ScaleMenu->actions().indexOf(dBuV1) + 1),
                            DbRange1);
    connect(DbRange1, &QAction::triggered, this, &TVireoForm::DbRange1Click);
    connect(ExportProfile1, &QAction::triggered, this, &TVireoForm::ExportProfile1Click);
    connect(ExportSlice1, &QAction::triggered, this, &TVireoForm::ExportSlice1Click);

    // The view takes the keyboard focus (at the start and when clicked), so that Home resets it
    // unless a slider was chosen for the keys.
    VRGLPan->setFocusPolicy(Qt::ClickFocus);
    VRGLPan->setFocus();
    VRGLPan->setMouseTracking(true);
    Img->setMouseTracking(true);
    Img->installEventFilter(this);
    // The sliders keep their own Home and End keys (see everydayFilter).
    for (QWidget* w : std::initializer_list<QWidget*>{XSliceTB, YSliceTB, ZSliceTB, ZoomTB})
        w->installEventFilter(this);
    connect(RepaintTimer, &QTimer::timeout, this, &TVireoForm::refreshReadout);
    connect(DrawTimer, &QTimer::timeout, this, &TVireoForm::refreshReadout);

    refreshReadout();
}

void TVireoForm::ResetView1Click() {
    if (!Engine)
        return;
    // "2D Pattern" keeps looking from above; the angles come back when it is left.
    if (Engine->ViewMode == 1) {
        SavedElevation = 65;
        SavedAzimuth = 230;
    } else {
        Engine->Elevation = 65;
        Engine->Azimuth = 230;
    }
    if (ZoomTB && ZoomTB->value() != 70)
        ZoomTB->setValue(70); // MastTBChange redraws
    else
        RedrawView();
}

std::optional<std::pair<int32_t, int32_t>> TVireoForm::gridPointAt(QPointF pos) const {
    const FieldStore& s = fieldStore();
    if (!Engine || Mode2D || !s.anyLoaded || !s.hasCurrent)
        return std::nullopt;
    const bool top = Engine->ViewMode == 1, flat = Engine->FieldAxis == 0;
    if (!top && !flat)
        return std::nullopt;
    ViewCamera cam;
    cam.width = VRGLPan->width();
    cam.height = VRGLPan->height();
    cam.distance = Engine->Distance;
    cam.elevation = Engine->Elevation;
    cam.azimuth = Engine->Azimuth;
    cam.zoom = ZoomFactor;
    // From straight above every height looks the same; the flat plane lies at its slice height.
    const double height = flat ? flatHeight(s.slice.z, Engine->NZ) : -1.0;
    const auto p = scenePointAt(cam, {pos.x(), pos.y()}, height);
    if (!p)
        return std::nullopt;
    const UnitFrame f = unitFrame(Engine->XStart, Engine->XStop, Engine->YStart, Engine->YStop);
    const double x = f.cx + p->x * f.divisor(), y = f.cy + p->y * f.divisor();
    const GridSpec& g = s.currentGrid;
    const auto ix = nearestAxisIndex(g.xStart, g.xStop, g.nx, x);
    const auto iy = nearestAxisIndex(g.yStart, g.yStop, g.ny, y);
    if (!ix || !iy)
        return std::nullopt;
    return std::pair{*ix, *iy};
}

void TVireoForm::refreshReadout() {
    if (!ReadoutLb || m_closed)
        return;
    const FieldStore& s = fieldStore();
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
        const bool alongX = SliceXRB->isChecked();
        const int32_t n = alongX ? s.currentGrid.nx : s.currentGrid.ny;
        const auto k = nearestAxisIndex(Engine->PlotLeft, Engine->PlotLeft + Engine->PlotWidth, n,
                                        m_pointerPos.x());
        if (k)
            p = alongX ? planePoint(s, *k, s.slice.y) : planePoint(s, s.slice.x, *k);
    }
    const bool pointView =
        !Mode2D ? Engine && (Engine->ViewMode == 1 || Engine->FieldAxis == 0) : true;
    DerivedQuantity* shown = host().quantity().shown();
    const std::optional<QString> own =
        shown && (p || !pointView || !m_pointerOn) ? shown->readoutOf(p) : std::nullopt;
    if (own)
        text = *own + (p ? host().readoutParts(*p) : QString());
    else if (p) // with a rule the value shown has its own dB below the top of the scale
        text = QString::fromStdString(
                   pointReadout(*p, s.currentIsH, Engine && Engine->ValueRule ? 0 : top)) +
               host().readoutParts(*p);
    else if (!pointView || !m_pointerOn)
        text = QString::fromStdString(sliceReadout(s, m_maxIndex, readoutWords()));
    if (ReadoutLb->text() != text)
        ReadoutLb->setText(text);
}

bool TVireoForm::everydayFilter(QObject* watched, QEvent* e) {
    if (watched == XSliceTB || watched == YSliceTB || watched == ZSliceTB || watched == ZoomTB) {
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
                XSliceTB->setValue(at->first);
                YSliceTB->setValue(at->second);
            }
        }
        return false;
    }
    case QEvent::Wheel: {
        if (w != VRGLPan || !ZoomTB || Mode2D)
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
