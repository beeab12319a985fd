#pragma once
// The main window: controls, menus, timers and the handlers that drive the views. What the
// viewer does beyond them lives in features (app/features/), which the window calls at each
// hook of WindowFeature and which use the window only through the host it gives them.

#include "calcsetupnotes.h"
#include "fieldstore.h"
#include "plotimage.h"
#include "vrdraw.h"
#include "widgets.h"
#include "windowfeature.h"

#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class FeatureHost;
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
class QUrl;
class TIniFile;
class TSetDataForm;
class ViewMotion;
class WindowHost;

extern QString StartupFileName, ResultFileName; // program-wide names of the command line

class TVireoForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TVireoForm(const QStringList& arguments = {}, QWidget* parent = nullptr);
    ~TVireoForm() override;

    // --- lifecycle and the settings file ---
    void FormCreate();
    void CreateSliceBars();
    void FormShow();
    void FormResize();
    void FormClose();
    void ReadSettings();
    void WriteSettings();

    // --- opening files and calculating ---
    void StartTimerTimer();
    void OpenStartupFile(const QString& name);
    bool OpenDataFile(const QString& name, const QString& second = {}); // second: an H dump
    void FileOpen1BeforeExecute(QFileDialog& dialog);
    void FileOpen1Accept(const QString& fileName, const QString& second = {}); // second: H dump
    void FileOpen1Execute(); // the interactive open: dialog, then accept
    bool LoadDataFile(const QString& name);
    void Set1Click();
    // A model or deck into the calculation setup; false: no such file, or it does not fit.
    bool OpenModelFile(const QString& name);
    void enableCalculate(bool on); // SetIt, its item and CalcBtn on or off

    // --- drawing, timers and the view handlers ---
    void RedrawView();
    void DrawTimerTimer();
    void RepaintTimerTimer();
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
    void FormMouseDown(Qt::MouseButton button, int x, int y);
    void FormMouseMove(int x, int y);
    void FormMouseUp();

    // --- colour, font, save, image and help commands ---
    void Col1Click(QAction* sender);
    void X1Click(QAction* sender);
    void N6Click();
    void N3DFontClick();
    void N2DFont1Click();
    void Save1Click();
    void SaveBildClick();
    void SaveTimerTimer();
    void OnlineRUS1Click();
    void OnlineENG1Click();
    // The [Help] section of the settings: the two help page addresses (empty: the default).
    void readHelpSettings(const TIniFile& ini);
    void writeHelpSettings(TIniFile& ini) const;
    QString currentLanguageName() const; // the checked language ("English" when none is)

    // --- languages ---
    void BuildLanguageMenu(); // the Language menu from the language list; applies the chosen
    void N11Click(QAction* item);
    // One language file: the window's captions, the character set, the dialogs' lines.
    void LoadLanguageFile(const QString& fileName);
    std::vector<QAction*> LanguageItems; // the items under N11; item i has Tag i + 1
    QStringList LanguageLines;           // the lines of the language file last applied
    QStringList SetDataFormLines;        // its "SetDataForm" section, for the setup dialog
    QStringList SetColorFormLines;       // its "SetColorForm" section, for the colour editor
    int LanguageCharset = 0;             // the font character set that file names
    QString LanguageCaption = "Vireo";   // its window caption, shown until a file is named
    void showCaption(bool fileNamed); // "Near field  NAME" once a file was named, in the language
    // A message of ours in the chosen language: uiText("Vireo", key, english) with %1... filled.
    static QString ownText(const char* key, const char* english, const QStringList& args = {});

    // The post-load steps of every loader; `showPower`: the file's power to the power box.
    void afterLoad(bool showPower = false);
    // Slice indices, bars, labels and the engine's grid at the defaults of the current grid.
    void applySliceSetup();
    void setEngineGrid(); // the current grid, or the plane of a vertical cut
    void showCut();       // the views follow the store's cut: plane, grid, scale, lists
    // Rebuilds all display lists; a view that moved only for Z steps stops moving.
    void rebuildLists();
    // The still picture at once (the lists a held Z bar left, a motion no mouse holds ended):
    // everything that needs it (grabs, exports, a change of mode, a drag starting) calls it.
    void settleView();
    void showMessage(const QString& text); // a message box, or only LastMessage when quiet
    TTrackBar2* sliceBar(int axis) const;  // 0 X, 1 Y, 2 Z
    void refreshReadout();                 // the readout follows the state now

    // --- state ---
    QString RememberedFileName;
    QString SettingsFile;      // the settings file of this run, chosen by ReadSettings
    int32_t LanguageIndex = 0; // index of the chosen language in the language list
    bool Mode2D = false, FirstShowPending = true, Dragging = false;
    double ZoomFactor = 0.9;
    QString LastMessage; // the last message shown
    bool QuietMessages = false;
    std::unique_ptr<TVRDRAW> Engine;
    QStringList ImportList, Arguments;
    int LastMouseX = 0, LastMouseY = 0;
    double SavedElevation = 0, SavedAzimuth = 0; // kept while "2D Pattern" is shown
    QString ImageFileName;                       // target of the current picture export
    int CaptureStep = 0;                         // 0 idle or armed; 1 while the window is grabbed
    bool ImagePng = false;                       // the last "Save image..." chose the PNG filter
    // The help pages: web or file addresses, or paths from the program's folder.
    QString HelpPageRus, HelpPageEng;
    std::optional<double> ShownFieldMHz, NextLoadMHz; // of the shown field, of the one loading
    QString ShownFieldNote, NextLoadNote; // what their loads said ("resampled to 10 mm"), or ""
    // Tests: help pages opened and prepared dialogs run (true: accepted) in place of the desktop.
    std::function<bool(const QUrl& url)> OpenUrl;
    std::function<bool(QDialog& dialog)> ExecDialog;
    std::unique_ptr<TSetDataForm> SetDataForm; // the calculation setup, made once

    // --- controls (object names as the handlers know them) ---
    QWidget *Central = nullptr, *SlicePan = nullptr, *BedinPan = nullptr, *Slice2DPan = nullptr;
    GLPanel* VRGLPan = nullptr;
    QProgressBar* PB = nullptr;
    PlotImage* Img = nullptr;
    QGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr;
    QCheckBox *NormalCB = nullptr, *SliceDataCB = nullptr, *FlatCB = nullptr, *SliceCB = nullptr,
              *SliceRegCB = nullptr;
    QRadioButton *XYZRB = nullptr, *XYFRB = nullptr, *RadioButton4 = nullptr,
                 *RadioButton5 = nullptr;
    QWidget *XPan = nullptr, *YPan = nullptr, *ZPan = nullptr;
    QLabel *SlXLb = nullptr, *SlYLb = nullptr, *SlZLb = nullptr;
    QLabel *XSlMinLb = nullptr, *XSlMaxLb = nullptr, *YSlMinLb = nullptr, *YSlMaxLb = nullptr,
           *ZSlMinLb = nullptr, *ZSlMaxLb = nullptr;
    TUpDown *XSlMin = nullptr, *XSlPls = nullptr, *YSlMin = nullptr, *YSlPls = nullptr,
            *ZSlMin = nullptr, *ZSlPls = nullptr;
    TTrackBar2 *XSliceTB = nullptr, *YSliceTB = nullptr, *ZSliceTB = nullptr, *ZoomTB = nullptr;
    QLabel *ZoomLb = nullptr, *PowerLb = nullptr, *Label1 = nullptr, *Label3 = nullptr;
    QComboBox* PowerCB = nullptr;
    TRadioGroup *FielRG = nullptr, *ScaleRG = nullptr;
    QRadioButton *SliceXRB = nullptr, *SliceYRB = nullptr, *SliceZRB = nullptr;
    QPushButton* CalcBtn = nullptr;
    QMenu *FileMenu = nullptr, *ViewMenu = nullptr, *ScaleMenu = nullptr, *SetIt = nullptr,
          *ColorsMenu = nullptr, *SlicesMenu = nullptr, *SetupMenu = nullptr,
          *SetupColorMenu = nullptr, *N11 = nullptr, *HelpMenu = nullptr, *OnlineMenu = nullptr;
    QAction *FileOpen1 = nullptr, *Open1 = nullptr, *Save1 = nullptr, *SaveBild = nullptr,
            *Close1 = nullptr;
    QAction *Vp1 = nullptr, *Vp2 = nullptr, *Vp3 = nullptr, *Pattern1 = nullptr, *Vg1 = nullptr,
            *ViewColSc = nullptr, *VRgrid = nullptr, *VDigit = nullptr;
    QAction *Linear1 = nullptr, *dB1 = nullptr, *dBuV1 = nullptr, *Set2 = nullptr,
            *SliceNorm = nullptr, *Set1 = nullptr;
    QAction *Col1 = nullptr, *Col2 = nullptr, *Col3 = nullptr, *SCol1 = nullptr, *SCol2 = nullptr,
            *N6 = nullptr;
    QAction *N3DFont = nullptr, *X1 = nullptr, *Y1 = nullptr, *Z1 = nullptr, *N2DFont1 = nullptr;
    QAction *OnlineRUS1 = nullptr, *OnlineENG1 = nullptr;
    // timers; ResizeTimer coalesces resizes and activations into one FormResize
    QTimer *DrawTimer = nullptr, *RepaintTimer = nullptr, *StartTimer = nullptr,
           *SaveTimer = nullptr, *ResizeTimer = nullptr;

    // --- the features: the one of type F (null when none), what they may use of the window
    template <class F> F* feature() const { return findFeature<F>(m_features); }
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
    friend class ViewMotion;
    friend class WindowHost;
    std::unique_ptr<WindowHost> m_host;
    std::vector<std::unique_ptr<WindowFeature>> m_features;
    void makeFeatures();  // the host and the features, before the settings are read
    void buildFeatures(); // each feature's build, in the list's order
    template <class Fn> void forEachFeature(Fn&& fn) { eachFeature(m_features, fn); }
    void buildControls();
    void buildMenus();
    void connectViewHandlers();
    void buildImageAndHelp(); // "Save image...", SaveTimer and the Help menu
    void layoutClient();
    void createCalcSetup();
    void closeCalcSetup();  // ends a running solver and closes the dialog
    CalcSetupNotes m_model; // what the model open found for the setup
    void openHelpPage(const QString& address);
    bool runDialog(QDialog& dialog);
    bool chooseColor(ColorValue& c); // preset with `c`, the chosen one on OK; false: cancelled
    // Writes `shot` to ImageFileName: PNG, or the 24- or 16-bit BMP; false after a message.
    bool writeImage(const QImage& shot, bool bmp24);
    std::unique_ptr<ViewMotion> m_motion; // reduced frames while the view moves
    bool m_closed = false, m_resizeAttached = true, m_buildingLanguageMenu = false,
         m_fileCaption = false;
    void languageMessage(const QString& text);
};

// The program-wide pointer to the main window, null outside its lifetime.
extern TVireoForm* VireoForm;
