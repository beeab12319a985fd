#pragma once
// The progress a solver reports on its standard error: lines "progress DONE TOTAL" (decimal
// integers, 0 <= DONE <= TOTAL, TOTAL > 0). They are taken out of the text; every other line is
// kept as the solver's error text. Toolkit-free.

#include <string>
#include <string_view>

// Reads "progress DONE TOTAL" (blanks around it allowed, a trailing carriage return too, at most
// 256 characters); false for anything else.
bool parseProgressLine(std::string_view line, long long& done, long long& total);

// Splits a stream of standard error as it arrives: complete progress lines become the latest
// progress, everything else goes to `text`. A line not yet ended waits for its end.
class ProgressScan {
public:
    // Adds what the solver wrote next; true when a new progress was read.
    bool feed(std::string_view bytes);
    // The end of the stream: a last line without its line end is kept as text unless it is a
    // progress line.
    void finish();

    bool seen() const { return m_total > 0; }
    long long done() const { return m_done; }
    long long total() const { return m_total; }
    // The share done, 0 .. 1 (0 before the first progress).
    double fraction() const { return m_total > 0 ? double(m_done) / double(m_total) : 0.0; }
    // The text that is not progress, in order.
    const std::string& text() const { return m_text; }
    std::string& text() { return m_text; }

private:
    bool takeLine(std::string_view line, bool ended);
    std::string m_pending;
    bool m_overlong = false; // the line waiting grew too long: the rest of it is text
    std::string m_text;
    long long m_done = 0, m_total = 0;
};
