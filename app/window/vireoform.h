#pragma once
// The main window: controls, menus, timers and the handlers that drive the views.

#include "fieldcompare.h"
#include "fieldstore.h"
#include "polarisation.h"
#include "vrdraw.h"
#include "widgets.h"
#include "windowfeature.h"

#include <QImage>
#include <QMainWindow>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class GLPanel;
class QAbstractButton;
class QAction;
class QCheckBox;
class QComboBox;
class QDialog;
class QFileDialog;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;
class TIniFile;
class QUrl;
class TIniFile;
class TSetDataForm;
class FeatureHost;
class WindowHost;

// Shows the 2D plot's bitmap.
class PlotImage : public QWidget {
    Q_OBJECT
public:
    explicit PlotImage(QWidget* parent = nullptr);
    QImage bitmap;

protected:
    void paintEvent(QPaintEvent*) override;
};

// Program-wide names of the command line.
extern QString StartupFileName;
extern QString ResultFileName;

class TVireoForm : public QMainWindow {
    Q_OBJECT
public:
    // `arguments`: the command-line arguments after the program name.
    explicit TVireoForm(const QStringList& arguments = {}, QWidget* parent = nullptr);
    ~TVireoForm() override;

    // --- lifecycle ---
    void FormCreate();
    void CreateSliceBars();
    void FormShow();
    void FormResize();
    void FormClose();

    // --- settings file (vireoform_settings.cpp) ---
    void ReadSettings();
    void WriteSettings();

    // --- opening files ---
    void StartTimerTimer();
    void OpenStartupFile(const QString& name);
    bool OpenDataFile(const QString& name);
    void FileOpen1BeforeExecute(QFileDialog& dialog);
    void FileOpen1Accept(const QString& fileName);
    void FileOpen1Execute(); // the interactive open: dialog, then accept
    bool LoadDataFile(const QString& name);
    void Set1Click();
    // The ".wzk" row of OpenDataFile: reads the model and runs the calculation setup; false when
    // no such file exists or the model does not fit.
    bool OpenModelFile(const QString& name);
    // SetIt, its item and CalcBtn on or off.
    void enableCalculate(bool on);

    // --- drawing and timers ---
    void RedrawView();
    void DrawTimerTimer();
    void RepaintTimerTimer();

    // --- view handlers ---
    QString CurrentUnitText() const;
    void FielRGClick();
    void ScaleRGClick();
    void SliceRegCBClick();
    void MastTBChange();
    void SliceTBChange(TTrackBar2* sender);
    void Linear1Click(QAction* sender);
    void SliceCBClick();
    void Set2Click(QObject* sender);
    void SliceDataCBClick(QObject* sender);
    void XYZRBClick(QAbstractButton* sender);
    void Vp1Click(QAction* sender);
    void Pattern1Click();
    void Vg1Click();
    void ViewColScClick();
    void VRgridClick();
    void VDigitClick();
    void XSlMinChangingEx(TUpDown* sender, bool* allowChange);
    void XSlPlsChangingEx(TUpDown* sender, bool* allowChange);
    void Close1Click();

    // --- colour, font and save commands ---
    void Col1Click(QAction* sender);
    void X1Click(QAction* sender);
    void N6Click();
    void N3DFontClick();
    void N2DFont1Click();
    void Save1Click();

    // --- image export and help ---
    void SaveBildClick();
    void SaveTimerTimer();
    void OnlineRUS1Click();
    void OnlineENG1Click();
    void HelpGuide1Click(); // F1: the page of the current language
    void About1Click();
    // The [Help] section of the settings: the two help page addresses (empty: the default).
    void readHelpSettings(const TIniFile& ini);
    void writeHelpSettings(TIniFile& ini) const;
    // The name of the checked item of the Language menu ("English" when there is none).
    QString currentLanguageName() const;

    // --- mouse rotation (window and VRGLPan) ---
    void FormMouseDown(Qt::MouseButton button, int x, int y);
    void FormMouseMove(int x, int y);
    void FormMouseUp();

    // Post-load steps shared by every loader: scale ends, slice controls, grid, plot frame,
    // display lists. `showPower`: the file's power goes to the power box (.vrd files only).
    void afterLoad(bool showPower = false);
    // Slice indices, bars, labels and the engine's grid at the defaults of the current grid.
    void applySliceSetup();
    // Rebuilds all display lists from the current state; a view that moved only for Z steps
    // stops moving.
    void rebuildLists();
    // The still picture at once: the full lists that steps of a held Z bar left are built,
    // and a motion that the mouse does not hold ends. Everything that needs the still picture
    // (grabs, exports, a change of mode or option, a drag starting) calls it first.
    void settleView();
    // Shows a message box (or records it when message boxes are suppressed for tests).
    void showMessage(const QString& text);

    // --- state ---
    QString RememberedFileName;
    QString SettingsFile;      // the settings file of this run, chosen by ReadSettings
    int32_t LanguageIndex = 0; // index of the chosen language in the language list
    bool Mode2D = false;
    bool FirstShowPending = true;
    double ZoomFactor = 0.9;
    QString LastMessage; // the last message shown
    bool QuietMessages = false;
    std::unique_ptr<TVRDRAW> Engine;
    QStringList ImportList;
    QStringList Arguments;
    bool Dragging = false;
    int LastMouseX = 0, LastMouseY = 0;
    double SavedElevation = 0, SavedAzimuth = 0; // kept while "2D Pattern" is shown

    QString ImageFileName; // target of the current picture export
    int CaptureStep = 0;   // 0 idle or armed; 1 while the window is grabbed
    // Addresses of the Russian and English help pages: a web or file address, or a path
    // relative to the program's folder (also looked up under ../share/vireo/).
    QString HelpPageRus, HelpPageEng;
    // When set, opens help addresses in place of the desktop's handler; false: nothing opened.
    std::function<bool(const QUrl& url)> OpenUrl;

    // When set, runs the prepared colour, font and save dialogs in place of their modal exec();
    // true when accepted. Tests answer the dialogs with it.
    std::function<bool(QDialog& dialog)> ExecDialog;

    // The calculation setup dialog, created once with the window.
    std::unique_ptr<TSetDataForm> SetDataForm;

    // --- controls (object names as the handlers know them) ---
    QWidget* Central = nullptr;
    GLPanel* VRGLPan = nullptr;
    QProgressBar* PB = nullptr;
    PlotImage* Img = nullptr;
    QWidget* SlicePan = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QCheckBox* NormalCB = nullptr;
    QCheckBox* SliceDataCB = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QCheckBox* FlatCB = nullptr;
    QRadioButton* XYZRB = nullptr;
    QRadioButton* XYFRB = nullptr;
    QRadioButton* RadioButton4 = nullptr;
    QRadioButton* RadioButton5 = nullptr;
    QWidget *XPan = nullptr, *YPan = nullptr, *ZPan = nullptr;
    QLabel *SlXLb = nullptr, *SlYLb = nullptr, *SlZLb = nullptr;
    QLabel *XSlMinLb = nullptr, *XSlMaxLb = nullptr, *YSlMinLb = nullptr, *YSlMaxLb = nullptr,
           *ZSlMinLb = nullptr, *ZSlMaxLb = nullptr;
    TUpDown *XSlMin = nullptr, *XSlPls = nullptr, *YSlMin = nullptr, *YSlPls = nullptr,
            *ZSlMin = nullptr, *ZSlPls = nullptr;
    TTrackBar2 *XSliceTB = nullptr, *YSliceTB = nullptr, *ZSliceTB = nullptr;
    QWidget* BedinPan = nullptr;
    QLabel* ZoomLb = nullptr;
    TTrackBar2* ZoomTB = nullptr;
    QLabel* PowerLb = nullptr;
    QComboBox* PowerCB = nullptr;
    QLabel* Label1 = nullptr;
    TRadioGroup* FielRG = nullptr;
    TRadioGroup* ScaleRG = nullptr;
    QCheckBox* SliceCB = nullptr;
    QCheckBox* SliceRegCB = nullptr;
    QWidget* Slice2DPan = nullptr;
    QLabel* Label3 = nullptr;
    QRadioButton *SliceXRB = nullptr, *SliceYRB = nullptr, *SliceZRB = nullptr;
    QPushButton* CalcBtn = nullptr;

    // menus
    QMenu *FileMenu = nullptr, *ViewMenu = nullptr, *ScaleMenu = nullptr, *SetIt = nullptr,
          *ColorsMenu = nullptr, *SlicesMenu = nullptr, *SetupMenu = nullptr,
          *SetupColorMenu = nullptr, *N11 = nullptr, *HelpMenu = nullptr;
    QAction *FileOpen1 = nullptr, *Open1 = nullptr, *Save1 = nullptr, *SaveBild = nullptr,
            *Close1 = nullptr;
    QAction *Vp1 = nullptr, *Vp2 = nullptr, *Vp3 = nullptr, *Pattern1 = nullptr, *Vg1 = nullptr,
            *ViewColSc = nullptr, *VRgrid = nullptr, *VDigit = nullptr;
    QAction *Linear1 = nullptr, *dB1 = nullptr, *dBuV1 = nullptr, *Set2 = nullptr,
            *SliceNorm = nullptr;
    QAction* Set1 = nullptr;
    QAction *Col1 = nullptr, *Col2 = nullptr, *Col3 = nullptr, *SCol1 = nullptr, *SCol2 = nullptr,
            *N6 = nullptr;
    QAction *N3DFont = nullptr, *X1 = nullptr, *Y1 = nullptr, *Z1 = nullptr, *N2DFont1 = nullptr;
    QMenu* OnlineMenu = nullptr;
    QAction *OnlineRUS1 = nullptr, *OnlineENG1 = nullptr, *HelpGuide1 = nullptr, *About1 = nullptr;

    // timers
    QTimer *DrawTimer = nullptr, *RepaintTimer = nullptr, *StartTimer = nullptr,
           *SaveTimer = nullptr;
    QTimer* ResizeTimer = nullptr; // coalesces resizes and activations into one FormResize

    // The slice bar of an axis (0 X, 1 Y, 2 Z).
    TTrackBar2* sliceBar(int axis) const;

    // The readout follows the state now (a slice, a scale, a redraw).
    void refreshReadout();

    // --- the texts beyond the window sections in the chosen language (vireoform_texts.cpp):
    // items, hints and tooltips ---
    void buildOwnTexts(); // once, after buildEveryday
    // A message of ours in the chosen language: uiText("Vireo", key, english) with %1... filled.
    static QString ownText(const char* key, const char* english, const QStringList& args = {});

    // --- pictures beyond BMP (vireoform_image.cpp): "Save image..." also writes PNG when its
    // filter is chosen ---
    bool ImagePng = false; // the last save chose the PNG filter
    // Writes `shot` to ImageFileName: PNG, or the 24- or 16-bit BMP; false after a message.
    bool writeImage(const QImage& shot, bool bmp24);

    // --- Qt's own texts in the chosen language (vireoform_qttranslation.cpp) ---
    // Installs the toolkit's translation of the language (none for English or a language it
    // has none of); true when one was installed.
    static bool applyQtTranslation(const QString& languageName);

    // --- languages (vireoform_language.cpp) ---
    // Fills the Language menu from the language list and applies the chosen language.
    void BuildLanguageMenu();
    void N11Click(QAction* item);
    // Applies one language file: captions of the window, the font's character set and the
    // lines of the two dialogs.
    void LoadLanguageFile(const QString& fileName);
    // The folder of the language list and files: LanguageFolder when set, else "Language"
    // beside the program, or under ../share/vireo/ when only that one exists.
    QString languageFolder() const;
    std::vector<QAction*> LanguageItems; // the items under N11; item i has Tag i + 1
    QStringList LanguageLines;           // the lines of the language file last applied
    QStringList SetDataFormLines;        // its "SetDataForm" section, for the setup dialog
    QStringList SetColorFormLines;       // its "SetColorForm" section, for the colour editor
    int LanguageCharset = 0;             // the font character set that file names

    // --- the calculation's first grid and its kept result (vireoform_calc.cpp,
    // vireoform_result.cpp) ---
    // The frequency of the shown field, when it has one, and of the field being loaded.
    std::optional<double> ShownFieldMHz, NextLoadMHz;
    std::optional<double> m_deckMHz; // the frequency of the deck the setup computes

    // --- the features beyond the window's own controls (vireoform_features.cpp) ---
    // The feature of type F, null when the window has none.
    template <class F> F* feature() const {
        for (const auto& f : m_features)
            if (auto* p = dynamic_cast<F*>(f.get()))
                return p;
        return nullptr;
    }
    // What the features may use of the window.
    FeatureHost& host();

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    friend class WindowHost;
    std::unique_ptr<WindowHost> m_host;
    std::vector<std::unique_ptr<WindowFeature>> m_features;
    void makeFeatures();  // the host and the features, before the settings are read
    void buildFeatures(); // each feature's build, in the list's order
    template <class Fn> void forEachFeature(Fn&& fn) {
        for (const auto& f : m_features)
            fn(*f);
    }
    void buildControls();
    void createCalcSetup();
    void closeCalcSetup(); // ends a running solver and closes the dialog
    QString m_calcNote;    // what the setup's caption adds for the model open
    // What the model open found for the setup: the deck's frequencies, the note on the first
    // grid, and whether the field shown was computed from this model.
    std::vector<double> m_calcFrequencies;
    QString m_calcGridNote;
    bool m_calcFieldOfModel = false;

    void buildMenus();
    void connectViewHandlers();
    void buildImageAndHelp(); // "Save image...", SaveTimer and the Help menu
    void openHelpPage(const QString& address);
    bool runDialog(QDialog& dialog);
    // Colour dialog preset with `c`; on OK `c` is the chosen colour. False when cancelled.
    bool chooseColor(ColorValue& c);
    void layoutClient();
    // Reduced frames while the view moves (vireoform_motion.cpp).
    void connectViewMotion();
    void beginViewMotion();  // a drag or a held bar starts
    void followViewMotion(); // the reduced lists follow a change while moving
    void endViewMotion();
    bool heldMotion() const; // the mouse holds the view moving (a drag, a bar held)
    bool sliceListsDeferred(TTrackBar2* bar);
    void buildFullLists();
    bool m_fullListsStale = false; // held Z steps left the full surface lists for the release
    bool m_closed = false;
    bool m_buildingLanguageMenu = false; // messages wait until the window runs
    void languageMessage(const QString& text);
    bool m_resizeAttached = true;
    // the antenna and the comparison
};

// The solver that computes a model: VIREO_SOLVER when set, else the maker's beside the program.
QString solverProgramFor(const QString& model);

// The folder taken for the program's own ("temp.vrd" and "temp.vrdt" beside the program):
// CalcProgramFolder when set (tests), else the program's folder.
extern QString CalcProgramFolder;
QString calcProgramFolder();
// "temp.vrd", the result of a calculation with no result name: beside the program when that
// folder can be written, else in the user's work folder.
QString calcTempVrd();
// The language code of the toolkit's translations for a language of the list ("German": "de");
// empty when none is known.
QString qtLanguageCodeOf(const QString& languageName);

// The folder of the language files when not the one beside the program (tests).
extern QString LanguageFolder;

// The program-wide pointer to the main window, null outside its lifetime.
extern TVireoForm* VireoForm;
