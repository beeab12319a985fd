// Main window: the controls of the client area, the slice bars and their layout.
#include "vireoform.h"

#include "glpanel.h"
#include "objectname.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>

namespace {

// Makes the widgets of the client area, connects them and the timers to the form's handlers, and
// lays them out. buildControls comes first and gives most widgets fixed places inside their
// panels. CreateSliceBars then adds the three slice sliders, measured from the step buttons made
// before, and layoutClient fits the panels to the current size of Central, so it can be called
// again after each change of size. Each widget has a Qt parent that deletes it; the form's
// pointers only refer to them.
QLabel* label(QWidget* parent, const char* name, const QString& text, int x, int y) {
    auto* l = named(new QLabel(text, parent), name);
    l->move(x, y);
    l->adjustSize();
    return l;
}

} // namespace

void TVireoForm::buildControls() {
    Central = named(new QWidget(this), "Central");
    setCentralWidget(Central);

    VRGLPan = named(new GLPanel(Central), "VRGLPan");
    // Qt does not clear the background before a paint, which avoids flicker but obliges the panel
    // to paint its whole area.
    VRGLPan->setAttribute(Qt::WA_OpaquePaintEvent);
    // A child of the view, so the progress bar lies on top of it.
    PB = named(new QProgressBar(VRGLPan), "PB");
    PB->setRange(0, 100);
    PB->hide();
    // Shares the rectangle of VRGLPan, see layoutClient, and starts hidden so that it does not
    // cover it.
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
    // The buttons still hold a state although the user cannot reach them. Having one parent they
    // exclude each other, so checking XYFRB leaves the other three off.
    for (QRadioButton* b : {XYZRB, XYFRB, RadioButton4, RadioButton5})
        b->hide();
    XYFRB->setChecked(true);

    // Holds the addresses of the form's pointers, so that one loop can fill the members of all
    // three axes. The order of the fields has to match the rows below.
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
        // The panels start at 106, 182 and 258; each is 74 high, which leaves a gap of 2.
        pan->setGeometry(2, 106 + 76 * a, 103, 74);
        *u.panel = pan;
        *u.titleLb = label(pan, u.title, titles[a], 4, 2);
        *u.minLabel = label(pan, u.minLb, "0", 4, 54);
        *u.maxLabel = label(pan, u.maxLb, u.maxText, 80, 54);
        auto* minus = named(new TUpDown(pan), u.minUd);
        minus->setGeometry(0, 22, 16, 26);
        // Tag counts the axes from 1 (X) to 3 (Z), while the loop counts from 0. Both buttons of
        // an axis carry the same number.
        minus->Tag = a + 1;
        auto* plus = named(new TUpDown(pan), u.plsUd);
        plus->setGeometry(87, 22, 16, 26);
        plus->Tag = a + 1;
        *u.minus = minus;
        *u.plus = plus;
    }

    BedinPan = named(new QWidget(Central), "BedinPan");
    // Provisional: the height is set again once the radio groups below know their size.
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
    // A larger font makes the whole bar higher instead of cutting the captions; layoutClient reads
    // the height from here.
    BedinPan->setFixedHeight(std::max({48, FielRG->height(), ScaleRG->height()}));
    {
        QSignalBlocker b(ScaleRG);
        // Items count from 0, so the scale starts on "dB".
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
    // A new calculation replaces the shown field: an unsaved result is asked about first.
    connect(CalcBtn, &QPushButton::clicked, this, [this] {
        // The first feature that refuses ends the click; those after it are not asked.
        for (const auto& f : m_features)
            if (!f->mayReplaceField())
                return;
        Set1Click();
    });

    DrawTimer = named(new QTimer(this), "DrawTimer");
    DrawTimer->setInterval(50);
    // Qt calls the slots in the order of connection, so the readout is refreshed after the drawing
    // step. The same holds for RepaintTimer.
    connect(DrawTimer, &QTimer::timeout, this, &TVireoForm::DrawTimerTimer);
    connect(DrawTimer, &QTimer::timeout, this, &TVireoForm::refreshReadout);
    RepaintTimer = named(new QTimer(this), "RepaintTimer");
    RepaintTimer->setInterval(500);
    connect(RepaintTimer, &QTimer::timeout, this, &TVireoForm::RepaintTimerTimer);
    connect(RepaintTimer, &QTimer::timeout, this, &TVireoForm::refreshReadout);
    // The only timer started here; the others wait for a start elsewhere.
    RepaintTimer->start();
    StartTimer = named(new QTimer(this), "StartTimer");
    StartTimer->setInterval(500);
    connect(StartTimer, &QTimer::timeout, this, &TVireoForm::StartTimerTimer);
    SaveTimer = named(new QTimer(this), "SaveTimer");
    ResizeTimer = named(new QTimer(this), "ResizeTimer");
    // Starting a single-shot timer again begins its 200 ms anew, so a run of restarts ends in one
    // FormResize.
    ResizeTimer->setSingleShot(true);
    ResizeTimer->setInterval(200);
    connect(ResizeTimer, &QTimer::timeout, this, &TVireoForm::FormResize);

    connect(FielRG, &TRadioGroup::clicked, this, &TVireoForm::FielRGClick);
    connect(ScaleRG, &TRadioGroup::clicked, this, &TVireoForm::ScaleRGClick);
    // clicked answers the user alone: a setChecked from code does not reach the handler.
    connect(SliceRegCB, &QCheckBox::clicked, this, &TVireoForm::SliceRegCBClick);
}

// Needs the panels and step buttons of buildControls, whose positions it reads.
void TVireoForm::CreateSliceBars() {
    QWidget* pans[3] = {XPan, YPan, ZPan};
    TUpDown* mins[3] = {XSlMin, YSlMin, ZSlMin};
    const char* names[3] = {"XSliceTB", "YSliceTB", "ZSliceTB"};
    for (int a = 0; a < 3; ++a) {
        auto* bar = named(new TTrackBar2(pans[a]), names[a]);
        bar->Tag = a + 1;
        // Runs from the middle of one button to the middle of the other: x = 0 + 16 / 2 = 8 and
        // width 87 - 0 = 87, so it ends at 95. The measures of X serve all axes because the three
        // panels are laid out alike.
        bar->setGeometry(XSlMin->x() + XSlMin->width() / 2, mins[a]->y() - 2,
                         XSlPls->x() - XSlMin->x(), 27);
        bar->setRange(0, a == 2 ? 5 : 4);
        bar->setTickInterval(1);
        // Range and value are set before the connection below, so building the bars does not call
        // SliceTBChange.
        bar->setValue(0);
        // A child added to a parent already on screen stays hidden until it is shown.
        bar->show();
        bar->lower(); // the step buttons stay clickable over the bar's ends
        // The bar is passed along, so one handler serves all three axes.
        connect(bar, &QSlider::valueChanged, this, [this, bar] { SliceTBChange(bar); });
        (a == 0 ? XSliceTB : a == 1 ? YSliceTB : ZSliceTB) = bar;
    }
}

// The axis counts from 0 here, unlike Tag; a value other than 0 or 1 gives the Z bar.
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
    // Placed from right to left, each group from the one before, so the order matters. For w =
    // 1000 and the smallest widths: ScaleRG at 1000 - 64 - 104 - 4 = 828, FielRG at 828 - 46 - 4 =
    // 778, CalcBtn at 778 - 88 = 690.
    ScaleRG->move(w - 64 - ScaleRG->width() - 4, 0);
    FielRG->move(ScaleRG->x() - FielRG->width() - 4, 0);
    CalcBtn->move(FielRG->x() - 88, 12);
    // A hidden slice panel gives its width to the view.
    const int left = SlicePan->isVisible() ? SlicePan->width() : 0;
    SlicePan->setGeometry(0, 0, SlicePan->width(), h - bottom);
    // A window smaller than its panels would give a negative size; the view then shrinks to
    // nothing.
    const QRect client(left, 0, std::max(0, w - left), std::max(0, h - bottom));
    VRGLPan->setGeometry(client);
    Img->setGeometry(client);
}
