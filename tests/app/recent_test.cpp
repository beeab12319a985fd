// Drag and drop onto the window, and File > "Recent files".
#include "dbrangefeature.h"
#include "everyday_fixture.h"
#include "recentfeature.h"
#include "resultfeature.h"

#include "glpanel.h"
#include "inifile.h"
#include "recentfiles.h"
#include "settings.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>

#include <QFileDialog>
#include <QMenu>
#include <QMimeData>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// Drags `urls` over `on` and drops them there, as the window system would deliver it.
bool dropOn(QWidget* on, const QList<QUrl>& urls) {
    // Both events hold just a pointer to this object, which can live on the stack because
    // sendEvent handles the event before it returns.
    QMimeData mime;
    mime.setUrls(urls);
    const QPoint at(on->width() / 2, on->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &enter);
    // A refused enter ends the drag, as it would on a desktop. The order matters too: QApplication
    // offers the enter to the widget and then to its parents, and delivers the drop to whichever
    // of them accepted it.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &drop);
    return drop.isAccepted();
}

// Gives the menu captions from top to bottom, mnemonic digit included, so a comparison checks
// order and numbering together.
QStringList recentCaptions(const TVireoForm& w) {
    QStringList names;
    for (const QAction* a : w.feature<RecentFeature>()->RecentMenu->actions())
        names << a->text();
    return names;
}

} // namespace

// Checks the list functions without a window: adding, the limit, removing, and the round trip
// through an ini section whose neighbours must stay untouched.
TEST(RecentFiles, ListOrderLimitAndSettingsSection) {
    std::vector<std::string> list;
    for (const char* f : {"/a", "/b", "/c", "/a", ""})
        addRecentFile(list, f);
    // The second "/a" moves the existing entry to the front instead of adding another, and the
    // empty name is ignored: /c, /b, /a becomes /a, /c, /b.
    EXPECT_EQ(list, (std::vector<std::string>{"/a", "/c", "/b"}));
    for (int i = 0; i < 10; ++i)
        addRecentFile(list, "/f" + std::to_string(i));
    // Three entries plus ten new ones would make 13. The newest eight stay, /f9 down to /f2, so
    // the three old ones and /f0 and /f1 fall off the end.
    ASSERT_EQ(list.size(), 8u);
    EXPECT_EQ(list.front(), "/f9");
    EXPECT_EQ(list.back(), "/f2");
    EXPECT_TRUE(removeRecentFile(list, "/f5"));
    EXPECT_FALSE(removeRecentFile(list, "/f5"));
    EXPECT_EQ(list.size(), 7u);

    TIniFile none = TIniFile::fromText("[Other]\nKey=1\n");
    writeRecentFiles(none, {});
    EXPECT_FALSE(none.SectionExists("RecentFiles")); // no list, no section
    // The list now has seven entries, so File8 is the one key that writing the list does not fill.
    // It has to be blanked, or the next read would bring /old back.
    TIniFile ini = TIniFile::fromText("[Other]\nKey=1\n[RecentFiles]\nFile8=/old\n");
    writeRecentFiles(ini, list);
    EXPECT_EQ(readRecentFiles(ini), list);
    EXPECT_EQ(ini.ReadString("Other", "Key", ""), "1");
    // The default "x" tells a key that is present but empty from one that is missing.
    EXPECT_EQ(ini.ReadString("RecentFiles", "File8", "x"), ""); // the old eighth entry is gone
    // An emptied list empties a section that had entries: they must not come back.
    writeRecentFiles(ini, {});
    // Parsing the text again checks what a later run would read, not what this object remembers.
    EXPECT_TRUE(readRecentFiles(TIniFile::fromText(ini.text())).empty());
    EXPECT_EQ(ini.ReadString("Other", "Key", ""), "1");
    // Gaps and repeats written by hand are skipped.
    const TIniFile hand =
        TIniFile::fromText("[recentfiles]\nfile1=/x\nFile2=\nFile3=/y\nFile4=/x\nFile9=/z\n");
    // Section and key names match whatever their case. File2 is empty, File4 repeats /x, and File9
    // lies beyond the eight entries of a list, which leaves /x and /y in their order.
    EXPECT_EQ(readRecentFiles(hand), (std::vector<std::string>{"/x", "/y"}));
}

// One window goes through a refused drop, a good one and then several bad ones. The state left by
// the good drop is the reference for those after it.
TEST(RecentFiles, DropOpensAFileAndABadOneChangesNothing) {
    const auto dir = appTempDir("drop");
    const std::string good = (dir / "grid.vrd").string();
    writeEverydayVrd(good);
    const std::string bad = (dir / "broken.vrd").string();
    std::ofstream(bad) << "not a data file";

    auto w = openWindow();
    ASSERT_TRUE(w->acceptDrops());
    // Dropped on the 3D view, taken by the window; only local files count.
    EXPECT_FALSE(dropOn(w->VRGLPan, {QUrl("https://example.org/grid.vrd")}));
    // The refused drop must not have started a load either.
    EXPECT_FALSE(fieldStore().anyLoaded);
    EXPECT_TRUE(dropOn(w->VRGLPan, {QUrl::fromLocalFile(QString::fromStdString(good))}));
    ASSERT_TRUE(fieldStore().anyLoaded) << w->LastMessage.toStdString();
    EXPECT_EQ(w->windowTitle(), "Near field  " + QString::fromStdString(good));
    // The grid width serves as the mark of the good file: as long as nx is 5, a later failed open
    // has not replaced the field.
    EXPECT_EQ(fieldStore().e.grid.nx, 5);

    w->LastMessage.clear();
    // The drop is accepted although the file cannot be read. Acceptance depends on the URL being a
    // local file; the failed load is reported through LastMessage.
    EXPECT_TRUE(dropOn(w.get(), {QUrl::fromLocalFile(QString::fromStdString(bad))}));
    EXPECT_TRUE(w->LastMessage.contains("broken.vrd")) << w->LastMessage.toStdString();
    EXPECT_EQ(fieldStore().e.grid.nx, 5); // the view as it was
    EXPECT_EQ(w->windowTitle(), "Near field  " + QString::fromStdString(good));
    EXPECT_EQ(recentCaptions(*w), QStringList{"&1 grid.vrd"}); // a failed open is not listed

    // A FIFO (no writer: it would hold the window) and a device: refused at once, unopened.
    ASSERT_EQ(::mkfifo((dir / "pipe.vrd").c_str(), 0600), 0);
    // The link carries a data file's extension but leads to an endless device, so the check has to
    // look at the link's target. Reading it to the end would not finish.
    std::filesystem::create_symlink("/dev/zero", dir / "zero.csv");
    for (const char* name : {"pipe.vrd", "zero.csv"}) {
        // Cleared in each round, so the message checked below belongs to this drop and not to the
        // one before.
        w->LastMessage.clear();
        QElapsedTimer t;
        t.start();
        EXPECT_TRUE(
            dropOn(w.get(), {QUrl::fromLocalFile(QString::fromStdString((dir / name).string()))}));
        // An open that blocks would not get as far as this line; the limit catches one that
        // returns after reading for a while.
        EXPECT_LT(t.elapsed(), 2000) << name;
        EXPECT_TRUE(w->LastMessage.contains("is not a regular file"))
            << w->LastMessage.toStdString();
        EXPECT_EQ(fieldStore().e.grid.nx, 5) << name;
    }
}

// Follows the menu from disabled and empty, through a full list, to a chosen entry and one whose
// file has been deleted.
TEST(RecentFiles, MenuListsTheLastEightAndDropsAFileThatIsGone) {
    const auto dir = appTempDir("recent");
    auto w = openWindow();
    EXPECT_FALSE(w->feature<RecentFeature>()->RecentMenu->isEnabled());
    std::vector<std::string> files;
    // Nine files are one more than the list holds, so f0, the oldest, is pushed out.
    for (int i = 0; i < 9; ++i) {
        files.push_back((dir / ("f" + std::to_string(i) + ".vrd")).string());
        writeEverydayVrd(files.back());
        w->FileOpen1Accept(QString::fromStdString(files.back()));
    }
    QStringList want;
    // Newest first: i = 8 gives "&1 f8.vrd" and i = 1 gives "&8 f1.vrd".
    for (int i = 8; i >= 1; --i)
        want << QString("&%1 f%2.vrd").arg(9 - i).arg(i);
    EXPECT_EQ(recentCaptions(*w), want);
    EXPECT_TRUE(w->feature<RecentFeature>()->RecentMenu->isEnabled());

    // Choosing an entry opens it and brings it to the front.
    w->feature<RecentFeature>()->RecentMenu->actions().at(3)->trigger(); // f5
    EXPECT_EQ(w->RememberedFileName, QString::fromStdString(files[5]));
    EXPECT_EQ(recentCaptions(*w).first(), "&1 f5.vrd");
    // The list keeps absolute paths, while the captions show the bare file name.
    EXPECT_EQ(w->feature<RecentFeature>()->RecentFiles.front(), fs::absolute(files[5]).string());

    // A file that is gone: a message, and it leaves the list; the data shown stay.
    fs::remove(files[7]);
    QAction* gone = nullptr;
    // Looked up by the end of the caption, because the position and the leading number changed
    // when f5 moved to the front: f7 is now third.
    for (QAction* a : w->feature<RecentFeature>()->RecentMenu->actions())
        if (a->text().endsWith("f7.vrd"))
            gone = a;
    ASSERT_NE(gone, nullptr);
    gone->trigger();
    EXPECT_TRUE(w->LastMessage.contains("f7.vrd")) << w->LastMessage.toStdString();
    // Eight less one is seven: f0, pushed out earlier, does not return to fill the gap. The
    // actions are fetched afresh, since `gone` stood for an entry that has left the list.
    EXPECT_EQ(w->feature<RecentFeature>()->RecentMenu->actions().size(), 7);
    EXPECT_FALSE(recentCaptions(*w).join(' ').contains("f7.vrd"));
    EXPECT_EQ(w->RememberedFileName, QString::fromStdString(files[5]));
}

// Save and Save as write NAME.vrd for a typed NAME.out: the list names the file written.
TEST(RecentFiles, ListTheFileASaveWrote) {
    const auto dir = appTempDir("recent-save");
    const std::string source = (dir / "shown.vrd").string();
    writeEverydayVrd(source);
    auto w = openWindow();
    w->FileOpen1Accept(QString::fromStdString(source));
    ASSERT_TRUE(fieldStore().anyLoaded);
    QString typed;
    // Stands in for running the dialog. It captures `typed` by reference, so each case below can
    // set a new name without installing the hook again. A dialog that is not a file dialog gets
    // false.
    w->ExecDialog = [&](QDialog& d) {
        auto* f = qobject_cast<QFileDialog*>(&d);
        if (f)
            f->selectFile(typed);
        return f != nullptr;
    };
    const struct {
        const char* typed;
        const char* written;
        QAction* item;
    } cases[] = {{"saved.out", "saved.vrd", w->Save1},
                 {"saved-as.out", "saved-as.vrd", w->feature<ResultFeature>()->SaveAs1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        typed = QString::fromStdString((dir / c.typed).string());
        c.item->trigger();
        // Both sides are checked: the .vrd file is there, and nothing was left under the typed
        // name.
        EXPECT_TRUE(fs::exists(dir / c.written));
        EXPECT_FALSE(fs::exists(dir / c.typed));
        EXPECT_EQ(w->feature<RecentFeature>()->RecentFiles.front(),
                  fs::absolute(dir / c.written).string());
    }
}

// The sections of the recent files and of the dB range, as the window reads and writes them.
void writeSections(TVireoForm& w, TIniFile& ini) {
    w.feature<RecentFeature>()->writeSettings(ini);
    w.feature<DbRangeFeature>()->writeSettings(ini);
}

void readSections(TVireoForm& w, const TIniFile& ini) {
    w.feature<RecentFeature>()->readSettings(ini);
    w.feature<DbRangeFeature>()->readSettings(ini);
}

// Passes the settings from one window to another through an ini object, with no file involved,
// then feeds in sections that are missing or unusable.
TEST(RecentFiles, SettingsSectionsOfTheRecentFilesAndTheDbRange) {
    auto w = openWindow();
    TIniFile ini = TIniFile::fromText("[Other]\nA=1\n");
    w->feature<RecentFeature>()->RecentFiles = {"/data/b.vrd", "/data/a.csv"};
    // The range is a positive span in dB, but the section stores the bottom of the scale: a
    // DbRange of 30 is written as Bottom=-30.
    w->Engine->DbRange = 30;
    writeSections(*w, ini);
    EXPECT_EQ(ini.ReadString("RecentFiles", "File1", ""), "/data/b.vrd");
    EXPECT_EQ(ini.ReadString("RecentFiles", "File2", ""), "/data/a.csv");
    EXPECT_EQ(ini.ReadFloat("DbRange", "Bottom", 0), -30);
    EXPECT_EQ(ini.ReadString("Other", "A", ""), "1");

    auto v = openWindow();
    readSections(*v, ini);
    EXPECT_EQ(v->feature<RecentFeature>()->RecentFiles, w->feature<RecentFeature>()->RecentFiles);
    // The captions show that reading the settings also rebuilds the menu, not just the list behind
    // it.
    EXPECT_EQ(recentCaptions(*v), (QStringList{"&1 b.vrd", "&2 a.csv"}));
    EXPECT_EQ(v->Engine->DbRange, 30);
    // Back to the data's own range: the section says so.
    v->feature<DbRangeFeature>()->setDbRange(0);
    writeSections(*v, ini);
    // Zero stands for the data's own range and is written out. With 99 as the default, a missing
    // key would fail here.
    EXPECT_EQ(ini.ReadFloat("DbRange", "Bottom", 99), 0);
    // Defaults: no sections, or a bottom that makes no sense, give the data's own range.
    for (const char* text : {"", "[DbRange]\nBottom=12\n", "[DbRange]\nBottom=x\n"}) {
        // Set to 50 first, so the 0 expected below has to come from the read. A bottom of 12 lies
        // above the top of the scale, and "x" is no number.
        v->Engine->DbRange = 50;
        readSections(*v, TIniFile::fromText(text));
        EXPECT_EQ(v->Engine->DbRange, 0) << text;
        EXPECT_TRUE(v->feature<RecentFeature>()->RecentFiles.empty());
    }
}

TEST(RecentFiles, KeptInTheSettingsFileFromOneRunToTheNext) {
    const auto dir = appTempDir("recent-settings");
    // Set before the first window opens, because opening reads the settings from this path.
    SettingsPathOverride = QString::fromStdString((dir / "Vireo.ini").string());
    NoSettingsFile = false;
    const std::string data = (dir / "grid.vrd").string();
    writeEverydayVrd(data);
    {
        // The inner scope is the first run: closing the window writes the file, and the window is
        // gone before the second one reads it.
        auto w = openWindow();
        w->FileOpen1Accept(QString::fromStdString(data));
        w->feature<DbRangeFeature>()->setDbRange(30);
        w->close();
    }
    auto w = openWindow();
    EXPECT_EQ(w->feature<RecentFeature>()->RecentFiles,
              std::vector<std::string>{fs::absolute(data).string()});
    EXPECT_EQ(recentCaptions(*w), QStringList{"&1 grid.vrd"});
    EXPECT_EQ(w->Engine->DbRange, 30);
}

// The last entry dropped (its file is gone) stays dropped after a restart.
TEST(RecentFiles, AnEmptiedListIsEmptyInTheNextRun) {
    const auto dir = appTempDir("recent-emptied");
    SettingsPathOverride = QString::fromStdString((dir / "Vireo.ini").string());
    NoSettingsFile = false;
    const std::string data = (dir / "gone.vrd").string();
    writeEverydayVrd(data);
    {
        auto w = openWindow();
        w->FileOpen1Accept(QString::fromStdString(data));
        w->close();
    }
    {
        auto w = openWindow();
        // Shows that the entry arrived through the settings file. Without it, the empty list at
        // the end would prove nothing.
        ASSERT_EQ(w->feature<RecentFeature>()->RecentFiles.size(), 1u);
        fs::remove(data);
        ASSERT_EQ(w->feature<RecentFeature>()->RecentMenu->actions().size(), 1);
        // The file was deleted after the window had read its list, so choosing the entry fails to
        // open it and removes it.
        w->feature<RecentFeature>()->RecentMenu->actions().front()->trigger();
        EXPECT_TRUE(w->feature<RecentFeature>()->RecentFiles.empty());
        w->close();
    }
    auto w = openWindow();
    EXPECT_TRUE(w->feature<RecentFeature>()->RecentFiles.empty());
    EXPECT_FALSE(w->feature<RecentFeature>()->RecentMenu->isEnabled());
}
