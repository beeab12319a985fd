/*
 * Turns numbers into text and back with a point as the decimal separator, whatever locale the
 * process runs in. Printf formats get there by switching the calling thread to a C locale for the
 * length of one call, while the general format uses std::to_chars, which ignores locales. The
 * percentage format builds on both; parsing trims blanks and leaves the rest to parseNumber.
 */
#include "numfmt.h"

#include "textimport.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <locale.h>
#include <string_view>
#include <vector>

namespace {

locale_t cLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", nullptr);
    return loc;
}

} // namespace

std::string formatC(const char* fmt, ...) {
    const locale_t old = uselocale(cLocale());
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    std::string out;
    if (n >= 0 && std::size_t(n) < sizeof buf) {
        out.assign(buf, std::size_t(n));
    } else if (n >= 0) {
        // The first vsnprintf consumed the argument list, so it is started again for a buffer of
        // exactly n characters and the terminating zero.
        std::vector<char> big(std::size_t(n) + 1);
        va_start(ap, fmt);
        std::vsnprintf(big.data(), big.size(), fmt, ap);
        va_end(ap);
        out.assign(big.data(), std::size_t(n));
    }
    uselocale(old);
    return out;
}

std::string formatGeneral(double x) {
    if (std::isnan(x))
        return "NAN";
    if (std::isinf(x))
        return x > 0 ? "INF" : "-INF";
    if (x == 0)
        return "0";
    const double a = std::fabs(x);
    // Round to 15 significant digits first, so that 999999999999999.9 counts as 1e15.
    char sci[64];
    auto r = std::to_chars(sci, sci + sizeof sci, a, std::chars_format::scientific, 14);
    const std::string_view s(sci, std::size_t(r.ptr - sci));
    const int exp10 = std::stoi(std::string(s.substr(s.find('e') + 1)));
    std::string out = x < 0 ? "-" : "";
    // The exponent is that of the rounded text: 1234.5 has exponent 3, so 11 decimals make 15
    // digits, and the trailing zeros then go.
    if (a >= 1e-5 && exp10 < 15) {
        char fix[64];
        const int decimals = std::max(0, 14 - exp10);
        auto rf = std::to_chars(fix, fix + sizeof fix, a, std::chars_format::fixed, decimals);
        std::string f(fix, std::size_t(rf.ptr - fix));
        // With exponent 14 there are no decimals, and stripping zeros would turn 100000000000000
        // into 1.
        if (f.find('.') != std::string::npos) {
            while (f.back() == '0')
                f.pop_back();
            if (f.back() == '.')
                f.pop_back();
        }
        return out + f;
    }
    std::string mant(s.substr(0, s.find('e')));
    if (mant.find('.') != std::string::npos) {
        while (mant.back() == '0')
            mant.pop_back();
        if (mant.back() == '.')
            mant.pop_back();
    }
    return out + mant + "E" + std::to_string(exp10);
}

double roundTo(double x, int decimals) {
    const double f = std::pow(10.0, decimals);
    const double r = std::round(x * f) / f;
    // x * f can overflow for a huge x, which then comes back as it was.
    return std::isfinite(r) ? r : x;
}

bool parseDouble(std::string_view text, double& out) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return parseNumber(text, out);
}

std::string formatPercent(double p) {
    if (!std::isfinite(p))
        return formatGeneral(p);
    if (p == 0)
        return "0";
    // 98.76 gets 2 - 1 = 1 decimal and gives 98.8; 0.01234 gets 2 + 2 = 4 and gives 0.0123.
    const int decimals = 2 - int(std::floor(std::log10(std::fabs(p))));
    if (decimals > 0) {
        std::string t = formatC("%.*f", decimals, p);
        // Rounding may carry to another digit (99.96 gives "100.00"); three digits stay.
        if (t.find('.') != std::string::npos) {
            while (t.back() == '0')
                t.pop_back();
            if (t.back() == '.')
                t.pop_back();
        }
        return t;
    }
    // 245678 has decimals = -3, so it is rounded to units of 1000 and printed as 246000, then
    // grouped from the right.
    const double unit = std::pow(10.0, -decimals);
    const std::string digits = formatC("%.0f", std::round(p / unit) * unit);
    const bool negative = digits[0] == '-';
    const std::string whole = negative ? digits.substr(1) : digits;
    if (whole.size() < 5)
        return digits;
    std::string out;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            out += ' ';
        out += whole[i];
    }
    return negative ? "-" + out : out;
}
