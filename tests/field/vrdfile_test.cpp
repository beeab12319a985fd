/*
 * Saves field stores to .vrd files, checks the bytes at fixed offsets, and loads the files back
 * into fresh stores. The layout these tests pin down is a 240-byte header followed by 80-byte
 * point records, with the magnitude at byte 72 of a record and the H set after the E set when both
 * are present. The load tests damage single header fields or records of a good file and expect an
 * exact message and an unchanged store. A change of layout therefore has to be followed in the
 * offsets written out here.
 */
#include "loadfile.h"
#include "testutil.h"
#include "vrdfile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

namespace fs = std::filesystem;

namespace {

// Nothing checks the length, so the caller must know that the bytes reach past off + sizeof(T).
template <class T> T at(const std::string& bytes, std::size_t off) {
    T v;
    std::memcpy(&v, bytes.data() + off, sizeof v);
    return v;
}

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before a caller loads it. An existing file is replaced.
void writeBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// A valid file of a 2 x 2 x 1 grid as raw bytes, ready to be damaged: kind 1, or kind 3 with
// the H records after the E records.
std::string validFile(const fs::path& dir, bool withH = false) {
    // E gets the magnitudes 1 to 4 and H 100 to 103, with power 250; later tests look for some of
    // these numbers.
    FieldStore s;
    fillSet(s.e, makeGrid(2, 2, 1), 1.0);
    if (withH)
        fillSet(s.h, makeGrid(2, 2, 1), 100.0);
    s.anyLoaded = true;
    s.power = 250;
    const auto r = saveVrdFile(s, (dir / "valid.vrd").string());
    EXPECT_EQ(r.status, SaveStatus::Saved);
    // Both kinds go to the same name, so a second call overwrites the first file; callers work on
    // the returned bytes.
    return fileBytes(dir / "valid.vrd");
}

} // namespace

TEST(VrdSave, KindAndLayout) {
    const auto dir = tempDir("save-kind");
    struct Case {
        const char* name;
        bool e, h;
        double hZStop;
        int32_t kind;
        std::size_t size;
    };
    // The grid has 12 points, so one set makes a file of 240 + 960 = 1200 bytes and both sets one
    // of 2160.
    const int n = 3 * 2 * 2;
    const Case cases[] = {
        {"both on one grid", true, true, 1.0, 3, 240 + 160 * n},
        {"grids differ in Z stop", true, true, 1.5, 1, 240 + 80 * n},
        {"only H", false, true, 1.0, 2, 240 + 80 * n},
        {"only E", true, false, 1.0, 1, 240 + 80 * n},
    };
    // The header has room for one grid only. When H stops at Z 1.5 and E at 1.0, the file holds E
    // alone and says kind 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FieldStore s;
        if (c.e)
            fillSet(s.e, makeGrid(3, 2, 2), 10.0);
        if (c.h)
            fillSet(s.h, makeGrid(3, 2, 2, -1, 1, -1, 1, 0, c.hZStop), 1000.0);
        s.anyLoaded = true;
        const auto r = saveVrdFile(s, (dir / "out.txt").string());
        ASSERT_EQ(r.status, SaveStatus::Saved) << r.error;
        // The save replaces the extension it was given, so r.path and not the requested name must
        // be used to find the file.
        EXPECT_EQ(fs::path(r.path).filename(), "out.vrd");
        const std::string b = fileBytes(r.path);
        ASSERT_EQ(b.size(), c.size);
        EXPECT_EQ(at<int32_t>(b, 0), c.kind);
        EXPECT_EQ(at<int32_t>(b, 108), n);
        // The grid starts at byte 8 and its X count lies 32 bytes into it, at byte 40.
        EXPECT_EQ(at<int32_t>(b, 8 + 32), 3);
        // First record after the header: E first whenever E is written.
        EXPECT_EQ(at<double>(b, 240 + 72), c.kind == 2 ? 1000.0 : 10.0);
        if (c.kind == 3) {
            // H starts after all 12 E records, so its first magnitude is at 240 + 960 + 72 = 1272.
            EXPECT_EQ(at<double>(b, 240 + 80 * n + 72), 1000.0);
        }
        // Reserved bytes are zero.
        for (std::size_t i = 112; i < 240; ++i)
            ASSERT_EQ(b[i], 0);
        // Bytes 4 to 7 lie between the kind and the grid, and the next four checked lie inside the
        // grid. Leftover memory there would make files of equal stores differ.
        EXPECT_EQ(at<int32_t>(b, 4), 0);
        EXPECT_EQ(at<int32_t>(b, 8 + 4), 0);
    }
}

// Pieces written in any order make the file a save of the same sets makes, byte for byte; a
// writer not committed leaves the old file alone.
TEST(VrdSave, AWriterInPiecesWritesWhatASaveWrites) {
    // For each kind the same sets are written twice, once by saveVrdFile and once through
    // VrdWriter, and the two files are compared.
    const auto dir = tempDir("save-writer");
    for (int kind : {1, 2, 3}) {
        SCOPED_TRACE(kind);
        FieldStore s;
        if (kind != 2)
            fillSet(s.e, makeGrid(3, 4, 2), 10.0);
        if (kind != 1)
            fillSet(s.h, makeGrid(3, 4, 2), 1000.0);
        s.anyLoaded = true;
        s.power = 40;
        FieldMeta meta;
        meta.amplitude = AmplitudeConvention::Peak;
        meta.frequencyMHz = 145;
        // The writer is handed the same power and meta at commit as the store holds here;
        // otherwise the headers would differ.
        meta.valuesPower = meta.sourcePower = 40;
        s.e.meta = s.h.meta = meta;
        ASSERT_EQ(saveVrdFile(s, (dir / "saved.vrd").string()).status, SaveStatus::Saved);

        const std::string path = (dir / "written.vrd").string();
        // Known old content, so that any write to the target before a commit shows up.
        writeBytes(path, "old");
        {
            // This writer goes out of scope without a commit, which must leave the target as it
            // was.
            VrdWriter w;
            std::string error;
            ASSERT_TRUE(w.open(path, kind, 24, error)) << error;
            w.write(false, 0, s.e.points.data(), 12);
        }
        EXPECT_EQ(fileBytes(path), "old");
        VrdWriter w;
        std::string error;
        ASSERT_TRUE(w.open(path, kind, 24, error)) << error;
        for (std::size_t first : {12u, 0u, 20u}) { // rows out of order
            // The pieces are records 12 to 19, 0 to 11 and 20 to 23: together each of the 24
            // records once, with the start of the file written second.
            const std::size_t count = first == 0 ? 12 : first == 12 ? 8 : 4;
            if (kind != 2) {
                ASSERT_TRUE(w.write(false, first, s.e.points.data() + first, count));
            }
            if (kind != 1) {
                ASSERT_TRUE(w.write(true, first, s.h.points.data() + first, count));
            }
        }
        // With kind 2 the E set was never filled and its grid is empty, so the header's grid has
        // to come from H.
        const GridSpec& g = kind == 2 ? s.h.grid : s.e.grid;
        ASSERT_TRUE(w.commit(g, 40, meta, error)) << error;
        EXPECT_EQ(fileBytes(path), fileBytes(dir / "saved.vrd"));
    }
}

// Byte 96 holds the power. A store whose power is 0 is saved as 100, and any other value tried
// here is kept as it is.
TEST(VrdSave, PowerDefaultsTo100) {
    const auto dir = tempDir("save-power");
    for (double power : {0.0, 250.0}) {
        FieldStore s;
        fillSet(s.e, makeGrid(2, 1, 1), 1.0);
        s.anyLoaded = true;
        s.power = power;
        const auto r = saveVrdFile(s, (dir / "p").string());
        ASSERT_EQ(r.status, SaveStatus::Saved);
        EXPECT_EQ(at<double>(fileBytes(r.path), 96), power == 0 ? 100.0 : power);
    }
}

// Only a dot after the last slash starts an extension: "/x/a.b/c" gains ".vrd" and keeps its
// folder name whole.
TEST(VrdSave, TargetNames) {
    EXPECT_EQ(vrdTargetName("/d/field.out"), "/d/field.vrd");
    EXPECT_EQ(vrdTargetName("/d/field"), "/d/field.vrd");
    EXPECT_EQ(vrdTargetName("/x/a.b/c.b"), "/x/a.b/c.vrd");
    EXPECT_EQ(vrdTargetName("/x/a.b/c"), "/x/a.b/c.vrd");
}

TEST(VrdSave, NothingLoadedWritesNothing) {
    const auto dir = tempDir("save-nothing");
    FieldStore s;
    // A store in which no set is loaded is reported with a status of its own, not as a failure.
    EXPECT_EQ(saveVrdFile(s, (dir / "x.vrd").string()).status, SaveStatus::NothingToSave);
    // A loaded set with an empty grid.
    s.e.loaded = true;
    // The loaded flag alone is not enough: a grid without points must not produce a file with only
    // a header.
    EXPECT_EQ(saveVrdFile(s, (dir / "x.vrd").string()).status, SaveStatus::NothingToSave);
    EXPECT_FALSE(fs::exists(dir / "x.vrd"));
}

TEST(VrdSave, FailedSaveKeepsOldFileAndReports) {
    const auto dir = tempDir("save-fail");
    // Target in a folder that does not exist: reported, nothing left behind.
    FieldStore s;
    fillSet(s.e, makeGrid(2, 2, 1), 1.0);
    s.anyLoaded = true;
    // The folder "missing" is not created on the way; the entry count at the end of the test
    // relies on that too.
    auto r = saveVrdFile(s, (dir / "missing" / "x.vrd").string());
    EXPECT_EQ(r.status, SaveStatus::Failed);
    EXPECT_NE(r.error.find("x.vrd"), std::string::npos);

    // Target is a directory: the rename fails, the directory and its content survive, and the
    // temporary file is gone.
    fs::create_directories(dir / "busy.vrd" / "keep");
    // "busy" becomes "busy.vrd" and so meets the directory made above.
    r = saveVrdFile(s, (dir / "busy").string());
    EXPECT_EQ(r.status, SaveStatus::Failed);
    EXPECT_TRUE(fs::exists(dir / "busy.vrd" / "keep"));
    int entries = 0;
    for (auto& e : fs::directory_iterator(dir)) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1); // only "busy.vrd": no temporary file, no "missing" folder
}

// A save ends in a rename. Renaming straight onto the link would put a plain file in its place and
// leave the real file old, so the save has to reach the link's target and carry over its
// permissions.
TEST(VrdSave, OverAnExistingFileKeepsItsModeAndLink) {
    const auto dir = tempDir("save-mode-link");
    FieldStore s;
    fillSet(s.e, makeGrid(2, 2, 1), 1.0);
    s.anyLoaded = true;
    writeBytes(dir / "real.vrd", "old");
    fs::permissions(dir / "real.vrd", fs::perms::owner_read | fs::perms::owner_write);
    // The link's target is relative, so it is resolved from the link's own folder and not from the
    // working directory.
    fs::create_symlink("real.vrd", dir / "link.vrd");
    const auto r = saveVrdFile(s, (dir / "link.vrd").string());
    ASSERT_EQ(r.status, SaveStatus::Saved) << r.error;
    EXPECT_TRUE(fs::is_symlink(dir / "link.vrd"));
    EXPECT_EQ(fileBytes(dir / "real.vrd").size(), 240u + 4 * 80);
    EXPECT_EQ(fs::status(dir / "real.vrd").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
}

// The 12 points give E the magnitudes 5 to 16 and H 0 to 11, so the expected extremes tell the two
// sets apart.
TEST(VrdLoad, RoundTripKind3) {
    const auto dir = tempDir("load-k3");
    FieldStore src;
    fillSet(src.e, makeGrid(3, 2, 2), 5.0);
    fillSet(src.h, makeGrid(3, 2, 2), 0.0);
    src.anyLoaded = true;
    src.power = 42;
    ASSERT_EQ(saveVrdFile(src, (dir / "k3.vrd").string()).status, SaveStatus::Saved);

    FieldStore s;
    std::string error;
    ASSERT_TRUE(loadFieldFile(s, (dir / "k3.vrd").string(), error)) << error;
    EXPECT_TRUE(s.e.loaded && s.h.loaded && s.anyLoaded);
    // When a file brings both sets, E becomes the current one, and the current maximum, grid and
    // points below are E's.
    EXPECT_FALSE(s.currentIsH);
    EXPECT_EQ(s.pointCount, 12);
    EXPECT_EQ(s.e.points.size(), 12u);
    EXPECT_EQ(s.h.points.size(), 12u);
    EXPECT_EQ(s.power, 42);
    EXPECT_EQ(s.e.max, 16.0);
    EXPECT_EQ(s.e.min, 5.0);
    EXPECT_EQ(s.h.min, 0.0);
    EXPECT_EQ(s.currentMax, 16.0);
    EXPECT_EQ(s.currentGrid.nx, 3);
    ASSERT_EQ(s.currentPoints().size(), 12u);
    EXPECT_EQ(s.currentPoints()[0].magnitude, 5.0);
    // Compares whole records, so that every field of a point is covered and not just the
    // magnitude.
    EXPECT_EQ(std::memcmp(s.h.points.data(), src.h.points.data(), 12 * sizeof(FieldPoint)), 0);
}

TEST(VrdLoad, KindOneKeepsEarlierH) {
    const auto dir = tempDir("load-k1");
    FieldStore onlyE;
    fillSet(onlyE.e, makeGrid(2, 2, 1), 1.0);
    onlyE.anyLoaded = true;
    ASSERT_EQ(saveVrdFile(onlyE, (dir / "e.vrd").string()).status, SaveStatus::Saved);

    // The store starts with H as the current set. Loading a file of E alone must switch to E but
    // leave H and its five points in place.
    FieldStore s;
    fillSet(s.h, makeGrid(5, 1, 1), 7.0);
    s.currentIsH = true;
    std::string error;
    ASSERT_TRUE(loadFieldFile(s, (dir / "e.vrd").string(), error)) << error;
    EXPECT_FALSE(s.currentIsH);
    EXPECT_TRUE(s.h.loaded);
    EXPECT_EQ(s.h.points.size(), 5u); // the other set keeps its own size
    EXPECT_EQ(s.e.points.size(), 4u);
    EXPECT_EQ(s.currentPoints().size(), 4u);
}

TEST(VrdLoad, AllZeroMagnitudes) {
    const auto dir = tempDir("load-zero");
    FieldStore src;
    fillSet(src.e, makeGrid(2, 2, 1), 0.0);
    // fillSet counts the magnitudes up from the base, so they are set to zero by hand. The source
    // set's own maximum stays 3, which means the 0 expected after the load has to come from the
    // records.
    for (auto& p : src.e.points)
        p.magnitude = 0;
    src.anyLoaded = true;
    ASSERT_EQ(saveVrdFile(src, (dir / "z.vrd").string()).status, SaveStatus::Saved);
    FieldStore s;
    std::string error;
    ASSERT_TRUE(loadFieldFile(s, (dir / "z.vrd").string(), error));
    EXPECT_EQ(s.e.max, 0.0);
    EXPECT_EQ(s.e.min, 0.0);
}

TEST(VrdLoad, BadFilesAreRefusedAndStoreUnchanged) {
    const auto dir = tempDir("load-bad");
    const std::string good = validFile(dir);       // 4 E records, 560 bytes
    const std::string both = validFile(dir, true); // 4 E and 4 H records, 880 bytes
    // Copies the good file and overwrites as many bytes as the value's type has. The type
    // therefore matters: an int32_t replaces 4 bytes of the header, a double the 8 of a magnitude.
    auto patch = [](const std::string& from, std::size_t off, auto value) {
        std::string b = from;
        std::memcpy(b.data() + off, &value, sizeof value);
        return b;
    };
    const std::size_t hRecords = 240 + 4 * 80; // where the H set begins in `both`
    struct Case {
        const char* name;
        std::string bytes;
        const char* message; // the whole message after "<path>: "
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Byte 0 is the kind, 108 the point count, 40 and 64 two of the grid counts. Records are
    // numbered from 1 in messages: 240 + 80 + 72 is the magnitude of record 2. Four points of kind
    // 3 need 240 + 8 x 80 = 880 bytes. The huge grid count makes 2 x 1073741824 = 2^31 points, one
    // more than a 32-bit int holds, and must still be reported as a mismatch.
    const Case cases[] = {
        {"kind 0", patch(good, 0, int32_t{0}), "unknown data kind 0 (expected 1, 2 or 3)"},
        {"kind 4", patch(good, 0, int32_t{4}), "unknown data kind 4 (expected 1, 2 or 3)"},
        {"count 0", patch(good, 108, int32_t{0}), "the point count 0 is not positive"},
        {"count negative", patch(good, 108, int32_t{-5}), "the point count -5 is not positive"},
        {"count not the grid's", patch(good, 108, int32_t{3}),
         "the point count 3 does not equal the grid's 2 x 2 x 1"},
        {"grid count 0", patch(good, 8 + 32, int32_t{0}),
         "the grid counts 0 x 2 x 1 are not all positive"},
        {"grid count huge", patch(good, 8 + 56, int32_t{1 << 30}),
         "the point count 4 does not equal the grid's 2 x 1073741824 x 1"},
        {"kind 3 without H records", patch(good, 0, int32_t{3}),
         "the file holds 560 bytes but its header announces 880"},
        {"truncated", good.substr(0, good.size() - 1),
         "the file holds 559 bytes but its header announces 560"},
        {"header only", good.substr(0, 100), "the file is shorter than the 240-byte header"},
        {"header one byte short", good.substr(0, 239),
         "the file is shorter than the 240-byte header"},
        {"NaN magnitude", patch(good, 240 + 80 + 72, nan),
         "point record 2 has a magnitude that is not a finite number"},
        {"infinite magnitude", patch(good, 240 + 72, -inf),
         "point record 1 has a magnitude that is not a finite number"},
        // The H set of a kind-3 file: its records count on from the E set's.
        {"kind 3, first H magnitude infinite", patch(both, hRecords + 72, inf),
         "point record 5 has a magnitude that is not a finite number"},
        {"kind 3, last H magnitude NaN", patch(both, hRecords + 3 * 80 + 72, nan),
         "point record 8 has a magnitude that is not a finite number"},
        {"kind 3, last E magnitude NaN", patch(both, hRecords - 80 + 72, nan),
         "point record 4 has a magnitude that is not a finite number"},
        {"kind 3 ending inside H", both.substr(0, hRecords + 80 + 40),
         "the file holds 680 bytes but its header announces 880"},
        {"kind 3 one byte short", both.substr(0, both.size() - 1),
         "the file holds 879 bytes but its header announces 880"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / "bad.vrd").string();
        writeBytes(path, c.bytes);
        // The store begins with a loaded H set, power 9 and four points, so that a load which
        // changes something before it finds the fault is caught by the checks below.
        FieldStore s;
        fillSet(s.h, makeGrid(4, 1, 1), 3.0);
        s.currentIsH = true;
        s.hasCurrent = true;
        s.anyLoaded = true;
        s.power = 9;
        s.pointCount = 4;
        std::string error;
        EXPECT_FALSE(loadFieldFile(s, path, error));
        EXPECT_EQ(error, path + ": " + c.message);
        EXPECT_FALSE(s.e.loaded);
        EXPECT_TRUE(s.e.points.empty());
        EXPECT_TRUE(s.h.loaded);
        EXPECT_EQ(s.h.grid.nx, 4);
        ASSERT_EQ(s.h.points.size(), 4u);
        // fillSet started at 3, so the fourth point holds 3 + 3 = 6.
        EXPECT_EQ(s.h.points[3].magnitude, 6.0);
        EXPECT_EQ(s.h.max, 6.0);
        EXPECT_TRUE(s.currentIsH);
        EXPECT_EQ(s.power, 9);
        EXPECT_EQ(s.pointCount, 4);
        EXPECT_EQ(s.currentPoints().size(), 4u);
    }
    // The undamaged kind-3 file loads, so the cases above fail for their damage alone.
    writeBytes(dir / "both.vrd", both);
    FieldStore s;
    std::string error;
    ASSERT_TRUE(loadFieldFile(s, (dir / "both.vrd").string(), error)) << error;
    EXPECT_EQ(s.h.points[3].magnitude, 103.0);

    const std::string none = (dir / "none.vrd").string();
    // A file that is not there is reported with the system's own text for the error.
    EXPECT_FALSE(loadFieldFile(s, none, error));
    EXPECT_EQ(error, none + ": cannot open the file (" + std::strerror(ENOENT) + ")");
}

// Start and stop are equal on each axis, so there is no extent to divide by, and the lowest and
// highest magnitudes are the same point's.
TEST(VrdLoad, SinglePointGridOfEachKind) {
    const auto dir = tempDir("load-single");
    for (int kind = 1; kind <= 3; ++kind) {
        SCOPED_TRACE(kind);
        FieldStore src;
        if (kind != 2)
            fillSet(src.e, makeGrid(1, 1, 1, 0.5, 0.5, -2, -2, 3, 3), 2.0);
        if (kind != 1)
            fillSet(src.h, makeGrid(1, 1, 1, 0.5, 0.5, -2, -2, 3, 3), 0.5);
        src.anyLoaded = true;
        const auto r = saveVrdFile(src, (dir / "one.vrd").string());
        ASSERT_EQ(r.status, SaveStatus::Saved) << r.error;
        // One record gives 240 + 80 = 320 bytes, two give 400.
        EXPECT_EQ(fs::file_size(r.path), kind == 3 ? 400u : 320u);
        FieldStore s;
        std::string error;
        ASSERT_TRUE(loadFieldFile(s, r.path, error)) << error;
        EXPECT_EQ(s.e.loaded, kind != 2);
        EXPECT_EQ(s.h.loaded, kind != 1);
        EXPECT_EQ(s.currentIsH, kind == 2);
        ASSERT_EQ(s.currentPoints().size(), 1u);
        EXPECT_EQ(s.currentMax, kind == 2 ? 0.5 : 2.0);
        EXPECT_EQ(s.currentMin, s.currentMax);
        // The view has to follow the grid of the set just loaded, also when that set is H.
        EXPECT_EQ(s.view.nx, 1);
        EXPECT_EQ(s.view.xStart, 0.5);
        EXPECT_EQ(s.view.yStop, -2);
    }
}

// The extension is compared without regard to case. Any other name here, also one with no
// extension or with a dot only in its folder, is taken as a NEC report.
TEST(LoadFile, DispatchByExtension) {
    EXPECT_EQ(formatForName("/a/DATA.VRD"), FileFormat::Vrd);
    EXPECT_EQ(formatForName("t.Csv"), FileFormat::Csv);
    EXPECT_EQ(formatForName("m.wzk"), FileFormat::Wzk);
    EXPECT_EQ(formatForName("report.out"), FileFormat::NecReport);
    EXPECT_EQ(formatForName("noext"), FileFormat::NecReport);
    EXPECT_EQ(formatForName("dir.vrd/file"), FileFormat::NecReport);
}

// A file big enough to be read in several pieces at once: the extremes are those of every
// record, and of faults in several pieces the one reported is the first by record number.
TEST(VrdFile, BigFilesReadInPiecesGiveTheExtremesAndTheFirstFault) {
    const auto dir = tempDir("vrd-pieces");
    const int n = 700 * 700; // E and H: 2 x 37 MB, some pieces of 16 MB each
    FieldStore src;
    fillSet(src.e, makeGrid(700, 700, 1), 1.0);
    fillSet(src.h, makeGrid(700, 700, 1), 1.0);
    for (int i = 0; i < n; ++i) {
        // The multiplication scatters the values over the file. They run from 1 at index 0 to at
        // most 2.000002, so the 5 set below is the only maximum. H runs from 0.5 to 1.476, well
        // above the 0.01 planted in it.
        src.e.points[std::size_t(i)].magnitude = 1 + double((int64_t{i} * 7919) % 1000003) * 1e-6;
        src.h.points[std::size_t(i)].magnitude = 0.5 + double(i % 977) * 1e-3;
    }
    src.e.points[std::size_t(n - 1)].magnitude = 5; // the E maximum in the last piece
    src.h.points[300000].magnitude = 0.01;          // the H minimum in a middle piece
    src.anyLoaded = true;
    const auto r = saveVrdFile(src, (dir / "big.vrd").string());
    ASSERT_EQ(r.status, SaveStatus::Saved) << r.error;
    FieldStore s;
    std::string error;
    ASSERT_TRUE(loadFieldFile(s, r.path, error)) << error;
    EXPECT_EQ(s.e.max, 5);
    EXPECT_EQ(s.e.min, 1);
    EXPECT_EQ(s.h.min, 0.01);
    // 976 is the largest remainder that i % 977 can give.
    EXPECT_EQ(s.h.max, 0.5 + 976e-3);
    ASSERT_EQ(s.h.points.size(), std::size_t(n));
    EXPECT_EQ(s.h.points[300000].magnitude, 0.01);
    EXPECT_EQ(std::memcmp(s.e.points.data(), src.e.points.data(), std::size_t(n) * 80), 0);

    // NaN in H's last piece, in E's second and in E's last: E's second is reported.
    std::string bytes;
    {
        std::ifstream f(r.path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(f), {});
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The indices count from 0 while the message counts from 1, so 250000 is reported as 250001.
    // It lies 20,000,000 bytes into the records, past the first 16 MB. The H fault comes first in
    // this list but last in the file, so neither the order of damage nor the piece that finishes
    // first may decide.
    for (std::size_t record : {std::size_t(2 * n - 3), std::size_t(250000), std::size_t(n - 2)})
        std::memcpy(bytes.data() + 240 + record * 80 + 72, &nan, sizeof nan);
    {
        // The inner block closes the stream, so the damaged bytes are on file before the load.
        std::ofstream f(r.path, std::ios::binary | std::ios::trunc);
        f.write(bytes.data(), std::streamsize(bytes.size()));
    }
    FieldStore t;
    EXPECT_FALSE(loadFieldFile(t, r.path, error));
    EXPECT_EQ(error, r.path + ": point record 250001 has a magnitude that is not a finite number");
}

// The amplitude convention (byte 104), the frequency (112), the feed power of the magnitudes
// (120) and of the source (128) go through a save and a load; files without them (zeros, or
// values out of range in what used to be ignored) read as "not stated".
TEST(VrdFile, HeaderKeepsConventionFrequencyAndPowers) {
    const auto dir = tempDir("meta");
    struct Case {
        const char* name;
        AmplitudeConvention e, h;
        double eMHz, hMHz;
        AmplitudeConvention written;
        double writtenMHz;
    };
    const Case cases[] = {
        {"peak", AmplitudeConvention::Peak, AmplitudeConvention::Peak, 145, 145,
         AmplitudeConvention::Peak, 145},
        {"rms", AmplitudeConvention::Rms, AmplitudeConvention::Rms, 0.12, 0.12,
         AmplitudeConvention::Rms, 0.12},
        {"sets disagree", AmplitudeConvention::Peak, AmplitudeConvention::Rms, 145, 146,
         AmplitudeConvention::NotStated, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FieldStore s;
        fillSet(s.e, makeGrid(2, 2, 1), 1.0);
        fillSet(s.h, makeGrid(2, 2, 1), 1.0);
        // The fields are amplitude, frequency, power of the values and power of the source. The
        // sets differ in the third, 1.5 against 2.5, to show which one the header takes.
        s.e.meta = {c.e, c.eMHz, 1.5, 3100};
        s.h.meta = {c.h, c.hMHz, 2.5, 3100};
        s.anyLoaded = true;
        // Unlike both powers in the meta, so a header that used the store's power in their place
        // would be noticed.
        s.power = 3000;
        const auto r = saveVrdFile(s, (dir / "m.vrd").string());
        ASSERT_EQ(r.status, SaveStatus::Saved);
        const std::string b = fileBytes(r.path);
        EXPECT_EQ(uint8_t(b[104]), uint8_t(c.written));
        EXPECT_EQ(at<double>(b, 112), c.writtenMHz);
        EXPECT_EQ(at<double>(b, 120), 1.5); // the smaller: it can only overstate
        EXPECT_EQ(at<double>(b, 128), 3100.0);
        for (std::size_t i = 136; i < 240; ++i)
            ASSERT_EQ(b[i], 0);
        FieldStore back;
        std::string error;
        ASSERT_TRUE(loadFieldFile(back, r.path, error)) << error;
        // There is one header for both sets, so H comes back with E's 1.5 and not its own 2.5.
        // Where the sets disagreed on convention and frequency, both read as not stated.
        for (const FieldSet* set : {&back.e, &back.h}) {
            EXPECT_EQ(set->meta.amplitude, c.written);
            EXPECT_EQ(set->meta.frequencyMHz, c.writtenMHz);
            EXPECT_EQ(set->meta.valuesPower, 1.5);
            EXPECT_EQ(set->meta.sourcePower, 3100.0);
        }
    }
    // An older file: zeros there; the powers are the header's.
    std::string old = validFile(dir);
    EXPECT_EQ(old[104], 0);
    struct Damage {
        const char* name;
        std::size_t at;
        double value;
        uint8_t byte;
    };
    // An offset of 0 means that no double is patched, only the convention byte. No case can need
    // offset 0 itself, as the kind is stored there.
    const Damage damages[] = {
        {"zeros", 0, 0, 0},
        {"convention 7", 0, 0, 7},
        {"frequency not finite", 112, std::numeric_limits<double>::quiet_NaN(), 0},
        {"negative frequency", 112, -145, 0},
        {"negative values power", 120, -1, 0},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        // Each case starts from the undamaged bytes, so faults do not add up.
        std::string b = old;
        b[104] = char(d.byte);
        if (d.at)
            std::memcpy(b.data() + d.at, &d.value, 8);
        writeBytes(dir / "old.vrd", b);
        FieldStore s;
        std::string error;
        ASSERT_TRUE(loadFieldFile(s, (dir / "old.vrd").string(), error)) << error;
        EXPECT_EQ(s.e.meta.amplitude, AmplitudeConvention::NotStated);
        EXPECT_EQ(s.e.meta.frequencyMHz, 0);
        // The power of 250 that validFile stores in the header stands in for both missing powers.
        EXPECT_EQ(s.e.meta.valuesPower, 250);
        EXPECT_EQ(s.e.meta.sourcePower, 250);
    }
    // A peak amplitude is turned into RMS by 1/sqrt(2), about 0.707. Values with no stated
    // convention get the factor 1, the same as RMS, and so are used unchanged.
    EXPECT_EQ(rmsFactor(AmplitudeConvention::Peak), 1 / std::sqrt(2.0));
    EXPECT_EQ(rmsFactor(AmplitudeConvention::Rms), 1.0);
    EXPECT_EQ(rmsFactor(AmplitudeConvention::NotStated), 1.0);
}
