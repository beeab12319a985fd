// The toolkit-free calculation core: the model reader, the request, the solver's command line,
// the result check and the setup dialog's decisions.
#include "antdef.h"
#include "calcrequest.h"
#include "calctest.h"
#include "setupcheck.h"

#include <sys/stat.h>

#include <cmath>
#include <thread>

// Pins the size of a model file and the place of its ground flag. The record's other defaults are
// overwritten with marker values by modelBytes, so 7.5, 30, 38 and 39 show that each value came
// from the file.
TEST(ModelFile, EmptyModelIs269BytesWithTheGroundFlagAt221) {
    const auto dir = calcTempDir("model269");
    ModelShape m;
    m.ground = 1;
    auto bytes = modelBytes(m);
    ASSERT_EQ(bytes.size(), 269u);
    // Only the ground flag changes between a model over ground and one in free space.
    ModelShape free = m;
    free.ground = 0;
    const auto freeBytes = modelBytes(free);
    // The comparison works both ways: byte 221 has to differ between the two models, and a
    // difference at another index fails as well. The index is printed, so a shifted flag shows up
    // as two failing positions.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        EXPECT_EQ(bytes[i] != freeBytes[i], i == 221) << i;
    writeBytes(dir / "m.wzk", bytes);

    ANTDEF rec;
    ModelGlobals g;
    std::string error;
    // ASSERT rather than EXPECT, because the values below mean nothing unless the file was opened.
    ASSERT_EQ(openModel((dir / "m.wzk").string(), rec, g, error), ModelOpen::Opened);
    EXPECT_EQ(g.groundFlag, 1);
    EXPECT_EQ(rec.real5, 7.5);
    EXPECT_EQ(rec.real30, 30.0);
    EXPECT_EQ(g.real38, 38.0);
    EXPECT_EQ(g.int39, 39);
}

// Reads a model in which no block is empty. The blocks follow each other with their lengths given
// by counts, so one wrong record size would shift what comes after it and spoil the later markers,
// down to the trailing block.
TEST(ModelFile, EveryCountedBlockIsReadInOrder) {
    const auto dir = calcTempDir("modelfull");
    // The ground flag is 7 rather than 1 so that a reader which reduces it to yes or no is
    // noticed; line by line the checks below use the last valid index of each block, such as
    // extra[4] for r = 5.
    ModelShape m{.n = 4, .w = 3, .l = 2, .s = 2, .r = 5, .t = 16, .ground = 7};
    writeBytes(dir / "m.wzk", modelBytes(m));
    ANTDEF rec;
    ModelGlobals g;
    std::string error;
    ASSERT_EQ(openModel((dir / "m.wzk").string(), rec, g, error), ModelOpen::Opened);
    EXPECT_EQ(rec.text[0], 'A');
    EXPECT_EQ(rec.entryCount, 4);
    EXPECT_EQ(rec.reals4[3], 3.0);
    EXPECT_EQ(rec.ints10[3], 9);
    EXPECT_EQ(rec.int11, 11);
    EXPECT_EQ(rec.wireCount, 3);
    // Index 2 is the last of the three wires, and the next check looks at the slot behind it,
    // which has to stay zero. Together they catch a loop that stops early or runs one record too
    // far.
    EXPECT_EQ(rec.wires[2][71], 0x72);
    EXPECT_EQ(rec.wires[3][0], 0);
    EXPECT_EQ(rec.sourceCount, 2);
    EXPECT_EQ(rec.int15, 15);
    EXPECT_EQ(rec.sources[1][39], 0x40);
    EXPECT_EQ(rec.int17, 17);
    EXPECT_EQ(rec.loads[1][215], 0x16);
    EXPECT_EQ(rec.int24, 24);
    EXPECT_EQ(rec.ints29[3], 29);
    EXPECT_EQ(rec.reals33[3], 33.0);
    EXPECT_EQ(g.groundFlag, 7);
    EXPECT_EQ(rec.extraCount, 5);
    EXPECT_EQ(rec.extra[4][175], 0x76);
    // The size has to be right before index 15 is used, since indexing a vector past its end is
    // undefined.
    ASSERT_EQ(rec.trailing.size(), 16u);
    EXPECT_EQ(rec.trailing[15], 0x54);
}

// Opens two files into the same record and globals. The first leaves counts and values behind, so
// the second shows which of them a new model clears and what a file that ends early leaves at its
// default.
TEST(ModelFile, ASecondModelResetsTheRecordAndAShortOneKeepsDefaults) {
    const auto dir = calcTempDir("modelreset");
    writeBytes(dir / "big.wzk", modelBytes({.n = 4, .w = 10, .r = 2, .t = 8, .ground = 1}));
    auto shortBytes = modelBytes({.n = 1, .ground = 0});
    // The cut is at 146 bytes: 129 before the entry count, 4 for the count, 8 for the single real
    // of the first array, and 5 of the 8 bytes of the next real. A partly present number has to
    // count as absent.
    shortBytes.resize(129 + 4 + 8 + 5); // ends inside the second array of reals
    writeBytes(dir / "short.wzk", shortBytes);
    ANTDEF rec;
    ModelGlobals g;
    std::string error;
    ASSERT_EQ(openModel((dir / "big.wzk").string(), rec, g, error), ModelOpen::Opened);
    // Makes sure there are wires to clear; otherwise the later check for a count of 0 would pass
    // without a reset.
    ASSERT_EQ(rec.wireCount, 10);
    // A file that ends early is still reported as Opened, not Refused. The reader keeps what it
    // got in full and leaves the rest at the defaults.
    ASSERT_EQ(openModel((dir / "short.wzk").string(), rec, g, error), ModelOpen::Opened);
    EXPECT_EQ(rec.entryCount, 1);
    EXPECT_EQ(rec.reals3[0], 3.0);
    EXPECT_EQ(rec.reals4[0], 0.0); // cut short: not read
    EXPECT_EQ(rec.wireCount, 0);
    EXPECT_EQ(rec.wires[0][0], 0);
    // This is the record's own default. The first model had put the marker 7.5 here, so 14.15
    // proves that the field was reset and not just left alone.
    EXPECT_EQ(rec.real5, 14.15);
    EXPECT_EQ(rec.int20, 800);
    EXPECT_EQ(rec.ints27[0], 1);
    EXPECT_EQ(rec.reals31[3], 1.0);
    EXPECT_EQ(rec.extraCount, 0);
    EXPECT_TRUE(rec.trailing.empty());
    // Outside the record: the short file did not reach the flag, which keeps its value.
    EXPECT_EQ(g.groundFlag, 1);
}

// A refused file must leave the caller's model as it was, unlike a short file, which resets the
// record. The reader therefore has to settle on refusal before it touches the record or the
// globals.
TEST(ModelFile, CountsBeyondTheCapacitiesAreRefusedAndChangeNothing) {
    const auto dir = calcTempDir("modelcap");
    writeBytes(dir / "good.wzk", modelBytes({.w = 2, .ground = 1}));
    // Each shape breaks one count, and the text is the part of the message that has to name that
    // count with its value. Four entries open in an earlier test and five are refused here, which
    // fixes that limit from both sides; -1 covers a negative count.
    struct Case {
        ModelShape shape;
        const char* says;
    } cases[] = {
        {{.n = 5}, "entry count 5"},
        {{.n = -1}, "entry count -1"},
        {{.w = 10001}, "wire count 10001"},
        {{.l = 301}, "40-byte records 301"},
        {{.s = 501}, "216-byte records 501"},
        {{.r = 41}, "176-byte records 41"},
        {{.t = 1025}, "trailing block length 1025"},
    };
    for (const Case& c : cases) {
        ANTDEF rec;
        ModelGlobals g;
        std::string error;
        // Loading a good model first gives the refusal something it could damage: two wires and a
        // ground flag of 1, both checked again at the end of the loop.
        ASSERT_EQ(openModel((dir / "good.wzk").string(), rec, g, error), ModelOpen::Opened);
        writeBytes(dir / "bad.wzk", modelBytes(c.shape));
        EXPECT_EQ(openModel((dir / "bad.wzk").string(), rec, g, error), ModelOpen::Refused)
            << c.says;
        EXPECT_NE(error.find((dir / "bad.wzk").string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(rec.wireCount, 2);
        EXPECT_EQ(g.groundFlag, 1);
    }
    ANTDEF rec;
    ModelGlobals g;
    std::string error;
    // A file that is not there gets its own result, so a caller can tell it from one whose content
    // was refused.
    EXPECT_EQ(openModel((dir / "none.wzk").string(), rec, g, error), ModelOpen::Missing);
}

// Fixes the binary layout of the request, then reads it back, then checks the failure message. The
// byte offsets are a contract with the solver, so a reordered or resized field has to fail here.
TEST(Request, IsThe88BytesOfTheGridBesideTheModel) {
    const auto dir = calcTempDir("request");
    // Only the folder of the model is kept; the request has a fixed name, so two models in one
    // folder share the same request file.
    EXPECT_EQ(requestPathBeside((dir / "my model.wzk").string()), (dir / "temp.vrdt").string());
    GridSpec g{.fieldKind = 2,
               .power = 50,
               .xStart = -1.5,
               .xStop = 1.5,
               .nx = 11,
               .yStart = -2,
               .yStop = 2,
               .ny = 21,
               .zStart = 1.2,
               .zStop = 1.2,
               .nz = 1};
    std::string error;
    ASSERT_TRUE(writeRequest((dir / "temp.vrdt").string(), g, error)) << error;
    const std::string bytes = fileBytes(dir / "temp.vrdt");
    ASSERT_EQ(bytes.size(), 88u);
    int32_t kind = 0, nx = 0, nz = 0;
    double power = 0, zStart = 0;
    // The kind takes bytes 0 to 3 and the power starts at 8, so four bytes of padding lie between
    // them. Power and the two X extents take 24 bytes, which puts nx at 32; Y repeats the 24-byte
    // pattern from 40, Z starts at 64, nz sits at 80, and padding rounds the total up to 88.
    // Copying with memcpy avoids reading a double through a misaligned pointer.
    std::memcpy(&kind, bytes.data(), 4);
    std::memcpy(&power, bytes.data() + 8, 8);
    std::memcpy(&nx, bytes.data() + 32, 4);
    std::memcpy(&zStart, bytes.data() + 64, 8);
    std::memcpy(&nz, bytes.data() + 80, 4);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(power, 50);
    EXPECT_EQ(nx, 11);
    EXPECT_EQ(zStart, 1.2);
    EXPECT_EQ(nz, 1);
    GridSpec back;
    ASSERT_TRUE(readRequest((dir / "temp.vrdt").string(), back, error));
    EXPECT_TRUE(back.sameSampling(g));

    // A folder that does not exist: the message names the file and the reason.
    const std::string missing = (dir / "no such folder" / "temp.vrdt").string();
    EXPECT_FALSE(writeRequest(missing, g, error));
    EXPECT_NE(error.find(missing), std::string::npos) << error;
    // This is the system's own text for a missing path, so the check shows that the cause of the
    // failed open is passed on rather than a general message.
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

// An override that is null, as getenv returns for an unset variable, and one that is empty both
// fall back to the solver in the program folder. Only a non-empty override replaces it.
TEST(SolverCommand, ModelAndResultAreTwoArgumentsAndTheEnvironmentNamesTheSolver) {
    EXPECT_EQ(makerSolverPath("/opt/vireo", nullptr), "/opt/vireo/VRSolver32.exe");
    EXPECT_EQ(makerSolverPath("/opt/vireo", ""), "/opt/vireo/VRSolver32.exe");
    EXPECT_EQ(makerSolverPath("/opt/vireo", "/usr/local/bin/solve"), "/usr/local/bin/solve");
    const SolverCommand c = solverCommand("/s", "/m/my model.wzk", "");
    EXPECT_EQ(c.program, "/s");
    // The space in the model path needs no quoting because the arguments stay separate strings. An
    // empty result path is still passed, so the solver sees two arguments in either case.
    EXPECT_EQ(c.arguments, (std::vector<std::string>{"/m/my model.wzk", ""}));
}

// A result file counts as new only if its stamp changed across the run. This keeps an old result
// with the right name from being taken for the output of a solver that wrote nothing.
TEST(ResultCheck, OnlyAFileWrittenBetweenTheStampsCounts) {
    const auto dir = calcTempDir("stamps");
    const std::string p = (dir / "r.vrd").string();
    const FileStamp none = stampOf(p);
    EXPECT_FALSE(none.exists);
    EXPECT_FALSE(writtenBetween(none, stampOf(p)));
    writeBytes(p, {1, 2, 3});
    const FileStamp old = stampOf(p);
    EXPECT_TRUE(writtenBetween(none, old));
    EXPECT_FALSE(writtenBetween(old, stampOf(p))); // untouched
    // The second write has the same length and content, so the stamp has to differ by its time.
    // The pause lets the file system's clock move on; without it both writes could carry the same
    // time.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    writeBytes(p, {1, 2, 3}); // rewritten with the same bytes
    EXPECT_TRUE(writtenBetween(old, stampOf(p)));
    // A file that existed before and is gone afterwards does not count as written.
    EXPECT_FALSE(writtenBetween(old, stampOf("")));
}

// A result counts only when it holds what was asked: each way it can differ is named.
TEST(ResultCheck, TheResultMustBeOfTheRequestedKindAndGrid) {
    const GridSpec asked = planeRequest(0); // E on 5 x 3 x 1, X -1 .. 1, Y -2 .. 2, Z 1.2
    // Builds a result header that agrees with the request and then lets the caller alter its grid.
    // Requests and results number the kinds differently: a request for 0 is answered by result
    // kind 1, and a request for 2 by kind 3.
    auto header = [&](int kind, auto change) {
        VrdHeader h;
        h.kind = kind;
        h.grid = asked;
        h.power = asked.power;
        change(h.grid);
        return h;
    };
    auto same = [](GridSpec&) {};
    // An empty text means that the result matches. An extent off by 1e-9 passes, one off by 1e-3
    // does not. NaN needs its own case because comparisons with it are false, so a plain
    // "difference too large" test would accept it. When several things differ, they are joined
    // with semicolons in the order kind, points, axes.
    struct Case {
        VrdHeader result;
        std::string says;
    } cases[] = {
        {header(1, same), ""},
        // Extents as a solver prints them back: equal within rounding.
        {header(1, [](GridSpec& g) { g.xStop = 1 + 1e-9; }), ""},
        {header(3, same), "the kind is E and H, E was asked"},
        {header(7, same), "the kind is unknown (7), E was asked"},
        {header(1, [](GridSpec& g) { g.nx = 2, g.ny = 2; }),
         "the grid is 2 x 2 x 1 points, 5 x 3 x 1 were asked"},
        {header(1, [](GridSpec& g) { g.yStart = -1.5; }), "Y runs -1.5 to 2, -2 to 2 was asked"},
        // 1 mm on a 4 m axis is another grid, not rounding.
        {header(1, [](GridSpec& g) { g.yStart = -2 + 1e-3; }),
         "Y runs -1.999 to 2, -2 to 2 was asked"},
        {header(1, [](GridSpec& g) { g.zStop = std::nan(""); }),
         "Z runs 1.2 to nan, 1.2 to 1.2 was asked"},
        {header(2, [](GridSpec& g) { g.nz = 3, g.xStart = 0; }),
         "the kind is H, E was asked; the grid is 5 x 3 x 3 points, 5 x 3 x 1 were asked; X runs 0 "
         "to 1, -1 to 1 was asked"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resultMismatch(asked, c.result), c.says);
    EXPECT_EQ(resultMismatch(planeRequest(2), header(3, same)), "");
    // Another run's result at the same name: the same grid at another power.
    VrdHeader other = header(1, same);
    // The power is compared within a relative tolerance that lies between 1e-12, taken as
    // rounding, and 1e-7, taken as another run. The message has to print enough digits to show the
    // difference, hence 100.00001 instead of 100.
    for (const auto& [power, says] : std::vector<std::pair<double, std::string>>{
             {1, "the power is 1 W, 100 W was asked"},
             {100 * (1 + 1e-7), "the power is 100.00001 W, 100 W was asked"},
             {100 * (1 + 1e-12), ""}}) {
        other.power = power;
        EXPECT_EQ(resultMismatch(asked, other), says);
    }
}

TEST(SetupDecisions, KeyFilter) {
    // The text is what the box holds before the key arrives, and an expected 0 means the key is
    // dropped. A comma becomes a point, but only while the text has none: "1" takes it and "1.5"
    // does not. Backspace has to pass, or the box could not be corrected.
    struct Case {
        const char* text;
        char key, out;
    } cases[] = {
        {"1", ',', '.'}, {"1.5", ',', 0},    {"1.5", '.', 0}, {"", '-', '-'},
        {"-1", '-', 0},  {"12", '7', '7'},   {"1", 'a', 0},   {"1", ' ', 0},
        {"1", '+', 0},   {"1.", '\b', '\b'}, {"", 'e', 0},    {"2", '.', '.'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(filterEditKey(c.text, c.key), c.out) << c.text << " + " << c.key;
}

TEST(SetupDecisions, TheCaretChoosesThePlaceValue) {
    // The step is the place value of the digit right of the caret. In "1.2345" caret 3 stands
    // before the 3 and gives 0.01; at the end, caret 6 gives the next place, 0.00001. A caret just
    // before the point counts as the first decimal. Steps are held between 0.00001 and 10, so
    // "123" at caret 0 gives 10 and not 100.
    struct Case {
        const char* text;
        int caret;
        double step;
    } cases[] = {
        {"1.2345", 0, 1},       {"1.2345", 2, 0.1}, {"1.2345", 3, 0.01},       {"1.2345", 4, 0.001},
        {"1.2345", 6, 0.00001}, {"1.2345", 1, 0.1}, {"12.5", 0, 10},           {"123", 0, 10},
        {"123", 2, 1},          {"123", 3, 0.1},    {"0.0000001", 9, 0.00001},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(stepForCaret(c.text, c.caret, 0.5), c.step) << c.text << " @" << c.caret;
    // With no digits to go by, the step passed in as the third argument is kept.
    EXPECT_EQ(stepForCaret("", 0, 0.5), 0.5);
    // 1.2345 + 1 and + 0.001, rounded to four decimals.
    EXPECT_DOUBLE_EQ(stepValue(1.2345, 1, true), 2.2345);
    EXPECT_DOUBLE_EQ(stepValue(1.2345, 0.001, true), 1.2355);
    EXPECT_DOUBLE_EQ(stepValue(0.1, 0.00001, false), 0.1); // below the 4th decimal: no change
    EXPECT_DOUBLE_EQ(stepValue(-2, 0.1, false), -2.1);
}

TEST(SetupDecisions, StepCountsStayWithinTheirRange) {
    int x = 100, z = 10;
    std::vector<int> xs, zs;
    for (int i = 0; i < 50; ++i) {
        // Each result is the input of the next call, as with repeated presses. X falls by 2 from
        // 98 and reaches 10 at index 44, since 100 - 45 * 2 = 10; Z goes 8, 6, 4, 2, 0 and reaches
        // its floor at index 4.
        xs.push_back(x = stepsValue(x, false, 0));
        zs.push_back(z = stepsValue(z, false, 2));
    }
    EXPECT_EQ(xs.front(), 98);
    EXPECT_EQ(xs[44], 10);
    EXPECT_EQ(xs.back(), 10);
    EXPECT_EQ(zs[4], 0);
    EXPECT_EQ(zs.back(), 0);
    EXPECT_EQ(stepsValue(99, true, 1), 100);
    EXPECT_EQ(stepsValue(100, true, 2), 100);
    // A value below the range is lifted to the minimum, which is 10 for X and 0 for Z. The dialog
    // shows -1 steps when no grid is loaded, so this is a real starting point.
    EXPECT_EQ(stepsValue(-1, true, 0), 10);
}

// The three numbers are start, stop and the count of points, not of steps. One point needs equal
// ends and several points need different ones; zero points are wrong even where the ends agree.
TEST(SetupDecisions, AxisCheckAndUnderGround) {
    EXPECT_FALSE(axisWrong({1.2, 1.2, 1}, true, false)); // a single plane
    EXPECT_TRUE(axisWrong({1.2, 1.2, 3}, true, false));
    EXPECT_TRUE(axisWrong({-2, 2, 1}, false, false));
    EXPECT_FALSE(axisWrong({2, -2, 11}, false, false)); // start above stop is allowed
    EXPECT_TRUE(axisWrong({0, 0, 0}, false, false));
    EXPECT_TRUE(axisWrong({0, 1, 3}, true, true));
    EXPECT_FALSE(axisWrong({0, 1, 3}, true, false));
    EXPECT_FALSE(axisWrong({0, 1, 3}, false, true)); // only Z lies under ground
    // A height of exactly 0 already counts as under ground. The two hints tell which end is at
    // fault, so only that box needs marking.
    const UnderGround u = underGround({0, 1, 3}, true);
    EXPECT_TRUE(u.under);
    EXPECT_TRUE(u.startHint);
    EXPECT_FALSE(u.stopHint);
    EXPECT_TRUE(underGround({1, -1, 3}, true).stopHint);
    EXPECT_FALSE(underGround({0, -1, 3}, false).under);
}

TEST(SetupDecisions, OkRule) {
    // The grid on which the loaded sets were computed. A set marks its field as done only while
    // the axes in the dialog still equal this grid.
    GridSpec req{.xStart = -2,
                 .xStop = 2,
                 .nx = 101,
                 .yStart = -2,
                 .yStop = 2,
                 .ny = 101,
                 .zStart = 1.2,
                 .zStop = 1.2,
                 .nz = 1};
    const std::array<AxisInput, 3> same{{{-2, 2, 101}, {-2, 2, 101}, {1.2, 1.2, 1}}};
    std::array<AxisInput, 3> other = same;
    // One different count is enough to make it another grid, on which nothing has been computed
    // yet.
    other[0].count = 51;
    // The field is 0 for E, 1 for H and 2 for both. Choosing both with one of them done moves the
    // choice to the missing one; with both done nothing is left to compute, so OK is off and the
    // choice stays.
    struct Case {
        std::array<AxisInput, 3> axes;
        bool e, h, ground;
        int field;
        bool enabled;
        int fieldAfter;
    } cases[] = {
        {same, false, false, false, 0, true, 0},
        {same, true, false, false, 0, false, 0}, // E loaded on the same grid
        {other, true, false, false, 0, true, 0}, // a new grid
        {same, true, false, false, 1, true, 1},
        {same, true, false, false, 2, true, 1}, // E + H with only E done: switches to H
        {same, false, true, false, 2, true, 0}, // only H done: switches to E
        {same, true, true, false, 2, false, 2},
        {same, false, false, true, 0, true, 0}, // Z 1.2 over ground is fine
        {{{{-2, 2, 101}, {-2, 2, 101}, {0, 0, 1}}}, false, false, true, 0, false, 0},
        {{{{-2, 2, 101}, {-2, 2, 101}, {0, 0, 1}}}, false, false, false, 0, true, 0},
        // Over ground, Z may start or stop just above it, never at it.
        {{{{-2, 2, 101}, {-2, 2, 101}, {0, 1, 11}}}, false, false, true, 0, false, 0},
        {{{{-2, 2, 101}, {-2, 2, 101}, {1, 0, 11}}}, false, false, true, 0, false, 0},
        {{{{-2, 2, 101}, {-2, 2, 101}, {1e-9, 1, 11}}}, false, false, true, 0, true, 0},
        {{{{-2, 2, 101}, {-2, 2, 101}, {0, 1, 11}}}, false, false, false, 0, true, 0},
        {{{{-2, -2, 101}, {-2, 2, 101}, {1.2, 1.2, 1}}}, false, false, false, 0, false, 0},
    };
    // The cases have no names, so the running index is what identifies a failing one.
    int i = 0;
    for (const Case& c : cases) {
        OkInput in{c.axes, req, c.e, c.h, c.ground, c.field};
        const OkDecision d = evaluateOk(in);
        EXPECT_EQ(d.enabled, c.enabled) << "case " << i;
        EXPECT_EQ(d.field, c.fieldAfter) << "case " << i;
        ++i;
    }
}
