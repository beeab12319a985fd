/*
 * Turns the bytes of a language file into UTF-8 lines and picks sections out of them.
 * readLanguageText splits the raw bytes once to find the character set number, decodes the whole
 * text with it and splits again. The section readers then take those decoded lines: each starts
 * from findSection and differs in what ends a section and how a line is cut. No state is kept
 * between calls, and the entries handed back are copies that do not depend on the lines they came
 * from.
 */
#include "language.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

std::string languageNameOf(std::string_view listLine) {
    std::string name(listLine);
    // erase stops at the end of the string, so a short ending is no error: "A.b" gives "A".
    const std::size_t dot = name.find('.');
    if (dot != std::string::npos)
        name.erase(dot, 4);
    return name;
}

std::vector<std::string> splitTextLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.emplace_back(text.substr(start, i - start));
        // CR LF counts as one line end. In "a\r\nb" the CR at 1 ends "a", the LF at 2 is skipped
        // and the next line starts at 3; without the skip an empty line would appear between them.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // After a final line end start equals the size and nothing is added, while empty lines inside
    // the text are kept: "a\n\n" gives "a" and "".
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

const char* codePageOf(int charset) {
    switch (charset) {
    case 204:
        return "WINDOWS-1251";
    case 238:
        return "WINDOWS-1250";
    case 161:
        return "WINDOWS-1253";
    case 162:
        return "WINDOWS-1254";
    case 177:
        return "WINDOWS-1255";
    case 178:
        return "WINDOWS-1256";
    case 186:
        return "WINDOWS-1257";
    case 163:
        return "WINDOWS-1258";
    default:
        // Numbers 0 and 1 land here too, which is what makes Windows-1252 the fallback for text
        // that is not UTF-8.
        return "WINDOWS-1252";
    }
}

bool isValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n;
        char32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            // n is the number of continuation bytes and cp starts with the payload bits of the
            // lead byte. Leads 0xC0 and 0xC1 are left out because they could only begin overlong
            // forms.
            n = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The sequence needs n + 1 bytes, so a text cut off inside a character fails here, before
        // s[i + k] could read past the end.
        if (s.size() - i <= n)
            return false;
        for (std::size_t k = 1; k <= n; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF.
        if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

namespace {

std::string convert(std::string_view bytes, const char* codePage) {
    std::string out;
    iconv_t cd = iconv_open("UTF-8", codePage);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // No such converter: keep ASCII, mark the rest.
        for (char c : bytes)
            out += static_cast<unsigned char>(c) < 0x80 ? std::string(1, c) : "\xEF\xBF\xBD";
        return out;
    }
    out.reserve(bytes.size() * 2);
    // iconv takes a non-const pointer but does not write to the input.
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char buf[1024];
    // Windows-1255 and -1258 hold a letter back for a combining mark that may follow.
    auto flush = [&] {
        char* o = buf;
        std::size_t oLeft = sizeof buf;
        // A call without input writes out what the converter holds and resets its state.
        iconv(cd, nullptr, nullptr, &o, &oLeft);
        out.append(buf, std::size_t(o - buf));
    };
    while (inLeft > 0) {
        char* o = buf;
        std::size_t oLeft = sizeof buf;
        const std::size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buf, std::size_t(o - buf));
        // E2BIG only means that buf is full: iconv has already moved in and inLeft, so the next
        // round goes on from there. After another error the input stands at the offending byte,
        // which has to be stepped over by hand or the loop would not end.
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // A byte the code page does not define: what the converter holds goes first.
            flush();
            out += "\xEF\xBF\xBD";
            ++in;
            --inLeft;
        }
    }
    // A letter held back at the very end of the text would be lost without this.
    flush();
    iconv_close(cd);
    return out;
}

} // namespace

std::string decodeLanguageText(std::string_view bytes, int charset) {
    // With other numbers the UTF-8 test is skipped, so bytes under 204 go through Windows-1251
    // even if they happen to form valid UTF-8.
    if ((charset == 0 || charset == 1) && isValidUtf8(bytes))
        return std::string(bytes);
    return convert(bytes, codePageOf(charset));
}

std::string decodeListText(std::string_view bytes) {
    // Character set 0 gives both halves of the rule: the UTF-8 test first, then Windows-1252.
    return decodeLanguageText(bytes, 0);
}

std::optional<int> charsetNumberOf(std::string_view line) {
    const std::size_t sp = line.find(' ');
    std::string_view t = sp == std::string_view::npos ? line : line.substr(sp + 1);
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!t.empty() && blank(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && blank(t.back()))
        t.remove_suffix(1);
    // from_chars accepts a minus sign but no plus sign, so a plus is taken off first.
    if (!t.empty() && t.front() == '+')
        t.remove_prefix(1);
    int v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The number must fill the whole rest of the line: "x 204 " gives 204, "x 204a" gives none,
    // and so does a value too large for an int.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size())
        return std::nullopt;
    return v;
}

LanguageText readLanguageText(std::string_view bytes) {
    LanguageText t;
    // Line 2 is ASCII in every code page: find its number before decoding the rest.
    const std::vector<std::string> raw = splitTextLines(bytes);
    if (raw.size() > 1)
        t.charset = charsetNumberOf(raw[1]);
    // The text is decoded as a whole, so the choice between UTF-8 and a code page is made once for
    // the file and not line by line. The 0 is used for decoding only; t.charset stays empty to
    // show that no number was found.
    t.lines = splitTextLines(decodeLanguageText(bytes, t.charset.value_or(0)));
    return t;
}

std::string entryText(std::string_view line) {
    // Only one space is cut, so further blanks belong to the text: "7  Open" gives " Open".
    const std::size_t sp = line.find(' ');
    return std::string(sp == std::string_view::npos ? line : line.substr(sp + 1));
}

namespace {

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    // Bytes outside A to Z are compared as they are, so accented letters in UTF-8 must match
    // exactly.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

} // namespace

std::optional<std::size_t> findSection(const std::vector<std::string>& lines,
                                       std::string_view name) {
    // Starting at 1 keeps the first line of the file from being taken for a header.
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (equalsNoCase(lines[i], name))
            return i;
    return std::nullopt;
}

std::optional<std::vector<std::string>> sectionEntries(const std::vector<std::string>& lines,
                                                       std::string_view name) {
    const auto header = findSection(lines, name);
    if (!header)
        return std::nullopt;
    std::vector<std::string> entries;
    for (std::size_t i = *header + 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        // Only the key is searched, so "12 Input/Output" is an entry while "A/B 12" ends the
        // section. A line without a space is all key.
        if (line.substr(0, line.find(' ')).find('/') != std::string_view::npos)
            break;
        // Blank lines are added as empty texts, so an entry's index is its distance from the line
        // after the header.
        entries.push_back(entryText(line));
    }
    return entries;
}

std::vector<std::string> dialogSectionLines(const std::vector<std::string>& lines,
                                            std::string_view name) {
    std::vector<std::string> out;
    const auto header = findSection(lines, name);
    if (!header)
        return out;
    // Here a "/" in the text ends the section as well, unlike in sectionEntries.
    for (std::size_t i = *header + 1; i < lines.size() && lines[i].find('/') == std::string::npos;
         ++i)
        out.push_back(lines[i]);
    return out;
}

std::vector<std::pair<std::string, std::string>>
keyedSectionEntries(const std::vector<std::string>& lines, std::string_view name) {
    std::vector<std::pair<std::string, std::string>> out;
    const auto header = findSection(lines, name);
    if (!header)
        return out;
    for (std::size_t i = *header + 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const std::string_view key = line.substr(0, line.find(' '));
        if (key.find('/') != std::string_view::npos)
            break;
        // An empty line or one that starts with a space has no key; it is passed over and does not
        // end the section.
        if (key.empty())
            continue;
        std::string text = entryText(line);
        // A repeated key keeps its first place and takes the later text: "a 1", "b 2", "a 3" gives
        // a=3, b=2.
        const auto same =
            std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == key; });
        if (same != out.end())
            same->second = std::move(text);
        else
            out.emplace_back(std::string(key), std::move(text));
    }
    return out;
}
