#include "textimport.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0)
            ::close(fd);
    }
};

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

} // namespace

bool readTextFile(const std::string& path, TextFile& out, std::string& error) {
    FdCloser f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        error = std::strerror(EISDIR);
        return false;
    }
    // A regular file is read into a buffer of its size; anything else grows as it is read.
    std::size_t capacity = S_ISREG(st.st_mode) ? std::size_t(st.st_size) : 0;
    std::unique_ptr<char[]> buf =
        std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(capacity, 1));
    std::size_t size = 0;
    for (;;) {
        if (size == capacity) {
            if (S_ISREG(st.st_mode) && capacity != 0)
                break; // the size it had when opened
            const std::size_t grown = std::max<std::size_t>(capacity * 2, 1 << 16);
            auto bigger = std::make_unique_for_overwrite<char[]>(grown);
            std::memcpy(bigger.get(), buf.get(), size);
            buf = std::move(bigger);
            capacity = grown;
        }
        const ssize_t got = ::read(f.fd, buf.get() + size, capacity - size);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            error = std::strerror(errno);
            return false;
        }
        if (got == 0)
            break;
        size += std::size_t(got);
    }
    out.data = std::move(buf);
    out.size = size;
    return true;
}

bool LineReader::next(std::string_view& line) {
    const std::size_t n = m_text.size();
    if (m_pos >= n)
        return false;
    const char* base = m_text.data();
    if (!m_crKnown || (m_nextCr != std::string_view::npos && m_nextCr < m_pos)) {
        const void* cr = std::memchr(base + m_pos, '\r', n - m_pos);
        m_nextCr = cr ? std::size_t(static_cast<const char*>(cr) - base) : std::string_view::npos;
        m_crKnown = true;
    }
    const void* lf = std::memchr(base + m_pos, '\n', n - m_pos);
    const std::size_t lfPos = lf ? std::size_t(static_cast<const char*>(lf) - base) : n;
    ++m_line;
    if (m_nextCr < lfPos) {
        line = m_text.substr(m_pos, m_nextCr - m_pos);
        m_pos = m_nextCr + 1;
        if (m_pos < n && base[m_pos] == '\n')
            ++m_pos;
        return true;
    }
    line = m_text.substr(m_pos, lfPos - m_pos);
    m_pos = lfPos + 1;
    return true;
}

bool parseNumberAt(const char*& p, const char* end, double& out) {
    const char* s = p;
    if (s < end && *s == '+') {
        ++s;
        if (s < end && (*s == '+' || *s == '-'))
            return false;
    }
    const auto r = std::from_chars(s, end, out);
    if (r.ec != std::errc() || (r.ptr != end && *r.ptr != ' ') || !std::isfinite(out))
        return false;
    p = r.ptr;
    return true;
}

bool parseNumber(std::string_view text, double& out) {
    const char* p = text.data();
    const char* end = p + text.size();
    return parseNumberAt(p, end, out) && p == end;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

std::size_t findIgnoreCase(std::string_view text, std::string_view what) {
    if (what.size() > text.size())
        return std::string_view::npos;
    for (std::size_t i = 0; i + what.size() <= text.size(); ++i)
        if (equalsIgnoreCase(text.substr(i, what.size()), what))
            return i;
    return std::string_view::npos;
}

void installImportedSet(FieldStore& s, ImportedSet&& in) {
    FieldSet& set = in.isH ? s.h : s.e;
    const std::size_t n = in.points.size();
    set.points = std::move(in.points);
    set.grid = in.grid;
    set.max = in.extremes.max;
    set.min = in.extremes.min;
    set.loaded = true;
    s.anyLoaded = true;
    s.currentIsH = in.isH;
    s.hasCurrent = true;
    s.currentOffset = 0;
    s.pointCount = int32_t(n);
    s.currentGrid = in.grid;
    s.currentMax = set.max;
    s.currentMin = set.min;
    if (in.setsPower)
        s.power = in.grid.power;
    s.copyViewFromCurrentGrid();
}

std::string lineError(const std::string& name, int64_t line, const std::string& what) {
    return name + ": line " + std::to_string(line) + ": " + what;
}

std::string quoteField(std::string_view field) {
    constexpr std::size_t longest = 40;
    if (field.size() > longest)
        return "\"" + std::string(field.substr(0, longest)) + "...\"";
    return "\"" + std::string(field) + "\"";
}
