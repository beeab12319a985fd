#pragma once
// Shared pieces of the text importers: the whole file in one buffer or a window at a time,
// line readers over them, number parsing, and installing an imported set in the store.

#include "fieldstore.h"
#include "pointarray.h"
#include "records.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// A file read whole into memory.
struct TextFile {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    std::string_view view() const { return {data.get(), size}; }
};

// Reads the whole of `path`. On failure sets `error` to the reason (no file name): the system's,
// or that the file needs more memory than there is. A file that is not a regular file (a pipe,
// a device) is read up to streamReadLimit() bytes; one that goes on beyond is refused.
bool readTextFile(const std::string& path, TextFile& out, std::string& error);

inline constexpr std::size_t kDefaultStreamReadLimit = std::size_t(1) << 30;
std::size_t streamReadLimit();
void setStreamReadLimit(std::size_t bytes); // 0: the default (tests)

// Lines of a text; a line ends at CR, LF or CR LF and does not include its end. A final line
// end does not start another line.
class LineReader {
public:
    explicit LineReader(std::string_view text) : m_text(text) {}

    // The next line, or false at the end of the text.
    bool next(std::string_view& line);
    // 1-based number of the line last returned (0 before the first).
    int64_t lineNumber() const { return m_line; }
    bool atEnd() const { return m_pos >= m_text.size(); }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
    // What the last search for a character found: its first position at or after where the
    // search began, or npos when there is none before `limit`.
    struct Search {
        std::size_t next = std::string_view::npos;
        std::size_t limit = 0;
    };
    // The first `c` in [pos, upTo), or npos.
    std::size_t find(Search& k, char c, std::size_t pos, std::size_t upTo) const;

    Search m_lf, m_cr;
    int64_t m_line = 0;
};

// The lines of a text, as LineReader gives them, from a file read a window at a time through
// one reused buffer, or from a text in memory. A file that is not a regular file (a pipe, a
// device) is read whole, as readTextFile reads it.
class TextLines {
public:
    TextLines() = default;
    explicit TextLines(std::string_view text);
    ~TextLines();
    TextLines(const TextLines&) = delete;
    TextLines& operator=(const TextLines&) = delete;

    // Opens `path`, to be read through a window of `window` bytes (0: textWindow()); on
    // failure sets `error` as readTextFile does.
    bool open(const std::string& path, std::string& error, std::size_t window = 0);

    // The next line (valid until the reader moves on), or false at the end of the text or on a
    // read error (failed()).
    bool next(std::string_view& line);
    // 1-based number of the line last returned (0 before the first).
    int64_t lineNumber() const { return m_line; }

    // A position: after the last line returned.
    struct Mark {
        uint64_t offset = 0;
        int64_t line = 0;
    };
    Mark mark() const { return {m_base + m_pos, m_line}; }
    // Back (or on) to a mark; false on a read error.
    bool seek(const Mark& at);

    // The whole lines at hand from the position: [begin, end) ends just after a line end, or at
    // the end of the text when `last`.
    struct Window {
        const char* begin;
        const char* end;
        bool last;
    };
    Window window() const;
    // Moves the position to `to` in the window, past `lines` lines.
    void consume(const char* to, int64_t lines);
    // Reads on so that the window holds more; false at the end of the text or on a read error.
    bool refill();

    bool failed() const { return !m_readError.empty(); }
    const std::string& readError() const { return m_readError; }

private:
    const char* completeEnd() const;

    int m_fd = -1;
    uint64_t m_size = 0; // of a regular file when opened
    TextFile m_whole;    // a stream read whole
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_capacity = 0;
    const char* m_data = nullptr; // the buffer or the text in memory
    uint64_t m_base = 0;          // offset in the text of m_data[0]
    std::size_t m_pos = 0, m_end = 0;
    bool m_eof = true; // m_data holds everything up to the end of the text
    int64_t m_line = 0;
    std::string m_readError;
};

// The window of TextLines over a regular file: about what the caches next to a core hold.
inline constexpr std::size_t kDefaultTextWindow = std::size_t(1) << 20;
std::size_t textWindow();
void setTextWindow(std::size_t bytes); // 0: the default (tests)

// The first CR or LF in [p, end), or end.
const char* findLineEnd(const char* p, const char* end);

// Parses a number in plain or exponent notation with "." as separator, optionally signed.
// The whole of `text` must be the number and it must be finite.
bool parseNumber(std::string_view text, double& out);

// Parses a number at the start of [p, end) that must end at `end` or at a space, and advances
// `p` past it. False when no finite number stands there.
bool parseNumberAt(const char*& p, const char* end, double& out);

// ASCII letter case.
bool equalsIgnoreCase(std::string_view a, std::string_view b);
std::size_t findIgnoreCase(std::string_view text, std::string_view what); // npos when absent
inline bool containsIgnoreCase(std::string_view text, std::string_view what) {
    return findIgnoreCase(text, what) != std::string_view::npos;
}

// A set parsed from a text file, ready to replace the store's set of its kind.
struct ImportedSet {
    PointArray points;
    GridSpec grid; // kind, power and axes
    Extremes extremes;
    bool isH = false;
    bool setsPower = false; // the file gave a transmitter power (grid.power)
    FieldMeta meta;
};

// Replaces the set of the imported kind and makes it current; the other set stays as it was.
// The caller runs the post-load steps.
void installImportedSet(FieldStore& store, ImportedSet&& set);

// "name: line N: what".
std::string lineError(const std::string& name, int64_t line, const std::string& what);

// A field of a line quoted for a message, shortened when long.
std::string quoteField(std::string_view field);
