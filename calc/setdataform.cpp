/*
 * Lets the user type a grid of three axes, a field kind, a power and a frequency, and computes the
 * field there with an external solver. Edits lead to reevaluateOk, which checks and colours the
 * boxes, switches OK and shows the reason and an estimate. OK goes through runStep, which fills
 * the shared calcState request, takes the request lock, writes the request and runs the solver;
 * applyGrid follows only after success. The shared cancel flag carries a cancel or failure on to
 * FormClose, which done calls first and which refuses to close during a run. Frequencies, notes
 * and the like must be set before the dialog is shown, because FormShow reads them.
 */
#include "setdataform.h"
#include "localname.h"

#include "calcrequest.h"
#include "decksweep.h"
#include "necdeck.h"
#include "numfmt.h"
#include "setupcheck.h"
#include "solverrunner.h"
#include "uitext.h"
#include "workfolder.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <charconv>
#include <clocale>
#include <cmath>

// Offers a typed printable character to the KeyPress hook, which can pass it, replace it or drop
// it by returning 0. Control keys, shortcuts with Ctrl or Alt and texts longer than one character
// go straight to QLineEdit, so editing and pasting do not pass the hook.
void TEdit::keyPressEvent(QKeyEvent* e) {
    const QString t = e->text();
    const bool typed = t.size() == 1 && t[0].unicode() >= 0x20 && t[0].unicode() != 0x7f &&
                       !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (!typed || !KeyPress) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    const char16_t u = t[0].unicode();
    // A character beyond ASCII does not fit the hook's char, so it arrives as 0x01, which a filter
    // for digits refuses.
    const char key = KeyPress(this, u < 0x80 ? char(u) : char(0x01));
    // Accepted before the result is looked at, so that a dropped key does not travel on to the
    // dialog.
    e->accept();
    if (key == 0)
        return;
    if (key == char(u)) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    // The hook gave another character: insert() puts it at the cursor and replaces a selection, as
    // typing would.
    insert(QString(QChar(key)));
}

// QLineEdit handles the press first because the hook reads cursorPosition(), which must already be
// where the click put it.
void TEdit::mousePressEvent(QMouseEvent* e) {
    QLineEdit::mousePressEvent(e);
    if (MouseDown)
        MouseDown(this);
}

namespace {

// The height the power, frequency, note, first-grid and progress rows add above the buttons.
constexpr int kRunArea = 116;

// The order is that of the language lines: applyLanguage pairs both lists by index, and indices 3
// and 4 are the captions that get a unit there.
const char* const kBuiltIn[] = {"Calculation setup", "OK",    "Cancel", "Start (m)",
                                "Stop (m)",          "Steps", "Field"};

// Returns the widget it was given, so that creating, naming and assigning fit in one expression.
template <class W> W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QLabel* fixedLabel(QWidget* parent, const char* name, const QString& text, QRect r) {
    auto* l = named(new QLabel(text, parent), name);
    l->setGeometry(r); // AutoSize off: the label keeps its box
    return l;
}

QString number(double v) {
    return QString::fromStdString(formatGeneral(v));
}

// The text of a language line: everything after its first space (a line without one is whole).
QString lineText(const QString& line) {
    const qsizetype sp = line.indexOf(' ');
    return sp < 0 ? line : line.mid(sp + 1);
}

// The line under the boxes while OK is off: which box, and what it needs.
QString okReasonText(const OkReason& r) {
    const char* axes[3] = {"X", "Y", "Z"};
    const QString box = QString::fromLatin1(axes[r.axis]) + " " +
                        (r.column == 0   ? uiText("CalcSetup", "Start", "start")
                         : r.column == 1 ? uiText("CalcSetup", "Stop", "stop")
                                         : uiText("CalcSetup", "Steps", "steps"));
    // A reason about one box names that box, as in "Z steps"; a reason about the start and stop
    // together names the axis alone.
    const QString axis = QString::fromLatin1(axes[r.axis]);
    switch (r.why) {
    case OkBlock::None:
        return {};
    case OkBlock::Unreadable:
        return uiText("CalcSetup", "NeedNumber", "%1: a number, in metres").arg(box);
    case OkBlock::StepsCount:
        // Only Z may have 0 steps, which is a single plane, so its lower limit differs from that
        // of X and Y. The same limits stand in readBox and must change together with this text.
        return (r.axis == 2 ? uiText("CalcSetup", "NeedStepsZ", "%1: an even count from 0 to 100")
                            : uiText("CalcSetup", "NeedSteps", "%1: an even count from 10 to 100"))
            .arg(box);
    case OkBlock::SameEnds:
        return uiText("CalcSetup", "NeedSpread",
                      "%1: start and stop must differ for 2 steps or more")
            .arg(axis);
    case OkBlock::PlaneSpread:
        return uiText("CalcSetup", "NeedPlane", "%1: with 0 steps, start and stop must be equal")
            .arg(axis);
    case OkBlock::UnderGround:
        return uiText("CalcSetup", "NeedAbove", "%1: over ground, start and stop must be above 0")
            .arg(axis);
    case OkBlock::Power:
        return uiText("CalcSetup", "NeedPower", "Power: a number above 0 W");
    case OkBlock::Computed:
        return uiText("CalcSetup", "Computed",
                      "The field chosen is computed on this grid already: change the grid or the "
                      "field");
    }
    return {};
}

} // namespace

// Creates the widgets at fixed pixel positions and connects them. The order matters at the end:
// FormCreate fills the nine boxes through m_boxes, so it runs after the loop that sets them.
TSetDataForm::TSetDataForm(QWidget* parent) : QDialog(parent) {
    setObjectName("SetDataForm");
    setWindowTitle(kBuiltIn[0]);
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowTitleHint);
    // kRunArea shifts the lower part down: the height is 170 + 116 = 286, and the buttons at 138 +
    // 116 = 254 end at 279.
    setFixedSize(251, 170 + kRunArea);

    SetCoordPan = named(new QWidget(this), "SetCoordPan");
    SetCoordPan->setGeometry(0, 0, 251, 132);
    constexpr int col[3] = {22, 104, 186}; // start, stop, steps
    constexpr int row0 = 20, rowH = 24;
    StartLb = fixedLabel(SetCoordPan, "StartLb", kBuiltIn[3], {col[0], 2, 80, 16});
    StopLb = fixedLabel(SetCoordPan, "StopLb", kBuiltIn[4], {col[1], 2, 80, 16});
    StepsLb = fixedLabel(SetCoordPan, "StepsLb", kBuiltIn[5], {col[2], 2, 60, 16});
    Xlb = fixedLabel(SetCoordPan, "Xlb", "X", {6, row0 + 2, 14, 16});
    YLb = fixedLabel(SetCoordPan, "YLb", "Y", {6, row0 + rowH + 2, 14, 16});
    ZLb = fixedLabel(SetCoordPan, "ZLb", "Z", {6, row0 + 2 * rowH + 2, 14, 16});

    const char* edNames[9] = {"StartXEd", "StartYEd", "StartZEd", "StopXEd", "StopYEd",
                              "StopZEd",  "StepsXEd", "StepsYEd", "StepsZEd"};
    const char* udNames[9] = {"StartXUD", "StartYUD", "StartZUD", "StopXUD", "StopYUD",
                              "StopZUD",  "StepsXUD", "StepsYUD", "StepsZUD"};
    const char* initial[9] = {"-2.0", "-2.0", "1.2", "2.0", "2.0", "1.2", "100", "100", "0"};
    std::array<TUpDown*, 9> uds{};
    for (int i = 0; i < 9; ++i) {
        // The index runs down the columns: i = 7 gives c = 2 and r = 1, the steps box of Y. The
        // three name tables and the initial texts follow the same order.
        const int c = i / 3, r = i % 3;
        const int edW = c == 2 ? 32 : 52;
        auto* ed = named(new TEdit(SetCoordPan), edNames[i]);
        // Tags run from 1 to 9: starts 1 to 3, stops 4 to 6, steps 7 to 9, each in the order X, Y,
        // Z. readBox tells a steps box by tag 7 or more, and the axis is (Tag - 1) % 3.
        ed->Tag = i + 1;
        ed->setGeometry(col[c], row0 + r * rowH, edW, 21);
        ed->setText(initial[i]);
        auto* ud = named(new TUpDown(SetCoordPan), udNames[i]);
        ud->Tag = i + 1;
        ud->setGeometry(col[c] + edW, row0 + r * rowH, 28, 21);
        if (c < 2) {
            ud->setRange(0, 100);
            // StartXEdKeyPress changes its char through a reference; the lambda's own copy takes
            // the change and is returned as the answer to the hook.
            ed->KeyPress = [this](TEdit* s, char k) {
                StartXEdKeyPress(s, k);
                return k;
            };
            ed->MouseDown = [this](TEdit* s) { StartXEdMouseDown(s); };
            connect(ud, &TUpDown::changingEx, this,
                    [this, ud](bool* allow, int, TUpDown::Direction d) {
                        StartXUDChangingEx(ud, allow, d);
                    });
        } else {
            // A steps count is typed in digits.
            ed->KeyPress = [](TEdit*, char k) { return k >= '0' && k <= '9' ? k : char(0); };
            ud->setRange(r == 2 ? 1 : 0, 200);
            connect(ud, &TUpDown::changingEx, this,
                    [this, ud](bool* allow, int, TUpDown::Direction d) {
                        StepsXUDChangingEx(ud, allow, d);
                    });
        }
        // The position carries no value: the changing handlers refuse the change and put it back
        // to 50, inside both ranges, so there is room for a click either way.
        ud->setPosition(50);
        // Connected after setText, so the initial texts cause no check while other boxes do not
        // exist yet.
        connect(ed, &QLineEdit::textChanged, this, [this, ed] { StartXEdChange(ed); });
        m_boxes[std::size_t(i)] = ed;
        uds[std::size_t(i)] = ud;
    }
    StartXEd = m_boxes[0], StartYEd = m_boxes[1], StartZEd = m_boxes[2];
    StopXEd = m_boxes[3], StopYEd = m_boxes[4], StopZEd = m_boxes[5];
    StepsXEd = m_boxes[6], StepsYEd = m_boxes[7], StepsZEd = m_boxes[8];
    StartXUD = uds[0], StartYUD = uds[1], StartZUD = uds[2];
    StopXUD = uds[3], StopYUD = uds[4], StopZUD = uds[5];
    StepsXUD = uds[6], StepsYUD = uds[7], StepsZUD = uds[8];

    FielRG = named(new TRadioGroup(kBuiltIn[6], {"E", "H", "E + H"}, 3, SetCoordPan), "FielRG");
    FielRG->setGeometry(6, row0 + 3 * rowH + 2, 239, 36);
    FielRG->setItemIndex(0);
    connect(FielRG, &TRadioGroup::clicked, this, &TSetDataForm::FielRGClick);

    // The run: power, frequency, a note on the grid, the progress.
    constexpr int runTop = 134;
    PowerLb = fixedLabel(this, "PowerLb", "Power, W", {6, runTop + 2, 96, 16});
    PowerEd = named(new TEdit(this), "PowerEd");
    PowerEd->setGeometry(104, runTop, 48, 21);
    // The filter gets the text as it was before this key, together with the key.
    PowerEd->KeyPress = [](TEdit* s, char k) { return filterEditKey(s->text().toStdString(), k); };
    connect(PowerEd, &QLineEdit::textChanged, this, [this] { reevaluateOk(); });
    FreqLb = fixedLabel(this, "FreqLb", "", {158, runTop + 2, 87, 16});
    FreqCB = named(new QComboBox(this), "FreqCB");
    FreqCB->setGeometry(156, runTop, 89, 21);
    FreqCB->setEditable(true);
    // Typed text must not become an item: the item index is used as the index into Frequencies and
    // FrequencyCards.
    FreqCB->setInsertPolicy(QComboBox::NoInsert);
    FreqCB->hide();
    connect(FreqCB, &QComboBox::currentTextChanged, this, [this] { reevaluateOk(); });
    NoteLb = fixedLabel(this, "NoteLb", "", {6, runTop + 24, 239, 42});
    NoteLb->setWordWrap(true);
    NoteLb->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    RunPB = named(new QProgressBar(this), "RunPB");
    FromAntennaBtn = named(new QPushButton("From antenna", this), "FromAntennaBtn");
    FromAntennaBtn->setGeometry(6, runTop + 70, 96, 23);
    // In a QDialog a push button is an auto-default by itself and would take Return once focused;
    // off here, so Return stays with OK.
    FromAntennaBtn->setAutoDefault(false);
    FromAntennaBtn->setEnabled(false);
    connect(FromAntennaBtn, &QPushButton::clicked, this, [this] {
        if (AntennaGrid)
            setBoxes(*AntennaGrid);
    });
    EstimateLb = fixedLabel(this, "EstimateLb", "", {108, runTop + 70, 137, 23});
    EstimateLb->setWordWrap(true);
    RunPB->setGeometry(6, runTop + 98, 170, 14);
    RunPB->setTextVisible(false);
    // The bar counts thousandths of the grid, whatever its number of points.
    RunPB->setRange(0, 1000);
    RunPB->setValue(0);
    ElapsedLb = fixedLabel(this, "ElapsedLb", "", {182, runTop + 97, 63, 16});
    m_elapsedTimer = new QTimer(this);
    m_elapsedTimer->setInterval(200);
    // A total of -1 marks a clock tick: showProgress then updates the time and leaves the bar
    // alone.
    connect(m_elapsedTimer, &QTimer::timeout, this, [this] { showProgress(-1, -1); });
    Label1 = fixedLabel(this, "Label1", "Slice", {6, 136 + kRunArea, 60, 14});
    Label2 = fixedLabel(this, "Label2", "Calculation", {6, 151 + kRunArea, 70, 14});
    onUiTexts(this, [this] {
        PowerLb->setText(uiText("CalcDrive", "Power", "Power, W"));
        FromAntennaBtn->setText(uiText("CalcSetup", "FromAntenna", "From antenna"));
        // The two fixed labels beside OK, which the dialog's language lines do not give.
        Label1->setText(uiText("CalcSetup", "Label1", "Slice"));
        Label2->setText(uiText("CalcSetup", "Label2", "Calculation"));
        FromAntennaBtn->setToolTip(
            uiText("CalcSetup", "FromAntennaTip", "The first grid made from the antenna's wires"));
        RunPB->setToolTip(uiText("CalcDrive", "Progress", "The share of the grid computed"));
    });

    CalcBtn = named(new QPushButton(kBuiltIn[1], this), "CalcBtn");
    CalcBtn->setGeometry(88, 138 + kRunArea, 75, 25);
    CalcBtn->setAutoDefault(false);
    CalcBtn->setDefault(true); // Return, while it is enabled
    CalcBtn->setEnabled(false);
    connect(CalcBtn, &QPushButton::clicked, this, &TSetDataForm::CalcBtnClick);
    CancelBtn = named(new QPushButton(kBuiltIn[2], this), "CancelBtn");
    CancelBtn->setGeometry(170, 138 + kRunArea, 75, 25);
    CancelBtn->setAutoDefault(false);
    connect(CancelBtn, &QPushButton::clicked, this, &TSetDataForm::CancelBtnClick);

    // Last, since it fills the boxes created above and then lifts the suppression that kept edits
    // from being judged.
    FormCreate();
}

void TSetDataForm::setLanguageLines(const QStringList& lines) {
    m_languageLines = lines;
}

// Sets the captions from the language lines, with the built-in English for those never given.
// m_texts keeps its values between calls, so a short list of lines changes only the captions it
// reaches.
void TSetDataForm::applyLanguage() {
    std::array<QString, 7>& t = m_texts;
    for (int i = 0; i < 7; ++i)
        if (t[i].isEmpty())
            t[i] = kBuiltIn[i];
    for (int i = 0; i < 7 && i < m_languageLines.size(); ++i) {
        t[i] = lineText(m_languageLines[i]);
        // The language lines for start and stop get the unit here, while the built-in texts have
        // it already: "4 Start" becomes "Start(m)".
        if (i == 3 || i == 4)
            t[i] += "(m)";
    }
    setWindowTitle(TitleNote.isEmpty() ? t[0] : t[0] + " - " + TitleNote);
    // Kept apart from the button because runStep puts this caption back when a run ends.
    m_okCaption = t[1];
    if (!m_busy)
        CalcBtn->setText(t[1]);
    CancelBtn->setText(t[2]);
    StartLb->setText(t[3]);
    StopLb->setText(t[4]);
    StepsLb->setText(t[5]);
    FielRG->setTitle(t[6]);
}

// A hook takes the place of the modal box, which would otherwise hold the caller until it is
// closed. LastMessage is set in both cases.
void TSetDataForm::showMessage(const QString& text) {
    LastMessage = text;
    if (MessageHook)
        MessageHook(text);
    else
        QMessageBox::warning(this, windowTitle(), text);
}

// Reads one box by its tag, as a whole number for the steps and as a floating-point number for
// start and stop. False means the text cannot be used; it shows no message, so it can be called at
// each keystroke.
bool TSetDataForm::readBox(int tag, double& out) const {
    const QString t = box(tag)->text();
    if (tag >= 7) {
        const std::string s = t.trimmed().toStdString();
        int v = 0;
        const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
        // The whole text must be used up: "12" reads, while "12a", "1.5" and an empty box do not.
        if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size())
            return false;
        // The up-downs' range and steps of two from an even count.
        const int least = (tag - 7) == 2 ? 0 : 10;
        // Tag 9 is Z and starts at 0, the others at 10. In X, 10 and 100 pass while 8, 51 and 102
        // fail; in Z, 0 and 2 pass too.
        if (v < least || v > 100 || v % 2 != 0)
            return false;
        out = v;
        return true;
    }
    return parseDouble(t.toStdString(), out);
}

// Changes only the palette, which raises no textChanged, so it can be called from within the check
// that an edit started.
void TSetDataForm::markBox(QLineEdit* ed, bool wrong) {
    QPalette p = ed->palette();
    p.setColor(QPalette::Text, wrong ? Qt::red : Qt::black);
    ed->setPalette(p);
}

// Checks and colours everything in one pass. It does not stop at the first bad axis, since the
// boxes after it would then keep the colour of an earlier check.
bool TSetDataForm::boxesValid() {
    bool valid = true;
    for (int axis = 0; axis < 3; ++axis) {
        AxisInput a;
        double steps = 0;
        const bool read[3] = {readBox(axis + 1, a.start), readBox(axis + 4, a.stop),
                              readBox(axis + 7, steps)};
        const int tags[3] = {axis + 1, axis + 4, axis + 7};
        // With a value missing the axis cannot be judged as a whole, so only the unreadable boxes
        // turn red and the others go back to black.
        if (!(read[0] && read[1] && read[2])) {
            for (int k = 0; k < 3; ++k)
                markBox(box(tags[k]), !read[k]);
            valid = false;
            continue;
        }
        // The boxes count steps, the grid counts points: 100 steps make 101 points, and 0 steps
        // make one.
        a.count = int(steps) + 1;
        if (axis == 2) {
            const UnderGround u = underGround(a, Ground);
            StartZEd->setToolTip(u.startHint ? "Under ground" : "");
            StopZEd->setToolTip(u.stopHint ? "Under ground" : "");
        }
        // Here each box reads but the values do not fit together, so all three boxes of the axis
        // turn red.
        const bool wrong = axisWrong(a, axis == 2, Ground);
        for (int tag : tags)
            markBox(box(tag), wrong);
        valid = valid && !wrong;
    }
    const bool powerOk = typedPower() > 0;
    markBox(PowerEd, !powerOk);
    double mhz = 0;
    int card = 0;
    // Without a list of frequencies the combo box is hidden, and its empty text must not hold back
    // OK.
    const bool frequencyOk = Frequencies.empty() || chosenFrequency(mhz, card);
    if (FreqCB->lineEdit())
        markBox(FreqCB->lineEdit(), !frequencyOk);
    return valid && powerOk && frequencyOk;
}

// Gives 0 for text that does not read as well as for zero or less, so callers need only test for
// more than 0.
double TSetDataForm::typedPower() const {
    double p = 0;
    return parseDouble(PowerEd->text().toStdString(), p) && p > 0 ? p : 0.0;
}

// Falls back to the first entry when the text is not one of the list.
int TSetDataForm::frequencyIndex() const {
    const int i = FreqCB->findText(FreqCB->currentText());
    return i >= 0 && std::size_t(i) < Frequencies.size() ? i : 0;
}

// Finds the frequency and the deck card it belongs to, first as an item of the list, then as a
// typed number with or without "MHz". False when there is no list or the text is no number above
// 0.
bool TSetDataForm::chosenFrequency(double& mhz, int& card) const {
    if (Frequencies.empty())
        return false;
    const int i = FreqCB->findText(FreqCB->currentText());
    if (i >= 0 && std::size_t(i) < Frequencies.size()) {
        mhz = Frequencies[std::size_t(i)];
        // FrequencyCards may be shorter than Frequencies; an entry without a card gets 0.
        card = std::size_t(i) < FrequencyCards.size() ? FrequencyCards[std::size_t(i)] : 0;
        return true;
    }
    QString t = FreqCB->currentText().trimmed();
    if (t.endsWith("MHz", Qt::CaseInsensitive))
        t.chop(3);
    double v = 0;
    if (!parseDouble(t.trimmed().toStdString(), v) || !(v > 0))
        return false;
    mhz = v;
    card = 0;
    // A typed value within 0.0005 MHz of a listed one takes the card of the first such entry but
    // keeps its own value: 14.2004 beside a listed 14.2 uses that card at 14.2004 MHz. Otherwise
    // the card stays 0.
    for (std::size_t k = 0; k < Frequencies.size(); ++k)
        if (std::fabs(Frequencies[k] - v) <= 0.0005) {
            card = k < FrequencyCards.size() ? FrequencyCards[k] : 0;
            break;
        }
    return true;
}

// True also when there is no list, so that callers then treat the run as one of the model as it
// stands.
bool TSetDataForm::firstFrequencyChosen() const {
    return Frequencies.empty() || FreqCB->findText(FreqCB->currentText()) == 0;
}

void TSetDataForm::setBoxes(const ViewExtents& v) {
    // Nine setText calls would each judge a half-filled grid, so checks are held back and made
    // once at the end. The earlier state is restored rather than cleared, because FormCreate calls
    // this while checks must stay off.
    const bool keep = m_suppress;
    m_suppress = true;
    const double starts[3] = {v.xStart, v.yStart, v.zStart};
    const double stops[3] = {v.xStop, v.yStop, v.zStop};
    const int counts[3] = {v.nx, v.ny, v.nz};
    for (int a = 0; a < 3; ++a) {
        box(a + 1)->setText(number(starts[a]));
        box(a + 4)->setText(number(stops[a]));
        // The reverse of readAxis: 101 points are shown as 100 steps.
        box(a + 7)->setText(QString::number(counts[a] - 1));
    }
    m_suppress = keep;
    if (!m_suppress)
        reevaluateOk();
}

bool TSetDataForm::readAxis(int axis, double& start, double& stop, int& count) {
    double steps = 0;
    if (!readBox(axis + 1, start) || !readBox(axis + 4, stop) || !readBox(axis + 7, steps))
        return false;
    count = int(steps) + 1;
    return true;
}

// Writes straight into v axis by axis, so after false some of its values may be new and others
// not; callers must not use it then.
bool TSetDataForm::readAll(ViewExtents& v) {
    double* starts[3] = {&v.xStart, &v.yStart, &v.zStart};
    double* stops[3] = {&v.xStop, &v.yStop, &v.zStop};
    int32_t* counts[3] = {&v.nx, &v.ny, &v.nz};
    for (int a = 0; a < 3; ++a) {
        int c = 0;
        if (!readAxis(a, *starts[a], *stops[a], c))
            return false;
        *counts[a] = c;
    }
    return true;
}

void TSetDataForm::FormCreate() {
    // Sets the numeric locale of the whole process, so that the C library's number functions use a
    // decimal point whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    setBoxes(fieldStore().view); // still suppressed: no OK decision before the dialog is shown
    CalcBtn->setEnabled(true);
    m_suppress = false;
}

void TSetDataForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormShow();
}

// Brings the dialog up to date each time it is shown: captions, the grid of the loaded field,
// power, frequencies and notes. OK is decided last, when all that it depends on is in place.
void TSetDataForm::FormShow() {
    std::setlocale(LC_NUMERIC, "C");
    applyLanguage();
    SetCoordPan->show();
    SetCoordPan->raise();
    const FieldStore& s = fieldStore();
    // The request starts as the grid of the fields held now; evaluateOk gets it beside the typed
    // grid, together with the two flags below.
    calcState().request = s.currentGrid;
    // A loaded set counts as already computed only when it belongs to this model.
    m_eOnRequest = s.e.loaded && SetsOfThisModel;
    m_hOnRequest = s.h.loaded && SetsOfThisModel;
    m_lastRunOk = false;
    {
        // Blocked so that the power alone does not start a check before the frequency list is
        // filled; the same holds for the combo box below.
        const QSignalBlocker b(PowerEd);
        PowerEd->setText(number(Power));
    }
    {
        const QSignalBlocker b(FreqCB);
        FreqCB->clear();
        FreqCB->setVisible(!Frequencies.empty());
        FreqLb->hide();
        for (double f : Frequencies)
            FreqCB->addItem(uiText("CalcSetup", "MHz", "%1 MHz").arg(number(f)));
        FreqCB->setCurrentIndex(0);
    }
    NoteLb->setText(GridNote);
    NoteLb->setToolTip(GridNote);
    FromAntennaBtn->setEnabled(AntennaGrid.has_value());
    RunPB->setRange(0, 1000);
    RunPB->setValue(0);
    ElapsedLb->clear();
    reevaluateOk();
}

void TSetDataForm::StartXEdKeyPress(TEdit* sender, char& key) {
    key = filterEditKey(sender->text().toStdString(), key);
}

// Chooses the step of the up-down beside this box from the digit position that was clicked. It is
// kept per box in m_step, where StartXUDChangingEx finds it.
void TSetDataForm::StartXEdMouseDown(TEdit* sender) {
    const std::size_t i = std::size_t(sender->Tag - 1);
    m_step[i] = stepForCaret(sender->text().toStdString(), sender->cursorPosition(), m_step[i]);
}

void TSetDataForm::StartXUDChangingEx(TUpDown* sender, bool* allowChange, TUpDown::Direction d) {
    *allowChange = false; // the position stays at 50
    sender->setPosition(50);
    double v = 0;
    // A click beside a box that does not read does nothing: there is no value to step from.
    if (!readBox(sender->Tag, v))
        return;
    v = stepValue(v, m_step[std::size_t(sender->Tag - 1)], d == TUpDown::Direction::Up);
    // Setting the text raises textChanged, which makes the check of OK; no call is needed here.
    box(sender->Tag)->setText(number(v));
}

void TSetDataForm::StepsXUDChangingEx(TUpDown* sender, bool* allowChange, TUpDown::Direction d) {
    *allowChange = false;
    sender->setPosition(50);
    double steps = 0;
    if (!readBox(sender->Tag, steps))
        return;
    // (Tag - 1) % 3 is the axis: tag 9 gives 2, which is Z.
    const int next = stepsValue(int(steps), d == TUpDown::Direction::Up, (sender->Tag - 1) % 3);
    box(sender->Tag)->setText(QString::number(next));
}

void TSetDataForm::StartXEdChange(TEdit*) {
    // Every box is read as it is typed: one that does not read, or an axis that is wrong, is
    // red and OK is off. No message.
    if (m_suppress)
        return;
    reevaluateOk();
}

void TSetDataForm::FielRGClick() {
    reevaluateOk();
}

// The one place that decides OK while the user edits. It does nothing while m_calcIsCancel is set,
// so an edit during the wait or the run cannot switch the button.
void TSetDataForm::reevaluateOk() {
    if (m_calcIsCancel)
        return;
    OkInput in;
    ViewExtents v;
    // boxesValid comes first because it also colours the boxes; readAll then fills v from boxes
    // known to read.
    if (!boxesValid() || !readAll(v)) {
        CalcBtn->setEnabled(false);
        showOkReason();
        return;
    }
    in.axes = {AxisInput{v.xStart, v.xStop, v.nx}, AxisInput{v.yStart, v.yStop, v.ny},
               AxisInput{v.zStart, v.zStop, v.nz}};
    in.request = calcState().request;
    // A set loaded at the deck's first frequency is not computed at another one.
    in.eOnRequest = m_eOnRequest && firstFrequencyChosen();
    in.hOnRequest = m_hOnRequest && firstFrequencyChosen();
    in.ground = Ground;
    in.field = FielRG->itemIndex();
    const OkDecision d = evaluateOk(in);
    CalcBtn->setEnabled(d.enabled);
    // evaluateOk may answer with another field than the one chosen. The blocker keeps this
    // selection from coming back here through the group's signal.
    if (d.field != in.field) {
        QSignalBlocker b(FielRG);
        FielRG->setItemIndex(d.field);
    }
    // After setEnabled, because showOkReason reads the button's state.
    showOkReason();
}

void TSetDataForm::showOkReason() {
    std::array<bool, 9> read{};
    std::array<AxisInput, 3> axes{};
    for (int axis = 0; axis < 3; ++axis) {
        AxisInput& a = axes[std::size_t(axis)];
        double steps = 0;
        // The index is the tag less one, column by column, so read[5] is the stop of Z. The boxes
        // are read again here since the reason needs to know which of them failed.
        read[std::size_t(axis)] = readBox(axis + 1, a.start);
        read[std::size_t(axis + 3)] = readBox(axis + 4, a.stop);
        read[std::size_t(axis + 6)] = readBox(axis + 7, steps);
        a.count = int(steps) + 1;
    }
    // During a run the button is off for another reason than the input, so a busy dialog counts as
    // not blocked.
    const OkReason r =
        okReason(read, axes, Ground, typedPower() > 0, CalcBtn->isEnabled() || m_busy);
    QString text = r.why == OkBlock::None ? QString() : okReasonText(r);
    if (!GridNote.isEmpty())
        text = text.isEmpty() ? GridNote : text + "\n" + GridNote;
    NoteLb->setText(text);
    // The label has a fixed height of 42 pixels; the tooltip gives the whole text when it is
    // longer.
    NoteLb->setToolTip(text);
    QPalette p = NoteLb->palette();
    p.setColor(QPalette::WindowText, r.why == OkBlock::None ? palette().color(QPalette::WindowText)
                                                            : QColor(Qt::darkRed));
    NoteLb->setPalette(p);
    showEstimate(axes, read);
}

void TSetDataForm::showEstimate(const std::array<AxisInput, 3>& axes,
                                const std::array<bool, 9>& read) {
    // Points can be counted only when all nine boxes read, so the estimate is empty until then.
    if (!std::all_of(read.begin(), read.end(), [](bool b) { return b; })) {
        EstimateLb->clear();
        return;
    }
    const double points = double(axes[0].count) * double(axes[1].count) * double(axes[2].count);
    QString text = uiText("CalcSetup", "Points", "%1 points")
                       .arg(QString::fromStdString(formatGeneral(points)));
    // A rate of 0 means none is known, and only the points are shown. For 101 x 101 x 1 = 10201
    // points, 500 a second give 20.4, shown as 21 s; 100 a second give 103 s, shown as 2 min. Both
    // are rounded up.
    if (PointsPerSecond > 0) {
        const double s = std::ceil(points / PointsPerSecond);
        text +=
            ", " +
            (s < 60 ? uiText("CalcSetup", "AboutSeconds", "about %1 s").arg(s)
                    : uiText("CalcSetup", "AboutMinutes", "about %1 min").arg(std::ceil(s / 60)));
    }
    EstimateLb->setText(text);
}

// Moves the view to the computed grid and tells the host. It must run before done(), since
// FormClose clears the host's callbacks.
void TSetDataForm::applyGrid() {
    FieldStore& s = fieldStore();
    ViewExtents v;
    bool read = readAll(v);
    if (!read) {
        CalcBtn->setEnabled(false);
    } else if ((v.xStart == v.xStop && v.nx > 1) || (v.yStart == v.yStop && v.ny > 1) ||
               (v.zStart == v.zStop && v.nz > 1)) {
        CalcBtn->setEnabled(false);
    } else {
        const ViewExtents& o = s.view;
        const bool same = v.xStart == o.xStart && v.xStop == o.xStop && v.yStart == o.yStart &&
                          v.yStop == o.yStop && v.zStart == o.zStart && v.zStop == o.zStop &&
                          v.nx == o.nx && v.ny == o.ny && v.nz == o.nz;
        // On an unchanged grid the loaded sets still fit and stay; OK remains on unless both E and
        // H are there.
        if (same) {
            CalcBtn->setEnabled(!(s.e.loaded && s.h.loaded));
            if (Host.redrawView)
                Host.redrawView();
        } else {
            s.view = v;
            // Sets on the old grid do not match the new view, so they are marked as not loaded
            // before the host is called.
            s.e.loaded = s.h.loaded = s.anyLoaded = false;
            CalcBtn->setEnabled(true);
            if (Host.fielRGClick)
                Host.fielRGClick();
        }
    }
    // Sends the store's view, not v: after a refused grid that is still the old one.
    if (Host.setGrid)
        Host.setGrid(s.view);
    repaint();
    if (Host.redrawView)
        Host.redrawView();
    if (Host.startDrawTimer)
        Host.startDrawTimer();
}

void TSetDataForm::CalcBtnClick() {
    // While m_calcIsCancel is set the same button ends the wait instead of starting a second run.
    if (m_calcIsCancel) {
        calcState().cancel = true;
        return;
    }
    // A grid that is wrong keeps the dialog open: nothing was computed that could be shown.
    reevaluateOk();
    if (!CalcBtn->isEnabled())
        return;
    // The view takes the grid only once a result is there to show on it.
    if (runStep())
        applyGrid();
    // Also reached after a failed or cancelled run: runStep has then left the cancel flag set, and
    // FormClose turns Accepted into Rejected.
    done(QDialog::Accepted);
}

// Escape comes here too. During a run the dialog stays open, as FormClose refuses, but the flag
// set first still asks the run to end.
void TSetDataForm::reject() {
    calcState().cancel = true;
    done(QDialog::Rejected);
}

void TSetDataForm::CancelBtnClick() {
    // Nothing typed is applied: the view stays as it was.
    calcState().cancel = true;
    done(QDialog::Rejected);
}

void TSetDataForm::startProgress() {
    m_progressSeen = false;
    m_progressDone = m_progressTotal = 0;
    RunPB->setRange(0, 0); // indefinite until the solver reports
    // Set before the timer starts, since each tick subtracts it; runStep also measures the rate
    // from it.
    m_runStartMs = QDateTime::currentMSecsSinceEpoch();
    ElapsedLb->setText("0 s");
    m_elapsedTimer->start();
}

// Called by the solver's reports with a real total and by the timer with -1. The last report is
// kept, so the time left also moves on between reports.
void TSetDataForm::showProgress(long long done, long long total) {
    if (total > 0) {
        if (!m_progressSeen)
            RunPB->setRange(0, 1000);
        m_progressSeen = true;
        // Multiplied before the division, which drops the fraction: 2500 of 10000 points give 250
        // of 1000.
        RunPB->setValue(int(done * 1000 / total));
    }
    if (total > 0) {
        m_progressDone = done;
        m_progressTotal = total;
    }
    const qint64 ms = QDateTime::currentMSecsSinceEpoch() - m_runStartMs;
    // Under a minute as "45 s", from there as minutes and two-digit seconds: 75 becomes "1:15".
    auto clock = [](qint64 s) {
        return s < 60 ? QString("%1 s").arg(s)
                      : QString("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QChar('0'));
    };
    // Once some of the grid is done: the time left at the rate so far; before that the time
    // the run has taken.
    if (m_progressSeen && m_progressDone > 0 && m_progressDone <= m_progressTotal) {
        // Assumes the rest goes at the average rate so far: 30 s for 2500 of 10000 points leave 30
        // x 7500 / 2500 = 90 s, shown as "1:30 left". The test above keeps the divisor above 0.
        const double left =
            double(ms) / 1000 * double(m_progressTotal - m_progressDone) / double(m_progressDone);
        ElapsedLb->setText(
            uiText("CalcSetup", "Left", "%1 left").arg(clock(qint64(std::ceil(left)))));
        ElapsedLb->setToolTip(clock(ms / 1000));
    } else {
        ElapsedLb->setText(clock(ms / 1000));
    }
}

void TSetDataForm::stopProgress() {
    m_elapsedTimer->stop();
    RunPB->setRange(0, 1000);
    // Full after a success, else empty, so m_lastRunOk must be set before this is called.
    RunPB->setValue(m_lastRunOk ? 1000 : 0);
}

// Gives the path the solver shall read: the model itself, or a copy of the deck when another
// frequency is chosen. An empty path means failure, with the message in error.
std::string TSetDataForm::modelForRun(std::string& error) const {
    const std::string model = nameBytes(ModelFile);
    double mhz = 0;
    int card = 0;
    if (firstFrequencyChosen() || !isNecDeck(model) || !chosenFrequency(mhz, card))
        return model;
    // Another frequency: a copy of the deck at that one, in the work folder, so that nothing is
    // written beside the deck.
    std::string text;
    if (!readNecDeck(model, text, error))
        return {};
    const QString programDir =
        ProgramDir.isEmpty() ? QCoreApplication::applicationDirPath() : ProgramDir;
    const std::filesystem::path dir =
        std::filesystem::path(workFolder(programDir.toStdString())) / "sweep";
    std::error_code ec;
    // An error here is not looked at by itself: without the folder the write below fails and is
    // reported.
    std::filesystem::create_directories(dir, ec);
    const std::filesystem::path copy = dir / std::filesystem::path(model).filename();
    std::ofstream f(copy, std::ios::binary | std::ios::trunc);
    f << deckAtFrequency(text, card, mhz);
    // Flushed before the path is handed out, so that a failed open or a full disk shows here and
    // not in the solver.
    if (!f.flush()) {
        error = copy.string() + ": cannot write the deck at the chosen frequency";
        return {};
    }
    return copy.string();
}

// Runs one calculation from the boxes to the result and returns true only when a result is there.
// The lock is a local, so it is held through the solver's run and released on each return. The
// failing paths set the cancel flag, which makes the dialog close as rejected.
bool TSetDataForm::runStep() {
    CalcState& cs = calcState();
    m_lastRunOk = false;
    ViewExtents v;
    if (!readAll(v)) {
        cs.cancel = true;
        return false;
    }
    GridSpec& req = cs.request;
    req.power = typedPower();
    req.fieldKind = FielRG->itemIndex();
    req.xStart = v.xStart, req.xStop = v.xStop, req.nx = v.nx;
    req.yStart = v.yStart, req.yStop = v.yStop, req.ny = v.ny;
    req.zStart = v.zStart, req.zStop = v.zStop, req.nz = v.nz;
    std::string error;
    const std::string model = modelForRun(error);
    // Another run beside the same model (a second window, --calculate) would overwrite the
    // request: this run waits for it, Cancel ends the wait.
    RequestLock lock(model.empty() ? std::string() : requestPathBeside(model));
    // Without a model there is nothing to lock; the empty path is reported at the write below.
    if (!model.empty()) {
        cs.cancel = false;
        // During the wait the OK button works as a cancel button, and m_busy keeps the dialog from
        // closing under this function.
        m_calcIsCancel = true;
        m_busy = true;
        const QString note = NoteLb->text();
        const bool locked = waitForRequestLock(
            lock, cs.cancel,
            [this](long long holder) {
                NoteLb->setText(uiText("CalcDrive", "WaitingForRequest",
                                       "Waiting for another calculation in the model's folder "
                                       "(process %1) to end")
                                    .arg(holder));
            },
            error);
        m_calcIsCancel = false;
        m_busy = false;
        NoteLb->setText(note);
        if (!locked) {
            cs.cancel = true;
            // No lock and no error text means the wait was cancelled, which needs no message.
            if (!error.empty())
                showMessage(QString::fromStdString(error));
            return false;
        }
    }
    // For an empty model the error is the one modelForRun left; the request is written only under
    // the lock.
    if (model.empty() || !writeRequest(requestPathBeside(model), req, error)) {
        // A solver started now would compute a stale or missing request.
        cs.cancel = true;
        showMessage(QString::fromStdString(error));
        return false;
    }
    // Set again for the run itself, which also keeps reevaluateOk from switching the button back
    // on.
    m_calcIsCancel = true;
    cs.cancel = false;
    CalcBtn->setEnabled(false);
    repaint();
    m_busy = true;
    // Remembered so that the next FormShow offers the power last used.
    Power = req.power;
    const QString programDir =
        ProgramDir.isEmpty() ? QCoreApplication::applicationDirPath() : ProgramDir;
    const QString work = QString::fromStdString(workFolder(programDir.toStdString()));
    startProgress();
    const CalcOutcome out =
        runCalculation(solverCommand(nameBytes(SolverProgram), model, nameBytes(ResultFile)),
                       nameBytes(ResultFile), nameBytes(QDir(work).filePath("temp.vrd")), cs.cancel,
                       [this](long long done, long long total) { showProgress(done, total); });
    // Before stopProgress, which fills or empties the bar by it.
    m_lastRunOk = out.ok;
    if (out.ok) {
        // The rate of this machine for the next estimate: the whole run, start to result.
        const double seconds = double(QDateTime::currentMSecsSinceEpoch() - m_runStartMs) / 1000;
        // Clock time may stand still or go back, so a run without a positive duration gives no
        // rate. 10201 points in 20 s give about 510 a second.
        if (seconds > 0)
            PointsPerSecond = double(req.pointTotal()) / std::max(seconds, 0.001);
    }
    stopProgress();
    // Cleared before returning, or the done() that CalcBtnClick calls next would be refused.
    m_busy = false;
    m_calcIsCancel = false;
    CalcBtn->setText(m_okCaption);
    if (out.ok) {
        CalcBtn->setEnabled(true);
        cs.cancel = false;
        m_lastRunOk = true;
        return true;
    }
    cs.cancel = true;
    if (!out.message.isEmpty())
        showMessage(out.message);
    return false;
}

// Decides whether the dialog may close and with which result, changed in place. A negative result
// means it stays open.
void TSetDataForm::FormClose(int& result) {
    if (m_busy) {
        calcState().cancel = true;
        result = -1; // refused: the run ends first
        return;
    }
    if (calcState().cancel)
        result = QDialog::Rejected;
    const QString programDir =
        ProgramDir.isEmpty() ? QCoreApplication::applicationDirPath() : ProgramDir;
    std::string ignored; // the copy beside the executable is a courtesy: no message
    const std::string work = workFolder(programDir.toStdString());
    // requestPathBeside takes the path of a file in the folder, so a name is appended to the work
    // folder to get the request's place in it.
    writeRequest(requestPathBeside((std::filesystem::path(work) / "vireo").string()),
                 calcState().request, ignored);
    // Drops the host's callbacks on closing; they must be set again before the next run that
    // should reach the host.
    Host = {};
}

// Accepting, cancelling and Escape all end here, so the refusal during a run and the tidying up
// are in one place. QDialog::done is reached only when FormClose agrees.
void TSetDataForm::done(int r) {
    FormClose(r);
    if (r < 0)
        return;
    QDialog::done(r);
}
