// Main window: construction of the controls and the window lifecycle.
#include "vireoform.h"

#include "glpanel.h"
#include "grid.h"
#include "setdataform.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTimer>

#include <clocale>
#include <cmath>

QString StartupFileName;
QString ResultFileName;
TVireoForm* VireoForm = nullptr;

PlotImage::PlotImage(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PlotImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (!bitmap.isNull())
        p.drawImage(0, 0, bitmap);
}

namespace {

template <class W> W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QLabel* label(QWidget* parent, const char* name, const QString& text, int x, int y) {
    auto* l = named(new QLabel(text, parent), name);
    l->move(x, y);
    l->adjustSize();
    return l;
}

} // namespace

TVireoForm::TVireoForm(const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), Arguments(arguments) {
    VireoForm = this;
    setObjectName("VireoForm");
    RememberedFileName.clear();
    // Only the GL panel is opaque: Qt double-buffers the widgets, so the window itself has no
    // flicker to avoid, and it must paint the panels' background.
    setWindowTitle("Vireo");
    setFont(QFont("Microsoft Sans Serif", 8));
    setMinimumSize(660, 480);
    setGeometry(390, 228, 660, 480);
    buildControls();
    buildMenus();
    FormCreate();
    buildEveryday();
    createCalcSetup();
    SetDataForm->setLanguageLines(SetDataFormLines);
}

TVireoForm::~TVireoForm() {
    if (!m_closed)
        FormClose();
    if (VireoForm == this)
        VireoForm = nullptr;
}

void TVireoForm::buildControls() {
    Central = named(new QWidget(this), "Central");
    setCentralWidget(Central);

    VRGLPan = named(new GLPanel(Central), "VRGLPan");
    VRGLPan->setAttribute(Qt::WA_OpaquePaintEvent);
    PB = named(new QProgressBar(VRGLPan), "PB");
    PB->setRange(0, 100);
    PB->hide();
    Img = named(new PlotImage(Central), "Img");
    Img->hide();

    SlicePan = named(new QWidget(Central), "SlicePan");
    SlicePan->setFixedWidth(107);
    GroupBox2 = named(new QGroupBox("Max. of the scale", SlicePan), "GroupBox2");
    GroupBox2->setGeometry(2, 2, 103, 58);
    NormalCB = named(new QCheckBox("Normal./Auto", GroupBox2), "NormalCB");
    NormalCB->setGeometry(4, 18, 98, 18);
    SliceDataCB = named(new QCheckBox("Selected slice", GroupBox2), "SliceDataCB");
    SliceDataCB->setGeometry(4, 36, 98, 18);
    GroupBox1 = named(new QGroupBox("Plot", SlicePan), "GroupBox1");
    GroupBox1->setGeometry(2, 62, 103, 40);
    FlatCB = named(new QCheckBox("Flat", GroupBox1), "FlatCB");
    FlatCB->setGeometry(6, 18, 90, 18);
    XYZRB = named(new QRadioButton("X/Y/Z", GroupBox1), "XYZRB");
    XYFRB = named(new QRadioButton("X/Y/Field", GroupBox1), "XYFRB");
    RadioButton4 = named(new QRadioButton("RadioButton4", GroupBox1), "RadioButton4");
    RadioButton5 = named(new QRadioButton("RadioButton5", GroupBox1), "RadioButton5");
    for (QRadioButton* b : {XYZRB, XYFRB, RadioButton4, RadioButton5})
        b->hide();
    XYFRB->setChecked(true);

    struct AxisUi {
        const char *pan, *title, *minLb, *maxLb, *minUd, *plsUd, *maxText;
        QWidget** panel;
        QLabel **titleLb, **minLabel, **maxLabel;
        TUpDown **minus, **plus;
    };
    const AxisUi axes[3] = {
        {"XPan", "SlXLb", "XSlMinLb", "XSlMaxLb", "XSlMin", "XSlPls", "5", &XPan, &SlXLb, &XSlMinLb,
         &XSlMaxLb, &XSlMin, &XSlPls},
        {"YPan", "SlYLb", "YSlMinLb", "YSlMaxLb", "YSlMin", "YSlPls", "5", &YPan, &SlYLb, &YSlMinLb,
         &YSlMaxLb, &YSlMin, &YSlPls},
        {"ZPan", "SlZLb", "ZSlMinLb", "ZSlMaxLb", "ZSlMin", "ZSlPls", "5", &ZPan, &SlZLb, &ZSlMinLb,
         &ZSlMaxLb, &ZSlMin, &ZSlPls},
    };
    const char* titles[3] = {"X", "Y", "Z"};
    for (int a = 0; a < 3; ++a) {
        const AxisUi& u = axes[a];
        QWidget* pan = named(new QWidget(SlicePan), u.pan);
        pan->setGeometry(2, 106 + 76 * a, 103, 74);
        *u.panel = pan;
        *u.titleLb = label(pan, u.title, titles[a], 4, 2);
        *u.minLabel = label(pan, u.minLb, "0", 4, 54);
        *u.maxLabel = label(pan, u.maxLb, u.maxText, 80, 54);
        auto* minus = named(new TUpDown(pan), u.minUd);
        minus->setGeometry(0, 22, 16, 26);
        minus->Tag = a + 1;
        auto* plus = named(new TUpDown(pan), u.plsUd);
        plus->setGeometry(87, 22, 16, 26);
        plus->Tag = a + 1;
        *u.minus = minus;
        *u.plus = plus;
    }

    BedinPan = named(new QWidget(Central), "BedinPan");
    BedinPan->setFixedHeight(48);
    ZoomLb = label(BedinPan, "ZoomLb", "Zoom", 200, 2);
    PowerLb = label(BedinPan, "PowerLb", "P", 4, 16);
    PowerCB = named(new QComboBox(BedinPan), "PowerCB");
    PowerCB->setEditable(true);
    PowerCB->addItems({"1", "5", "10", "50", "100", "500", "1000"});
    PowerCB->setEditText("100");
    PowerCB->setGeometry(16, 12, 64, 22);
    PowerCB->setEnabled(false);
    Label1 = label(BedinPan, "Label1", "W", 84, 16);
    FielRG = named(new TRadioGroup("Field", {"E", "H"}, 1, BedinPan), "FielRG");
    // At least the classic size, and as large as the captions need at the font in use.
    FielRG->resize(FielRG->sizeHint().expandedTo(QSize(46, 48)));
    FielRG->setItemIndex(0);
    ScaleRG = named(new TRadioGroup("Scale", {"Lin", "dB", "dBuV"}, 2, BedinPan), "ScaleRG");
    ScaleRG->resize(ScaleRG->sizeHint().expandedTo(QSize(104, 48)));
    BedinPan->setFixedHeight(std::max({48, FielRG->height(), ScaleRG->height()}));
    {
        QSignalBlocker b(ScaleRG);
        ScaleRG->setItemIndex(1);
    }
    SliceCB = named(new QCheckBox("2D", BedinPan), "SliceCB");
    SliceCB->resize(60, 18);
    SliceRegCB = named(new QCheckBox("Slice", BedinPan), "SliceRegCB");
    SliceRegCB->resize(60, 18);
    SliceRegCB->setChecked(true);
    Slice2DPan = named(new QWidget(BedinPan), "Slice2DPan");
    Slice2DPan->setAutoFillBackground(true); // covers the zoom label in 2D mode
    Slice2DPan->setGeometry(165, 2, 130, 40);
    Label3 = label(Slice2DPan, "Label3", "Projection", 2, 2);
    SliceXRB = named(new QRadioButton("X", Slice2DPan), "SliceXRB");
    SliceXRB->setGeometry(2, 20, 40, 18);
    SliceXRB->setChecked(true);
    SliceYRB = named(new QRadioButton("Y", Slice2DPan), "SliceYRB");
    SliceYRB->setGeometry(46, 20, 40, 18);
    SliceZRB = named(new QRadioButton("Z", Slice2DPan), "SliceZRB");
    SliceZRB->setGeometry(90, 20, 40, 18);
    SliceZRB->hide();
    Slice2DPan->hide();
    CalcBtn = named(new QPushButton("Calculate", BedinPan), "CalcBtn");
    CalcBtn->setGeometry(480, 12, 80, 24);
    CalcBtn->hide();
    CalcBtn->setEnabled(false);
    connect(CalcBtn, &QPushButton::clicked, this, &TVireoForm::Set1Click);

    DrawTimer = named(new QTimer(this), "DrawTimer");
    DrawTimer->setInterval(50);
    connect(DrawTimer, &QTimer::timeout, this, &TVireoForm::DrawTimerTimer);
    RepaintTimer = named(new QTimer(this), "RepaintTimer");
    RepaintTimer->setInterval(500);
    connect(RepaintTimer, &QTimer::timeout, this, &TVireoForm::RepaintTimerTimer);
    RepaintTimer->start();
    StartTimer = named(new QTimer(this), "StartTimer");
    StartTimer->setInterval(500);
    connect(StartTimer, &QTimer::timeout, this, &TVireoForm::StartTimerTimer);
    SaveTimer = named(new QTimer(this), "SaveTimer");
    ResizeTimer = named(new QTimer(this), "ResizeTimer");
    ResizeTimer->setSingleShot(true);
    ResizeTimer->setInterval(200);
    connect(ResizeTimer, &QTimer::timeout, this, &TVireoForm::FormResize);

    connect(FielRG, &TRadioGroup::clicked, this, &TVireoForm::FielRGClick);
    connect(ScaleRG, &TRadioGroup::clicked, this, &TVireoForm::ScaleRGClick);
    connect(SliceRegCB, &QCheckBox::clicked, this, &TVireoForm::SliceRegCBClick);
}

void TVireoForm::buildMenus() {
    QMenuBar* mb = menuBar();
    mb->setObjectName("MainMenu");
    auto menu = [&](QMenu* parentMenu, const char* name, const QString& title) {
        QMenu* m = parentMenu ? parentMenu->addMenu(title) : mb->addMenu(title);
        m->setObjectName(name);
        return m;
    };
    // Radio items: one of them checked, the first at the start.
    auto radioItems = [this](std::initializer_list<QAction*> items) {
        auto* group = new QActionGroup(this);
        for (QAction* a : items) {
            a->setCheckable(true);
            group->addAction(a);
        }
        (*items.begin())->setChecked(true);
    };
    auto item = [&](QMenu* m, const char* name, const QString& text, int tag = 0) {
        QAction* a = m->addAction(text);
        a->setObjectName(name);
        a->setData(tag);
        return a;
    };

    FileMenu = menu(nullptr, "File1", "&File");
    FileOpen1 = named(new QAction("&Open...", this), "FileOpen1");
    FileOpen1->setShortcut(QKeySequence("Ctrl+O"));
    FileOpen1->setStatusTip("Opens an existing file");
    FileOpen1->setToolTip("Open");
    connect(FileOpen1, &QAction::triggered, this, &TVireoForm::FileOpen1Execute);
    // The menu item is bound to the action: same caption and short cut, triggers it.
    Open1 = item(FileMenu, "Open1", FileOpen1->text());
    Open1->setShortcut(FileOpen1->shortcut());
    Open1->setStatusTip(FileOpen1->statusTip());
    connect(Open1, &QAction::triggered, FileOpen1, &QAction::trigger);
    Save1 = item(FileMenu, "Save1", "&Save");
    Save1->setShortcut(QKeySequence("Ctrl+S"));
    Save1->setVisible(false);
    // A hidden action is disabled in Qt and takes no short cut: the window carries Ctrl+S.
    connect(new QShortcut(Save1->shortcut(), this), &QShortcut::activated, Save1,
            &QAction::trigger);
    SaveBild = item(FileMenu, "SaveBild", "Save image...");
    FileMenu->addSeparator();
    Close1 = item(FileMenu, "Close1", "E&xit");
    connect(Close1, &QAction::triggered, this, &TVireoForm::Close1Click);

    ViewMenu = menu(nullptr, "View1", "&View");
    Vp1 = item(ViewMenu, "Vp1", "3D Pattern", 1);
    Vp2 = item(ViewMenu, "Vp2", "2D Pattern", 2);
    Vp3 = item(ViewMenu, "Vp3", "3D Grid", 3);
    radioItems({Vp1, Vp2, Vp3});
    ViewMenu->addSeparator();
    Pattern1 = item(ViewMenu, "Pattern1", "Pattern");
    Vg1 = item(ViewMenu, "Vg1", "Cordinate");
    ViewColSc = item(ViewMenu, "ViewColSc", "Scale of colors");
    VRgrid = item(ViewMenu, "VRgrid", "Reference grid");
    VDigit = item(ViewMenu, "VDigit", "Digits on the grid");
    for (QAction* a : {Pattern1, Vg1, ViewColSc, VRgrid, VDigit}) {
        a->setCheckable(true);
        a->setChecked(true);
    }

    ScaleMenu = menu(nullptr, "Scale1", "&Scale");
    Linear1 = item(ScaleMenu, "Linear1", "Linear", 1);
    dB1 = item(ScaleMenu, "dB1", "dB", 2);
    dBuV1 = item(ScaleMenu, "dBuV1", "dBuV", 3);
    radioItems({Linear1, dB1, dBuV1});
    dBuV1->setVisible(false);
    ScaleMenu->addSeparator();
    Set2 = item(ScaleMenu, "Set2", "Nomalized/Auto", 0);
    Set2->setCheckable(true);
    SliceNorm = item(ScaleMenu, "SliceNorm", "Selected slice", 0);
    SliceNorm->setCheckable(true);

    SetIt = menu(nullptr, "SetIt", "&Calculate");
    SetIt->menuAction()->setVisible(false);
    Set1 = item(SetIt, "Set1", "Set and Calculate");
    connect(Set1, &QAction::triggered, this, &TVireoForm::Set1Click);

    ColorsMenu = menu(nullptr, "Colors1", "C&olors");
    Col1 = item(ColorsMenu, "Col1", "Background", 1);
    Col2 = item(ColorsMenu, "Col2", "3D-Coordinate", 2);
    Col3 = item(ColorsMenu, "Col3", "Reference grid", 3);
    SlicesMenu = menu(ColorsMenu, "Slices1", "Slices");
    SCol1 = item(SlicesMenu, "SCol1", "X", 10);
    SCol2 = item(SlicesMenu, "SCol2", "Y", 11);
    N6 = item(ColorsMenu, "N6", "Scale");

    SetupMenu = menu(nullptr, "Setup1", "S&etup");
    N3DFont = item(SetupMenu, "N3DFont", "3D Font");
    SetupColorMenu = menu(SetupMenu, "Color1", "Color");
    X1 = item(SetupColorMenu, "X1", "X", 1);
    Y1 = item(SetupColorMenu, "Y1", "Y", 2);
    Z1 = item(SetupColorMenu, "Z1", "Z", 3);
    N2DFont1 = item(SetupMenu, "N2DFont1", "2D Font");
    N11 = menu(SetupMenu, "N11", "Language");

    HelpMenu = menu(nullptr, "Help1", "&Help");
    buildImageAndHelp();
    connectViewHandlers();
}

TTrackBar2* TVireoForm::sliceBar(int axis) const {
    return axis == 0 ? XSliceTB : axis == 1 ? YSliceTB : ZSliceTB;
}

void TVireoForm::layoutClient() {
    const int w = Central->width(), h = Central->height();
    const int bottom = BedinPan->height();
    BedinPan->setGeometry(0, h - bottom, w, bottom);
    // The field, scale and view switches keep to the right edge, clear of the centred zoom bar.
    SliceCB->move(w - 64, 4);
    SliceRegCB->move(w - 64, 24);
    ScaleRG->move(w - 64 - ScaleRG->width() - 4, 0);
    FielRG->move(ScaleRG->x() - FielRG->width() - 4, 0);
    CalcBtn->move(FielRG->x() - 88, 12);
    const int left = SlicePan->isVisible() ? SlicePan->width() : 0;
    SlicePan->setGeometry(0, 0, SlicePan->width(), h - bottom);
    const QRect client(left, 0, std::max(0, w - left), std::max(0, h - bottom));
    VRGLPan->setGeometry(client);
    Img->setGeometry(client);
}

void TVireoForm::FormCreate() {
    std::setlocale(LC_NUMERIC, "C");
    CreateSliceBars();
    ImportList.clear();

    Engine = std::make_unique<TVRDRAW>();
    VRDraw = Engine.get();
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
    connect(ZoomTB, &QSlider::valueChanged, this, &TVireoForm::MastTBChange);

    ReadSettings();

    Engine->InitGL(VRGLPan);
    Engine->InitFont();

    Engine->Normalized = Set2->isChecked();
    Engine->ScaleMode = 0;
    ZoomFactor = std::pow(1.015, ZoomTB->value() - ZoomTB->maximum() / 2);
    const ViewExtents& v = fieldStore().view;
    Engine->SetGrid(v.xStart, v.xStop, v.yStart, v.yStop, v.zStart, v.zStop, v.nx, v.ny, v.nz);
    connectViewMotion();
    BuildLanguageMenu();
}

void TVireoForm::CreateSliceBars() {
    QWidget* pans[3] = {XPan, YPan, ZPan};
    TUpDown* mins[3] = {XSlMin, YSlMin, ZSlMin};
    const char* names[3] = {"XSliceTB", "YSliceTB", "ZSliceTB"};
    for (int a = 0; a < 3; ++a) {
        auto* bar = named(new TTrackBar2(pans[a]), names[a]);
        bar->Tag = a + 1;
        bar->setGeometry(XSlMin->x() + XSlMin->width() / 2, mins[a]->y() - 2,
                         XSlPls->x() - XSlMin->x(), 27);
        bar->setRange(0, a == 2 ? 5 : 4);
        bar->setTickInterval(1);
        bar->setValue(0);
        bar->show();
        bar->lower(); // the step buttons stay clickable over the bar's ends
        connect(bar, &QSlider::valueChanged, this, [this, bar] { SliceTBChange(bar); });
        (a == 0 ? XSliceTB : a == 1 ? YSliceTB : ZSliceTB) = bar;
    }
}

void TVireoForm::FormShow() {
    Img->bitmap =
        QImage(std::max(1, Img->width()), std::max(1, Img->height()), QImage::Format_RGB32);
    Img->bitmap.fill(Qt::white);
    ScaleRGClick();
    Engine->UnitText = CurrentUnitText();
    Engine->Canvas = &Img->bitmap;
    FirstShowPending = false;
    FielRGClick();

    RememberedFileName = StartupFileName;
    StartupFileName.clear();
    ResultFileName.clear();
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
    if (Img->bitmap.size() != imgSize) {
        Img->bitmap = QImage(imgSize, QImage::Format_RGB32);
        Img->bitmap.fill(Qt::white);
        if (Engine && Engine->Canvas)
            Engine->Canvas = &Img->bitmap;
    }
    Engine->UnitText = CurrentUnitText();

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

void TVireoForm::FormClose() {
    if (m_closed)
        return;
    closeCalcSetup();
    m_closed = true;
    m_resizeAttached = false;
    ResizeTimer->stop();
    if (m_settleTimer)
        m_settleTimer->stop(); // the lists go with the engine
    if (Engine)
        WriteSettings();
    ImportList.clear();
    if (Engine) {
        VRGLPan->engine = nullptr;
        Engine->ColorTable.clear();
        Engine->Canvas = nullptr;
        Engine->UnitText.clear();
        VRDraw = nullptr;
        Engine.reset();
    }
    delete ZoomTB;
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
        layoutClient();
        FormShow();
    }
}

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

void TVireoForm::closeEvent(QCloseEvent* e) {
    FormClose();
    e->accept();
}
