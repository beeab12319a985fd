// Main window: the settings file, read once at start and written once at close.
#include "localname.h"
#include "vireoform.h"

#include "inifile.h"
#include "setdataform.h"
#include "settings.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalBlocker>

#include <cerrno>
#include <clocale>
#include <cmath>

#include <sys/stat.h>

namespace {

// Carries the window's state between the settings file and the live objects: frame, colours,
// fonts, view switches, scale colours, language and last file. ReadSettings checks stored values
// before use and falls back to a current or built-in value where a key is missing. WriteSettings
// gathers the same state, lets the features and the help add their sections, and writes the file
// last. Both rely on the path kept in SettingsFile, so ReadSettings has to run first; with an
// empty path nothing is written.
std::string utf8(const QString& s) {
    return s.toStdString();
}

QString fromUtf8(const std::string& s) {
    return QString::fromStdString(s);
}

// File names are the system's bytes, not text.
std::string fileBytes(const QString& name) {
    return nameBytes(name);
}

QString fileName(const std::string& bytes) {
    return nameFromBytes(bytes);
}

// Creates the missing folders above `file` (closed to others, as a configuration folder is).
void makeParentFolders(const std::string& file) {
    // The search starts at 1 so that the leading slash of an absolute path does not yield an empty
    // folder name. For "/a/b/c.ini" it makes "/a", then "/a/b"; the last part is the file and is
    // left alone.
    for (std::size_t slash = file.find('/', 1); slash != std::string::npos;
         slash = file.find('/', slash + 1)) {
        const std::string dir = file.substr(0, slash);
        // A folder that already exists is no failure. Another error ends the loop without a
        // message, since WriteSettings reports a failed write itself.
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
            return;
    }
}

// Paired by position with colorFields: entry i here names the key of pointer i there. Change both
// lists together, or colours are stored under the wrong keys.
const char* const kColorKeys[8] = {"BackGr",  "3DCord",  "XColor",  "YColor",
                                   "RFColor", "XFColor", "YFColor", "ZFColor"};

// Gives pointers into the engine's own fields, so that ReadSettings can assign through them and
// WriteSettings can read them in the same order. They are valid only while `e` lives.
std::array<ColorValue*, 8> colorFields(TVRDRAW& e) {
    return {&e.BackGr,  &e.CordColor, &e.XColor,  &e.YColor,
            &e.RFColor, &e.XFColor,   &e.YFColor, &e.ZFColor};
}

std::string rampKey(int i) {
    return "Col" + std::to_string(i);
}

// A 3D font size (tenths of a point) that a font can have.
bool usableFontSize3D(double size) {
    // ReadSettings multiplies the size by 10 to get points, so the limits stand for 1 and 1000
    // points. A NaN fails both comparisons and is refused too.
    return size >= 0.1 && size <= 100.0;
}

bool usablePointSize(int size) {
    return size >= 1 && size <= 1000;
}

// The primary screen comes first, then the others without repeating it. The areas leave out panels
// and task bars; the list is empty when there is no screen.
QList<QRect> availableScreens() {
    QList<QRect> out;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        out.push_back(primary->availableGeometry());
    for (QScreen* s : QGuiApplication::screens())
        if (s != QGuiApplication::primaryScreen())
            out.push_back(s->availableGeometry());
    return out;
}

} // namespace

void TVireoForm::ReadSettings() {
    SettingsFile = settingsFilePath();
    const TIniFile ini(fileBytes(SettingsFile));
    TVRDRAW& e = *Engine;

    // The window's present frame is the default, so a missing key keeps that one value.
    const int top = ini.ReadInteger("VRForm", "Top", y());
    const int left = ini.ReadInteger("VRForm", "Left", x());
    const int width = ini.ReadInteger("VRForm", "Width", this->width());
    const int height = ini.ReadInteger("VRForm", "Height", this->height());
    (void)ini.ReadInteger("VRForm", "WState", 0); // a window always opens in the normal state
    setWindowState(Qt::WindowNoState);
    // Placed and sized on today's screens before the window sees any of it; the minimum size
    // holds.
    const QSize least = minimumSize();
    // A stored size below the minimum is raised before the placement is worked out, so the frame
    // that is checked against the screens is the one the window will really take.
    const QRect placed =
        reachablePlacement(StoredFrame{left, top, std::max<int64_t>(width, least.width()),
                                       std::max<int64_t>(height, least.height())},
                           availableScreens());
    move(placed.topLeft());
    resize(placed.size());

    auto fields = colorFields(e);
    for (int i = 0; i < 8; ++i)
        *fields[std::size_t(i)] =
            ColorValue(ini.ReadInteger("Colors", kColorKeys[i], int32_t(*fields[std::size_t(i)])));

    // A stored 1.25 becomes trunc(12.5) = 12 points. A size out of range falls back to 1.0, that
    // is 10 points.
    const double size3D = ini.ReadFloat("GLFNT", "Size", 1.0);
    e.FontSize3D = usableFontSize3D(size3D) ? size3D : 1.0;
    e.Font3D.setFamily(fromUtf8(ini.ReadString("GLFNT", "Name", utf8(font().family()))));
    e.Font3D.setPointSize(int(std::trunc(e.FontSize3D * 10)));

    Vg1->setChecked(ini.ReadBool("View", "3dGrid", Vg1->isChecked()));
    ViewColSc->setChecked(ini.ReadBool("View", "ColScale", ViewColSc->isChecked()));
    VRgrid->setChecked(ini.ReadBool("View", "RefGrid", VRgrid->isChecked()));

    // Unlike the colours above, a missing scale colour takes the built-in one, not the value
    // ScaleColors holds now.
    const ColorRamp builtin = builtinScaleColors();
    for (int i = 0; i < 11; ++i)
        ScaleColors[std::size_t(i)] =
            ColorValue(ini.ReadInteger("ScCol", rampKey(i), int32_t(builtin[std::size_t(i)])));

    Set2->setChecked(ini.ReadBool("Set", "Normal", false));
    {
        QSignalBlocker block(NormalCB); // no rescaling runs
        NormalCB->setChecked(Set2->isChecked());
    }

    // Copied by hand: setChecked() does not emit triggered(), the signal the menu handlers are
    // connected to, so those handlers do not run here.
    e.ShowCord = Vg1->isChecked();
    e.ShowColScale = ViewColSc->isChecked();
    e.ShowRefGrid = VRgrid->isChecked();

    e.PlotFont.setFamily(fromUtf8(ini.ReadString("D2FNT", "Name", utf8(font().family()))));
    // A default font sized in pixels reports -1 points. The check then refuses it and the plot
    // font keeps the size it has.
    const int size2D = ini.ReadInteger("D2FNT", "Size", font().pointSize());
    if (usablePointSize(size2D))
        e.PlotFont.setPointSize(size2D);
    // The tens digit is italic and the units digit is bold, as WriteSettings composes it: 10 is
    // italic, 11 is both. Zero and unknown values leave the style of the font as it is.
    switch (ini.ReadInteger("D2FNT", "Style", 0)) {
    case 1:
        e.PlotFont.setBold(true);
        e.PlotFont.setItalic(false);
        break;
    case 10:
        e.PlotFont.setBold(false);
        e.PlotFont.setItalic(true);
        break;
    case 11:
        e.PlotFont.setBold(true);
        e.PlotFont.setItalic(true);
        break;
    default:
        break;
    }

    LanguageIndex = ini.ReadInteger("Language", "Ind", LanguageIndex);

    // The closing slash matters: SaveAs1Click takes absolutePath() of this name, which without the
    // slash would be the folder above the program's.
    RememberedFileName = QCoreApplication::applicationDirPath() + "/";
    RememberedFileName =
        fileName(ini.ReadString("Files", "Directori", fileBytes(RememberedFileName)));

    // Sections of features of their own, one line each:
    forEachFeature([&ini](WindowFeature& f) { f.readSettings(ini); });
    readHelpSettings(ini);
}

void TVireoForm::WriteSettings() {
    // Sets a decimal point for numbers formatted by the C library, whatever the user's locale. The
    // setting holds for the whole process.
    std::setlocale(LC_NUMERIC, "C");
    if (SettingsFile.isEmpty())
        return; // no settings file for this run (tests)
    TIniFile ini(fileBytes(SettingsFile));
    const TVRDRAW& e = *Engine;
    // Written only when a speed above zero is known, so that a missing measurement does not
    // replace a stored one with zero.
    if (SetDataForm && SetDataForm->PointsPerSecond > 0)
        ini.WriteFloat("Calculation", "PointsPerSecond", SetDataForm->PointsPerSecond);

    // The bounds of a maximized window are those of the screen. Storing them would lose the normal
    // frame that ReadSettings restores.
    if (isMaximized()) {
        ini.WriteInteger("VRForm", "WState", 2); // the normal bounds of an earlier run stay
    } else {
        ini.WriteInteger("VRForm", "Top", y());
        ini.WriteInteger("VRForm", "Left", x());
        ini.WriteInteger("VRForm", "Width", width());
        ini.WriteInteger("VRForm", "Height", height());
        ini.WriteInteger("VRForm", "WState", isMinimized() ? 1 : 0);
    }
    ini.WriteInteger("CalcDat", "Field", FielRG->itemIndex());

    const auto fields = colorFields(*Engine);
    for (int i = 0; i < 8; ++i)
        ini.WriteInteger("Colors", kColorKeys[i], int32_t(*fields[std::size_t(i)]));
    ini.WriteFloat("GLFNT", "Size", e.FontSize3D);
    ini.WriteString("GLFNT", "Name", utf8(e.Font3D.family()));

    ini.WriteBool("View", "3dGrid", Vg1->isChecked());
    ini.WriteBool("View", "ColScale", ViewColSc->isChecked());
    ini.WriteBool("View", "RefGrid", VRgrid->isChecked());
    ini.WriteBool("Set", "Normal", e.Normalized);

    ini.WriteString("D2FNT", "Name", utf8(e.PlotFont.family()));
    ini.WriteInteger("D2FNT", "Size", e.PlotFont.pointSize());
    // Bold alone gives 1, italic alone 10, both 11: the codes that ReadSettings takes apart.
    ini.WriteInteger("D2FNT", "Style",
                     10 * (e.PlotFont.italic() ? 1 : 0) + (e.PlotFont.bold() ? 1 : 0));

    for (int i = 0; i < 11; ++i)
        ini.WriteInteger("ScCol", rampKey(i), int32_t(ScaleColors[std::size_t(i)]));
    if (!RememberedFileName.isEmpty())
        ini.WriteString("Files", "Directori", fileBytes(RememberedFileName));
    ini.WriteInteger("Language", "Ind", LanguageIndex);

    // Sections of features of their own, one line each:
    forEachFeature([&ini](WindowFeature& f) { f.writeSettings(ini); });
    writeHelpSettings(ini);

    // The folders must exist before UpdateFile writes, and UpdateFile comes after the features and
    // the help so that their sections are included.
    makeParentFolders(ini.FileName());
    std::string error;
    if (!ini.UpdateFile(error))
        showMessage(QString("Unable to write to %1").arg(SettingsFile) + "\n" +
                    QString::fromLocal8Bit(error.c_str()));
}
