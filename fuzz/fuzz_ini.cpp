// The INI file object: a text that is only read comes back byte for byte; a write changes the
// value it names and no other.
#include "fuzzcheck.h"
#include "inifile.h"

#include <utility>
#include <vector>

namespace {

using Pair = std::pair<std::string, std::string>; // section, key

// Every section and key of the text, in order.
std::vector<Pair> pairsOf(std::string_view text) {
    std::vector<Pair> out;
    std::string section;
    // Keys ahead of the first section header are left out, since there is no section to read them
    // under.
    bool inSection = false;
    std::size_t start = 0;
    // The bound is inclusive so that text after the last line feed, even if empty, is parsed as a
    // line. For "a\n" start goes 0, 2, 3: two lines, then the loop ends.
    while (start <= text.size()) {
        std::size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos)
            lf = text.size();
        const IniLine l = parseIniLine(text.substr(start, lf - start));
        if (l.kind == IniLine::Kind::Section) {
            section = std::string(l.name);
            inSection = true;
        } else if (l.kind == IniLine::Kind::Key && inSection) {
            out.emplace_back(section, std::string(l.name));
        }
        start = lf + 1;
    }
    return out;
}

void checkWrite(std::string_view text, const Pair& at, const std::string& value) {
    TIniFile ini = TIniFile::fromText(text);
    const std::vector<Pair> pairs = pairsOf(text);
    // Taken before the write, as the reference for the untouched keys. The odd default tells a
    // missing key from an empty value.
    std::vector<std::string> before;
    for (const Pair& p : pairs)
        before.push_back(ini.ReadString(p.first, p.second, "\x01missing"));
    if (!ini.WriteString(at.first, at.second, value))
        return; // names that cannot stand in a line
    // Parsed afresh from the text, so the check sees what a later reader would, not the state of
    // the object.
    const TIniFile again = TIniFile::fromText(ini.text());
    FUZZ_CHECK(again.ReadString(at.first, at.second, "\x01missing") == value, at.second);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const Pair& p = pairs[i];
        // Repeats of the written name are skipped too, as they read the changed value.
        if (iniNamesEqual(p.first, at.first) && iniNamesEqual(p.second, at.second))
            continue;
        FUZZ_CHECK(again.ReadString(p.first, p.second, "\x01missing") == before[i],
                   p.first + "/" + p.second);
    }
    // A second write of the same value changes nothing more.
    TIniFile twice = TIniFile::fromText(ini.text());
    twice.WriteString(at.first, at.second, value);
    FUZZ_CHECK(twice.text() == ini.text(), "a repeated write changed the text");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const TIniFile ini = TIniFile::fromText(text);
    FUZZ_CHECK(ini.text() == text, "a text only read came back changed");

    const std::vector<Pair> pairs = pairsOf(text);
    for (std::size_t i = 0; i < pairs.size() && i < 8; ++i) {
        const Pair& p = pairs[i];
        (void)ini.ReadInteger(p.first, p.second, 0);
        (void)ini.ReadBool(p.first, p.second, false);
        const double f = ini.ReadFloat(p.first, p.second, 0.5);
        // NaN fails f == f, and an infinity fails because inf - inf is NaN.
        FUZZ_CHECK(f == f && f - f == 0, "a float read that is not finite");
    }

    // Line ends are dropped because they would split the value over several lines.
    std::string value;
    for (char c : text.substr(0, 40))
        if (c != '\r' && c != '\n')
            value += c;
    if (!pairs.empty())
        checkWrite(text, pairs.front(), value);
    // Also tries a fixed name that the text may well lack, so a write has to add it.
    checkWrite(text, {"Fuzz", "Key"}, value);
    return 0;
}
