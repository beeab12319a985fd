#include "setdataform.h"

#include "calcrequest.h"
#include "numfmt.h"
#include "setupcheck.h"
#include "solverrunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>

#include <charconv>
#include <clocale>

void TEdit::keyPressEvent(QKeyEvent* e) {
    const QString t = e->text();
    const bool typed = t.size() == 1 && t[0].unicode() >= 0x20 && t[0].unicode() != 0x7f &&
                       !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (!typed || !KeyPress) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    const char16_t u = t[0].unicode();
    const char key = KeyPress(this, u < 0x80 ? char(u) : char(0x01));
    e->accept();
    if (key == 0)
        return;
    if (key == char(u)) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    insert(QString(QChar(key)));
}

void TEdit::mousePressEvent(QMouseEvent* e) {
    QLineEdit::mousePressEvent(e);
    if (MouseDown)
        MouseDown(this);
}

namespace {

const char* const kBuiltIn[] = {"Calculation setup", "OK",    "Cancel", "Start (m)",
                                "Stop (m)",          "Steps", "Field"};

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

} // namespace

TSetDataForm::TSetDataForm(QWidget* parent) : QDialog(parent) {
    setObjectName("SetDataForm");
    setWindowTitle(kBuiltIn[0]);
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowTitleHint);
    setFixedSize(251, 170);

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
        const int c = i / 3, r = i % 3;
        const int edW = c == 2 ? 32 : 52;
        auto* ed = named(new TEdit(SetCoordPan), edNames[i]);
        ed->Tag = i + 1;
        ed->setGeometry(col[c], row0 + r * rowH, edW, 21);
        ed->setText(initial[i]);
        auto* ud = named(new TUpDown(SetCoordPan), udNames[i]);
        ud->Tag = i + 1;
        ud->setGeometry(col[c] + edW, row0 + r * rowH, 28, 21);
        if (c < 2) {
            ud->setRange(0, 100);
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
            ed->setReadOnly(true);
            ud->setRange(r == 2 ? 1 : 0, 200);
            connect(ud, &TUpDown::changingEx, this,
                    [this, ud](bool* allow, int, TUpDown::Direction d) {
                        StepsXUDChangingEx(ud, allow, d);
                    });
        }
        ud->setPosition(50);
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

    Label1 = fixedLabel(this, "Label1", "Slice", {6, 136, 60, 14});
    Label2 = fixedLabel(this, "Label2", "Calculation", {6, 151, 70, 14});
    CalcBtn = named(new QPushButton(kBuiltIn[1], this), "CalcBtn");
    CalcBtn->setGeometry(88, 138, 75, 25);
    CalcBtn->setAutoDefault(false);
    CalcBtn->setEnabled(false);
    connect(CalcBtn, &QPushButton::clicked, this, &TSetDataForm::CalcBtnClick);
    CancelBtn = named(new QPushButton(kBuiltIn[2], this), "CancelBtn");
    CancelBtn->setGeometry(170, 138, 75, 25);
    CancelBtn->setAutoDefault(false);
    connect(CancelBtn, &QPushButton::clicked, this, &TSetDataForm::CancelBtnClick);

    FormCreate();
}

void TSetDataForm::setLanguageLines(const QStringList& lines) {
    m_languageLines = lines;
}

void TSetDataForm::applyLanguage() {
    std::array<QString, 7>& t = m_texts;
    for (int i = 0; i < 7; ++i)
        if (t[i].isEmpty())
            t[i] = kBuiltIn[i];
    for (int i = 0; i < 7 && i < m_languageLines.size(); ++i) {
        t[i] = lineText(m_languageLines[i]);
        if (i == 3 || i == 4)
            t[i] += "(m)";
    }
    setWindowTitle(TitleNote.isEmpty() ? t[0] : t[0] + " - " + TitleNote);
    m_okCaption = t[1];
    if (!m_busy)
        CalcBtn->setText(t[1]);
    CancelBtn->setText(t[2]);
    StartLb->setText(t[3]);
    StopLb->setText(t[4]);
    StepsLb->setText(t[5]);
    FielRG->setTitle(t[6]);
}

void TSetDataForm::showMessage(const QString& text) {
    LastMessage = text;
    if (MessageHook)
        MessageHook(text);
    else
        QMessageBox::warning(this, windowTitle(), text);
}

bool TSetDataForm::readBox(int tag, double& out) {
    const QString t = box(tag)->text();
    if (tag >= 7) {
        const std::string s = t.trimmed().toStdString();
        int v = 0;
        const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
        if (!s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size()) {
            out = v;
            return true;
        }
        showMessage("'" + t + "' is not a valid integer value");
        return false;
    }
    if (parseDouble(t.toStdString(), out))
        return true;
    showMessage("'" + t + "' is not a valid floating point value");
    return false;
}

bool TSetDataForm::readAxis(int axis, double& start, double& stop, int& count) {
    double steps = 0;
    if (!readBox(axis + 1, start) || !readBox(axis + 4, stop) || !readBox(axis + 7, steps))
        return false;
    count = int(steps) + 1;
    return true;
}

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
    std::setlocale(LC_NUMERIC, "C");
    const ViewExtents& v = fieldStore().view;
    const double starts[3] = {v.xStart, v.yStart, v.zStart};
    const double stops[3] = {v.xStop, v.yStop, v.zStop};
    const int counts[3] = {v.nx, v.ny, v.nz};
    for (int a = 0; a < 3; ++a) {
        box(a + 1)->setText(number(starts[a]));
        box(a + 4)->setText(number(stops[a]));
        box(a + 7)->setText(QString::number(counts[a] - 1));
    }
    CalcBtn->setEnabled(true);
    m_suppress = false;
}

void TSetDataForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormShow();
}

void TSetDataForm::FormShow() {
    std::setlocale(LC_NUMERIC, "C");
    applyLanguage();
    SetCoordPan->show();
    SetCoordPan->raise();
    const FieldStore& s = fieldStore();
    calcState().request = s.currentGrid;
    m_eOnRequest = s.e.loaded;
    m_hOnRequest = s.h.loaded;
    m_lastRunOk = false;
    StartXEdChange(StartZEd);
    reevaluateOk();
}

void TSetDataForm::StartXEdKeyPress(TEdit* sender, char& key) {
    key = filterEditKey(sender->text().toStdString(), key);
}

void TSetDataForm::StartXEdMouseDown(TEdit* sender) {
    const std::size_t i = std::size_t(sender->Tag - 1);
    m_step[i] = stepForCaret(sender->text().toStdString(), sender->cursorPosition(), m_step[i]);
}

void TSetDataForm::StartXUDChangingEx(TUpDown* sender, bool* allowChange, TUpDown::Direction d) {
    *allowChange = false; // the position stays at 50
    sender->setPosition(50);
    double v = 0;
    if (!readBox(sender->Tag, v))
        return;
    v = stepValue(v, m_step[std::size_t(sender->Tag - 1)], d == TUpDown::Direction::Up);
    box(sender->Tag)->setText(number(v));
}

void TSetDataForm::StepsXUDChangingEx(TUpDown* sender, bool* allowChange, TUpDown::Direction d) {
    *allowChange = false;
    sender->setPosition(50);
    double steps = 0;
    if (!readBox(sender->Tag, steps))
        return;
    const int next = stepsValue(int(steps), d == TUpDown::Direction::Up, (sender->Tag - 1) % 3);
    box(sender->Tag)->setText(QString::number(next));
}

void TSetDataForm::StartXEdChange(TEdit* sender) {
    if (m_suppress)
        return;
    const QString t = sender->text();
    if (t.isEmpty() || t == "-")
        return;
    const int axis = (sender->Tag - 1) % 3;
    AxisInput a;
    if (!readAxis(axis, a.start, a.stop, a.count)) {
        CalcBtn->setEnabled(false);
        return;
    }
    if (axis == 2) {
        const UnderGround u = underGround(a, Ground);
        StartZEd->setToolTip(u.startHint ? "Under ground" : "");
        StopZEd->setToolTip(u.stopHint ? "Under ground" : "");
    }
    const bool wrong = axisWrong(a, axis == 2, Ground);
    for (int tag : {axis + 1, axis + 4, axis + 7}) {
        QPalette p = box(tag)->palette();
        p.setColor(QPalette::Text, wrong ? Qt::red : Qt::black);
        box(tag)->setPalette(p);
    }
    if (wrong) {
        CalcBtn->setEnabled(false);
    } else {
        CalcBtn->setEnabled(true);
        reevaluateOk();
    }
}

void TSetDataForm::FielRGClick() {
    reevaluateOk();
}

void TSetDataForm::reevaluateOk() {
    if (m_calcIsCancel)
        return;
    OkInput in;
    ViewExtents v;
    if (!readAll(v)) {
        CalcBtn->setEnabled(false);
        return;
    }
    in.axes = {AxisInput{v.xStart, v.xStop, v.nx}, AxisInput{v.yStart, v.yStop, v.ny},
               AxisInput{v.zStart, v.zStop, v.nz}};
    in.request = calcState().request;
    in.eOnRequest = m_eOnRequest;
    in.hOnRequest = m_hOnRequest;
    in.ground = Ground;
    in.field = FielRG->itemIndex();
    const OkDecision d = evaluateOk(in);
    CalcBtn->setEnabled(d.enabled);
    if (d.field != in.field) {
        QSignalBlocker b(FielRG);
        FielRG->setItemIndex(d.field);
    }
}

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
        if (same) {
            CalcBtn->setEnabled(!(s.e.loaded && s.h.loaded));
            if (Host.redrawView)
                Host.redrawView();
        } else {
            s.view = v;
            s.e.loaded = s.h.loaded = s.anyLoaded = false;
            CalcBtn->setEnabled(true);
            if (Host.fielRGClick)
                Host.fielRGClick();
        }
    }
    if (Host.setGrid)
        Host.setGrid(s.view);
    repaint();
    if (Host.redrawView)
        Host.redrawView();
    if (Host.startDrawTimer)
        Host.startDrawTimer();
}

void TSetDataForm::CalcBtnClick() {
    if (m_calcIsCancel) {
        calcState().cancel = true;
        return;
    }
    applyGrid();
    // A grid that is wrong keeps the dialog open: nothing was computed that could be shown.
    if (!CalcBtn->isEnabled())
        return;
    runStep();
    done(QDialog::Accepted);
}

void TSetDataForm::reject() {
    calcState().cancel = true;
    done(QDialog::Rejected);
}

void TSetDataForm::CancelBtnClick() {
    calcState().cancel = true;
    applyGrid();
    done(QDialog::Rejected);
}

bool TSetDataForm::runStep() {
    CalcState& cs = calcState();
    m_lastRunOk = false;
    ViewExtents v;
    if (!readAll(v)) {
        cs.cancel = true;
        return false;
    }
    GridSpec& req = cs.request;
    req.fieldKind = FielRG->itemIndex();
    req.xStart = v.xStart, req.xStop = v.xStop, req.nx = v.nx;
    req.yStart = v.yStart, req.yStop = v.yStop, req.ny = v.ny;
    req.zStart = v.zStart, req.zStop = v.zStop, req.nz = v.nz;
    std::string error;
    if (!writeRequest(requestPathBeside(ModelFile.toStdString()), req, error)) {
        // A solver started now would compute a stale or missing request.
        cs.cancel = true;
        showMessage(QString::fromStdString(error));
        return false;
    }
    m_calcIsCancel = true;
    cs.cancel = false;
    CalcBtn->setEnabled(false);
    repaint();
    m_busy = true;
    const QString programDir =
        ProgramDir.isEmpty() ? QCoreApplication::applicationDirPath() : ProgramDir;
    const CalcOutcome out = runCalculation(
        solverCommand(SolverProgram.toStdString(), ModelFile.toStdString(),
                      ResultFile.toStdString()),
        ResultFile.toStdString(), QDir(programDir).filePath("temp.vrd").toStdString(), cs.cancel);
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
    writeRequest(requestPathBeside(QDir(programDir).filePath("vireo").toStdString()),
                 calcState().request, ignored);
    Host = {};
}

void TSetDataForm::done(int r) {
    FormClose(r);
    if (r < 0)
        return;
    QDialog::done(r);
}
