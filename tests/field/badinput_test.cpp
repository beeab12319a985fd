// Files that are malformed, never end or do not fit in memory: each is refused with a message
// that names the file, and the store stays as it was.
#include "csvtable.h"
#include "loadfile.h"
#include "memory.h"
#include "testutil.h"
#include "textimport.h"
#include "vrdfile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A store with one E set, to see that a failed load leaves it alone.
FieldStore loadedStore() {
    FieldStore s;
    fillSet(s.e, makeGrid(2, 2, 1), 7.0);
    s.anyLoaded = true;
    makeSetCurrent(s, false);
    return s;
}

void expectUnchanged(const FieldStore& s) {
    EXPECT_TRUE(s.e.loaded);
    EXPECT_FALSE(s.h.loaded);
    EXPECT_EQ(s.e.points.size(), 4u);
    EXPECT_EQ(s.e.max, 10.0);
    EXPECT_EQ(s.currentGrid.nx, 2);
}

// A kind-1 header for `grid` announcing `count` points, followed by `records` zero records.
std::string vrdBytes(const GridSpec& grid, int32_t count, std::size_t records, int32_t kind = 1,
                     double power = 100) {
    VrdHeader h;
    h.kind = kind;
    h.grid = grid;
    h.power = power;
    h.pointCount = count;
    std::string b(sizeof h + records * sizeof(FieldPoint), '\0');
    std::memcpy(b.data(), &h, sizeof h);
    return b;
}

// Loads `path` into a loaded store: false, a message naming the file and saying `says`, and the
// store unchanged.
void expectRefused(const fs::path& path, const std::string& says) {
    SCOPED_TRACE(path.string());
    FieldStore s = loadedStore();
    std::string error;
    EXPECT_FALSE(loadFieldFile(s, path.string(), error));
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
    EXPECT_NE(error.find(says), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    expectUnchanged(s);
}

} // namespace

TEST(BadInput, CountsThatOverflowAreNotTakenForASmallGrid) {
    const struct {
        int32_t nx, ny, nz;
        int64_t total;
    } cases[] = {
        {3, 2, 2, 12},
        {0, 5, 5, 0},
        {1 << 21, 1 << 21, 1 << 21, INT64_MAX},
        {925832047, 1394715261, 2147483643, INT64_MAX}, // the product is 1 modulo 2^64
        {INT32_MAX, INT32_MAX, 1, int64_t{INT32_MAX} * INT32_MAX},
    };
    for (const auto& c : cases) {
        GridSpec g = makeGrid(c.nx, c.ny, c.nz);
        EXPECT_EQ(g.pointTotal(), c.total) << c.nx << " x " << c.ny << " x " << c.nz;
    }
    const auto dir = tempDir("bad-overflow");
    writeFileBytes(dir / "wrap.vrd", vrdBytes(makeGrid(925832047, 1394715261, 2147483643), 1, 1));
    expectRefused(dir / "wrap.vrd", "does not equal the grid's 925832047 x 1394715261");
}

TEST(BadInput, NonFiniteHeaderValuesAreRefused) {
    const auto dir = tempDir("bad-nan");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double GridSpec::*field;
        const char* name;
    } axes[] = {
        {&GridSpec::xStart, "X start"}, {&GridSpec::xStop, "X stop"},
        {&GridSpec::yStart, "Y start"}, {&GridSpec::yStop, "Y stop"},
        {&GridSpec::zStart, "Z start"}, {&GridSpec::zStop, "Z stop"},
    };
    for (const auto& a : axes)
        for (double bad : {nan, -inf}) {
            GridSpec g = makeGrid(2, 2, 1);
            g.*a.field = bad;
            writeFileBytes(dir / "nan.vrd", vrdBytes(g, 4, 8, 3));
            expectRefused(dir / "nan.vrd",
                          std::string("the header's ") + a.name + " is not a finite number");
        }
    writeFileBytes(dir / "power.vrd", vrdBytes(makeGrid(2, 2, 1), 4, 4, 1, inf));
    expectRefused(dir / "power.vrd", "the header's power is not a finite number");
}

TEST(BadInput, ASaveNeverDropsASetWithoutSayingSo) {
    const auto dir = tempDir("bad-drop");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        GridSpec e, h;
        int32_t kind;
        bool warned;
    } cases[] = {
        {"one grid", makeGrid(3, 2, 1), makeGrid(3, 2, 1), 3, false},
        {"other grids", makeGrid(3, 2, 1), makeGrid(3, 2, 1, -1, 1, -1, 1, 0, 2), 1, true},
        {"a NaN axis", makeGrid(3, 2, 1, nan), makeGrid(3, 2, 1, nan), 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FieldStore s;
        fillSet(s.e, c.e, 1);
        fillSet(s.h, c.h, 2);
        s.anyLoaded = true;
        const SaveResult r = saveVrdFile(s, (dir / "both.vrd").string());
        ASSERT_EQ(r.status, SaveStatus::Saved) << r.error;
        int32_t kind = 0;
        std::memcpy(&kind, fileBytes(dir / "both.vrd").data(), 4);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(!r.warning.empty(), c.warned) << r.warning;
        if (c.warned) {
            EXPECT_NE(r.warning.find("both.vrd: only the E field was saved"), std::string::npos)
                << r.warning;
        }
    }
}

TEST(BadInput, FilesThatAreNotRegularAreRefusedOrReadWithABound) {
    const auto dir = tempDir("bad-stream");
    // A FIFO without a writer, as a .vrd file: refused at once, not waited for.
    ASSERT_EQ(::mkfifo((dir / "pipe.vrd").c_str(), 0600), 0);
    expectRefused(dir / "pipe.vrd", "not a regular file");
    expectRefused("/dev/zero", "not a regular file"); // no extension: taken for a report

    // A device, as a report and as a table: refused before a byte is read (with the stream
    // bound far above what the test waits for).
    fs::create_symlink("/dev/zero", dir / "zero.out");
    fs::create_symlink("/dev/zero", dir / "zero.csv");
    fs::create_symlink("/dev/urandom", dir / "random.csv");
    for (const char* name : {"zero.out", "zero.csv", "random.csv"})
        expectRefused(dir / name, "not a regular file (a device or a socket)");

    // A pipe that never ends is read up to the bound, then refused.
    setStreamReadLimit(1 << 20);
    ASSERT_EQ(::mkfifo((dir / "endless.out").c_str(), 0600), 0);
    std::atomic<bool> stop{false};
    // Opened for reading and writing, without blocking: the pipe has a writer from the start,
    // and the writer never waits on a full pipe for ever.
    const int writeEnd = ::open((dir / "endless.out").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writeEnd, 0);
    std::thread endless([&] {
        const std::string block(1 << 16, ' ');
        while (!stop)
            if (::write(writeEnd, block.data(), block.size()) < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    expectRefused(dir / "endless.out", "does not end within 1.0 MB");
    stop = true;
    endless.join();
    ::close(writeEnd);
    setStreamReadLimit(0);

    // A table fed through a FIFO loads as from a file.
    ASSERT_EQ(::mkfifo((dir / "fed.csv").c_str(), 0600), 0);
    const std::string table = fileBytes(fs::path(VIREO_FIXTURES) / "table_e.csv");
    std::thread writer([&] {
        const int fd = ::open((dir / "fed.csv").c_str(), O_WRONLY);
        if (fd >= 0) {
            EXPECT_EQ(::write(fd, table.data(), table.size()), ssize_t(table.size()));
            ::close(fd);
        }
    });
    FieldStore fromPipe, fromFile;
    std::string error;
    const bool ok = importCsvFile(fromPipe, (dir / "fed.csv").string(), error);
    writer.join();
    ASSERT_TRUE(ok) << error;
    ASSERT_TRUE(loadFieldFile(fromFile, std::string(VIREO_FIXTURES) + "/table_e.csv", error));
    ASSERT_EQ(fromPipe.e.points.size(), fromFile.e.points.size());
    EXPECT_EQ(std::memcmp(fromPipe.e.points.data(), fromFile.e.points.data(),
                          fromFile.e.points.size() * sizeof(FieldPoint)),
              0);
}

TEST(BadInput, FilesLargerThanMemoryAreAMessageNamingTheSize) {
    const auto dir = tempDir("bad-memory");
    // A sparse kind-3 file whose header and size agree on 2^31 - 1 points per set.
    const int32_t n = INT32_MAX;
    const fs::path big = dir / "big.vrd";
    writeFileBytes(big, vrdBytes(makeGrid(n, 1, 1), n, 0, 3));
    if (::truncate(big.c_str(), off_t(240 + 2 * uint64_t(n) * 80)) != 0)
        GTEST_SKIP() << "no sparse file of 343 GB here";
    expectRefused(big, "not enough memory for 2147483647 points (343 GB)");
    fs::remove(big);

    // A sparse report and table larger than the memory there is (capped here at 64 MB).
    setMemoryCap(64'000'000);
    for (const char* name : {"big.out", "big.csv"}) {
        writeFileBytes(dir / name, "");
        ASSERT_EQ(::truncate((dir / name).c_str(), 100'000'000), 0);
        expectRefused(dir / name, "not enough memory for its 100 MB");
    }
    setMemoryCap(0);
}

TEST(BadInput, ByteCountsInMessages) {
    const struct {
        uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 bytes"},   {1, "1 byte"},         {999, "999 bytes"},          {1000, "1.0 kB"},
        {1999, "1.9 kB"}, {1'000'000, "1.0 MB"}, {343'597'383'520, "343 GB"}, {UINT64_MAX, "18 EB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(byteCountText(c.bytes), c.text) << c.bytes;
    EXPECT_GT(availableMemory(), 0u);
}

TEST(BadInput, TheExtensionIsTheTextFromTheLastDot) {
    const struct {
        const char* name;
        FileFormat format;
        const char* target;
    } cases[] = {
        {".vrd", FileFormat::Vrd, ".vrd"},
        {"/x/.vrd", FileFormat::Vrd, "/x/.vrd"},
        {"/x/.CSV", FileFormat::Csv, "/x/.vrd"},
        {"/x/a.tar.Wzk", FileFormat::Wzk, "/x/a.tar.vrd"},
        {"/x.vrd/report", FileFormat::NecReport, "/x.vrd/report.vrd"},
        {"/x/a.", FileFormat::NecReport, "/x/a.vrd"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatForName(c.name), c.format) << c.name;
        EXPECT_EQ(vrdTargetName(c.name), c.target) << c.name;
    }
}
