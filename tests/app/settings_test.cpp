// The settings file: what a run reads, what it writes at close, and where the file lives.
#include "apptest.h"

#include "inifile.h"
#include "settings.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Points the settings at `dir`/Vireo.ini and returns that path.
fs::path useSettingsIn(const fs::path& dir) {
    // Sets the path without creating the file. It takes effect when the next window opens, so it
    // has to be called before openWindow.
    const fs::path file = dir / "Vireo.ini";
    SettingsPathOverride = QString::fromStdString(file.string());
    return file;
}

} // namespace

// Checks the defaults in the window first and then the complete file that closing it writes.
TEST(Settings, FirstRunWritesEveryKeyInOrder) {
    const fs::path file = useSettingsIn(appTempDir("settings-first"));
    ScaleColors[4] = 0x123456; // left over from elsewhere: the file's default is the built-in ramp
    auto w = openWindow();
    // The position is (left, top), so it matches Left=390 and Top=228 in the file below.
    EXPECT_EQ(w->pos(), QPoint(390, 228));
    EXPECT_EQ(w->size(), QSize(660, 480));
    EXPECT_EQ(w->Engine->BackGr, 0xFFFFFFu);
    EXPECT_EQ(ScaleColors, builtinScaleColors());
    EXPECT_FALSE(w->Set2->isChecked());
    EXPECT_FALSE(w->NormalCB->isChecked());
    EXPECT_TRUE(w->Vg1->isChecked() && w->ViewColSc->isChecked() && w->VRgrid->isChecked());
    EXPECT_TRUE(w->Engine->ShowCord && w->Engine->ShowColScale && w->Engine->ShowRefGrid);
    EXPECT_EQ(w->LanguageIndex, 0);
    EXPECT_EQ(w->SettingsFile, SettingsPathOverride);
    // Opening reads the settings and leaves the disk alone; the file appears at close.
    EXPECT_FALSE(fs::exists(file));
    w->close();
    EXPECT_TRUE(w->LastMessage.isEmpty()) << w->LastMessage.toStdString();

    // The default font depends on the machine, so its family is taken from the window instead of
    // being written into the expected text.
    const std::string family = w->font().family().toStdString();
    // Compared byte for byte, which fixes the order of sections and keys and the blank lines
    // between them. Colours are stored in decimal: 16777215 is the 0xFFFFFF background seen above.
    // There is no [Files] section, as this run opened no file.
    EXPECT_EQ(fileBytes(file), "[VRForm]\n"
                               "Top=228\n"
                               "Left=390\n"
                               "Width=660\n"
                               "Height=480\n"
                               "WState=0\n"
                               "\n"
                               "[CalcDat]\n"
                               "Field=0\n"
                               "\n"
                               "[Colors]\n"
                               "BackGr=16777215\n"
                               "3DCord=11184810\n"
                               "XColor=16711680\n"
                               "YColor=255\n"
                               "RFColor=11184810\n"
                               "XFColor=255\n"
                               "YFColor=16711680\n"
                               "ZFColor=32768\n"
                               "\n"
                               "[GLFNT]\n"
                               "Size=1\n"
                               "Name=" +
                                   family +
                                   "\n"
                                   "\n"
                                   "[View]\n"
                                   "3dGrid=1\n"
                                   "ColScale=1\n"
                                   "RefGrid=1\n"
                                   "\n"
                                   "[Set]\n"
                                   "Normal=0\n"
                                   "\n"
                                   "[D2FNT]\n"
                                   "Name=" +
                                   family +
                                   "\n"
                                   "Size=8\n"
                                   "Style=0\n"
                                   "\n"
                                   "[ScCol]\n"
                                   "Col0=16711680\n"
                                   "Col1=16751360\n"
                                   "Col2=16768000\n"
                                   "Col3=14483200\n"
                                   "Col4=65280\n"
                                   "Col5=65500\n"
                                   "Col6=65535\n"
                                   "Col7=38655\n"
                                   "Col8=255\n"
                                   "Col9=13107455\n"
                                   "Col10=16750335\n"
                                   "\n"
                                   "[Language]\n"
                                   "Ind=0\n");
}

// Changes the settings in one window and checks them in a second one, with a look at the file in
// between.
TEST(Settings, EveryValueSurvivesARestart) {
    const fs::path dir = appTempDir("settings-restart");
    const fs::path file = useSettingsIn(dir);
    const std::string data = (dir / "data.vrd").string();
    writeVrd(data, 4, 3, 2, 100, true);
    {
        auto w = openWindow();
        w->move(100, 120);
        w->resize(800, 600);
        // Valid until close(), which frees the engine, so the reference must not be used after
        // that.
        TVRDRAW& e = *w->Engine;
        e.BackGr = 0x102030;
        // The colours get different numbers, so two keys swapped in reading or writing would show
        // up.
        e.CordColor = 1;
        e.XColor = 2;
        e.YColor = 3;
        e.RFColor = 4;
        e.XFColor = 5;
        e.YFColor = 6;
        e.ZFColor = 7;
        e.FontSize3D = 2.5;
        e.Font3D.setFamily("DejaVu Serif");
        e.PlotFont = QFont("DejaVu Sans Mono", 11);
        e.PlotFont.setBold(true);
        // Both items are checked by default and a trigger toggles them, so these two are now off.
        // ViewColSc is left on to show that the flags are stored separately.
        w->Vg1->trigger();
        w->VRgrid->trigger();
        w->ScaleRG->setItemIndex(0);
        w->Set2->trigger();
        ScaleColors[0] = 0xABCDEF;
        ScaleColors[10] = 0;
        w->LanguageIndex = 3;
        w->FileOpen1Accept(QString::fromStdString(data));
        w->FielRG->setItemIndex(1);
        w->close();
        EXPECT_TRUE(w->LastMessage.isEmpty()) << w->LastMessage.toStdString();
    }
    const TIniFile ini(file.string());
    // With -1 as the default, a missing key would not pass for a stored 0.
    EXPECT_EQ(ini.ReadInteger("CalcDat", "Field", -1), 1);
    EXPECT_EQ(ini.ReadString("Files", "Directori", ""), data);

    // The colours are global and still hold this test's values. Resetting them means that the ones
    // checked below have to come from the file.
    ScaleColors = builtinScaleColors();
    auto w = openWindow();
    EXPECT_EQ(w->pos(), QPoint(100, 120));
    EXPECT_EQ(w->size(), QSize(800, 600));
    const TVRDRAW& e = *w->Engine;
    EXPECT_EQ(e.BackGr, 0x102030u);
    EXPECT_EQ(std::vector<ColorValue>(
                  {e.CordColor, e.XColor, e.YColor, e.RFColor, e.XFColor, e.YFColor, e.ZFColor}),
              std::vector<ColorValue>({1, 2, 3, 4, 5, 6, 7}));
    EXPECT_DOUBLE_EQ(e.FontSize3D, 2.5);
    EXPECT_EQ(e.Font3D.family(), "DejaVu Serif");
    // The 3D font is ten times the stored size: 2.5 gives 25 points.
    EXPECT_EQ(e.Font3D.pointSize(), 25);
    EXPECT_EQ(e.PlotFont.family(), "DejaVu Sans Mono");
    EXPECT_EQ(e.PlotFont.pointSize(), 11);
    EXPECT_TRUE(e.PlotFont.bold());
    EXPECT_FALSE(e.PlotFont.italic());
    EXPECT_FALSE(w->Vg1->isChecked());
    EXPECT_FALSE(e.ShowCord);
    EXPECT_TRUE(w->ViewColSc->isChecked());
    EXPECT_FALSE(w->VRgrid->isChecked());
    EXPECT_FALSE(e.ShowRefGrid);
    EXPECT_TRUE(w->Set2->isChecked());
    EXPECT_TRUE(w->NormalCB->isChecked());
    EXPECT_TRUE(e.Normalized);
    EXPECT_EQ(ScaleColors[0], 0xABCDEFu);
    EXPECT_EQ(ScaleColors[10], 0u);
    // Loading the colours has to rebuild the table the engine draws from, not just change the
    // list.
    EXPECT_EQ(e.ColorTable, makeColorTable(ScaleColors));
    EXPECT_EQ(w->LanguageIndex, 3);
    EXPECT_EQ(w->FielRG->itemIndex(), 0); // CalcDat/Field is not read
    // Puts the global colours back for the tests that follow.
    ScaleColors = builtinScaleColors();
}

// Starts from known bounds, closes the window while maximised, and checks both the file and the
// next window.
TEST(Settings, MaximisedRunKeepsTheEarlierBounds) {
    const fs::path file = useSettingsIn(appTempDir("settings-max"));
    writeFileBytes(file, "[VRForm]\nTop=50\nLeft=60\nWidth=700\nHeight=500\nWState=0\n");
    {
        auto w = openWindow();
        EXPECT_EQ(w->pos(), QPoint(60, 50));
        w->showMaximized();
        // The window system may maximise the window some time after the call, so closing at once
        // could record the normal state.
        ASSERT_TRUE(waitFor([&] { return w->isMaximized(); }));
        w->close();
    }
    const std::string head = "[VRForm]\nTop=50\nLeft=60\nWidth=700\nHeight=500\nWState=2\n\n";
    // WState=2 records the maximised state, while the bounds stay those from before, not the size
    // of the screen.
    EXPECT_EQ(fileBytes(file).substr(0, head.size()), head);
    auto w = openWindow();
    // WState is written but does not maximise the next window, which opens at the kept bounds.
    EXPECT_FALSE(w->isMaximized());
    EXPECT_EQ(w->pos(), QPoint(60, 50));
    EXPECT_EQ(w->size(), QSize(700, 500));
}

// Covers the style number, which joins bold and italic in one value, and the sizes accepted for
// the two fonts.
TEST(Settings, FontStyleAnd3DSize) {
    const fs::path file = useSettingsIn(appTempDir("settings-fonts"));
    struct Case {
        bool bold, italic, underline;
        int style;
    };
    // Bold is stored as 1, italic as 10 and both as 11. Underline has no number of its own: the
    // third case, bold with underline, is stored as 1 and comes back without the underline.
    for (const Case c : {Case{true, true, false, 11}, Case{false, false, true, 0},
                         Case{true, false, true, 1}, Case{false, true, false, 10}}) {
        // Each case starts without a file, so no style from the previous round is read first.
        fs::remove(file);
        {
            auto w = openWindow();
            w->Engine->PlotFont.setBold(c.bold);
            w->Engine->PlotFont.setItalic(c.italic);
            w->Engine->PlotFont.setUnderline(c.underline);
            w->close();
        }
        const TIniFile ini(file.string());
        EXPECT_EQ(ini.ReadInteger("D2FNT", "Style", -1), c.style);
        auto w = openWindow();
        EXPECT_EQ(w->Engine->PlotFont.bold(), c.bold) << c.style;
        EXPECT_EQ(w->Engine->PlotFont.italic(), c.italic) << c.style;
        EXPECT_FALSE(w->Engine->PlotFont.underline());
    }

    // Any other style leaves the font as it is; 1.55 gives a 15-point 3D font; sizes no font
    // can have give the defaults.
    writeFileBytes(file, "[D2FNT]\nStyle=5\nSize=0\n[GLFNT]\nSize=1.55\n");
    {
        auto w = openWindow();
        EXPECT_FALSE(w->Engine->PlotFont.bold());
        EXPECT_FALSE(w->Engine->PlotFont.italic());
        // A size of 0 is refused and the default of 8 points is used.
        EXPECT_EQ(w->Engine->PlotFont.pointSize(), 8);
        EXPECT_DOUBLE_EQ(w->Engine->FontSize3D, 1.55);
        // 1.55 times ten is 15.5, and the fraction is cut off, not rounded up to 16.
        EXPECT_EQ(w->Engine->Font3D.pointSize(), 15);
    }
    // Too large, negative, zero, not a number, and a decimal comma: all five must give 1.0, and
    // with it a 10-point font.
    for (const char* bad : {"1e300", "-2", "0", "nan", "1,55"}) {
        writeFileBytes(file, std::string("[GLFNT]\nSize=") + bad + "\n");
        auto w = openWindow();
        EXPECT_DOUBLE_EQ(w->Engine->FontSize3D, 1.0) << bad;
        EXPECT_EQ(w->Engine->Font3D.pointSize(), 10) << bad;
    }
}

// The stored name of the last file may change just when a run opened one.
TEST(Settings, DirectoriOnlyWhenAFileWasOpened) {
    const fs::path dir = appTempDir("settings-dir");
    const fs::path file = useSettingsIn(dir);
    writeFileBytes(file, "[Files]\nDirectori=/old/place/x.vrd\n");
    {
        auto w = openWindow();
        // Read, then dropped when the window is first shown.
        EXPECT_TRUE(w->RememberedFileName.isEmpty());
        QTest::qWait(600);
    }
    // A run that opened nothing leaves the old entry in the file, although the window had already
    // forgotten it.
    EXPECT_EQ(TIniFile(file.string()).ReadString("Files", "Directori", ""), "/old/place/x.vrd");

    // Named on the command line counts as opened, whether or not it loads.
    const std::string named = (dir / "named.vrd").string();
    { auto w = openWindow({QString::fromStdString(named)}); }
    EXPECT_EQ(TIniFile(file.string()).ReadString("Files", "Directori", ""), named);
}

// The file belongs to the user as well: comments, unknown sections and the spelling of names must
// survive a save.
TEST(Settings, OtherContentIsKept) {
    const fs::path file = useSettingsIn(appTempDir("settings-keep"));
    const std::string head = "; written by hand\n[Recent]\nFile1=/a/b.vrd\n\n";
    // The section and key are in lower case on purpose. They must be found on reading and then
    // updated in place, not written a second time in the usual spelling.
    writeFileBytes(file, head + "[colors]\n; the background\nbackgr=255\n\n[Language]\nInd=2\n");
    {
        auto w = openWindow();
        EXPECT_EQ(w->Engine->BackGr, 255u);
        EXPECT_EQ(w->LanguageIndex, 2);
        w->Engine->BackGr = 0x00FF00;
    }
    const std::string text = fileBytes(file);
    EXPECT_EQ(text.substr(0, head.size()), head);
    // 65280 is the 0x00FF00 set above. The value changes on its own line, below the comment, and
    // the keys that were missing follow it in the same section.
    EXPECT_NE(text.find("[colors]\n; the background\nbackgr=65280\n3DCord=11184810\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("[Language]\nInd=2\n"), std::string::npos) << text;
}

// Tries paths that cannot be written and checks that closing reports the problem and still
// finishes.
TEST(Settings, UnwritableFileGivesTheMessageAndStillCloses) {
    const fs::path dir = appTempDir("settings-ro");
    // A regular file where a folder is needed makes the path fail for the super-user too, so there
    // is one case whoever runs the tests.
    writeFileBytes(dir / "plain", "not a folder");
    std::vector<fs::path> places = {dir / "plain" / "Vireo.ini"};
    if (::geteuid() != 0) { // the super-user writes into read-only folders
        fs::create_directories(dir / "ro");
        writeFileBytes(dir / "ro" / "Vireo.ini", "[VRForm]\nTop=1\n");
        // The permissions of the file are not touched. What stops the save is the folder, which no
        // longer allows entries to be created or replaced.
        fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
        places.push_back(dir / "ro" / "Vireo.ini");
    }
    for (const fs::path& place : places) {
        SettingsPathOverride = QString::fromStdString(place.string());
        auto w = openWindow();
        w->close();
        // The first line names the path; what follows the line break is not compared.
        EXPECT_TRUE(w->LastMessage.startsWith("Unable to write to " + SettingsPathOverride + "\n"))
            << w->LastMessage.toStdString();
        EXPECT_EQ(w->Engine, nullptr); // the window freed what it owns
        EXPECT_FALSE(w->RepaintTimer->isActive());
    }
    if (places.size() > 1) {
        // A failed save must leave the earlier contents whole, not empty or cut short.
        EXPECT_EQ(fileBytes(dir / "ro" / "Vireo.ini"), "[VRForm]\nTop=1\n");
        // Write permission is given back so that the folder can be cleaned up afterwards.
        fs::permissions(dir / "ro", fs::perms::owner_all);
    }
}

// Neither `config` nor `vireo` exists yet, so saving has to create more than one level.
TEST(Settings, MissingFoldersAreCreated) {
    const fs::path dir = appTempDir("settings-xdg");
    const fs::path file = dir / "config" / "vireo" / "Vireo.ini";
    SettingsPathOverride = QString::fromStdString(file.string());
    { auto w = openWindow(); }
    EXPECT_TRUE(fs::exists(file));
    // Settings are private, so the folder is open to its owner alone. The mask keeps the ordinary
    // permission bits and leaves out others, such as a set-group-ID bit inherited from the parent
    // folder.
    EXPECT_EQ(fs::status(dir / "config" / "vireo").permissions() & fs::perms::all,
              fs::perms::owner_all);
}

// Checks the choice of path as a function of its arguments first, then with the state of this
// process.
TEST(Settings, Location) {
    struct Case {
        const char *program, *xdg, *home;
        bool writable;
        const char* want;
    };
    // A writable program folder wins over everything else. Otherwise the XDG folder is used if it
    // is an absolute path; an empty or relative one is passed over for .config in the home folder.
    // A trailing slash must not be doubled.
    const Case cases[] = {
        {"/opt/vireo", "/x/cfg", "/home/u", true, "/opt/vireo/Vireo.ini"},
        {"/opt/vireo/", "", "/home/u", true, "/opt/vireo/Vireo.ini"},
        {"/usr/bin", "/x/cfg", "/home/u", false, "/x/cfg/vireo/Vireo.ini"},
        {"/usr/bin", "/x/cfg/", "/home/u", false, "/x/cfg/vireo/Vireo.ini"},
        {"/usr/bin", "", "/home/u", false, "/home/u/.config/vireo/Vireo.ini"},
        {"/usr/bin", "relative/cfg", "/home/u/", false, "/home/u/.config/vireo/Vireo.ini"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(settingsFileLocation(c.program, c.writable, c.xdg, c.home), c.want) << c.want;

    // Tests name no file: none is used. Otherwise this test binary's folder can be written, so
    // the file is beside it.
    SettingsPathOverride.clear();
    EXPECT_TRUE(settingsFilePath().isEmpty());
    NoSettingsFile = false;
    EXPECT_EQ(settingsFilePath(), QCoreApplication::applicationDirPath() + "/Vireo.ini");
    // Switched back on, or later tests without a path of their own would write a settings file
    // beside the test binary.
    NoSettingsFile = true;
}

// Checks the placement as a calculation on given screens first, and then through real windows with
// matching settings files.
TEST(Settings, PlacementThatCannotBeReached) {
    // Side by side and of different heights, so x = 1280 is where the second screen starts and x =
    // 3200 is where both end.
    const QList<QRect> screens = {QRect(0, 0, 1280, 1024), QRect(1280, 0, 1920, 1080)};
    struct Case {
        QRect stored, want;
    };
    // A window that must move goes just far enough to fit. On the primary screen, 1280 - 660 = 620
    // is the largest left edge and 1024 - 480 = 544 the largest top. On the second, the limit is
    // 3200 - 660 = 2540, and for the narrow window 3200 - 200 = 3000.
    const Case cases[] = {
        {{390, 228, 660, 480}, {390, 228, 660, 480}},    // on the primary screen
        {{1000, 228, 660, 480}, {1000, 228, 660, 480}},  // across both: reachable
        {{1400, 500, 660, 480}, {1400, 500, 660, 480}},  // on the second screen
        {{-600, 100, 660, 480}, {0, 100, 660, 480}},     // 60 pixels of title bar: too few
        {{5000, 300, 660, 480}, {620, 300, 660, 480}},   // beyond everything: the primary
        {{3150, 300, 660, 480}, {2540, 300, 660, 480}},  // mostly on the second screen
        {{100, -400, 660, 480}, {100, 0, 660, 480}},     // title bar above the screen
        {{100, 1020, 660, 480}, {100, 544, 660, 480}},   // below the bottom
        {{-50, 100, 3000, 2000}, {1280, 0, 1920, 1080}}, // larger: shrunk to the second screen
        {{5000, 5000, 3000, 2000}, {0, 0, 1280, 1024}},  // larger and lost: shrunk to fit
        {{3150, 0, 200, 300}, {3000, 0, 200, 300}},      // a narrow window off the right edge
    };
    for (const Case& c : cases)
        EXPECT_EQ(reachablePlacement(c.stored, screens), c.want)
            << c.stored.x() << "," << c.stored.y();
    // Values near the limits of an int: no sum may overflow, no side outgrows its screen.
    const int64_t big = INT32_MAX, least = INT32_MIN;
    // A left edge of INT32_MIN plus a width of INT32_MAX ends at -1, short of both screens, so the
    // primary is used. A window at 100 with a huge width covers both and goes to the second, where
    // it covers more. Negative sizes become 1, the smallest allowed.
    const struct {
        StoredFrame stored;
        QRect want;
    } extremes[] = {
        {{2147483000, 228, 660, 480}, {620, 228, 660, 480}},
        {{100, 100, big, 480}, {1280, 100, 1920, 480}},
        {{100, 100, 16777215, 16777215}, {1280, 0, 1920, 1080}},
        {{least, least, big, big}, {0, 0, 1280, 1024}},
        {{big, big, big, big}, {0, 0, 1280, 1024}},
        {{big - 10, 5, 660, 480}, {620, 5, 660, 480}},
        {{100, 100, -5, least}, {100, 100, 1, 1}},
    };
    for (const auto& c : extremes)
        EXPECT_EQ(reachablePlacement(c.stored, screens), c.want)
            << c.stored.left << "," << c.stored.top << " " << c.stored.width << "x"
            << c.stored.height;
    // At QT_SCALE_FACTOR=2 a 1280 x 1024 screen is 640 x 512: the default placement (or one
    // stored at another factor) is held to it, at its left edge when the window is wider.
    for (const QRect stored : {QRect(390, 228, 660, 480), QRect(100, 100, 600, 480)})
        EXPECT_EQ(reachablePlacement(stored, {QRect(0, 0, 640, 512)}),
                  QRect(stored.width() > 640 ? 0 : 40, 32, std::min(stored.width(), 640), 480))
            << stored.x();
    // Without a screen there is nothing to fit to, so the values are just limited: positions to
    // 32767 either way and sizes to 16777215, Qt's largest widget size. The height of 3 is within
    // the limits and stays.
    EXPECT_EQ(reachablePlacement(StoredFrame{big, least, big, 3}, {}),
              QRect(32767, -32767, 16777215, 3));

    // The real window: a placement stored on a screen that is gone opens on this one.
    const fs::path file = useSettingsIn(appTempDir("settings-offscreen"));
    writeFileBytes(file, "[VRForm]\nTop=300\nLeft=9000\nWidth=700\nHeight=500\n");
    auto w = openWindow();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(QRect(w->pos(), w->size()))) << w->x() << "," << w->y();
    EXPECT_EQ(w->size(), QSize(700, 500));
    // Left was the one value out of reach, so the size and the top edge stay as stored.
    EXPECT_EQ(w->y(), 300);
    // Destroying the window writes the settings, so this has to happen before the loop puts its
    // own contents into the file.
    w.reset();

    // The real window with the values of a broken file: on the screen, no larger than it, and
    // written back as it is.
    for (const char* values : {"Top=300\nLeft=2147483000\nWidth=700\nHeight=500\n",
                               "Top=0\nLeft=0\nWidth=2147483647\nHeight=2147483647\n",
                               "Top=-2147483648\nLeft=-2147483648\nWidth=16777215\nHeight=600\n"}) {
        SCOPED_TRACE(values);
        writeFileBytes(file, std::string("[VRForm]\n") + values);
        auto v = openWindow();
        EXPECT_TRUE(screen.contains(QRect(v->pos(), v->size())))
            << v->x() << "," << v->y() << " " << v->width() << "x" << v->height();
        v->close();
        // The window is destroyed before the file is read, so the numbers below are the last ones
        // it wrote.
        v.reset();
        const TIniFile ini(file.string());
        // The corrected placement is what gets stored, so the next run does not meet the broken
        // numbers again.
        EXPECT_LE(ini.ReadInteger("VRForm", "Width", 0), screen.width());
        EXPECT_LE(ini.ReadInteger("VRForm", "Height", 0), screen.height());
        EXPECT_GE(ini.ReadInteger("VRForm", "Left", -1), screen.left());
    }
}
