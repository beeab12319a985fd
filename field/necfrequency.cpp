#include "necfrequency.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

void skipBlanks(std::string_view& s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
}

// Only `s` is upper-cased, so `word` must be given in capitals.
bool startsWithNoCase(std::string_view s, std::string_view word) {
    if (s.size() < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(s[i])) != word[i])
            return false;
    return true;
}

// The value of one line "FREQUENCY [:=] NUMBER MHZ", or none.
std::optional<double> lineValue(std::string_view line) {
    skipBlanks(line);
    if (!startsWithNoCase(line, "FREQUENCY"))
        return std::nullopt;
    line.remove_prefix(9);
    skipBlanks(line);
    // The separator is required, so a heading that merely begins with the word yields nothing.
    if (line.empty() || (line.front() != ':' && line.front() != '='))
        return std::nullopt;
    line.remove_prefix(1);
    skipBlanks(line);
    // from_chars accepts a leading minus but not a plus.
    if (!line.empty() && line.front() == '+')
        line.remove_prefix(1);
    double v = 0;
    const auto r = std::from_chars(line.data(), line.data() + line.size(), v);
    if (r.ec != std::errc{})
        return std::nullopt;
    // For "1.4500E+02 MHz", v is 145 and " MHz" remains for the unit check.
    line.remove_prefix(std::size_t(r.ptr - line.data()));
    skipBlanks(line);
    if (!startsWithNoCase(line, "MHZ"))
        return std::nullopt;
    // from_chars also reads "nan" and "inf"; the negated comparison rejects NaN.
    if (!(v > 0) || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// The section heading: "FREQUENCY" between runs of dashes (nec2c "------ FREQUENCY ------",
// the classic "- - - - FREQUENCY - - - -"), nothing else on the line.
bool isFrequencyHeading(std::string_view line) {
    // Most lines are table rows, which have no F: they are passed over without a look at each
    // character.
    if (line.find('F') == std::string_view::npos && line.find('f') == std::string_view::npos)
        return false;
    std::size_t dashes = 0;
    std::string word;
    for (char c : line) {
        if (c == '-')
            ++dashes;
        else if (!isBlank(c))
            word += char(std::toupper(static_cast<unsigned char>(c)));
    }
    return dashes >= 2 && word == "FREQUENCY";
}

} // namespace

void NecFrequencyScan::feed(std::string_view line) {
    if (isFrequencyHeading(line)) {
        m_after = 1;
        return;
    }
    if (m_after == 0)
        return;
    // The value stands on one of the few lines below the heading.
    if (std::optional<double> v = lineValue(line)) {
        m_value = v;
        m_after = 0;
    } else if (++m_after > 4) {
        m_after = 0;
    }
}

std::optional<double> necReportFrequencyMHz(std::string_view text) {
    NecFrequencyScan scan;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        scan.feed(text.substr(0, end));
        if (scan.value())
            return scan.value();
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return std::nullopt;
}
