// The antenna's wires: nec2c's segmentation table, decks segmented by nec2c (moves and
// reflections applied) against ends worked out by hand, and the model record's wires.
#include "antdef.h"
#include "antennageometry.h"
#include "calctest.h"

#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <thread>

namespace {

// Two wires, moved by GM (turned 90 degrees about Z, then shifted by (0, 0.1, 0.5)) and
// reflected by GX in the plane y = 0 with the tags raised by 10. Fed on the reflected wire 2.
constexpr const char* kMovedDeck = "CM moved and reflected\nCE\n"
                                   "GW 1 2 0 0.2 0 0 0.2 1 0.01\n"
                                   "GW 2 1 0.1 0.3 0 0.5 0.3 0 0.02\n"
                                   "GM 0 0 0 0 90 0 0.1 0.5 1\n"
                                   "GX 10 010\n"
                                   "GE 0\n"
                                   "EX 0 12 1 0 1 0\n"
                                   "FR 0 1 0 0 100 0\n"
                                   "RP 0 10 10 1 0 0 10 10\n"
                                   "NE 0 1 1 1 0 0 0 0 0 0\n"
                                   "EN\n";

struct Ends {
    double x1, y1, z1, x2, y2, z2, radius;
    int tag;
};

// Worked by hand: the turn takes (x, y) to (-y, x); the reflection negates y and keeps the
// order of the ends.
const Ends kMovedEnds[] = {
    {-0.2, 0.1, 0.5, -0.2, 0.1, 1.0, 0.01, 1},    {-0.2, 0.1, 1.0, -0.2, 0.1, 1.5, 0.01, 1},
    {-0.3, 0.2, 0.5, -0.3, 0.6, 0.5, 0.02, 2},    {-0.2, -0.1, 0.5, -0.2, -0.1, 1.0, 0.01, 11},
    {-0.2, -0.1, 1.0, -0.2, -0.1, 1.5, 0.01, 11}, {-0.3, -0.2, 0.5, -0.3, -0.6, 0.5, 0.02, 12},
};

void expectEnds(const AntennaGeometry& g, const Ends* want, std::size_t n, double tol) {
    ASSERT_EQ(g.segments.size(), n);
    for (std::size_t i = 0; i < n; ++i) {
        const WireSegment& s = g.segments[i];
        const Ends& w = want[i];
        EXPECT_NEAR(s.x1, w.x1, tol) << i;
        EXPECT_NEAR(s.y1, w.y1, tol) << i;
        EXPECT_NEAR(s.z1, w.z1, tol) << i;
        EXPECT_NEAR(s.x2, w.x2, tol) << i;
        EXPECT_NEAR(s.y2, w.y2, tol) << i;
        EXPECT_NEAR(s.z2, w.z2, tol) << i;
        EXPECT_NEAR(s.radius, w.radius, 1e-12) << i;
        EXPECT_EQ(s.tag, w.tag) << i;
        EXPECT_EQ(s.number, int(i) + 1);
    }
}

std::string writeDeck(const std::filesystem::path& dir, const std::string& name,
                      const std::string& text) {
    const auto p = dir / name;
    writeFileBytes(p, text);
    return p.string();
}

// A segmentation table as nec2c prints it, with the given rows and data cards after it.
std::string table(const std::string& rows, const std::string& cards = "") {
    return "  ---------- SEGMENTATION DATA ----------\n"
           "           COORDINATES IN METERS\n"
           "   I+ AND I- INDICATE THE SEGMENTS BEFORE AND AFTER I\n\n"
           "   SEG    COORDINATES OF SEGM CENTER     SEGM    ORIENTATION ANGLES    WIRE    "
           "CONNECTION DATA   TAG\n"
           "   No:       X         Y         Z      LENGTH     ALPHA      BETA    RADIUS    I-  "
           "   I    I+   No:\n" +
           rows + "\n\n\n" + cards;
}

} // namespace

TEST(AntennaGeometry, MovedAndReflectedDeckHasTheEndsWorkedByHand) {
    const auto dir = calcTempDir("geomdeck");
    // The scratch folder goes away: nec2c runs in a temporary folder of this test's own.
    const auto tmp = dir / "tmp";
    std::filesystem::create_directories(tmp);
    const char* oldTmp = std::getenv("TMPDIR");
    const std::string keep = oldTmp ? oldTmp : "";
    setenv("TMPDIR", tmp.c_str(), 1);
    AntennaGeometry g;
    std::string error;
    const bool ok = deckGeometry(writeDeck(dir, "moved.nec", kMovedDeck), g, error);
    if (oldTmp)
        setenv("TMPDIR", keep.c_str(), 1);
    else
        unsetenv("TMPDIR");
    ASSERT_TRUE(ok) << error;
    expectEnds(g, kMovedEnds, std::size(kMovedEnds), 1e-4); // nec2c prints four decimals
    EXPECT_EQ(g.feedSegment, 5);
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
    // Only the deck was written beside the deck.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2);

    const GeometryExtent e = geometryExtent(g);
    EXPECT_FALSE(e.empty);
    EXPECT_NEAR(e.xMin, -0.3, 1e-4);
    EXPECT_NEAR(e.xMax, -0.2, 1e-4);
    EXPECT_NEAR(e.yMin, -0.6, 1e-4);
    EXPECT_NEAR(e.yMax, 0.6, 1e-4);
    EXPECT_NEAR(e.zMin, 0.5, 1e-4);
    EXPECT_NEAR(e.zMax, 1.5, 1e-4);
    EXPECT_TRUE(geometryExtent(AntennaGeometry{}).empty);
}

TEST(AntennaGeometry, GeometryDeckKeepsTheStructureAndTheFeedOnly) {
    EXPECT_EQ(geometryDeck(kMovedDeck),
              "CM moved and reflected\nCE\nGW 1 2 0 0.2 0 0 0.2 1 0.01\n"
              "GW 2 1 0.1 0.3 0 0.5 0.3 0 0.02\nGM 0 0 0 0 90 0 0.1 0.5 1\nGX 10 010\nGE 0\n"
              "EX 0 12 1 0 1 0\nEN\n");
    // The example deck has no RP card: with its FR card nec2c would solve it.
    const std::string yagi =
        fileBytes(std::filesystem::path(VIREO_SOURCE_DIR) / "examples" / "yagi2m.nec");
    const std::string g = geometryDeck(yagi);
    EXPECT_EQ(g.find("FR"), std::string::npos);
    EXPECT_NE(g.find("EX 0 2 11 0 1 0\nEN\n"), std::string::npos) << g;
}

TEST(AntennaGeometry, ExampleDeckIsThreeElementsFedAtTheDrivenCentre) {
    AntennaGeometry g;
    std::string error;
    ASSERT_TRUE(deckGeometry(VIREO_SOURCE_DIR "/examples/yagi2m.nec", g, error)) << error;
    ASSERT_EQ(g.segments.size(), 63u);
    ASSERT_EQ(g.feedSegment, 31); // tag 2, segment 11
    const WireSegment& f = g.segments[31];
    EXPECT_EQ(f.tag, 2);
    EXPECT_NEAR((f.y1 + f.y2) / 2, 0.0, 1e-4);
    const GeometryExtent e = geometryExtent(g);
    EXPECT_NEAR(e.xMin, -0.42, 1e-4);
    EXPECT_NEAR(e.xMax, 0.30, 1e-4);
    EXPECT_NEAR(e.yMin, -0.519, 1e-4);
    EXPECT_NEAR(e.yMax, 0.519, 1e-4);
    EXPECT_NEAR(e.zMax - e.zMin, 0.0, 1e-9);
}

TEST(AntennaGeometry, TableRowsAndFeeds) {
    const std::string row1 = "     1   -0.2000    0.1000    0.7500    0.5000   90.0000    0.0000 "
                             "   0.0100     0     1     2     1\n";
    // Columns too narrow for their values run together.
    const std::string wide = "     2 -12288.0833-23380.5833 -999.8333  190.8082    0.1001   "
                             "52.9239    0.0100     1     2     0     7\n";
    const std::string ex = "  DATA CARD No:   1 EX   0     7     1     0  1.00000E+00  "
                           "0.00000E+00\n";
    AntennaGeometry g;
    std::string error;
    ASSERT_TRUE(parseSegmentationTable(table(row1 + wide, ex), g, error)) << error;
    ASSERT_EQ(g.segments.size(), 2u);
    EXPECT_NEAR(g.segments[0].z1, 0.5, 1e-12);
    EXPECT_NEAR(g.segments[0].z2, 1.0, 1e-12);
    const WireSegment& w = g.segments[1];
    EXPECT_NEAR((w.x1 + w.x2) / 2, -12288.0833, 1e-9);
    EXPECT_NEAR((w.y1 + w.y2) / 2, -23380.5833, 1e-9);
    EXPECT_NEAR(std::hypot(w.x2 - w.x1, w.y2 - w.y1, w.z2 - w.z1), 190.8082, 1e-9);
    EXPECT_GT(w.y2, w.y1); // beta 52.9 degrees: towards +x and +y
    EXPECT_EQ(g.feedSegment, 1);

    struct Feed {
        const char* cards;
        int feed;
    } feeds[] = {
        {"", -1},
        {"  DATA CARD No:   1 EX   0     0     2     0  1.0\n", 1}, // tag 0: the segment's number
        {"  DATA CARD No:   1 EX   1     1     1     0  0.0\n"      // a plane wave is no feed
         "  DATA CARD No:   2 EX   5     1     1     0  1.0\n",
         0},
        {"  DATA CARD No:   1 EX   0     7     2     0  1.0\n", -1}, // wire 7 has one segment
        {"  DATA CARD No:   1 EX   0     3     1     0  1.0\n", -1},
    };
    for (const Feed& f : feeds) {
        ASSERT_TRUE(parseSegmentationTable(table(row1 + wide, f.cards), g, error)) << error;
        EXPECT_EQ(g.feedSegment, f.feed) << f.cards;
    }

    const AntennaGeometry before = g;
    const std::string bad[] = {
        "no table here",
        table(""),
        table(row1 + "     2   -0.2000    0.1000    zz      0.5000   90.0000    0.0000    0.0100 "
                     "    0     2     0     1\n"),
        table(wide),                                            // begins at segment 2
        table(row1 + row1),                                     // segment 1 twice
        table("     1   0 0 0 -0.5 0 0 0.01 0 1 0 1\n"),        // negative length
        table("     1   0 0 0 0.5 0 0 0.01 0 1 0 1 9\n"),       // a column too many
        table("     1   0 0 0 0.5 0 0 0.01 0 1 0\n"),           // a column short
        table("     1   0 0 0 0.5 nan 0 0.01 0 1 0 1\n"),       // not a number
        table("     1   0 0 0 1e999 0 0 0.01 0 1 0 1\n"),       // not finite
        table("     1   1e308 0 0 1.7e308 0 0 0.01 0 1 0 1\n"), // an end beyond the numbers
    };
    for (const std::string& t : bad) {
        error.clear();
        EXPECT_FALSE(parseSegmentationTable(t, g, error)) << t;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(g.segments.size(), before.segments.size()) << "a failed read changes nothing";
    }
}

TEST(AntennaGeometry, RefusedDecksMissingSolverAndTimeLimitAreMessages) {
    const auto dir = calcTempDir("geombad");
    AntennaGeometry g;
    g.feedSegment = 3;
    std::string error;
    // A wire in the plane of a reflection.
    const std::string refused =
        writeDeck(dir, "sym.nec", "CE\nGW 1 2 0 0 1 0 0 2 0.01\nGX 10 010\nGE 0\nEN\n");
    EXPECT_FALSE(deckGeometry(refused, g, error));
    EXPECT_NE(error.find("sym.nec: nec2c refused the deck"), std::string::npos) << error;
    EXPECT_NE(error.find("PLANE OF SYMMETRY"), std::string::npos) << error;

    EXPECT_FALSE(deckGeometry((dir / "none.nec").string(), g, error));
    EXPECT_NE(error.find("none.nec"), std::string::npos) << error;

    EXPECT_FALSE(deckGeometry(refused, g, error, "vireo-there-is-no-such-nec2c"));
    EXPECT_NE(error.find("the nec2c package is needed"), std::string::npos) << error;

    // A solver that hangs, with a child of its own: both are killed at the time limit.
    const auto hang = dir / "hang.sh";
    writeFileBytes(hang, "#!/bin/sh\nsleep 300 &\necho $! > \"" + (dir / "child").string() +
                             "\"\nwait\n");
    std::filesystem::permissions(hang, std::filesystem::perms::owner_all);
    EXPECT_FALSE(deckGeometry(refused, g, error, hang.string()));
    EXPECT_NE(error.find("did not finish"), std::string::npos) << error;
    const std::string child = fileBytes(dir / "child");
    ASSERT_FALSE(child.empty());
    const pid_t pid = std::atoi(child.c_str());
    bool gone = false;
    for (int i = 0; i < 200 && !gone; ++i) { // killed: gone or a zombie
        const std::string stat = fileBytes("/proc/" + std::to_string(pid) + "/stat");
        gone = ::kill(pid, 0) != 0 || stat.find(") Z ") != std::string::npos;
        if (!gone)
            usleep(10000);
    }
    EXPECT_TRUE(gone);
    EXPECT_EQ(g.feedSegment, 3) << "a failed read changes nothing";
}

TEST(AntennaGeometry, ModelWiresAreTheRecordsEnds) {
    auto rec = std::make_unique<ANTDEF>();
    auto put = [&](int i, std::initializer_list<double> v) {
        std::memcpy(rec->wires[std::size_t(i)].data(), std::data(v), v.size() * sizeof(double));
    };
    put(0, {0, -0.5, 1, 0, 0.5, 1, 0.003});
    put(1, {std::numeric_limits<double>::quiet_NaN(), 0, 0, 1, 1, 1, 0.001});
    put(2, {2, 0, 0, 2, 0, 3, 0.002});
    put(3, {9, 9, 9, 9, 9, 9, 9}); // beyond the count
    rec->wireCount = 3;
    const AntennaGeometry g = modelGeometry(*rec);
    const Ends want[] = {{0, -0.5, 1, 0, 0.5, 1, 0.003, 1}, {2, 0, 0, 2, 0, 3, 0.002, 3}};
    ASSERT_EQ(g.segments.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(g.segments[i].x1, want[i].x1);
        EXPECT_EQ(g.segments[i].y1, want[i].y1);
        EXPECT_EQ(g.segments[i].z2, want[i].z2);
        EXPECT_EQ(g.segments[i].radius, want[i].radius);
        EXPECT_EQ(g.segments[i].tag, want[i].tag);
    }
    EXPECT_EQ(g.feedSegment, -1);
    const GeometryExtent e = geometryExtent(g);
    EXPECT_EQ(e.xMax, 2);
    EXPECT_EQ(e.zMax, 3);
    EXPECT_EQ(e.yMin, -0.5);
    rec->wireCount = -4;
    EXPECT_TRUE(modelGeometry(*rec).segments.empty());
}

// nec2c reads the wires under a memory limit, at most once for an unchanged deck, ends on a
// cancel, dies with its parent, and a scratch folder of a run that was killed goes at the next.
TEST(AntennaGeometry, Nec2cIsBoundedCancelledAndTiedToItsParent) {
    const auto dir = calcTempDir("geomlife");
    struct Tmp {
        std::string old;
        explicit Tmp(const std::filesystem::path& d) {
            if (const char* t = std::getenv("TMPDIR"))
                old = t;
            ::setenv("TMPDIR", d.c_str(), 1);
        }
        ~Tmp() {
            if (old.empty())
                ::unsetenv("TMPDIR");
            else
                ::setenv("TMPDIR", old.c_str(), 1);
        }
    } tmp(dir);
    std::string error;
    AntennaGeometry g;
    // Segment counts nec2c could not hold are refused before it starts.
    struct Count {
        const char* cards;
        const char* says; // "" when the count is fine
    } counts[] = {
        {"GW 1 99999999 0 0 0 0 0 1 0.01\n", "line 2: GW asks for 99999999 segments"},
        {"GW 1 150000 0 0 0 0 0 1 0.01\nGW 2 60000 1 0 0 1 0 1 0.01\n",
         "line 3: GW asks for 60000"},
        {"GW 1 -3 0 0 0 0 0 1 0.01\n", "GW asks for -3 segments"},
        {"GA 1 300000 1 0 90 0.01\n", "GA asks for 300000"},
        {"GW 1 200000 0 0 0 0 0 1 0.01\n", ""},
    };
    for (const Count& c : counts) {
        const std::string p = segmentCountProblem(std::string("CM\n") + c.cards + "GE 0\nEN\n");
        EXPECT_EQ(p.empty(), *c.says == 0) << c.cards;
        EXPECT_NE(p.find(c.says), std::string::npos) << p;
    }
    const std::string huge =
        writeDeck(dir, "huge.nec", "CE\nGW 1 99999999 0 0 0 0 0 1 0.01\nGE 0\nEN\n");
    EXPECT_FALSE(deckGeometry(huge, g, error));
    EXPECT_NE(error.find("huge.nec: line 2: GW asks for 99999999 segments"), std::string::npos)
        << error;

    // A stand-in for nec2c that logs its memory limit and its pid, then runs the real one.
    const auto fake = dir / "fake-nec2c.sh";
    const auto log = dir / "runs";
    writeFileBytes(fake, "#!/bin/sh\nulimit -v >> \"" + log.string() + "\"\nexec nec2c \"$@\"\n");
    std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
    const std::string deck = writeDeck(dir, "d.nec", "CE\nGW 1 5 0 0 0 0 0 1 0.01\nGE 0\nEN\n");
    // A scratch folder of a run killed outright (its pid long gone), and one of a live process.
    std::filesystem::create_directories(dir / "vireo-geometry-999999999-abcdef" / "x");
    const std::string live = "vireo-geometry-" + std::to_string(::getppid()) + "-abcdef";
    std::filesystem::create_directories(dir / live);
    ASSERT_TRUE(deckGeometry(deck, g, error, fake.string())) << error;
    EXPECT_EQ(g.segments.size(), 5u);
    EXPECT_FALSE(std::filesystem::exists(dir / "vireo-geometry-999999999-abcdef"));
    EXPECT_TRUE(std::filesystem::exists(dir / live));
    ASSERT_TRUE(deckGeometry(deck, g, error, fake.string())) << error; // the same, unchanged
    EXPECT_EQ(fileBytes(log), std::to_string(kGeometryMemoryBytes / 1024) + "\n");
    writeFileBytes(deck, "CE\nGW 1 7 0 0 0 0 0 1 0.01\nGE 0\nEN\n"); // changed: read again
    ASSERT_TRUE(deckGeometry(deck, g, error, fake.string())) << error;
    EXPECT_EQ(g.segments.size(), 7u);

    // A cancel ends a nec2c that hangs at once.
    const auto hang = dir / "hang.sh";
    writeFileBytes(hang,
                   "#!/bin/sh\necho $$ > \"" + (dir / "pid").string() + "\"\nexec sleep 300\n");
    std::filesystem::permissions(hang, std::filesystem::perms::owner_all);
    const std::string other = writeDeck(dir, "o.nec", "CE\nGW 1 3 0 0 0 0 0 1 0.01\nGE 0\nEN\n");
    std::atomic<bool> cancel{false};
    const auto t0 = std::chrono::steady_clock::now();
    std::thread stop2([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancel = true;
    });
    EXPECT_FALSE(deckGeometry(other, g, error, hang.string(), &cancel));
    stop2.join();
    EXPECT_NE(error.find("cancelled"), std::string::npos) << error;
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));

    // A reader killed outright (SIGKILL: no clean-up of its own) takes its nec2c with it.
    std::filesystem::remove(dir / "pid");
    const pid_t child = ::fork();
    if (child == 0) {
        AntennaGeometry mine;
        std::string why;
        deckGeometry(other, mine, why, hang.string());
        ::_exit(0);
    }
    for (int i = 0; i < 500 && fileBytes(dir / "pid").empty(); ++i)
        usleep(10000);
    const pid_t nec2c = std::atoi(fileBytes(dir / "pid").c_str());
    ASSERT_GT(nec2c, 0);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    bool gone = false;
    for (int i = 0; i < 300 && !gone; ++i) {
        const std::string stat = fileBytes("/proc/" + std::to_string(nec2c) + "/stat");
        gone = stat.empty() || stat.find(") Z ") != std::string::npos;
        if (!gone)
            usleep(10000);
    }
    EXPECT_TRUE(gone);
}
