// "Save image...", the help commands and the About box, on the real window.
#include "apptest.h"
#include "helpfeature.h"
#include "plotimagefeature.h"

#include "glpanel.h"
#include "help.h"
#include "inifile.h"
#include "saveimage.h"
#include "settings.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <optional>

namespace {

// The built dipole file that each SaveRig opens, so the window has a field to draw before anything
// is saved.
const QString kDipole = QString(VIREO_BINARY_DIR) + "/dipole.vrd";
// Two levels up from the fixtures folder; ShippedPages reads help/ under it and compares those
// pages with the ones beside the built program.
const QString kSourceDir = QString(VIREO_FIXTURES) + "/../..";

QString inDir(const std::filesystem::path& dir, const char* name) {
    return QString::fromStdString((dir / name).string());
}

// A file that cannot be opened reads as an empty array, the same as an empty file. Callers that go
// on to index into the bytes check the size first.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reads two bytes, low byte first. The cast to uchar comes before widening because char may be
// signed, and a byte such as 0xFF would then fill the upper bits with ones. Both at and at + 1
// must lie inside the array.
unsigned u16(const QByteArray& b, qsizetype at) {
    return unsigned(uchar(b[at])) | unsigned(uchar(b[at + 1])) << 8;
}

// The low half comes first: bytes 4E 00 00 00 give 78, and 00 00 01 00 give 65536. Needs four
// bytes from at on.
unsigned u32(const QByteArray& b, qsizetype at) {
    return u16(b, at) | u16(b, at + 2) << 16;
}

// Pixels of `a` and `b` that differ under `mask`; -1 when the sizes differ.
int differing(const QImage& a, const QImage& b, QRgb mask = 0xFFFFFF) {
    // The negative result fails both kinds of check used below: "equal to 0" for pictures that
    // must match and "more than 1000" for pictures that must differ.
    if (a.size() != b.size())
        return -1;
    int n = 0;
    // The default mask leaves out the alpha byte, so a picture with an alpha channel and one
    // without compare by colour alone. A narrower mask also ignores low colour bits, as the 16-bit
    // test needs.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += (a.pixel(x, y) & mask) != (b.pixel(x, y) & mask);
    return n;
}

// A shown window over the dipole, its save dialog answered with `answer` (none: cancelled).
struct SaveRig {
    std::unique_ptr<TVireoForm> w = openWindow();
    std::optional<QString> answer;
    std::optional<bool> replace;   // answer to the replace question; none: not expected
    std::optional<QString> filter; // the name filter chosen; none: the preset
    int dialogs = 0, replaceAsked = 0;
    // The save dialog as it was run.
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    // This and the mode start at the opposite of what DialogPresetsAndCancel expects, so the test
    // also fails if the handler never ran.
    bool confirmsOverwrite = false;
    QStringList filters;
    QString preset;

    // The handler set here captures this, so a rig has to stay where it was built; a moved rig
    // would leave the window calling into the old object.
    SaveRig() {
        w->FileOpen1Accept(kDipole);
        EXPECT_TRUE(fieldStore().anyLoaded) << w->LastMessage.toStdString();
        w->ExecDialog = [this](QDialog& d) {
            // One handler answers both kinds of dialog. A message box can only be the replace
            // question; it is counted apart from the file dialogs, and when no answer was set the
            // test fails and the reply is No.
            if (auto* box = qobject_cast<QMessageBox*>(&d)) {
                EXPECT_EQ(box->objectName(), "ReplaceImageBox");
                ++replaceAsked;
                EXPECT_TRUE(replace.has_value());
                return replace.value_or(false);
            }
            auto* dialog = qobject_cast<QFileDialog*>(&d);
            EXPECT_NE(dialog, nullptr);
            if (!dialog)
                return false;
            ++dialogs;
            mode = dialog->acceptMode();
            confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
            // The dialog's own state is recorded before the filter and the file are selected
            // below, otherwise preset would hold the test's answer instead of what the window
            // offered.
            filters = dialog->nameFilters();
            preset = QFileInfo(dialog->selectedFiles().value(0)).fileName();
            if (filter)
                dialog->selectNameFilter(*filter);
            if (answer)
                dialog->selectFile(*answer);
            // Without an answer the dialog counts as cancelled; the state above has been recorded
            // by then all the same.
            return answer.has_value();
        };
    }
};

} // namespace

TEST(SaveImage, ExtensionRules) {
    // Only the last extension is replaced, so plot.tar.gz keeps its .tar, and an extension that
    // already matches keeps its spelling in upper or lower case. A lone dot at the end counts as
    // an empty extension.
    const std::pair<const char*, const char*> cases[] = {
        {"/tmp/plot", "/tmp/plot.bmp"},
        {"/tmp/PLOT.BMP", "/tmp/PLOT.BMP"},
        {"/tmp/plot.Bmp", "/tmp/plot.Bmp"},
        {"/tmp/plot.jpg", "/tmp/plot.bmp"},
        {"/tmp/plot.tar.gz", "/tmp/plot.tar.bmp"},
        {"/tmp/plot.", "/tmp/plot.bmp"},
        {"/tmp/v1.0/plot", "/tmp/v1.0/plot.bmp"}, // a dot in a folder is no extension
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(bmpFileName(in), out) << in;
    EXPECT_EQ(imageFileName("/tmp/plot.bmp", ".png"), "/tmp/plot.png");
    EXPECT_EQ(imageFileName("/tmp/plot.PNG", ".png"), "/tmp/plot.PNG");
    // What a save writes: the typed extension decides, the filter supplies a missing one.
    const struct {
        const char* typed;
        // Matters only when the typed name ends in neither .png nor .bmp: view.jpg becomes
        // view.png with the PNG filter and view.bmp without it. The name and the format have to
        // agree in each row.
        bool pngFilter;
        const char* name;
        bool png;
    } targets[] = {
        {"/tmp/view.png", false, "/tmp/view.png", true},
        {"/tmp/view.PNG", false, "/tmp/view.PNG", true},
        {"/tmp/view.bmp", true, "/tmp/view.bmp", false},
        {"/tmp/view", true, "/tmp/view.png", true},
        {"/tmp/view", false, "/tmp/view.bmp", false},
        {"/tmp/view.jpg", true, "/tmp/view.png", true},
        {"/tmp/view.jpg", false, "/tmp/view.bmp", false},
        {"/tmp/a.png/view", false, "/tmp/a.png/view.bmp", false},
        {"/tmp/.png", false, "/tmp/.png", true},
    };
    for (const auto& t : targets) {
        const ImageTarget got = imageTarget(t.typed, t.pngFilter);
        EXPECT_EQ(got.name, t.name) << t.typed;
        EXPECT_EQ(got.png, t.png) << t.typed;
    }
}

TEST(SaveImage, Bmp24HeaderAndPixels) {
    // Three pixels across make a row of 9 bytes, which needs padding, and the two rows differ, so
    // swapped colour channels, flipped rows or a missing pad would each show.
    QImage img(3, 2, QImage::Format_RGB32);
    const QRgb top[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    const QRgb bottom[] = {qRgb(1, 2, 3), qRgb(255, 255, 255), qRgb(7, 128, 250)};
    for (int x = 0; x < 3; ++x) {
        img.setPixel(x, 0, top[x]);
        img.setPixel(x, 1, bottom[x]);
    }
    const QByteArray b = encodeBmp24(img);
    // 14 bytes of file header and 40 of info header make 54, and two padded rows add 24, which
    // gives the 78 expected in the size field below.
    ASSERT_EQ(b.size(), 54 + 2 * 12); // rows of 9 bytes padded to 12
    EXPECT_EQ(b.left(2), "BM");
    EXPECT_EQ(u32(b, 2), 78u);
    EXPECT_EQ(u32(b, 10), 54u);
    EXPECT_EQ(u32(b, 14), 40u);
    EXPECT_EQ(u32(b, 18), 3u);
    EXPECT_EQ(u32(b, 22), 2u); // bottom-up
    EXPECT_EQ(u16(b, 28), 24u);
    EXPECT_EQ(u32(b, 30), 0u); // BI_RGB
    // The lower row is stored first and each pixel as blue, green, red: (1, 2, 3) becomes 03 02 01
    // and (7, 128, 250) becomes FA 80 07, followed by three pad bytes. The length is given because
    // the data holds zero bytes, at which a plain string would end.
    EXPECT_EQ(b.mid(54, 12), QByteArray("\x03\x02\x01\xFF\xFF\xFF\xFA\x80\x07\0\0\0", 12));
    EXPECT_EQ(b.mid(66, 12), QByteArray("\0\0\xFF\0\xFF\0\xFF\0\0\0\0\0", 12));
    // Reading the bytes back with Qt's own decoder checks the encoder against an independent
    // reader, not only against the bytes written out above.
    EXPECT_EQ(differing(QImage::fromData(b, "BMP"), img), 0);
}

TEST(SaveImage, DialogPresetsAndCancel) {
    QTemporaryDir tmp; // a fresh folder of this test alone
    ASSERT_TRUE(tmp.isValid());
    const std::filesystem::path dir(tmp.path().toStdString());
    SaveRig rig;
    EXPECT_EQ(rig.w->SaveBild->statusTip(), "Save image"); // the item's hint
    rig.w->SaveBild->trigger();
    ASSERT_EQ(rig.dialogs, 1);
    EXPECT_EQ(rig.mode, QFileDialog::AcceptSave);
    EXPECT_TRUE(rig.confirmsOverwrite);
    EXPECT_EQ(rig.filters, (QStringList{"BMP files (*.bmp)", "PNG files (*.png)"}));
    // Only the file name is compared, since the handler strips the folder from the preset.
    EXPECT_EQ(rig.preset, "noname");

    // Cancelled in 3D and in 2D: nothing armed, nothing written.
    EXPECT_FALSE(rig.w->SaveTimer->isActive());
    rig.w->SliceCB->click();
    rig.w->SaveBild->trigger();
    EXPECT_EQ(rig.dialogs, 2);
    // Waits longer than the 1000 ms of the save timer, so a save armed by mistake would have run
    // before the checks that follow.
    QTest::qWait(1100);
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    EXPECT_TRUE(rig.w->LastMessage.isEmpty());
}

TEST(SaveImage, PlotIsThePanelIn16Bits) {
    QTemporaryDir tmp; // a fresh folder of this test alone
    ASSERT_TRUE(tmp.isValid());
    const std::filesystem::path dir(tmp.path().toStdString());
    SaveRig rig;
    TVireoForm& w = *rig.w;
    w.resize(760, 530);
    // The resize is handled through a timer. Until it has run out, the plot's bitmap need not have
    // the panel's new size, and the size comparison below would depend on timing.
    ASSERT_TRUE(waitFor([&] { return !w.ResizeTimer->isActive(); }));
    w.SliceCB->click();
    ASSERT_TRUE(w.Mode2D);
    rig.answer = inDir(dir, "plot");
    w.SaveBild->trigger();

    const QString file = inDir(dir, "plot.bmp");
    EXPECT_EQ(w.ImageFileName, file);
    EXPECT_TRUE(w.DrawTimer->isActive());
    // The file is read straight after the trigger: in 2D the save is finished when the command
    // returns, unlike the 3D save, which waits for SaveTimer.
    const QByteArray b = readAll(file);
    // Has to stop the test on failure, because the header reads below index up to byte 29 without
    // a check of their own.
    ASSERT_GT(b.size(), 66);
    const QSize panel = w.VRGLPan->size();
    EXPECT_EQ(panel, w.Img->size());
    EXPECT_EQ(int(u32(b, 18)), panel.width());
    EXPECT_EQ(int(u32(b, 22)), panel.height());
    EXPECT_EQ(u16(b, 28), 16u);
    // The plot's pixels, narrowed to 5-6-5 (Qt widens them back by shifting).
    const QImage saved = QImage::fromData(b, "BMP");
    // The mask keeps the top 5 bits of red and blue and the top 6 of green. A green of 0x83 is
    // saved as 0x80, and both sides give 0x80 under 0xFC, so only a real difference counts.
    EXPECT_EQ(differing(saved, w.Img->bitmap, 0xF8FCF8), 0);
    QImage blank(panel, QImage::Format_RGB32);
    blank.fill(Qt::white);
    // Guards the comparison above, which two blank pictures would pass as well.
    EXPECT_GT(differing(w.Img->bitmap, blank), 1000); // the curve, the axes, the labels
}

// The 3D picture is our window as shown, whatever is active and whatever the mouse does.
TEST(SaveImage, WindowIn24BitsAfterTheTimer) {
    QTemporaryDir tmp; // a fresh folder of this test alone
    ASSERT_TRUE(tmp.isValid());
    const std::filesystem::path dir(tmp.path().toStdString());
    SaveRig rig;
    TVireoForm& w = *rig.w;
    // A marker that is looked up again at the end: taking the picture must not go through the
    // clipboard and overwrite what the user has there.
    QGuiApplication::clipboard()->setText("the user's text");
    QWidget other;
    other.setWindowTitle("another window");
    other.resize(300, 200);
    other.show();
    other.activateWindow();
    (void)QTest::qWaitForWindowExposed(&other);

    rig.answer = inDir(dir, "view.jpg");
    w.SaveBild->trigger();
    EXPECT_TRUE(w.SaveTimer->isActive());
    EXPECT_EQ(w.SaveTimer->interval(), 1000);
    // Remembered so that the drag below, made while the save is pending, can be shown to leave the
    // view alone. Otherwise the saved picture could differ from the view the user chose to save.
    const double elevation = w.Engine->Elevation, azimuth = w.Engine->Azimuth;
    QTest::mousePress(w.VRGLPan, Qt::LeftButton, {}, {100, 100});
    QTest::mouseMove(w.VRGLPan, {180, 160});
    QTest::mouseMove(w.VRGLPan, {250, 40});
    QTest::mouseRelease(w.VRGLPan, Qt::LeftButton, {}, {250, 40});
    EXPECT_EQ(w.Engine->Elevation, elevation);
    EXPECT_EQ(w.Engine->Azimuth, azimuth);

    const QString file = inDir(dir, "view.bmp");
    // The wait allows three times the timer's interval; the file can be read only after the timer
    // has stopped.
    ASSERT_TRUE(waitFor([&] { return !w.SaveTimer->isActive(); }, 3000));
    // Grabbed right after the save, with nothing done to the window in between, so the file has to
    // match it pixel for pixel.
    const QImage now = w.grab().toImage();
    const QByteArray b = readAll(file);
    ASSERT_GT(b.size(), 54);
    EXPECT_EQ(u16(b, 28), 24u);
    const QImage saved = QImage::fromData(b, "BMP");
    EXPECT_EQ(saved.size(), w.size());
    EXPECT_EQ(differing(saved, now), 0);
    // With the 3D view in it, as its panel draws it.
    const QImage frame = w.VRGLPan->grabFramebuffer();
    // The panel's corner is converted to window coordinates to cut the same area out of the saved
    // picture; a cut of another size than the frame would give -1.
    const QRect panel(w.VRGLPan->mapTo(&w, QPoint(0, 0)), w.VRGLPan->size());
    EXPECT_EQ(differing(saved.copy(panel), frame), 0);
    QImage background(frame.size(), QImage::Format_RGB32);
    // The corner pixel stands for the background colour; a frame of nothing but that colour would
    // give 0 differences and fail the next check.
    background.fill(frame.pixel(0, 0));
    EXPECT_GT(differing(frame, background), 1000); // the surface, the box, the scale
    EXPECT_FALSE(QFileInfo::exists(inDir(dir, "view.jpg")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "the user's text");

    // After the capture the mouse turns the view again.
    QTest::mousePress(w.VRGLPan, Qt::LeftButton, {}, {100, 100});
    // A move from x = 100 to x = 166 with y unchanged: 66 pixels are expected to change the
    // azimuth by -90 degrees, which shows that the lock on the mouse ended with the capture.
    QTest::mouseMove(w.VRGLPan, {166, 100});
    QTest::mouseRelease(w.VRGLPan, Qt::LeftButton, {}, {166, 100});
    EXPECT_NEAR(w.Engine->Azimuth - azimuth, -90, 1e-9);
}

TEST(SaveImage, ReplacingAndFailures) {
    QTemporaryDir tmp; // a fresh folder of this test alone
    ASSERT_TRUE(tmp.isValid());
    const std::filesystem::path dir(tmp.path().toStdString());
    SaveRig rig;
    TVireoForm& w = *rig.w;
    // In 2D the file is written at once, so each step below can look at the result without waiting
    // for the timer.
    w.SliceCB->click();

    // plot.jpg becomes plot.bmp, which exists: asked; "No" keeps it.
    const QString existing = inDir(dir, "plot.bmp");
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    rig.answer = inDir(dir, "plot.jpg");
    rig.replace = false;
    w.SaveBild->trigger();
    EXPECT_EQ(rig.replaceAsked, 1);
    EXPECT_EQ(readAll(existing), "old");
    rig.replace = true;
    w.SaveBild->trigger();
    EXPECT_EQ(rig.replaceAsked, 2);
    EXPECT_EQ(readAll(existing).left(2), "BM");

    // Typed with its extension: the dialog asked already.
    rig.replace.reset();
    // With replace unset, the rig fails the test if the window puts a second question after the
    // file dialog's own; the count below has to stay at 2.
    rig.answer = existing;
    w.SaveBild->trigger();
    EXPECT_EQ(rig.replaceAsked, 2);

    // Cannot be written: the message names the file and the reason; nothing is replaced.
    std::filesystem::create_directories(dir / "folder.bmp" / "inside");
    // The first name lies in a folder that does not exist, the second is taken by a folder that is
    // not empty. After the loop the first must not have been created and the second must still
    // have its content.
    const struct {
        const char* name;
        std::filesystem::path left;
    } cases[] = {{"missing/out", dir / "missing"}, {"folder.bmp", dir / "folder.bmp" / "inside"}};
    for (const auto& c : cases) {
        // Cleared for each case, so that the message of the case before cannot satisfy the checks.
        w.LastMessage.clear();
        rig.answer = inDir(dir, c.name);
        rig.replace = true;
        w.SaveBild->trigger();
        // The message has to give the name as it would be written: missing/out is reported as
        // missing/out.bmp, while folder.bmp stays as typed.
        const QString target = bmpFileName(inDir(dir, c.name));
        EXPECT_TRUE(w.LastMessage.contains(target)) << w.LastMessage.toStdString();
        // Longer than the name by more than 30 characters, so a message that gives the file name
        // alone, without a reason, fails.
        EXPECT_GT(w.LastMessage.size(), target.size() + 30) << w.LastMessage.toStdString();
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.bmp" / "inside"));
}

// The PNG filter writes PNG under a ".png" name; "Save plot image..." writes the panel alone.
TEST(SaveImage, PngAndThePanelAlone) {
    QTemporaryDir tmp; // a fresh folder of this test alone
    ASSERT_TRUE(tmp.isValid());
    const std::filesystem::path dir(tmp.path().toStdString());
    SaveRig rig;
    TVireoForm& w = *rig.w;
    // Taken before the first save and used for both formats, which also shows that saving does not
    // change the view.
    const QImage frame = w.VRGLPan->grabFramebuffer();

    // 3D: the panel at its own size, in either format.
    rig.filter = "PNG files (*.png)";
    rig.answer = inDir(dir, "view");
    w.feature<PlotImageFeature>()->SavePlotImage1->trigger();
    const QImage png = QImage::fromData(readAll(inDir(dir, "view.png")), "PNG");
    EXPECT_EQ(png.size(), w.VRGLPan->size());
    EXPECT_EQ(differing(png, frame), 0);
    rig.filter = "BMP files (*.bmp)";
    rig.answer = inDir(dir, "view");
    w.feature<PlotImageFeature>()->SavePlotImage1->trigger();
    EXPECT_EQ(differing(QImage::fromData(readAll(inDir(dir, "view.bmp")), "BMP"), frame), 0);
    // A typed extension decides over the filter, in both commands.
    const struct {
        const char* filter;
        const char* typed;
        const char* format;
        // The first bytes of the file tell its real format, whatever its name says.
        QByteArray magic;
    } typed[] = {{"BMP files (*.bmp)", "typed.png", "PNG", QByteArray("\x89PNG", 4)},
                 {"PNG files (*.png)", "typed.BMP", "BMP", "BM"}};
    for (const auto& t : typed)
        for (QAction* command : {w.feature<PlotImageFeature>()->SavePlotImage1, w.SaveBild}) {
            SCOPED_TRACE(std::string(t.typed) + " " + command->objectName().toStdString());
            // Both commands write the same name, so the file of the first has to go before the
            // second runs, or it could pass for the second one's result.
            QFile::remove(inDir(dir, t.typed));
            rig.filter = t.filter;
            rig.answer = inDir(dir, t.typed);
            command->trigger();
            // SaveBild writes in 3D only when its timer runs out. SavePlotImage1 does not use the
            // timer, so for it the wait ends at once.
            ASSERT_TRUE(waitFor([&] { return !w.SaveTimer->isActive(); }, 3000));
            EXPECT_EQ(readAll(inDir(dir, t.typed)).left(t.magic.size()), t.magic);
            EXPECT_FALSE(QImage::fromData(readAll(inDir(dir, t.typed)), t.format).isNull());
        }
    EXPECT_FALSE(QFileInfo::exists(inDir(dir, "typed.bmp")));
    EXPECT_FALSE(QFileInfo::exists(inDir(dir, "typed.BMP.png")));

    // 2D: the plot's bitmap; Save image with the PNG filter too.
    w.SliceCB->click();
    ASSERT_TRUE(w.Mode2D);
    rig.filter = "PNG files (*.png)";
    rig.answer = inDir(dir, "plot");
    w.feature<PlotImageFeature>()->SavePlotImage1->trigger();
    EXPECT_EQ(differing(QImage::fromData(readAll(inDir(dir, "plot.png")), "PNG"), w.Img->bitmap),
              0);
    // The .jpg gives way to the extension of the filter still set from above, so the file to look
    // for is shown.png.
    rig.answer = inDir(dir, "shown.jpg");
    w.SaveBild->trigger();
    const QByteArray b = readAll(inDir(dir, "shown.png"));
    EXPECT_EQ(b.left(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(QImage::fromData(b, "PNG").size(), w.VRGLPan->size());
    // LastMessage is not cleared in this test, so this covers the saves above it as well.
    EXPECT_TRUE(w.LastMessage.isEmpty()) << w.LastMessage.toStdString();
}

TEST(Help, PageByLanguage) {
    // Upper and lower case do not matter, Ukrainian shares the Russian page, and other names, the
    // empty one included, fall back to English.
    const std::pair<const char*, HelpLanguage> cases[] = {
        {"Russian", HelpLanguage::Russian},
        {"russian", HelpLanguage::Russian},
        {"Ukrainian", HelpLanguage::Russian},
        {"\u0420\u0443\u0441\u0441\u043a\u0438\u0439", HelpLanguage::Russian},
        {"\u0423\u043a\u0440\u0430\u0457\u043d\u0441\u044c\u043a\u0430", HelpLanguage::Russian},
        {"English", HelpLanguage::English},
        {"German", HelpLanguage::English},
        {"Belarusian", HelpLanguage::English},
        {"", HelpLanguage::English},
    };
    for (auto [name, lang] : cases)
        EXPECT_EQ(helpLanguageFor(QString::fromUtf8(name)), lang) << name;
}

TEST(Help, AddressesResolve) {
    QTemporaryDir tmp; // a fresh folder of this test alone
    ASSERT_TRUE(tmp.isValid());
    const std::filesystem::path dir(tmp.path().toStdString());
    std::filesystem::create_directories(dir / "share" / "help");
    // Only the existence of the page counts here, so an empty file will do; the temporary QFile
    // closes it at the end of the statement.
    QFile(inDir(dir, "share/help/en.html")).open(QIODevice::WriteOnly);
    // The first folder has no help page, so a relative address is found only if the search goes on
    // to the second.
    const QStringList folders = {inDir(dir, "bin"), inDir(dir, "share")};
    const QString page = inDir(dir, "share/help/en.html");

    const struct {
        QString address;
        // The expected address gets its fragment through resolved(), because fromLocalFile() would
        // take the "#" as part of the file name.
        QUrl url;
        bool missing;
    } cases[] = {
        {"https://example.org/help.html#VR", QUrl("https://example.org/help.html#VR"), false},
        {"help/en.html#VR", QUrl::fromLocalFile(page).resolved(QUrl("#VR")), false},
        {"help/en.html", QUrl::fromLocalFile(page), false},
        {page + "#VR", QUrl::fromLocalFile(page).resolved(QUrl("#VR")), false},
        {QUrl::fromLocalFile(page).toString(), QUrl::fromLocalFile(page), false},
        {"help/ru.html#VR", QUrl::fromLocalFile(inDir(dir, "bin/help/ru.html#VR")), true},
        {"file:///nowhere/ru.html", QUrl("file:///nowhere/ru.html"), true},
        {"", QUrl(), true},
    };
    for (const auto& c : cases) {
        const HelpTarget t = resolveHelpAddress(c.address, folders);
        EXPECT_EQ(!t.missing.isEmpty(), c.missing) << c.address.toStdString();
        // For a missing page only the missing text is checked; the url in those rows is not
        // compared.
        if (!c.missing) {
            EXPECT_EQ(t.url, c.url) << c.address.toStdString();
        }
    }
    // When no folder has the page, the text names each place that was tried, so the user can see
    // where it was expected.
    const HelpTarget none = resolveHelpAddress("help/ru.html", folders);
    EXPECT_TRUE(none.missing.contains(inDir(dir, "bin/help/ru.html")));
    EXPECT_TRUE(none.missing.contains(inDir(dir, "share/help/ru.html")));

    EXPECT_EQ(helpBaseFolders("/opt/vireo/bin"),
              (QStringList{"/opt/vireo/bin", "/opt/vireo/share/vireo"}));
}

// The pages we ship, in the source tree and beside the built program.
TEST(Help, ShippedPages) {
    auto w = openWindow();
    QStringList captions;
    // Held in a std::function because it calls itself for submenus. Separators and hidden items
    // are passed over, so the help need not mention them.
    std::function<void(const QMenu*)> collect = [&](const QMenu* m) {
        for (const QAction* a : m->actions()) {
            if (a->isSeparator() || !a->isVisible())
                continue;
            captions << QString(a->text()).remove('&');
            if (a->menu())
                collect(a->menu());
        }
    };
    for (const QAction* top : w->menuBar()->actions())
        if (top->isVisible() && top->menu())
            collect(top->menu());
    // Without this a failed collection would leave the list short or empty, and the caption loop
    // below would pass with little or nothing checked.
    ASSERT_GT(captions.size(), 20);

    for (const char* name : {"en.html", "ru.html"}) {
        SCOPED_TRACE(name);
        const QByteArray source = readAll(kSourceDir + "/help/" + name);
        ASSERT_FALSE(source.isEmpty());
        EXPECT_EQ(readAll(QString(VIREO_BINARY_DIR) + "/help/" + name), source);
        EXPECT_TRUE(source.contains("id=\"VR\""));
        const QString text = QString::fromUtf8(source);
        // The captions are searched in the raw HTML of both pages, the Russian one too, so each
        // has to appear there exactly as the menu shows it, in one piece. A renamed or new menu
        // item needs both pages updated.
        for (const QString& c : captions)
            EXPECT_TRUE(text.contains(c)) << c.toStdString();
        for (const char* word : {".vrd", "CSV", "NEC", "--export-image", "--info", "--convert"})
            EXPECT_TRUE(text.contains(word)) << word;
    }
    const HelpTarget t = resolveHelpAddress(kDefaultHelpPageEng, helpBaseFolders(VIREO_BINARY_DIR));
    EXPECT_TRUE(t.missing.isEmpty()) << t.missing.toStdString();
    EXPECT_EQ(t.url.fragment(), "VR");
}

TEST(Help, CommandsOpenTheConfiguredPages) {
    auto w = openWindow();
    EXPECT_EQ(w->HelpPageRus, "help/ru.html#VR");
    EXPECT_EQ(w->HelpPageEng, "help/en.html#VR");
    EXPECT_EQ(w->OnlineMenu->objectName(), "Online1");
    EXPECT_EQ(w->OnlineMenu->actions(), (QList<QAction*>{w->OnlineRUS1, w->OnlineENG1}));
    EXPECT_EQ(w->feature<HelpFeature>()->HelpGuide1->shortcut(), QKeySequence(Qt::Key_F1));

    QList<QUrl> opened;
    bool handlerThere = true;
    // Takes the place of the real opening, so no browser starts. The return value tells the window
    // whether something opened the address.
    w->OpenUrl = [&](const QUrl& u) {
        opened << u;
        return handlerThere;
    };
    w->HelpPageRus = "https://example.org/ru.html#VR";
    w->HelpPageEng = "https://example.org/en.html#VR";
    const QUrl ru("https://example.org/ru.html#VR"), en("https://example.org/en.html#VR");
    w->OnlineRUS1->trigger();
    w->OnlineENG1->trigger();
    EXPECT_EQ(opened, (QList<QUrl>{ru, en}));

    // F1 follows the checked language.
    opened.clear();
    // The F1 shortcut is reached by a key press, which needs the window to be active; the test
    // stops here if it cannot become so.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    EXPECT_EQ(w->currentLanguageName(), "English");
    QTest::keyClick(w.get(), Qt::Key_F1);
    // Items of the test's own in place of the built ones.
    w->N11->clear();
    // Emptied together with the menu, so that no entry for a removed item is left when the current
    // language is looked up.
    w->LanguageItems.clear();
    auto* group = new QActionGroup(w.get());
    for (const char* name : {"English", "&Ukrainian"}) {
        QAction* a = w->N11->addAction(name);
        a->setCheckable(true);
        group->addAction(a);
    }
    w->N11->actions().last()->setChecked(true);
    // The name comes back without the "&" that marks the shortcut letter in the menu text.
    EXPECT_EQ(w->currentLanguageName(), "Ukrainian");
    QTest::keyClick(w.get(), Qt::Key_F1);
    EXPECT_EQ(opened, (QList<QUrl>{en, ru}));

    // Nothing opens it: the message says where it is. A missing page is never handed on.
    handlerThere = false;
    w->OnlineENG1->trigger();
    EXPECT_TRUE(w->LastMessage.contains("https://example.org/en.html#VR"))
        << w->LastMessage.toStdString();
    // Cleared so that the empty list below proves the missing page was not passed to OpenUrl.
    opened.clear();
    w->HelpPageEng = "/nowhere/en.html#VR";
    w->OnlineENG1->trigger();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(w->LastMessage.contains("/nowhere/en.html")) << w->LastMessage.toStdString();
}

TEST(Help, AddressesAreSettings) {
    auto w = openWindow();
    // Missing or empty keys give the shipped pages; other sections are not touched.
    w->HelpPageRus = w->HelpPageEng = "stale";
    // An empty english= counts as not set, and the Russian key under [View] belongs to another
    // section and must not be taken for a help address.
    w->readHelpSettings(TIniFile::fromText("[help]\nenglish=\n[View]\nRussian=x\n"));
    EXPECT_EQ(w->HelpPageRus, kDefaultHelpPageRus);
    EXPECT_EQ(w->HelpPageEng, kDefaultHelpPageEng);

    TIniFile ini = TIniFile::fromText("[View]\nRefGrid=1\n");
    w->writeHelpSettings(ini); // the shipped pages: no section of its own
    EXPECT_FALSE(ini.SectionExists("Help"));
    w->HelpPageRus = "https://example.org/ru.html#VR";
    w->HelpPageEng = "/opt/guide/en.html#VR";
    w->writeHelpSettings(ini);
    EXPECT_EQ(ini.ReadString("View", "RefGrid", ""), "1");
    // Set to something else again, so that the values checked below can only have come from the
    // settings text.
    w->HelpPageRus = w->HelpPageEng = "stale";
    w->readHelpSettings(ini);
    EXPECT_EQ(w->HelpPageRus, "https://example.org/ru.html#VR");
    EXPECT_EQ(w->HelpPageEng, "/opt/guide/en.html#VR");
}

TEST(Help, AddressesKeptFromOneRunToTheNext) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // Both globals are shared with the other tests and put back at the end. Nothing in between may
    // leave the test early, which is why the checks there are EXPECT and not ASSERT.
    const QString before = SettingsPathOverride;
    const bool noFile = NoSettingsFile;
    SettingsPathOverride = tmp.filePath("Vireo.ini");
    NoSettingsFile = false;
    {
        // The first window lives in a block of its own, so it is gone before the second is opened
        // and only the settings file can carry the address over.
        auto w = openWindow();
        EXPECT_EQ(w->HelpPageEng, kDefaultHelpPageEng);
        w->HelpPageEng = "https://example.org/en.html#VR";
        w->close();
    }
    auto w = openWindow();
    EXPECT_EQ(w->HelpPageEng, "https://example.org/en.html#VR");
    EXPECT_EQ(w->HelpPageRus, kDefaultHelpPageRus);
    // Closed while the test's own settings path still applies, before the old one is put back.
    w->close();
    SettingsPathOverride = before;
    NoSettingsFile = noFile;
}

TEST(Help, AboutBox) {
    auto w = openWindow();
    QString text;
    w->ExecDialog = [&](QDialog& d) {
        // If another kind of dialog came up, text would stay empty and the checks for its content
        // below would fail as well.
        auto* box = qobject_cast<QMessageBox*>(&d);
        EXPECT_NE(box, nullptr);
        if (box)
            text = box->text() + "\n" + box->informativeText();
        return true;
    };
    w->feature<HelpFeature>()->About1->trigger();
    EXPECT_TRUE(text.contains(VIREO_VERSION)) << text.toStdString();
    EXPECT_TRUE(text.contains("near field")) << text.toStdString();
    EXPECT_TRUE(text.contains("MIT")) << text.toStdString();
    EXPECT_TRUE(text.contains("2026 The Vireo developers")) << text.toStdString();
    EXPECT_FALSE(text.contains("All rights reserved")) << text.toStdString();
}
