#include "textimport.h"

#include "memory.h"
#include "parallel.h"
#include "readat.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0)
            ::close(fd);
    }
};

uint64_t load8(const char* s) {
    uint64_t v;
    std::memcpy(&v, s, sizeof v);
    return v;
}

constexpr uint64_t kOnes = 0x0101010101010101u;

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Reads [offset, offset + n) of the file; returns the bytes read (fewer at the end of the
// file) or -1 with errno set.
ssize_t readOrFail(int fd, char* buf, std::size_t n, std::size_t offset) {
    int error = 0;
    const std::size_t got = readAt(fd, buf, n, offset, &error);
    if (error != 0) {
        errno = error;
        return -1;
    }
    return ssize_t(got);
}

// Large files are read in slices on several threads: the copy and the first touch of the
// fresh pages are most of the time a read takes.
constexpr std::size_t kSliceBytes = 8u << 20;

// A stream that sends nothing for this long is given up.
constexpr int kStreamIdleMs = 30000;

bool noMemory(std::string& error, uint64_t bytes) {
    error = "not enough memory for its " + byteCountText(bytes);
    return false;
}

// Opens `path` for reading and fills `st`; -1 with `error` set when it cannot be read.
int openForReading(const std::string& path, struct stat& st, std::string& error) {
    // Not blocking on open: a FIFO without a writer reads as empty instead of waiting.
    FdCloser f{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (f.fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    if (::fstat(f.fd, &st) != 0) {
        error = std::strerror(errno);
        return -1;
    }
    if (S_ISDIR(st.st_mode)) {
        error = std::strerror(EISDIR);
        return -1;
    }
    // A device or a socket is refused before a byte is read (/dev/zero would be read up to the
    // stream bound); a pipe ends, and is read as one (a table fed through a FIFO).
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISSOCK(st.st_mode)) {
        error = "not a regular file (a device or a socket)";
        return -1;
    }
    const int flags = ::fcntl(f.fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(f.fd, F_SETFL, flags & ~O_NONBLOCK);
    return std::exchange(f.fd, -1);
}

// The first `size` bytes of a regular file, or fewer when it shrinks meanwhile.
bool readRegular(int fd, std::size_t size, TextFile& out, std::string& error) {
    if (!memoryFits(size))
        return noMemory(error, size);
    std::unique_ptr<char[]> buf;
    try {
        buf = std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(size, 1));
    } catch (const std::bad_alloc&) {
        return noMemory(error, size);
    }
    const std::size_t slices = (size + kSliceBytes - 1) / kSliceBytes;
    std::vector<ssize_t> got(slices);
    std::vector<int> err(slices);
    runJobs(slices, threadsFor(slices), [&](std::size_t i) {
        const std::size_t at = i * kSliceBytes;
        const std::size_t n = std::min(kSliceBytes, size - at);
        got[i] = readOrFail(fd, buf.get() + at, n, at);
        err[i] = got[i] < 0 ? errno : 0;
    });
    std::size_t total = 0;
    for (std::size_t i = 0; i < slices; ++i) {
        if (got[i] < 0) {
            error = std::strerror(err[i]);
            return false;
        }
        total += std::size_t(got[i]);
        if (std::size_t(got[i]) < std::min(kSliceBytes, size - i * kSliceBytes))
            break;
    }
    out.data = std::move(buf);
    out.size = total;
    return true;
}

// A pipe, a socket or a device grows as it is read, up to a bound.
bool readStream(int fd, TextFile& out, std::string& error) {
    const std::size_t limit = streamReadLimit();
    std::size_t capacity = 0, size = 0;
    std::unique_ptr<char[]> buf;
    for (;;) {
        if (size == capacity) {
            if (capacity >= limit) {
                error = "it does not end within " + byteCountText(limit) +
                        ", the most that is read from a file that is not a regular file";
                return false;
            }
            const std::size_t grown = std::min(limit, std::max<std::size_t>(capacity * 2, 1 << 16));
            if (!memoryFits(grown))
                return noMemory(error, grown);
            std::unique_ptr<char[]> bigger;
            try {
                bigger = std::make_unique_for_overwrite<char[]>(grown);
            } catch (const std::bad_alloc&) {
                return noMemory(error, grown);
            }
            if (size)
                std::memcpy(bigger.get(), buf.get(), size);
            buf = std::move(bigger);
            capacity = grown;
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, kStreamIdleMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            error = "nothing arrived for " + std::to_string(kStreamIdleMs / 1000) + " seconds";
            return false;
        }
        const ssize_t r = ::read(fd, buf.get() + size, capacity - size);
        if (r < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            error = std::strerror(errno);
            return false;
        }
        if (r == 0)
            break;
        size += std::size_t(r);
    }
    out.data = std::move(buf);
    out.size = size;
    return true;
}

} // namespace

bool readTextFile(const std::string& path, TextFile& out, std::string& error) {
    struct stat st {};
    const FdCloser f{openForReading(path, st, error)};
    if (f.fd < 0)
        return false;
    // The size it had when opened; a file that shrinks meanwhile is read to its new end.
    return S_ISREG(st.st_mode) ? readRegular(f.fd, std::size_t(st.st_size), out, error)
                               : readStream(f.fd, out, error);
}

namespace {

std::atomic<std::size_t> g_streamLimit{kDefaultStreamReadLimit};

} // namespace

std::size_t streamReadLimit() {
    return g_streamLimit.load();
}

void setStreamReadLimit(std::size_t bytes) {
    g_streamLimit = bytes ? bytes : kDefaultStreamReadLimit;
}

namespace {

std::atomic<std::size_t> g_textWindow{kDefaultTextWindow};

} // namespace

std::size_t textWindow() {
    return g_textWindow.load();
}

void setTextWindow(std::size_t bytes) {
    g_textWindow = bytes ? bytes : kDefaultTextWindow;
}

const char* findLineEnd(const char* p, const char* end) {
    while (end - p >= 8) {
        const uint64_t v = load8(p);
        const uint64_t lf = v ^ (0x0A * kOnes), cr = v ^ (0x0D * kOnes);
        // The lowest flagged byte is the first CR or LF; those above it may be flagged wrongly.
        const uint64_t hit = (((lf - kOnes) & ~lf) | ((cr - kOnes) & ~cr)) & (0x80 * kOnes);
        if (hit)
            return p + std::countr_zero(hit) / 8;
        p += 8;
    }
    while (p < end && *p != '\n' && *p != '\r')
        ++p;
    return p;
}

TextLines::TextLines(std::string_view text)
    : m_size(text.size()), m_data(text.data()), m_end(text.size()) {}

TextLines::~TextLines() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool TextLines::open(const std::string& path, std::string& error, std::size_t window) {
    struct stat st {};
    FdCloser f{openForReading(path, st, error)};
    if (f.fd < 0)
        return false;
    if (!S_ISREG(st.st_mode)) {
        if (!readStream(f.fd, m_whole, error))
            return false;
        m_data = m_whole.data.get();
        m_size = m_end = m_whole.size;
        return true;
    }
    // The size it had when opened; a file that shrinks meanwhile is read to its new end. At
    // most the whole text is held, in the worst case of a line as long as the file.
    m_size = uint64_t(st.st_size);
    if (!memoryFits(m_size))
        return noMemory(error, m_size);
    m_capacity = std::size_t(
        std::min<uint64_t>(window ? window : textWindow(), std::max<uint64_t>(m_size, 1)));
    try {
        m_buffer = std::make_unique_for_overwrite<char[]>(m_capacity);
    } catch (const std::bad_alloc&) {
        return noMemory(error, m_size);
    }
    m_data = m_buffer.get();
    m_fd = std::exchange(f.fd, -1);
    m_eof = false;
    if (!refill() && failed()) {
        error = m_readError;
        return false;
    }
    return true;
}

bool TextLines::refill() {
    if (m_eof || failed())
        return false;
    // Keep the rest of the window, and grow the buffer when one line fills it.
    const std::size_t rest = m_end - m_pos;
    if (rest == m_capacity) {
        const std::size_t grown = std::size_t(std::min<uint64_t>(m_size, uint64_t(m_capacity) * 2));
        if (grown <= m_capacity) {
            m_eof = true; // the file grew since it was opened: it is read to its size then
            return true;
        }
        std::unique_ptr<char[]> bigger;
        try {
            bigger = std::make_unique_for_overwrite<char[]>(grown);
        } catch (const std::bad_alloc&) {
            m_readError = "not enough memory for its " + byteCountText(m_size);
            return false;
        }
        std::memcpy(bigger.get(), m_buffer.get() + m_pos, rest);
        m_buffer = std::move(bigger);
        m_capacity = grown;
    } else if (m_pos > 0) {
        std::memmove(m_buffer.get(), m_buffer.get() + m_pos, rest);
    }
    m_data = m_buffer.get();
    m_base += m_pos;
    m_pos = 0;
    m_end = rest;
    const uint64_t at = m_base + m_end;
    const std::size_t want =
        std::size_t(std::min<uint64_t>(m_capacity - m_end, m_size > at ? m_size - at : 0));
    const ssize_t got = want ? readOrFail(m_fd, m_buffer.get() + m_end, want, std::size_t(at)) : 0;
    if (got < 0) {
        m_readError = std::strerror(errno);
        return false;
    }
    m_end += std::size_t(got);
    if (std::size_t(got) < want || m_base + m_end >= m_size)
        m_eof = true;
    return true;
}

bool TextLines::seek(const Mark& at) {
    m_line = at.line;
    if (at.offset >= m_base && at.offset <= m_base + m_end) {
        m_pos = std::size_t(at.offset - m_base);
        return true;
    }
    m_base = at.offset;
    m_pos = m_end = 0;
    m_eof = false;
    m_readError.clear();
    return refill();
}

const char* TextLines::completeEnd() const {
    // After the last line end; a CR at the very end of the buffer may be the first half of a
    // CR LF and waits for the next read.
    std::size_t e = m_end;
    if (m_eof)
        return m_data + e;
    if (e > m_pos && m_data[e - 1] == '\r')
        --e;
    while (e > m_pos && m_data[e - 1] != '\n' && m_data[e - 1] != '\r')
        --e;
    return m_data + e;
}

TextLines::Window TextLines::window() const {
    return {m_data + m_pos, completeEnd(), m_eof};
}

void TextLines::consume(const char* to, int64_t lines) {
    m_pos = std::size_t(to - m_data);
    m_line += lines;
}

bool TextLines::next(std::string_view& line) {
    for (;;) {
        const char* p = m_data + m_pos;
        const char* end = m_data + m_end;
        const char* t = findLineEnd(p, end);
        // A CR at the end of what is read may be followed by an LF that is not read yet.
        if (t < end && (*t == '\n' || t + 1 < end || m_eof)) {
            line = std::string_view(p, std::size_t(t - p));
            m_pos = std::size_t(t - m_data) + 1;
            if (*t == '\r' && m_pos < m_end && m_data[m_pos] == '\n')
                ++m_pos;
            ++m_line;
            return true;
        }
        if (m_eof) {
            if (p == end)
                return false;
            line = std::string_view(p, std::size_t(end - p));
            m_pos = m_end;
            ++m_line;
            return true;
        }
        if (!refill())
            return false;
    }
}

std::size_t LineReader::find(Search& k, char c, std::size_t pos, std::size_t upTo) const {
    constexpr std::size_t npos = std::string_view::npos;
    if (k.next != npos && k.next >= pos)
        return k.next < upTo ? k.next : npos;
    const std::size_t from = k.next == npos && k.limit > pos ? k.limit : pos;
    if (from >= upTo)
        return npos;
    const char* base = m_text.data();
    const void* hit = std::memchr(base + from, c, upTo - from);
    k.next = hit ? std::size_t(static_cast<const char*>(hit) - base) : npos;
    k.limit = upTo;
    return k.next;
}

bool LineReader::next(std::string_view& line) {
    constexpr std::size_t npos = std::string_view::npos;
    constexpr std::size_t window = 64 * 1024;
    const std::size_t n = m_text.size();
    if (m_pos >= n)
        return false;
    // The first CR or LF: both are looked for a window at a time, and what a search found or
    // ruled out is kept for the next lines, so every byte is searched about once per reader.
    std::size_t end = n, lf = npos, cr = npos;
    for (std::size_t w = m_pos; w < n; w += window) {
        const std::size_t upTo = std::min(n, w + window);
        lf = find(m_lf, '\n', m_pos, upTo);
        cr = find(m_cr, '\r', m_pos, upTo);
        if (lf != npos || cr != npos) {
            end = std::min(lf, cr);
            break;
        }
    }
    ++m_line;
    line = m_text.substr(m_pos, end - m_pos);
    m_pos = end + 1;
    if (end == cr && m_pos < n && m_text[m_pos] == '\n')
        ++m_pos;
    return true;
}

namespace {

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool isDigit(char c) {
    return static_cast<unsigned char>(c - '0') < 10;
}

// The numbers reports and tables print: up to 15 significant digits and a small exponent. The
// mantissa and the power of ten are then exact doubles, so one multiplication or division
// rounds correctly and gives what from_chars gives. False sends the text to from_chars.
bool fastNumber(const char*& p, const char* end, double& out) {
    const char* s = p;
    const bool negative = s < end && *s == '-';
    if (s < end && (*s == '-' || *s == '+'))
        ++s;
    uint64_t mantissa = 0;
    int digits = 0, exponent = 0;
    while (s < end && isDigit(*s)) {
        mantissa = mantissa * 10 + uint64_t(*s++ - '0');
        ++digits;
    }
    if (s < end && *s == '.') {
        const char* fraction = ++s;
        while (s < end && isDigit(*s)) {
            mantissa = mantissa * 10 + uint64_t(*s++ - '0');
            ++digits;
        }
        exponent = -int(s - fraction);
    }
    if (digits == 0 || digits > 15)
        return false;
    if (s < end && (*s == 'e' || *s == 'E')) {
        ++s;
        const bool negativeExp = s < end && *s == '-';
        if (s < end && (*s == '-' || *s == '+'))
            ++s;
        if (s == end || !isDigit(*s))
            return false;
        int e = 0;
        while (s < end && isDigit(*s) && e < 1000)
            e = e * 10 + (*s++ - '0');
        exponent += negativeExp ? -e : e;
    }
    if (exponent < -22 || exponent > 22)
        return false;
    const double m = double(mantissa);
    const double v = exponent < 0 ? m / kPow10[-exponent] : m * kPow10[exponent];
    out = negative ? -v : v;
    p = s;
    return true;
}

} // namespace

bool parseNumberAt(const char*& p, const char* end, double& out) {
    const char* s = p;
    if (!fastNumber(s, end, out)) {
        s = p;
        if (s < end && *s == '+') {
            ++s;
            if (s < end && (*s == '+' || *s == '-'))
                return false;
        }
        const auto r = std::from_chars(s, end, out);
        if (r.ec != std::errc() || !std::isfinite(out))
            return false;
        s = r.ptr;
    }
    if (s != end && *s != ' ')
        return false;
    p = s;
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
    installSet(s, in.isH, std::move(in.points), in.grid, in.extremes, in.meta);
    makeSetCurrent(s, in.isH);
    if (in.setsPower)
        s.power = in.grid.power;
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
