// Main window: its construction and lifecycle (create, show, resize, close) and the window's
// own events.
#include "vireoform.h"

#include "glpanel.h"
#include "objectname.h"
#include "setdataform.h"
#include "uitext.h"
#include "viewmotion.h"
#include "windowhost.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QIcon>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <clocale>
#include <cmath>

// FormShow sets both names from the arguments; Set1Click later takes them as the model and the
// result file.
QString StartupFileName;
QString ResultFileName;
TVireoForm* VireoForm = nullptr;

TVireoForm::TVireoForm(const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), Arguments(arguments) {
    VireoForm = this;
    setObjectName("VireoForm");
    RememberedFileName.clear();
    // Only the GL panel is opaque: Qt double-buffers the widgets, so the window itself has no
    // flicker to avoid, and it must paint the panels' background.
    // First of the texts that follow the language: the features' captions (a result's, a
    // comparison's) go over the window's.
    onUiTexts(this, [this] { showCaption(m_fileCaption); });
    setWindowIcon(QIcon(":/vireo.svg"));
    setFont(QFont("Microsoft Sans Serif", 8));
    setMinimumSize(660, 480);
    setGeometry(390, 228, 660, 480);
    // Must exist before FormCreate, which has it connect the bars.
    m_motion = std::make_unique<ViewMotion>(*this);
    makeFeatures();
    buildControls();
    buildMenus();
    FormCreate();
    buildFeatures();
    createCalcSetup();
    // FormCreate applied the language before the dialog existed, so its lines are handed over now.
    SetDataForm->setLanguageLines(SetDataFormLines);
}

TVireoForm::~TVireoForm() {
    if (!m_closed)
        FormClose();
    // The pointer is cleared only while it still names this window, so a newer window's pointer
    // survives.
    if (VireoForm == this)
        VireoForm = nullptr;
}

void TVireoForm::FormCreate() {
    // Keeps the decimal point a dot in the C library's number functions, whatever the system
    // locale.
    std::setlocale(LC_NUMERIC, "C");
    CreateSliceBars();
    ImportList.clear();

    Engine = std::make_unique<TVRDRAW>();
    VRDraw = Engine.get();
    // Still frames from buffer objects of the arrays: a new level or a release shows at once,
    // without compiling display lists.
    Engine->CompileLists = false;
    Engine->BufferLists = true;
    Engine->Font3D = font();
    Engine->PlotFont = font();
    Engine->LinTop = 1.0;
    Engine->DataMax = 1.0;
    Engine->FontSize3D = 1.0;

    ZoomLb->move(ZoomLb->x(), 2);
    ZoomTB = named(new TTrackBar2(BedinPan), "ZoomTB");
    ZoomTB->setGeometry(165, ZoomLb->y() + ZoomLb->height() + 2, 105, 28);
    ZoomTB->setRange(0, 100);
    ZoomTB->setTickInterval(10);
    ZoomTB->setValue(70);
    ZoomTB->setMinimumWidth(105);
    ZoomTB->setMaximumWidth(210);
    ZoomTB->show();
    // Connected after setValue(70), so the initial position does not call MastTBChange.
    connect(ZoomTB, &QSlider::valueChanged, this, &TVireoForm::MastTBChange);

    ReadSettings();

    Engine->InitGL(VRGLPan);
    Engine->InitFont();

    Engine->Normalized = Set2->isChecked();
    Engine->ScaleMode = 0;
    // Each bar step scales by 1.5 percent around the middle, 50: position 50 gives 1, the initial
    // 70 gives 1.015^20, about 1.35, and 100 about 2.1.
    ZoomFactor = std::pow(1.015, ZoomTB->value() - ZoomTB->maximum() / 2);
    const ViewExtents& v = fieldStore().view;
    Engine->SetGrid(v.xStart, v.xStop, v.yStart, v.yStop, v.zStart, v.zStop, v.nx, v.ny, v.nz);
    // Needs ZoomTB and the slice bars in place, since connectBars skips null ones.
    m_motion->connectBars();
    BuildLanguageMenu();
}

void TVireoForm::FormShow() {
    // At least one pixel each way, because a QImage with a zero side is null and cannot be drawn
    // on.
    Img->bitmap =
        QImage(std::max(1, Img->width()), std::max(1, Img->height()), QImage::Format_RGB32);
    Img->bitmap.fill(Qt::white);
    ScaleRGClick();
    Engine->UnitText = CurrentUnitText();
    // The engine gets the address of the member, not a copy, so FormClose has to clear it.
    Engine->Canvas = &Img->bitmap;
    FirstShowPending = false;
    FielRGClick();

    RememberedFileName = StartupFileName;
    StartupFileName.clear();
    ResultFileName.clear();
    // The first argument is the file to open and the second the result name; further ones are
    // ignored. With no arguments, RememberedFileName keeps the earlier startup name.
    for (int i = 0; i < Arguments.size(); ++i) {
        if (i == 0) {
            StartupFileName = Arguments[i];
            RememberedFileName = Arguments[i];
        } else if (i == 1) {
            ResultFileName = Arguments[i];
        }
    }
    StartTimer->start();
    ScaleRG->setItemIndex(1);
    SliceRegCBClick();
}

void TVireoForm::FormResize() {
    if (m_closed)
        return;
    layoutClient();
    const QSize imgSize(std::max(1, Img->width()), std::max(1, Img->height()));
    // The bitmap is replaced only when the panel's size really changed, which saves an allocation
    // on activations.
    if (Img->bitmap.size() != imgSize) {
        Img->bitmap = QImage(imgSize, QImage::Format_RGB32);
        Img->bitmap.fill(Qt::white);
        if (Engine && Engine->Canvas)
            Engine->Canvas = &Img->bitmap;
    }
    Engine->UnitText = CurrentUnitText();

    // The bar grows with the window between its limits: 105 at width 660, 157 at 990, and 210 from
    // 1320 on.
    const int barWidth = std::clamp(105 * width() / 660, 105, 210);
    ZoomTB->resize(barWidth, ZoomTB->height());
    ZoomTB->move(width() / 2 - barWidth / 2, ZoomTB->y());
    Slice2DPan->move(width() / 2 - Slice2DPan->width() / 2, Slice2DPan->y());
    ZoomLb->move(ZoomTB->x() + ZoomTB->width() / 2 - ZoomLb->width() / 2, ZoomLb->y());

    Engine->SetViewport(VRGLPan->width(), VRGLPan->height());
    if (SliceXRB->isChecked() && !FirstShowPending)
        Engine->RefreshPlotFrame(fieldStore().currentIsH);
    RedrawView();
    if (!SliceCB->isChecked())
        DrawTimer->start();
}

// Reached from closeEvent and from the destructor; m_closed makes the second call do nothing.
void TVireoForm::FormClose() {
    if (m_closed)
        return;
    // Ends the solver and rejects the setup dialog first. If Set1Click is still waiting in exec(),
    // it finds m_closed set when it resumes and leaves the window alone.
    closeCalcSetup();
    m_closed = true;
    m_resizeAttached = false;
    ResizeTimer->stop();
    if (Engine)
        WriteSettings();
    ImportList.clear();
    if (Engine) {
        // The panel's pointer goes before the engine does, so it is not left pointing at a
        // destroyed object.
        VRGLPan->engine = nullptr;
        Engine->ColorTable.clear();
        Engine->Canvas = nullptr;
        Engine->UnitText.clear();
        VRDraw = nullptr;
        Engine.reset();
    }
    delete ZoomTB;
    // ViewMotion::held tests the bars for null, so the deleted one must not stay behind as a
    // dangling pointer.
    ZoomTB = nullptr;
    ResetFieldStore(fieldStore());
    fieldStore().pointCount = 0;
    DrawTimer->stop();
    RepaintTimer->stop();
    StartTimer->stop();
    SaveTimer->stop();
}

void TVireoForm::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (FirstShowPending) {
        // The layout comes first because FormShow sizes the bitmap from Img.
        layoutClient();
        FormShow();
    }
}

// The layout follows at once, while the costlier FormResize waits for ResizeTimer, which each new
// event starts afresh.
void TVireoForm::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    if (!m_resizeAttached || m_closed)
        return;
    layoutClient();
    ResizeTimer->start();
}

void TVireoForm::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && m_resizeAttached && !m_closed)
        ResizeTimer->start();
}

// Every feature is asked before anything is torn down, so one refusal leaves the window fully
// working.
void TVireoForm::closeEvent(QCloseEvent* e) {
    for (const auto& f : m_features)
        if (!f->mayClose()) {
            e->ignore();
            return;
        }
    FormClose();
    e->accept();
}
