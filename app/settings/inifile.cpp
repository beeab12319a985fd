/*
 * Keeps a settings file as its list of raw lines and edits it in place, so comments, order and
 * untouched lines survive a rewrite. Lookups scan the lines afresh with parseIniLine; there is no
 * index to keep in step. The typed readers and writers go through ReadString and WriteString.
 * Changes stay in memory until UpdateFile joins the lines and writes them, which it refuses when
 * the file existed but could not be read.
 */
#include "inifile.h"

#include "numfmt.h"
#include "safefile.h"
#include "textimport.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isBlank(char c) {
    // Counting '\r' as blank lets lines with CRLF endings parse like the others.
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool quotedPair(std::string_view v) {
    // The size test keeps a single quote character from pairing with itself.
    return v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
}

// A value as it is read: one pair of quotes around it removed.
std::string_view unquote(std::string_view v) {
    return quotedPair(v) ? v.substr(1, v.size() - 2) : v;
}

// A value as it is written: quoted where reading would otherwise change it.
std::string encodeValue(std::string_view v) {
    // A value that already has quotes around it gets a second pair: "a" is stored as ""a"", and
    // unquote takes off only the outer one.
    if (!v.empty() && (isBlank(v.front()) || isBlank(v.back()) || quotedPair(v)))
        return "\"" + std::string(v) + "\"";
    return std::string(v);
}

bool hasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// Reads a whole file of at most `limit` bytes. 0, or an errno (EFBIG when too large).
int readFile(const std::string& name, std::string& out, std::size_t limit) {
    // O_NONBLOCK keeps the open from waiting for a writer when the name is a FIFO; the type check
    // then turns it down with EINVAL.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno;
    struct stat st;
    int err = 0;
    if (::fstat(fd, &st) != 0)
        err = errno;
    else if (S_ISDIR(st.st_mode))
        err = EISDIR;
    else if (!S_ISREG(st.st_mode))
        err = EINVAL;
    char buf[1 << 16];
    while (err == 0) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            // A signal interrupted the read before any data came, so it is tried again.
            if (errno == EINTR)
                continue;
            err = errno;
        } else if (n == 0) {
            break;
        } else if (out.size() + std::size_t(n) > limit) {
            // Checked before appending, on the bytes really read, so `out` never grows past the
            // limit even if the file does. A file of exactly `limit` bytes is accepted.
            err = EFBIG;
        } else {
            out.append(buf, std::size_t(n));
        }
    }
    ::close(fd);
    return err;
}

} // namespace

bool iniNamesEqual(std::string_view a, std::string_view b) {
    return equalsIgnoreCase(a, b);
}

IniLine parseIniLine(std::string_view line) {
    IniLine r;
    const std::string_view s = trim(line);
    // Only ';' at the start makes a comment. "#a=1" is a key named "#a", and a ';' after a value
    // is part of that value.
    if (s.empty() || s.front() == ';')
        return r;
    if (s.front() == '[') {
        const std::size_t close = s.find(']');
        r.kind = IniLine::Kind::Section;
        // Text after ']' is ignored: in "[ab] x" close is 3 and two characters are taken. Without
        // ']' the rest of the line is the name.
        r.name = trim(s.substr(1, close == std::string_view::npos ? s.npos : close - 1));
        return r;
    }
    const std::size_t eq = s.find('=');
    // A line without '=' or with nothing before it keeps the default kind, so lookups pass over
    // it.
    if (eq == std::string_view::npos || trim(s.substr(0, eq)).empty())
        return r;
    r.kind = IniLine::Kind::Key;
    r.name = trim(s.substr(0, eq));
    r.value = trim(s.substr(eq + 1));
    return r;
}

TIniFile::TIniFile(std::string fileName) : m_fileName(std::move(fileName)) {
    std::string content;
    const int err = readFile(m_fileName, content, kMaxFileSize);
    // A file that does not exist counts as empty settings, and UpdateFile may still write it.
    // Other errors block writing through m_unreadable.
    if (err == ENOENT)
        return;
    if (err != 0) {
        m_unreadable = true;
        m_readError = err == EFBIG ? std::string("the file is too large for a settings file")
                                   : std::string(std::strerror(err));
        return;
    }
    parse(content);
}

TIniFile TIniFile::fromText(std::string_view text) {
    TIniFile f;
    f.parse(text);
    return f;
}

// Lines are stored without '\n' but with any '\r'. "a\nb" and "a\nb\n" both give two lines;
// m_finalEol is false for the first and true for the second, which lets text() restore either.
void TIniFile::parse(std::string_view text) {
    m_lines.clear();
    m_finalEol = true;
    if (text.empty())
        return;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos) {
            m_lines.emplace_back(text.substr(start));
            m_finalEol = false;
            break;
        }
        m_lines.emplace_back(text.substr(start, lf - start));
        start = lf + 1;
        // Going on would add an empty last line and clear m_finalEol.
        if (start == text.size())
            break;
    }
    // The first line decides the ending of lines added later; existing ones keep their own.
    m_crlf = !m_lines.empty() && !m_lines.front().empty() && m_lines.front().back() == '\r';
}

std::string TIniFile::text() const {
    std::string t;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        t += m_lines[i];
        if (i + 1 < m_lines.size() || m_finalEol)
            t += '\n';
    }
    return t;
}

// The first header with the name wins; keys under a later duplicate are not found.
long TIniFile::findSection(std::string_view section) const {
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const IniLine l = parseIniLine(m_lines[i]);
        if (l.kind == IniLine::Kind::Section && iniNamesEqual(l.name, section))
            return long(i);
    }
    return -1;
}

// The index just past the section: the next header, or the number of lines.
long TIniFile::sectionEnd(long header) const {
    for (std::size_t i = std::size_t(header) + 1; i < m_lines.size(); ++i)
        if (parseIniLine(m_lines[i]).kind == IniLine::Kind::Section)
            return long(i);
    return long(m_lines.size());
}

long TIniFile::findKey(long header, std::string_view key) const {
    // Lets callers pass the result of findSection on without testing it.
    if (header < 0)
        return -1;
    const long end = sectionEnd(header);
    for (long i = header + 1; i < end; ++i) {
        const IniLine l = parseIniLine(m_lines[std::size_t(i)]);
        if (l.kind == IniLine::Kind::Key && iniNamesEqual(l.name, key))
            return i;
    }
    return -1;
}

bool TIniFile::SectionExists(std::string_view section) const {
    return findSection(section) >= 0;
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
    return findKey(findSection(section), key) >= 0;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view def) const {
    const long i = findKey(findSection(section), key);
    // A key that is present with nothing after '=' returns an empty string, not the default.
    if (i < 0)
        return std::string(def);
    return std::string(unquote(parseIniLine(m_lines[std::size_t(i)]).value));
}

// Accepts an optional sign, then decimal digits or hexadecimal ones after "$" or "0x": "0x1F" is
// 31 and "-$10" is -16. The default stands for a missing key, stray characters or a number out of
// range.
int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
    const std::string text = ReadString(section, key, {});
    std::string_view s = text;
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (s.size() > 1 && s.front() == '$') {
        base = 16;
        s.remove_prefix(1);
    } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    // One sign was already taken above, so "--5" gives the default.
    if (s.empty() || s.front() == '+' || s.front() == '-')
        return def;
    uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
    if (ec != std::errc() || end != s.data() + s.size())
        return def;
    if (base == 16) {
        // Eight hexadecimal digits are a bit pattern: $FFFFFFFF is -1.
        if (magnitude > 0xFFFFFFFFu)
            return def;
        const auto bits = int32_t(uint32_t(magnitude));
        // Negated as unsigned because the negative of -2147483648 does not fit in an int32_t.
        return negative ? int32_t(0u - uint32_t(bits)) : bits;
    }
    // The negative side reaches one further, to -2147483648.
    if (magnitude > (negative ? 2147483648u : 2147483647u))
        return def;
    return negative ? int32_t(-int64_t(magnitude)) : int32_t(magnitude);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    // Any number but 0 is true; a word such as "yes" is no number and gives the default.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(std::string_view section, std::string_view key, double def) const {
    const std::string text = ReadString(section, key, {});
    double v = 0;
    return !text.empty() && parseDouble(text, v) ? v : def;
}

// Replaces the key's line, adds the key to its section, or appends a new section. False, with
// nothing changed, when a name or value could not be stored on one line and found again.
bool TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    const std::string sectionLine = "[" + std::string(section) + "]"; // the probe views it
    // The name is tested by parsing the line it would make: "a]b" would read back as "a" and is
    // refused. The key gets the same test below, which rules out "a=b" and ";x".
    const IniLine probe = parseIniLine(sectionLine);
    if (section.empty() || hasLineBreak(section) || trim(section) != section ||
        probe.name != section)
        return false;
    const std::string keyLine = std::string(key) + "=";
    const IniLine keyProbe = parseIniLine(keyLine);
    if (key.empty() || hasLineBreak(key) || keyProbe.kind != IniLine::Kind::Key ||
        keyProbe.name != key)
        return false;
    if (hasLineBreak(value))
        return false;

    const std::string cr = m_crlf ? "\r" : "";
    const long header = findSection(section);
    if (header < 0) {
        // A blank line sets the new section apart unless the file already ends in one.
        if (!m_lines.empty() && !trim(m_lines.back()).empty())
            m_lines.push_back(cr);
        m_lines.push_back("[" + std::string(section) + "]" + cr);
        m_lines.push_back(std::string(key) + "=" + encodeValue(value) + cr);
        m_finalEol = true;
        m_modified = true;
        return true;
    }
    const long at = findKey(header, key);
    if (at >= 0) {
        std::string& old = m_lines[std::size_t(at)];
        const std::string keep(parseIniLine(old).name); // the key as the file spells it
        const bool hadCr = !old.empty() && old.back() == '\r';
        std::string line = keep + "=" + encodeValue(value) + (hadCr ? "\r" : "");
        // An identical line leaves m_modified alone. The new line has no blanks around '=', so
        // writing 1 over "Key = 1" does count as a change.
        if (line != old) {
            old = std::move(line);
            m_modified = true;
        }
        return true;
    }
    // A new key goes after the last non-blank line of its section.
    long insert = header + 1;
    // With the header at 3, keys at 4 and 5 and a blank line at 6, insert becomes 6, and the blank
    // line still separates the next section.
    for (long i = header + 1; i < sectionEnd(header); ++i)
        if (!trim(m_lines[std::size_t(i)]).empty())
            insert = i + 1;
    // The new line becomes the last one and is to end in a newline, even if the file did not.
    if (insert == long(m_lines.size()))
        m_finalEol = true;
    m_lines.insert(m_lines.begin() + insert, std::string(key) + "=" + encodeValue(value) + cr);
    m_modified = true;
    return true;
}

bool TIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    return WriteString(section, key, std::to_string(value));
}

bool TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    return WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
    return WriteString(section, key, formatGeneral(value));
}

bool TIniFile::UpdateFile(std::string& error) {
    if (m_fileName.empty()) {
        error = "no file name";
        return false;
    }
    // The lines in memory do not hold the file's content here, so writing them would wipe out
    // settings that were never loaded.
    if (m_unreadable) {
        error = m_fileName + ": " + m_readError;
        return false;
    }
    return writeFileSafely(m_fileName, text(), error);
}
