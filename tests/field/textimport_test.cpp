/*
 * Tests what text import rests on: splitting text into lines, the number of threads, and parsing
 * numbers. LineReader is first checked against line lists written out by hand; linesOf then serves
 * as the yardstick for TextLines, which reads the same text from a file through a window of bytes.
 * Numbers are measured against std::from_chars. The window size and the CPU mask outlive the
 * reader or call that uses them, so the tests set them back after use.
 */
#include "importtest.h"
#include "parallel.h"
#include "textimport.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <random>
#include <sched.h>
#include <string>
#include <vector>

namespace {

// The lines are copied into strings, so the result does not depend on the reader or on `text`
// afterwards.
std::vector<std::string> linesOf(const std::string& text) {
    LineReader r(text);
    std::vector<std::string> out;
    std::string_view line;
    while (r.next(line))
        out.emplace_back(line);
    return out;
}

TEST(LineReader, LinesEndAtCrLfOrCrLf) {
    using V = std::vector<std::string>;
    EXPECT_EQ(linesOf(""), V{});
    EXPECT_EQ(linesOf("a"), V{"a"});
    EXPECT_EQ(linesOf("a\n"), V{"a"});
    // A line end closes a line and opens none: the first LF ends "a", the second ends an empty
    // line, and nothing follows it.
    EXPECT_EQ(linesOf("a\n\n"), (V{"a", ""}));
    // CR LF is one line end but LF CR is two, hence the empty line between "c" and "d".
    EXPECT_EQ(linesOf("a\r\nb\rc\n\rd"), (V{"a", "b", "c", "", "d"}));
    EXPECT_EQ(linesOf("a\r\r\nb\r"), (V{"a", "", "b"}));
    // Line ends far apart, beyond one search window, and mixed.
    const std::string longLine(200000, 'x');
    EXPECT_EQ(linesOf(longLine + "\r" + longLine + "\n" + "y\r\nz"),
              (V{longLine, longLine, "y", "z"}));
}

TEST(LineReader, CountsLines) {
    // Four lines: the empty one counts, and so does "c", which has no line end.
    LineReader r("a\r\nb\n\nc");
    std::string_view line;
    int n = 0;
    while (r.next(line))
        EXPECT_EQ(r.lineNumber(), ++n);
    EXPECT_EQ(n, 4);
    EXPECT_TRUE(r.atEnd());
}

// The lines of a file read through a window of `window` bytes.
std::vector<std::string> windowedLines(const std::string& path, std::size_t window) {
    setTextWindow(window);
    TextLines r;
    std::string error;
    std::vector<std::string> out;
    EXPECT_TRUE(r.open(path, error)) << error;
    std::string_view line;
    while (r.next(line)) {
        out.emplace_back(line);
        // The line is already in `out`, so the size is its number counted from 1.
        EXPECT_EQ(r.lineNumber(), int64_t(out.size()));
    }
    // The loop must have stopped at the end of the file, not on a failed read.
    EXPECT_FALSE(r.failed());
    setTextWindow(0);
    return out;
}

TEST(TextLines, AFileReadThroughAnyWindowHasTheLinesOfTheWholeText) {
    importtest::ScratchDir dir;
    const std::string path = dir.file("lines.txt");
    // Longer than the largest window below, 4096 bytes, so this line spans several windows at
    // every size.
    const std::string longLine(5000, 'x');
    for (const std::string& text :
         {std::string(""), std::string("a"), std::string("a\r\nb\rc\n\rd"),
          std::string("ab\r\r\nb\r"), std::string("\n\n\r\n\r\r"),
          "x\r\n" + longLine + "\r" + longLine + "\ny\r\nz\r\n"}) {
        writeFileBytes(path, text);
        // Windows from one byte up, so that every CR LF is split somewhere.
        for (const std::size_t window : {1, 2, 3, 5, 8, 64, 4096})
            EXPECT_EQ(windowedLines(path, window), linesOf(text)) << window << " " << text.size();
    }
}

TEST(TextLines, GoesBackToAMarkAndReadsTheSameLines) {
    importtest::ScratchDir dir;
    const std::string path = dir.file("lines.txt");
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "line " + std::to_string(i) + (i % 3 ? "\n" : "\r\n");
    writeFileBytes(path, text);
    // 7 bytes hold no more than the shortest line with its end, while 1 << 20 bytes hold the whole
    // file.
    for (const std::size_t window : {7, 64, 1 << 20}) {
        setTextWindow(window);
        TextLines r;
        std::string error;
        ASSERT_TRUE(r.open(path, error)) << error;
        std::string_view line;
        for (int i = 0; i < 10; ++i)
            r.next(line);
        const TextLines::Mark at = r.mark();
        while (r.next(line)) {
        }
        EXPECT_EQ(r.lineNumber(), 200);
        ASSERT_TRUE(r.seek(at));
        ASSERT_TRUE(r.next(line));
        EXPECT_EQ(line, "line 10");
        // The line count goes back with the position: ten lines lie before the mark, so this is
        // the eleventh.
        EXPECT_EQ(r.lineNumber(), 11);
        setTextWindow(0);
    }
}

TEST(Threads, AsManyAsTheCpusTheProcessMayRunOn) {
    cpu_set_t all;
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(usableCpus(), unsigned(CPU_COUNT(&all)));
    cpu_set_t one;
    CPU_ZERO(&one);
    // The CPU is picked from the allowed set, as the system refuses a mask with no CPU the process
    // may use.
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &all)) {
            CPU_SET(c, &one);
            break;
        }
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(threadsFor(100), 1u);
    ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
    // The thread count is capped at 8: 16 CPUs give 8 threads, 4 CPUs give 4.
    EXPECT_EQ(threadsFor(100), std::min(8u, unsigned(CPU_COUNT(&all))));
    EXPECT_EQ(threadsFor(1), 1u);
}

// Every number must come out bit for bit as from_chars reads it.
void expectSameAsFromChars(const std::string& text) {
    double want = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), want);
    ASSERT_TRUE(r.ec == std::errc() && r.ptr == text.data() + text.size()) << text;
    double got = 0;
    ASSERT_TRUE(parseNumber(text, got)) << text;
    // The bits are compared because == takes -0.0 and 0.0 for equal, and "-0.0000" must keep its
    // sign.
    EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(want)) << text;
}

TEST(ParseNumber, AgreesWithFromCharsBitForBit) {
    for (const char* t :
         {"0", "-0.0000", "1.2345E+01", "-23.09", "156.91", "9.9999E-23", "1.0E+22", "1.5E+23",
          "4.9E-324", "1.7976931348623157E308", "123456789012345", "1234567890123456789", "0.1",
          "0.30000000000000004", "2.2250738585072014E-308", "1e5", "5.", ".5", "7E0"})
        expectSameAsFromChars(t);
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> mantissa(-10, 10);
    std::uniform_int_distribution<int> exponent(-30, 30);
    const char* formats[] = {"%.4E", "%10.4f", "%.2f", "%.15g", "%.17g", "%.9E"};
    char buf[64];
    for (int i = 0; i < 20000; ++i) {
        const double v = mantissa(rng) * std::pow(10.0, exponent(rng));
        std::snprintf(buf, sizeof buf, formats[i % 6], v);
        std::string s(buf);
        // "%10.4f" pads short numbers with spaces on the left, which neither parser accepts.
        s.erase(0, s.find_first_not_of(' '));
        expectSameAsFromChars(s);
    }
}

TEST(ParseNumber, RejectsWhatIsNotAFiniteNumber) {
    double v = 0;
    for (const char* t : {"", "-", "+", "+-1", "1.2.3", "1e", "1E+", "abc", "1,5", "0x10", "inf",
                          "-inf", "nan", "1e400", "1.0 2", " 1"})
        EXPECT_FALSE(parseNumber(t, v)) << t;
    // from_chars takes no leading plus, so this case cannot go through expectSameAsFromChars.
    EXPECT_TRUE(parseNumber("+1.5", v));
    EXPECT_EQ(v, 1.5);
    // A number that ends at a space leaves the cursor there.
    const std::string row = "-0.5000   12";
    const char* p = row.data();
    ASSERT_TRUE(parseNumberAt(p, row.data() + row.size(), v));
    EXPECT_EQ(v, -0.5);
    // "-0.5000" has 7 characters, so the cursor is on the first space.
    EXPECT_EQ(p, row.data() + 7);
}

} // namespace
