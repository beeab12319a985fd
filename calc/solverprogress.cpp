/*
 * Sifts a solver's error stream into progress counts and plain text. feed() collects bytes until a
 * line feed, then takeLine() tries the line with parseProgressLine() and stores either the new
 * counts or the text. Chunks may be cut anywhere, because m_pending carries the unfinished line
 * over to the next call. finish() has to follow the last feed(), or an unterminated last line
 * stays in m_pending.
 */
#include "solverprogress.h"

#include <charconv>

namespace {

bool blankChar(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// A run of decimal digits at `i`, moved past; false when there is none or it overflows.
bool number(std::string_view s, std::size_t& i, long long& v) {
    const auto r = std::from_chars(s.data() + i, s.data() + s.size(), v);
    // from_chars accepts a minus sign, so it is refused here: "-0" fails although its value would
    // pass the later range check.
    if (r.ec != std::errc() || r.ptr == s.data() + i || s[i] == '-' || s[i] == '+')
        return false;
    i = std::size_t(r.ptr - s.data());
    return true;
}

} // namespace

bool parseProgressLine(std::string_view line, long long& done, long long& total) {
    if (line.size() > 256)
        return false;
    std::size_t i = 0;
    auto skip = [&] {
        const std::size_t a = i;
        while (i < line.size() && blankChar(line[i]))
            ++i;
        return i > a;
    };
    skip();
    constexpr std::string_view word = "progress";
    if (line.substr(i, word.size()) != word)
        return false;
    i += word.size();
    long long d = 0, t = 0;
    if (!skip() || !number(line, i, d) || !skip() || !number(line, i, t))
        return false;
    skip();
    if (i != line.size() || t <= 0 || d < 0 || d > t)
        return false;
    // The outputs are written only after all checks have passed, so a refused line leaves the
    // caller's values alone.
    done = d;
    total = t;
    return true;
}

bool ProgressScan::takeLine(std::string_view line, bool ended) {
    long long d = 0, t = 0;
    if (parseProgressLine(line, d, t)) {
        m_done = d;
        m_total = t;
        return true;
    }
    m_text.append(line);
    if (ended)
        m_text += '\n';
    return false;
}

bool ProgressScan::feed(std::string_view bytes) {
    bool moved = false;
    while (!bytes.empty()) {
        const std::size_t nl = bytes.find('\n');
        if (nl == std::string_view::npos) {
            m_pending.append(bytes);
            // A line that never ends is text: keep the waiting part bounded.
            if (m_pending.size() > 4096) {
                m_text += m_pending;
                m_pending.clear();
                m_overlong = true;
            }
            break;
        }
        m_pending.append(bytes.substr(0, nl));
        if (m_overlong) {
            m_text += m_pending + '\n';
            m_overlong = false;
        } else {
            // takeLine() stands first so that it runs for the line even when moved is already
            // true.
            moved = takeLine(m_pending, true) || moved;
        }
        m_pending.clear();
        bytes.remove_prefix(nl + 1);
    }
    return moved;
}

void ProgressScan::finish() {
    if (m_overlong)
        m_text += m_pending;
    else if (!m_pending.empty())
        takeLine(m_pending, false);
    m_overlong = false;
    m_pending.clear();
}
