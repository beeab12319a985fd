// vireo --export-image: option parsing, the picture files, and the pictures themselves against
// the real window. The command always runs as a separate process without a display.
#include "apptest.h"
#include "headlessrun.h"

#include "exportimage.h"
#include "glpanel.h"
#include "imagefile.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>

#include <sys/resource.h>

namespace {

// Field file in the build folder. The cases of SameAsTheWindow use indices up to X 12, Y 49 and Z
// 4 and also ask for H, so a replacement needs at least 13 x 50 x 5 points and both fields.
const QString kDipole = QString(VIREO_BINARY_DIR) + "/dipole.vrd";

// Unlike the CSV tests, these keep the error output as it came, so the expected texts include the
// final line end.
struct ExportRun {
    int code;
    QString err;
};

ExportRun exportImage(const QStringList& args) {
    const HeadlessRun r = runHeadless(QStringList{"--export-image"} + args);
    return {r.code, QString::fromUtf8(r.err)};
}

QString tempPath(const std::filesystem::path& dir, const char* name) {
    return QString::fromStdString((dir / name).string());
}

// Clicks near the left edge at half height, where a check box or radio button has its indicator.
// The middle of a widget wider than its label may lie outside the area that reacts.
void click(QAbstractButton* b) {
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

// Pixels that differ; on a difference both pictures are kept for a look.
int differingPixels(const QImage& window, const QImage& exported, const std::string& name) {
    // Both go to one format first, so a difference in storage does not count as a difference in
    // the picture.
    const QImage a = window.convertToFormat(QImage::Format_RGB32);
    const QImage b = exported.convertToFormat(QImage::Format_RGB32);
    // -1 keeps a wrong size apart from a pixel count, and still fails a comparison with 0.
    if (a.size() != b.size())
        return -1;
    int n = 0;
    // The mask drops the top byte, which RGB32 does not use for colour.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += (a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF);
    // The folder is the same in each run, so a new failure of the same case overwrites the
    // pictures of the last one.
    if (n) {
        const auto dir = std::filesystem::temp_directory_path() / "vireo-export-diff";
        std::filesystem::create_directories(dir);
        a.save(QString::fromStdString((dir / (name + "-window.png")).string()));
        b.save(QString::fromStdString((dir / (name + "-export.png")).string()));
    }
    return n;
}

} // namespace

// Field and slice stay empty when not given, which keeps "not asked for" apart from a chosen value
// such as slice 0,0,0.
TEST(ExportOptions, Defaults) {
    ExportOptions o;
    std::string error;
    ASSERT_TRUE(parseExportArguments({"out.png", "in.vrd"}, o, error)) << error;
    EXPECT_EQ(o.out, "out.png");
    EXPECT_EQ(o.file, "in.vrd");
    EXPECT_EQ(o.view, ExportView::View3D);
    EXPECT_EQ(o.projection, ExportProjection::X);
    EXPECT_FALSE(o.field);
    EXPECT_EQ(o.scale, ExportScale::Db);
    EXPECT_FALSE(o.normalized);
    EXPECT_EQ(o.mode, ExportMode::Pattern);
    EXPECT_FALSE(o.slice);
    EXPECT_EQ(o.width, kDefaultExportWidth);
    EXPECT_EQ(o.height, kDefaultExportHeight);
}

// Covers both spellings of a value, "--projection=y" and "--projection y" style, upper case in
// "2D" and "640X10", and the two file names standing apart between options. The first free
// argument is OUT, the second FILE, and their case is kept.
TEST(ExportOptions, EveryOptionAnywhereAfterTheCommand) {
    ExportOptions o;
    std::string error;
    ASSERT_TRUE(parseExportArguments({"--view", "2D", "out.BMP", "--projection=y", "--field", "h",
                                      "--scale", "dbuv", "--normalized", "in.csv", "--mode", "flat",
                                      "--slice", "3,0,12", "--size", "640X10"},
                                     o, error))
        << error;
    EXPECT_EQ(o.out, "out.BMP");
    EXPECT_EQ(o.file, "in.csv");
    EXPECT_EQ(o.view, ExportView::View2D);
    EXPECT_EQ(o.projection, ExportProjection::Y);
    EXPECT_EQ(o.field, ExportField::H);
    EXPECT_EQ(o.scale, ExportScale::Dbuv);
    EXPECT_TRUE(o.normalized);
    EXPECT_EQ(o.mode, ExportMode::Flat);
    EXPECT_EQ(o.slice, (std::array<int32_t, 3>{3, 0, 12}));
    EXPECT_EQ(o.width, 640);
    EXPECT_EQ(o.height, 10);
}

// Calls the parser directly, so no process is started and no file needs to exist.
TEST(ExportOptions, ErrorsAreTheWholeLine) {
    const std::string sides = "--size expects WxH with sides of 1 to 8192 pixels, not ";
    const std::string three = "--slice expects three grid indices IX,IY,IZ, not ";
    // Each row breaks one rule. 2147483648 is one above the largest int32_t and must be refused,
    // not wrapped to a negative index; 8193 is one above the longest side. "--scale lin" followed
    // by "--scale=db" counts as given twice although the spellings differ.
    const struct {
        std::vector<std::string> args;
        std::string says; // between "vireo --export-image: " and " (see vireo --help)"
    } cases[] = {
        {{}, "expected OUT and FILE"},
        {{"out.png"}, "expected OUT and FILE"},
        {{"out.png", "in.vrd", "more"}, "unexpected argument more"},
        {{"out.png", "in.vrd", "--colour", "red"}, "unknown option --colour"},
        {{"out.png", "in.vrd", "-v"}, "unknown option -v"},
        {{"out.png", "in.vrd", "--view"}, "--view needs a value"},
        {{"out.png", "in.vrd", "--view", "4d"}, "--view expects 3d or 2d, not \"4d\""},
        {{"out.png", "in.vrd", "--projection", "z"}, "--projection expects x or y, not \"z\""},
        {{"out.png", "in.vrd", "--field", "he"}, "--field expects e or h, not \"he\""},
        {{"out.png", "in.vrd", "--field", "eh"}, "--field eh needs --scale exposure"},
        {{"out.png", "in.vrd", "--scale", "log"},
         "--scale expects lin, db, dbuv or exposure, not \"log\""},
        {{"out.png", "in.vrd", "--mode", "3d"},
         "--mode expects pattern, grid, top or flat, not \"3d\""},
        {{"out.png", "in.vrd", "--normalized=yes"}, "--normalized takes no value"},
        {{"out.png", "in.vrd", "--scale", "lin", "--scale=db"}, "--scale is given twice"},
        {{"out.png", "in.vrd", "--slice", "1,2"}, three + "\"1,2\""},
        {{"out.png", "in.vrd", "--slice", "1,2,3,4"}, three + "\"1,2,3,4\""},
        {{"out.png", "in.vrd", "--slice", "1,,3"}, three + "\"1,,3\""},
        {{"out.png", "in.vrd", "--slice", "1.5,2,3"}, three + "\"1.5,2,3\""},
        {{"out.png", "in.vrd", "--slice", "2147483648,0,0"}, three + "\"2147483648,0,0\""},
        {{"out.png", "in.vrd", "--size", "640"}, sides + "\"640\""},
        {{"out.png", "in.vrd", "--size", "0x10"}, sides + "\"0x10\""},
        {{"out.png", "in.vrd", "--size", "10x0"}, sides + "\"10x0\""},
        {{"out.png", "in.vrd", "--size", "8193x10"}, sides + "\"8193x10\""},
        {{"out.png", "in.vrd", "--size", "10x8193"}, sides + "\"10x8193\""},
        {{"out.png", "in.vrd", "--size", "64x-1"}, sides + "\"64x-1\""},
        {{"out.png", "in.vrd", "--size", "64x48px"}, sides + "\"64x48px\""},
        {{"out.png", "in.vrd", "--size", "x48"}, sides + "\"x48\""},
    };
    for (const auto& c : cases) {
        ExportOptions o;
        std::string error;
        EXPECT_FALSE(parseExportArguments(c.args, o, error)) << c.says;
        // The whole line is compared, so prefix and help hint are written once here and each row
        // holds only its own part.
        EXPECT_EQ(error, "vireo --export-image: " + c.says + " (see vireo --help)");
    }
}

TEST(ExportOptions, SizesAndSlicesAtTheirBounds) {
    // Both ends of 1 .. 8192 are allowed, on each side alone and on both together; 0 and 8193 are
    // among the errors above.
    const struct {
        const char* size;
        int w, h;
    } sizes[] = {
        {"1x1", 1, 1}, {"8192x1", 8192, 1}, {"1x8192", 1, 8192}, {"8192x8192", 8192, 8192}};
    for (const auto& c : sizes) {
        ExportOptions o;
        std::string error;
        ASSERT_TRUE(parseExportArguments({"o.png", "in.vrd", "--size", c.size}, o, error)) << error;
        EXPECT_EQ(o.width, c.w) << c.size;
        EXPECT_EQ(o.height, c.h) << c.size;
    }
    // Whether an index lies in the grid is known only after the load.
    ExportOptions o;
    std::string error;
    // 2147483647 is the largest int32_t and parses, as does -1. A negative index is turned down
    // only after the load, with the grid's range in the message, as the export failures below
    // show.
    ASSERT_TRUE(parseExportArguments({"o.png", "in.vrd", "--slice", "2147483647,-1,0"}, o, error))
        << error;
    EXPECT_EQ(o.slice, (std::array<int32_t, 3>{2147483647, -1, 0}));
}

// Starts the program directly, since the text to check is on standard output and not in the error
// text that ExportRun keeps.
TEST(ExportHelp, ListsEveryOption) {
    QProcess p;
    p.start(QString(VIREO_BINARY_DIR) + "/vireo", {"--help"});
    // False when the program could not start or has not ended within 20 seconds.
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString help = QString::fromUtf8(p.readAllStandardOutput());
    // A search for parts of the text: the scale entry also matches when the help lists further
    // scales after dbuv.
    for (const char* option : {"--export-image OUT FILE", "--view 3d|2d", "--projection x|y",
                               "--field e|h", "--scale lin|db|dbuv", "--normalized",
                               "--mode pattern|grid|top|flat", "--slice IX,IY,IZ", "--size WxH"})
        EXPECT_TRUE(help.contains(option)) << option;
    p.start(QString(VIREO_BINARY_DIR) + "/vireo", {"--version"});
    ASSERT_TRUE(p.waitForFinished(20000));
    // The compiler joins the three literals, so VIREO_VERSION must be a quoted string. The version
    // line has to be the whole output.
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), "vireo " VIREO_VERSION "\n");
}

// A failed export prints the whole reason in one line and does nothing before it: an option
// that does not fit is reported before the file is read, and an old picture stays as it was.
TEST(ExportImage, FailuresExitOneWithTheWholeLine) {
    const auto dir = appTempDir("export-errors");
    const QString single = tempPath(dir, "single.vrd"); // E only, one Z level, 4 x 3
    // A single Z level of 4 x 3 points without H is enough to trigger the refusals of "--field h",
    // "--mode flat" and Z index 1.
    writeVrd(single.toStdString(), 4, 3, 1);
    const QString bad = tempPath(dir, "bad.vrd");
    std::ofstream(bad.toStdString(), std::ios::binary) << std::string(300, '\x07');
    const QString badH = tempPath(dir, "badh.vrd"); // kind 3, the file ends inside H
    writeVrd(badH.toStdString(), 4, 3, 1, 100, true);
    // Header 240, then 12 points of 80 bytes for E, then 40 bytes: half of the first H record.
    // That makes the 1240 bytes of the message, while the full file has 240 + 2 * 12 * 80 = 2160.
    std::filesystem::resize_file(badH.toStdString(), 240 + 12 * 80 + 40);
    // A folder in the place of the picture. It does not count in the final check, which lists
    // files only: the three data files and out.png make four.
    std::filesystem::create_directories(dir / "taken.png");
    const QString out = tempPath(dir, "out.png");
    const QString missing = tempPath(dir, "missing.vrd");
    const QString noDir = tempPath(dir, "no/such/dir/out.png"), taken = tempPath(dir, "taken.png");
    const QByteArray old = "the old picture";
    const QString usage = " (see vireo --help)\n";
    // The data kind in the row for bad.vrd follows from its content: four bytes of 7 read as one
    // integer are 0x07070707 = 117901063. The rows that pair a wrong option with a missing or bad
    // file expect the option's message, which proves the order of the checks.
    const struct {
        QStringList args;
        QString err;
    } cases[] = {
        {{out, missing}, missing + ": cannot open the file (No such file or directory)\n"},
        {{out, bad}, bad + ": unknown data kind 117901063 (expected 1, 2 or 3)\n"},
        {{out, badH}, badH + ": the file holds 1240 bytes but its header announces 2160\n"},
        {{out, single, "--colour", "red"}, "vireo --export-image: unknown option --colour" + usage},
        // Options are checked before anything is read.
        {{out, missing, "--size", "0x10"},
         "vireo --export-image: --size expects WxH with sides of 1 to 8192 pixels, not \"0x10\"" +
             usage},
        {{out, bad, "--view", "4d"},
         "vireo --export-image: --view expects 3d or 2d, not \"4d\"" + usage},
        // Slice indices one past the last index of each axis, and below the first.
        {{out, single, "--slice", "4,0,0"},
         single + ": slice index 4 is outside the grid (X has 4 points, 0 .. 3)\n"},
        {{out, single, "--slice", "0,3,0"},
         single + ": slice index 3 is outside the grid (Y has 3 points, 0 .. 2)\n"},
        {{out, single, "--slice", "0,-1,0"},
         single + ": slice index -1 is outside the grid (Y has 3 points, 0 .. 2)\n"},
        {{out, single, "--slice", "0,0,1"},
         single + ": slice index 1 is outside the grid (Z has 1 point, 0 .. 0)\n"},
        {{out, single, "--field", "h"}, single + ": no H field in the file\n"},
        {{out, single, "--mode", "flat"}, single + ": --mode flat needs more than one Z level\n"},
        // Pictures that cannot be written.
        {{noDir, single}, noDir + ": cannot create the file (No such file or directory)\n"},
        {{taken, single}, taken + ": cannot replace a folder (Is a directory)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        {
            // The inner block closes the file, so the old content is on disk before the command
            // starts.
            QFile f(out);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        const ExportRun r = exportImage(c.args);
        // EXPECT and not ASSERT, so one wrong message does not hide the remaining rows.
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err.toStdString(), c.err.toStdString());
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), old);
    }
    // Nothing but the fixtures and the old picture is left behind: no temporary files.
    EXPECT_EQ(QDir(QString::fromStdString(dir.string())).entryList(QDir::Files).size(), 4);
}

// The last index of every axis is a slice like any other, in 3D and in the 2D plot.
TEST(ExportImage, SliceAtTheLastIndexOfEachAxis) {
    const auto dir = appTempDir("export-last");
    const QString file = tempPath(dir, "eh.vrd"); // 4 x 3 x 2, E and H
    // With 4 x 3 x 2 points the last indices are 3,2,1. The second Z level is also what "--mode
    // flat" needs, and the H field is used by the flat row.
    writeVrd(file.toStdString(), 4, 3, 2, 100, true);
    const struct {
        const char* name;
        QStringList args;
    } cases[] = {
        {"3d", {"--slice", "3,2,1"}},
        {"2d-x", {"--view", "2d", "--slice", "3,2,1"}},
        {"2d-y", {"--view", "2d", "--projection", "y", "--slice", "3,2,1"}},
        {"flat", {"--mode", "flat", "--field", "h", "--slice", "3,2,1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = tempPath(dir, (std::string(c.name) + ".png").c_str());
        const ExportRun r = exportImage(QStringList{out, file} + c.args);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        // A successful run prints nothing to the error output.
        EXPECT_EQ(r.err.toStdString(), "");
        const QImage img(out);
        // Background, frame and text in grey have a saturation near 0, so the threshold counts
        // only clearly coloured pixels.
        int coloured = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                coloured += img.pixelColor(x, y).saturation() > 100;
        EXPECT_GT(coloured, 200); // a surface or a curve, not an empty frame
    }
}

// Both views write to the same path, so the second run also replaces an existing picture. A
// picture of the right size could still be blank, hence the count of coloured pixels.
TEST(ExportImage, SizeOptionSetsThePicture) {
    const auto dir = appTempDir("export-size");
    for (const char* view : {"3d", "2d"}) {
        SCOPED_TRACE(view);
        const QString out = tempPath(dir, "small.png");
        const ExportRun r = exportImage({out, kDipole, "--view", view, "--size", "320x200"});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        const QImage img(out);
        EXPECT_EQ(img.size(), QSize(320, 200));
        int coloured = 0; // the surface or the curve, not only background and frame
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                // Saturation runs from 0 to 255; greys are 0, whatever their brightness.
                const QColor c = img.pixelColor(x, y);
                coloured += c.saturation() > 100;
            }
        EXPECT_GT(coloured, 200);
    }
}

// The smallest picture and the longest side the command allows.
TEST(ExportImage, PicturesAtTheSizeBounds) {
    const auto dir = appTempDir("export-bounds");
    // One long side with a short one reaches the limit while the picture stays small: 8192 x 2 is
    // 16384 pixels. Each view is tried at 1x1 and with one long side.
    const struct {
        const char* view;
        const char* size;
        QSize want;
    } cases[] = {
        {"3d", "1x1", {1, 1}},
        {"2d", "1x1", {1, 1}},
        {"3d", "8192x2", {8192, 2}},
        {"2d", "2x8192", {2, 8192}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.view) + " " + c.size);
        const QString out = tempPath(dir, "p.png");
        const ExportRun r = exportImage({out, kDipole, "--view", c.view, "--size", c.size});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        // Only the size is checked, as a picture one or two pixels wide or high has little room
        // for a recognisable curve or surface.
        EXPECT_EQ(QImage(out).size(), c.want);
    }
}

TEST(ExportImage, BmpHeaderAndPixels) {
    // Width 3 makes rows of 6 bytes, which need padding, and two rows are enough to show their
    // order.
    QImage img(3, 2, QImage::Format_RGB32);
    img.setPixel(0, 0, qRgb(255, 0, 0));
    img.setPixel(1, 0, qRgb(0, 255, 0));
    img.setPixel(2, 0, qRgb(0, 0, 255));
    img.setPixel(0, 1, qRgb(255, 255, 255));
    // The smallest levels that survive 5, 6 and 5 bits: 8 >> 3, 4 >> 2 and 8 >> 3 are each 1,
    // giving 1 << 11 | 1 << 5 | 1 = 0x0821. The next pixel, one level lower in each channel,
    // becomes 0.
    img.setPixel(1, 1, qRgb(8, 4, 8));
    img.setPixel(2, 1, qRgb(7, 3, 7));
    const QByteArray b = encodeBmp16(img);
    // BMP numbers are little-endian. The cast to uchar matters because a char of 0x80 or more may
    // be negative and would fill the upper bits.
    auto u16 = [&b](int at) { return unsigned(uchar(b[at])) | unsigned(uchar(b[at + 1])) << 8; };
    auto u32 = [&](int at) { return u16(at) | u16(at + 2) << 16; };
    // The 66 bytes before the pixels are the file header of 14, the info header of 40 and three
    // colour masks of 4 each.
    ASSERT_EQ(b.size(), 66 + 2 * 8); // rows of 6 bytes padded to 8
    EXPECT_EQ(b.left(2), "BM");
    EXPECT_EQ(u32(2), 82u);  // file size
    EXPECT_EQ(u32(10), 66u); // pixel offset
    EXPECT_EQ(u32(14), 40u); // BITMAPINFOHEADER
    EXPECT_EQ(u32(18), 3u);
    EXPECT_EQ(u32(22), 2u); // bottom-up
    EXPECT_EQ(u16(26), 1u);
    EXPECT_EQ(u16(28), 16u);
    EXPECT_EQ(u32(30), 3u); // BI_BITFIELDS
    // Size of the pixel data alone: two padded rows of 8 bytes.
    EXPECT_EQ(u32(34), 16u);
    // The masks for red, green and blue follow the info header, at 14 + 40 = 54.
    EXPECT_EQ(u32(54), 0xF800u);
    EXPECT_EQ(u32(58), 0x07E0u);
    EXPECT_EQ(u32(62), 0x001Fu);
    const unsigned bottomRow[] = {0xFFFF, 0x0821, 0x0000}, topRow[] = {0xF800, 0x07E0, 0x001F};
    for (int x = 0; x < 3; ++x) {
        // The file starts with the bottom row at 66; the top row follows one padded row later, at
        // 74.
        EXPECT_EQ(u16(66 + 2 * x), bottomRow[x]) << x;
        EXPECT_EQ(u16(74 + 2 * x), topRow[x]) << x;
    }
    EXPECT_EQ(u16(72), 0u);                         // padding
    const QImage back = QImage::fromData(b, "BMP"); // Qt widens 5 and 6 bits by shifting
    ASSERT_EQ(back.size(), img.size());
    // Full red is 31 in 5 bits and comes back as 31 << 3 = 0xF8; full green, 63 in 6 bits, as 63
    // << 2 = 0xFC.
    EXPECT_EQ(back.pixel(0, 0) & 0xFFFFFF, 0xF80000u);
    EXPECT_EQ(back.pixel(2, 0) & 0xFFFFFF, 0x0000F8u);
    EXPECT_EQ(back.pixel(0, 1) & 0xFFFFFF, 0xF8FCF8u);
}

TEST(ExportImage, FailedPictureWriteSaysWhyAndKeepsTheOldFile) {
    const auto dir = appTempDir("export-full");
    // Colours that change from pixel to pixel keep the PNG from shrinking below the limit set
    // further down. The BMP is far above it in any case: 66 + 512 * 256 bytes.
    QImage img(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgb((x * 7919) % 256, (y * 104729) % 256, (x * y) % 256));
    // A file size limit stands in for a full disk.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    // A write past the limit sends SIGXFSZ, which by default ends the process. With the signal
    // ignored the write fails with an error instead, and that is what the test needs.
    rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = 4096;
    for (const char* name : {"full.png", "full.bmp"}) {
        SCOPED_TRACE(name);
        const QString path = tempPath(dir, name);
        // The temporary stream is closed at the end of this statement, so "old" is in the file
        // before the limit applies.
        std::ofstream(path.toStdString()) << "old";
        std::string error;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        // The limit holds for the whole process, so it covers just this call and is lifted before
        // the checks, which may write output of their own.
        const bool ok = writeImageFile(img, path, error);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_FALSE(ok);
        EXPECT_NE(error.find(name), std::string::npos) << error;
        // The system's text for EFBIG; it shows that the reason of the failed write reaches the
        // caller.
        EXPECT_NE(error.find("File too large"), std::string::npos) << error;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The old content is intact, so a failed write must not have opened the target for
        // truncation.
        EXPECT_EQ(f.readAll(), "old");
    }
    std::signal(SIGXFSZ, previous);
}

TEST(ExportImage, BmpIsThePictureIn16Bits) {
    const auto dir = appTempDir("export-bmp");
    // Mixed-case endings, so the choice of the format must not depend on the case of the file
    // name.
    const QString png = tempPath(dir, "p.PNG"), bmp = tempPath(dir, "p.Bmp");
    ASSERT_EQ(exportImage({png, kDipole, "--size", "101x60"}).code, 0);
    // A second run draws the picture anew, so the comparison also needs two runs with equal
    // arguments to give equal pixels.
    ASSERT_EQ(exportImage({bmp, kDipole, "--size", "101x60"}).code, 0);
    QFile f(bmp);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.readAll();
    const QImage ref(png, "PNG");
    ASSERT_EQ(ref.size(), QSize(101, 60));
    // 101 pixels take 202 bytes, padded to 204 as rows end on a multiple of 4.
    ASSERT_EQ(b.size(), 66 + 204 * 60);
    ASSERT_EQ(b.left(2), "BM");
    auto u16 = [&b](qsizetype at) {
        return unsigned(uchar(b[at])) | unsigned(uchar(b[at + 1])) << 8;
    };
    // Counted instead of checked one by one, so a broken encoder gives one failure and not up to
    // 6060.
    int wrong = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 101; ++x) {
            const QRgb p = ref.pixel(x, y);
            // Red in the top 5 bits, green in the middle 6, blue in the low 5; the low bits are
            // cut off, not rounded.
            const unsigned want = unsigned(qRed(p) >> 3) << 11 | unsigned(qGreen(p) >> 2) << 5 |
                                  unsigned(qBlue(p) >> 3);
            // Rows are stored bottom-up: picture row 59 starts at byte 66, row 0 at 66 + 59 * 204
            // = 12102.
            wrong += u16(66 + (59 - y) * 204 + 2 * x) != want;
        }
    EXPECT_EQ(wrong, 0);
}

// Ties the two constants to the window's layout: a change to the form that resizes the panel needs
// new constants, or an export without --size no longer matches the window.
TEST(ExportImage, DefaultSizeIsTheViewPanelOfADefaultWindow) {
    auto w = openWindow();
    EXPECT_EQ(w->size(), QSize(660, 480));
    EXPECT_EQ(w->VRGLPan->size(), QSize(kDefaultExportWidth, kDefaultExportHeight));
}

// The command's picture equals, pixel for pixel, what the window shows after the same clicks.
TEST(ExportImage, SameAsTheWindow) {
    using Drive = std::function<void(TVireoForm&)>;
    // Each row pairs the command's options with the clicks that lead the window to the same state.
    // The first has neither, so it compares the defaults of both. Rows without a size of their own
    // use the default window.
    const struct {
        const char* name;
        QStringList args;
        Drive drive;
        QSize window = {660, 480};
    } cases[] = {
        {"pattern-db", {}, [](TVireoForm&) {}},
        {"grid", {"--mode", "grid"}, [](TVireoForm& w) { w.Vp3->trigger(); }},
        {"top", {"--mode", "top"}, [](TVireoForm& w) { w.Vp2->trigger(); }},
        {"flat-slices",
         {"--mode", "flat", "--slice", "10,30,2"},
         [](TVireoForm& w) {
             // The sliders move before the flat mode is switched on, while the command gets both
             // at once.
             w.XSliceTB->setValue(10);
             w.YSliceTB->setValue(30);
             w.ZSliceTB->setValue(2);
             click(w.FlatCB);
         }},
        {"lin", {"--scale", "lin"}, [](TVireoForm& w) { click(w.ScaleRG->button(0)); }},
        {"lin-normalized-h",
         {"--field", "h", "--scale", "lin", "--normalized"},
         [](TVireoForm& w) {
             // Button 0 of the scale group stands for "lin" and button 2 for "dbuv"; button 1 of
             // the field group is H. The order of the clicks must not matter to the final picture.
             click(w.ScaleRG->button(0));
             click(w.NormalCB);
             click(w.FielRG->button(1));
         }},
        {"dbuv-h",
         {"--field", "h", "--scale", "dbuv"},
         [](TVireoForm& w) {
             click(w.FielRG->button(1));
             click(w.ScaleRG->button(2));
         }},
        {"larger-window",
         {"--mode", "grid", "--slice", "0,49,4"},
         [](TVireoForm& w) {
             w.ZSliceTB->setValue(4);
             w.XSliceTB->setValue(0);
             w.YSliceTB->setValue(49);
             w.Vp3->trigger();
         },
         {900, 640}},
        {"2d-x", {"--view", "2d"}, [](TVireoForm& w) { click(w.SliceCB); }},
        {"2d-y-h-slices",
         {"--view", "2d", "--projection", "y", "--field", "h", "--slice", "12,7,3"},
         [](TVireoForm& w) {
             // One slider moves before the 2D view opens and two after it, so the plot has to take
             // up indices set at either time.
             w.YSliceTB->setValue(7);
             click(w.SliceCB);
             click(w.SliceYRB);
             w.XSliceTB->setValue(12);
             w.ZSliceTB->setValue(3);
             click(w.FielRG->button(1));
         }},
        {"2d-lin-normalized",
         {"--view", "2d", "--scale", "lin", "--normalized"},
         [](TVireoForm& w) {
             click(w.SliceCB);
             click(w.ScaleRG->button(0));
             click(w.NormalCB);
         }},
        {"2d-dbuv-larger",
         {"--view", "2d", "--scale", "dbuv"},
         [](TVireoForm& w) {
             click(w.SliceCB);
             click(w.ScaleRG->button(2));
         },
         {900, 640}},
    };
    const auto dir = appTempDir("export-same");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each row, so no click of the row before carries over.
        auto w = openWindow();
        w->resize(c.window);
        w->FileOpen1Accept(kDipole);
        ASSERT_TRUE(fieldStore().anyLoaded) << w->LastMessage.toStdString();
        // The panel has its final size only once the resize timer has run out; a picture taken
        // earlier could have another size.
        ASSERT_TRUE(waitFor([&] { return !w->ResizeTimer->isActive(); }));
        c.drive(*w);
        // The list is searched for an element equal to "2d", so the options decide which picture
        // of the window is compared.
        const bool twoD = c.args.contains("2d");
        EXPECT_EQ(w->Mode2D, twoD);
        const QSize size = w->VRGLPan->size();
        // The 2D plot is a bitmap of its own, while the 3D view has to be read back from the
        // OpenGL framebuffer.
        const QImage shown = twoD ? w->Img->bitmap : w->VRGLPan->grabFramebuffer();
        ASSERT_EQ(shown.size(), size);

        const QString out = tempPath(dir, (std::string(c.name) + ".png").c_str());
        QStringList args = {out, kDipole};
        args += c.args;
        // At the default window size --size is left out, so these rows also test the default. The
        // larger windows pass the size their panel really has, not the window's 900 x 640.
        if (c.window != QSize(660, 480))
            args += {"--size", QString("%1x%2").arg(size.width()).arg(size.height())};
        const ExportRun r = exportImage(args);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        // No tolerance: one differing pixel fails the row, and -1 for a wrong size does too. The
        // row's name goes into the names of the kept pictures.
        EXPECT_EQ(differingPixels(shown, QImage(out), c.name), 0);
    }
}
