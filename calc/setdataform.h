#pragma once
// The calculation setup dialog: the sampling grid per axis, the field to compute, and the run of
// the solver on OK.

#include "fieldstore.h"
#include "setupcheck.h"
#include "widgets.h"

#include <QDialog>
#include <QLineEdit>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// An edit box with a tag, a key filter and a mouse-down hook (run after the caret has moved).
class TEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}
    int Tag = 0;
    // Returns the character to insert for a typed one, or 0 to refuse it.
    std::function<char(TEdit*, char)> KeyPress;
    std::function<void(TEdit*)> MouseDown;
    QRect caretRect() const { return cursorRect(); }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
};

// What the dialog asks of the main window while it is shown: set by the caller before the
// show, forgotten when the dialog closes.
struct SetDataHost {
    std::function<void(const ViewExtents&)> setGrid;
    std::function<void()> redrawView;
    std::function<void()> startDrawTimer;
    std::function<void()> fielRGClick;
};

class TSetDataForm : public QDialog {
    Q_OBJECT
public:
    explicit TSetDataForm(QWidget* parent = nullptr);

    // The lines of the dialog's language section; applied at every show (empty: built-in texts).
    void setLanguageLines(const QStringList& lines);
    const QStringList& languageLines() const { return m_languageLines; }

    // --- set by the caller before each show ---
    SetDataHost Host;
    bool Ground = false;   // the model has a ground
    QString ModelFile;     // the startup file name
    QString ResultFile;    // the result file name
    QString SolverProgram; // the solver to start
    QString ProgramDir;    // where "temp.vrd" and the closing request go
    QString TitleNote;     // added to the caption (a deck's frequency sweep)
    double Power = 100;    // the transmitter power, W, shown in the power box at the show
    // The sets loaded are of this model (else they do not count as computed on its grid).
    bool SetsOfThisModel = true;
    // A deck's frequencies (MHz) and the FR card of each (0 for the first): the frequency box
    // offers them (the first by default) and takes any other frequency above 0 typed into it.
    std::vector<double> Frequencies;
    std::vector<int> FrequencyCards;
    QString GridNote; // a line under the boxes (why the first grid could not be made)
    // The first grid from the antenna's wires ("From antenna"); none: the button is off.
    std::optional<ViewExtents> AntennaGrid;
    // Grid points a second on this machine, measured at the end of the last run (0: none yet);
    // the estimate beside OK.
    double PointsPerSecond = 0;
    // Shows a message (tests record it instead).
    std::function<void(const QString&)> MessageHook;
    QString LastMessage;

    // --- handlers ---
    void FormCreate();
    void FormShow();
    void FormClose(int& result);
    void StartXEdKeyPress(TEdit* sender, char& key);
    void StartXEdMouseDown(TEdit* sender);
    void StartXUDChangingEx(TUpDown* sender, bool* allowChange, TUpDown::Direction d);
    void StepsXUDChangingEx(TUpDown* sender, bool* allowChange, TUpDown::Direction d);
    void StartXEdChange(TEdit* sender);
    void FielRGClick();
    void CalcBtnClick();
    void CancelBtnClick();

    // Re-evaluates whether OK is allowed.
    void reevaluateOk();
    // Takes the boxes as the view extents (first step of OK and Cancel).
    void applyGrid();
    // Writes the request and runs the solver; true when a result was written by this run.
    bool runStep();

    bool busy() const { return m_busy; }
    double step(int tag) const { return m_step[std::size_t(tag - 1)]; }
    bool lastRunSucceeded() const { return m_lastRunOk; }
    // Fills the boxes from a grid (steps = points - 1).
    void setBoxes(const ViewExtents& v);
    // The boxes as a grid the dialog would accept: false when one does not read or an axis is
    // wrong (the boxes in question are red then).
    bool boxesValid();
    // The power typed, W (0 when it does not read as a positive number).
    double typedPower() const;
    // The index into Frequencies of the one to compute (0 for a frequency typed).
    int frequencyIndex() const;
    // The frequency to compute and the FR card whose run it is: false when the box does not read
    // as a frequency above 0.
    bool chosenFrequency(double& mhz, int& card) const;
    // True when the frequency box holds the deck's first frequency as shown.
    bool firstFrequencyChosen() const;

    // --- controls ---
    QWidget* SetCoordPan = nullptr;
    QLabel *StartLb = nullptr, *StopLb = nullptr, *StepsLb = nullptr;
    QLabel *Xlb = nullptr, *YLb = nullptr, *ZLb = nullptr;
    TEdit *StartXEd = nullptr, *StartYEd = nullptr, *StartZEd = nullptr;
    TEdit *StopXEd = nullptr, *StopYEd = nullptr, *StopZEd = nullptr;
    TEdit *StepsXEd = nullptr, *StepsYEd = nullptr, *StepsZEd = nullptr;
    TUpDown *StartXUD = nullptr, *StartYUD = nullptr, *StartZUD = nullptr;
    TUpDown *StopXUD = nullptr, *StopYUD = nullptr, *StopZUD = nullptr;
    TUpDown *StepsXUD = nullptr, *StepsYUD = nullptr, *StepsZUD = nullptr;
    TRadioGroup* FielRG = nullptr;
    QPushButton* CalcBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr;
    QLabel* PowerLb = nullptr;
    TEdit* PowerEd = nullptr;
    QLabel* FreqLb = nullptr;    // the deck's frequency
    QComboBox* FreqCB = nullptr; // the deck's frequencies; any other can be typed
    QLabel* NoteLb = nullptr;    // GridNote
    QPushButton* FromAntennaBtn = nullptr;
    QLabel* EstimateLb = nullptr; // the point count and the time the run may take
    QProgressBar* RunPB = nullptr;
    QLabel* ElapsedLb = nullptr;

    // The box of a tag (1 to 9).
    TEdit* box(int tag) const { return m_boxes[std::size_t(tag - 1)]; }

    void done(int r) override;
    // Escape closes as the window's close button does: the run ends, nothing is applied.
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void applyLanguage();
    // The line under the boxes: why OK is off, or else GridNote.
    void showOkReason();
    void showEstimate(const std::array<AxisInput, 3>& axes, const std::array<bool, 9>& read);
    void showMessage(const QString& text);
    // Reads one box; false when it does not read as a number (a steps box: as a steps count in
    // the range and of the parity the up-downs keep).
    bool readBox(int tag, double& out) const;
    // Marks a box wrong (red) or right.
    void markBox(QLineEdit* ed, bool wrong);
    void startProgress();
    void showProgress(long long done, long long total);
    void stopProgress();
    // The model the solver is given: the deck itself, or a copy at the chosen frequency in the
    // work folder; "" with `error` when the copy cannot be written.
    std::string modelForRun(std::string& error) const;
    bool readAxis(int axis, double& start, double& stop, int& count);
    bool readAll(ViewExtents& v);

    std::array<TEdit*, 9> m_boxes{};
    std::array<double, 6> m_step{1, 1, 1, 1, 1, 1};
    bool m_suppress = true;
    bool m_eOnRequest = false, m_hOnRequest = false;
    bool m_busy = false;
    bool m_calcIsCancel = false; // CalcBtn's click sets the cancel flag while the solver runs
    bool m_lastRunOk = false;
    QString m_okCaption = "OK";
    QTimer* m_elapsedTimer = nullptr;
    qint64 m_runStartMs = 0;
    bool m_progressSeen = false;
    long long m_progressDone = 0, m_progressTotal = 0; // the solver's last figure
    QStringList m_languageLines;
    // The texts shown: a line the language does not give keeps its text.
    std::array<QString, 7> m_texts;
};
