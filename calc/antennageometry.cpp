/*
 * Turns a NEC-2 deck into wire segments by letting nec2c do the geometry, and a binary antenna
 * model into segments directly. For a deck, deckGeometry looks in a one-entry memo, checks the
 * segment count, writes a cut-down deck to a scratch folder, runs nec2c there and parses the table
 * in its report. The parser builds on a column scanner and takes the fed segment from the echoed
 * EX card. A mutex guards the memo, the state shared between calls. Errors come back as text, and
 * the caller's geometry is written only on success.
 */
#include "antennageometry.h"

#include "antdef.h"
#include "necdeck.h"
#include "numfmt.h"

#include "stalefiles.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <numbers>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

bool blank(std::string_view l) {
    return l.find_first_not_of(" \t") == std::string_view::npos;
}

// Tests the ASCII range directly, so no locale matters and a negative char is simply not a digit.
bool digit(char c) {
    return c >= '0' && c <= '9';
}

// Reads numbers one after another from a line of fixed-width columns. A column too narrow for
// its value runs into the one before it ("-12345.6789-23456.7890"), so a number ends where the
// next sign begins as well as at a blank.
class NumberScanner {
public:
    // Keeps a view, not a copy: the line's text must outlive the scanner.
    explicit NumberScanner(std::string_view line) : m_line(line) {}

    // Finds the end of the number by hand and gives parseDouble just that piece. From
    // "-12345.6789-23456.7890" the first call stops at the second minus and yields -12345.6789,
    // the next yields -23456.789. On failure only leading blanks have been passed.
    bool real(double& v) {
        skipBlanks();
        const std::size_t a = m_pos;
        std::size_t i = a;
        if (i < m_line.size() && (m_line[i] == '-' || m_line[i] == '+'))
            ++i;
        const std::size_t mantissa = i;
        while (i < m_line.size() && digit(m_line[i]))
            ++i;
        if (i < m_line.size() && m_line[i] == '.') {
            ++i;
            while (i < m_line.size() && digit(m_line[i]))
                ++i;
        }
        // At least one digit is needed: "", "-" and "." fail here, while "5." and ".5" pass.
        if (i == mantissa || (i == mantissa + 1 && m_line[mantissa] == '.'))
            return false;
        // An exponent counts only when a digit follows it; "1.5E" reads as 1.5 and leaves the "E"
        // for the next call.
        if (i < m_line.size() && (m_line[i] == 'E' || m_line[i] == 'e')) {
            std::size_t j = i + 1;
            if (j < m_line.size() && (m_line[j] == '-' || m_line[j] == '+'))
                ++j;
            if (j < m_line.size() && digit(m_line[j])) {
                while (j < m_line.size() && digit(m_line[j]))
                    ++j;
                i = j;
            }
        }
        if (!parseDouble(m_line.substr(a, i - a), v))
            return false;
        m_pos = i;
        return true;
    }

    // Goes through real(), so "1.0E+01" reads as 10. The whole-number and range tests come before
    // the cast, since converting a double outside int's range is undefined. On failure the
    // position goes back to where it was, blanks included.
    bool integer(int& v) {
        double d = 0;
        const std::size_t keep = m_pos;
        if (!real(d) || d != std::trunc(d) || !(d >= double(INT_MIN) && d <= double(INT_MAX))) {
            m_pos = keep;
            return false;
        }
        v = int(d);
        return true;
    }

    // The next run of non-blank characters.
    std::string_view word() {
        skipBlanks();
        const std::size_t a = m_pos;
        while (m_pos < m_line.size() && m_line[m_pos] != ' ' && m_line[m_pos] != '\t')
            ++m_pos;
        return m_line.substr(a, m_pos - a);
    }

    bool atEnd() {
        skipBlanks();
        return m_pos == m_line.size();
    }

private:
    void skipBlanks() {
        while (m_pos < m_line.size() && (m_line[m_pos] == ' ' || m_line[m_pos] == '\t'))
            ++m_pos;
    }

    std::string_view m_line;
    std::size_t m_pos = 0;
};

// One row of the table: SEG, X, Y, Z, LENGTH, ALPHA, BETA, RADIUS, I-, I, I+, TAG.
struct TableRow {
    int seg = 0;
    // x, y and z are the middle of the segment, not an end; alpha and beta are in degrees.
    double x = 0, y = 0, z = 0, length = 0, alpha = 0, beta = 0, radius = 0;
    // self must repeat seg, which the parser checks. before and after are read to keep the columns
    // in step.
    int before = 0, self = 0, after = 0, tag = 0;
};

// The && chain reads the columns strictly from left to right and stops at the first that fails, so
// r may be half filled on false. Requiring twelve numbers and nothing more is what tells a row
// from a title line.
bool readRow(std::string_view line, TableRow& r) {
    NumberScanner s(line);
    return s.integer(r.seg) && s.real(r.x) && s.real(r.y) && s.real(r.z) && s.real(r.length) &&
           s.real(r.alpha) && s.real(r.beta) && s.real(r.radius) && s.integer(r.before) &&
           s.integer(r.self) && s.integer(r.after) && s.integer(r.tag) && s.atEnd();
}

// Goes half the length each way from the middle, alpha being the elevation above the XY plane and
// beta the angle from X within it. With z = 5, length = 2 and alpha = 90 the ends lie at z = 4 and
// z = 6.
WireSegment segmentOf(const TableRow& r) {
    constexpr double rad = std::numbers::pi / 180.0;
    const double ca = std::cos(r.alpha * rad), sa = std::sin(r.alpha * rad);
    const double cb = std::cos(r.beta * rad), sb = std::sin(r.beta * rad);
    const double h = r.length / 2;
    const double dx = h * ca * cb, dy = h * ca * sb, dz = h * sa;
    return WireSegment{r.x - dx, r.y - dy, r.z - dz, r.x + dx, r.y + dy,
                       r.z + dz, r.radius, r.tag,    r.seg};
}

// The EX data card nec2c echoes: "DATA CARD No:   1 EX   0    12     1     0  1.00000E+00 ...".
// True for a voltage source (type 0 or 5) with its tag and segment number.
bool voltageSource(std::string_view line, int& tag, int& seg) {
    const std::size_t at = line.find("DATA CARD No:");
    if (at == std::string_view::npos)
        return false;
    // 13 is the length of "DATA CARD No:", so scanning starts at the card's number.
    NumberScanner s(line.substr(at + 13));
    int card = 0, type = 0;
    if (!s.integer(card) || s.word() != "EX")
        return false;
    if (!s.integer(type) || !s.integer(tag) || !s.integer(seg))
        return false;
    return type == 0 || type == 5;
}

// The index of segment `seg` of the wires tagged `tag` (tag 0: the segment numbered `seg`), the
// way NEC-2 resolves an EX card; -1 when there is none.
int segmentIndex(const std::vector<WireSegment>& segs, int tag, int seg) {
    if (seg < 1)
        return -1;
    // The parser accepts only segments numbered 1, 2, 3 and so on, so number and index differ by
    // exactly one.
    if (tag == 0)
        return seg <= int(segs.size()) ? seg - 1 : -1;
    // Counts the segments that carry the tag, in table order. With tags 1, 1, 2, 2, 2, tag 2 and
    // seg 3 give index 4.
    int count = 0;
    for (std::size_t i = 0; i < segs.size(); ++i)
        if (segs[i].tag == tag && ++count == seg)
            return int(i);
    return -1;
}

// A file that cannot be opened reads as an empty string; the callers then report a missing table
// or fall back to another text.
std::string fileText(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// The last few non-blank lines of a report, joined with " / ".
std::string lastLines(const std::string& report) {
    std::vector<std::string> keep;
    for (std::string_view l : deckLines(report)) {
        const auto a = l.find_first_not_of(" \t");
        if (a == std::string_view::npos)
            continue;
        keep.emplace_back(l.substr(a, l.find_last_not_of(" \t") - a + 1));
        // Dropping the oldest beyond three keeps the last three lines in their order.
        if (keep.size() > 3)
            keep.erase(keep.begin());
    }
    std::string out;
    for (const std::string& l : keep)
        out += (out.empty() ? "" : " / ") + l;
    return out;
}

// A scratch folder "vireo-geometry-<pid>-XXXXXX" that goes with its owner; one whose owner is
// gone (killed outright) is removed by the next.
const std::string kScratchPrefix = "vireo-geometry-";

struct ScratchDir {
    ScratchDir() {
        std::error_code ec;
        const fs::path tmp = fs::temp_directory_path(ec);
        removeStaleOwned(tmp.string(), kScratchPrefix);
        std::string t = (tmp / (ownedPrefix(kScratchPrefix) + "XXXXXX")).string();
        // mkdtemp fills in the X's in place. path is set only on success, so an empty path tells
        // the owner of a failure and keeps the destructor from removing anything.
        if (::mkdtemp(t.data()))
            path = t;
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path.empty())
            fs::remove_all(path, ec);
    }
    // A copy would remove the folder while the other owner still used it.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    fs::path path;
};

// The full path of a program as the shell would find it in PATH, "" when there is none.
std::string programInPath(const std::string& program) {
    auto runnable = [](const std::string& p) {
        struct stat st {};
        // The test for a regular file is needed because a folder can pass the X_OK check too.
        return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
    };
    // A name with a slash is taken as a path and never searched for, as in the shell.
    if (program.find('/') != std::string::npos)
        return runnable(program) ? program : std::string();
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const auto colon = rest.find(':');
        const std::string dir(rest.substr(0, colon));
        const std::string p = (dir.empty() ? std::string(".") : dir) + "/" + program;
        if (runnable(p))
            return p;
        if (colon == std::string_view::npos)
            return {};
        rest.remove_prefix(colon + 1);
    }
}

// Runs `program -i deck.nec -o deck.out` in `dir`, its output and errors in nec2c.txt: killed
// when this process dies (as the solver's nec2c are), under a memory limit, and killed with
// everything it started at the time limit or a cancel. The exit status, or -1 with `error` set.
int runInFolder(const std::string& program, const fs::path& dir, std::string& error,
                const std::atomic<bool>* cancel) {
    const std::string path = programInPath(program);
    if (path.empty()) {
        error = program.find('/') == std::string::npos
                    ? "nec2c is not installed: the nec2c package is needed to read the wires of "
                      "NEC-2 decks"
                    : "cannot start " + program + ": " + std::strerror(ENOENT);
        return -1;
    }
    // Built before the fork so that the child need not allocate: another thread may hold the
    // allocator's lock at that moment, and in the child nobody would release it.
    std::string a0 = path, a1 = "-i", a2 = "deck.nec", a3 = "-o", a4 = "deck.out";
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), nullptr};
    const std::string folder = dir.string();
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        error = "cannot start " + program + ": " + std::strerror(errno);
        return -1;
    }
    if (pid == 0) {
        // A group of its own, so that a cancel ends whatever it started too; and it dies with
        // this process (SIGTERM or SIGKILL of a window or of vireo --export-image).
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, its death signal will never come; a changed
        // parent id reveals that.
        if (::getppid() != parent)
            ::_exit(127);
        // Soft and hard limit are the same, so the program cannot raise its own limit. It stays in
        // force across execv.
        const rlimit mem{kGeometryMemoryBytes, kGeometryMemoryBytes};
        ::setrlimit(RLIMIT_AS, &mem);
        // Ignored signals stay ignored across execv, so the defaults are restored first.
        for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGCHLD, SIGPIPE})
            ::signal(sig, SIG_DFL);
        // The mask of blocked signals is inherited too; an empty one lets SIGTERM and the like
        // reach the program.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (::chdir(folder.c_str()) != 0)
            ::_exit(127);
        // With /dev/null as input, a read meets the end of file at once instead of waiting on the
        // user's terminal.
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open("nec2c.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0)
            ::_exit(127);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::execv(path.c_str(), argv);
        ::_exit(127);
    }
    ::setpgid(pid, pid); // whichever of the two runs first
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kGeometryTimeLimitMs);
    int status = 0;
    while (true) {
        // Polls without blocking, so that the cancel flag and the deadline are looked at between
        // sleeps of 5 ms. An interrupted call simply goes round again.
        const pid_t w = ::waitpid(pid, &status, WNOHANG);
        if (w == pid)
            break;
        if (w < 0 && errno != EINTR) {
            error = program + ": lost the process (" + std::strerror(errno) + ")";
            return -1;
        }
        // Read once, so that the message below matches the reason for the kill even if the flag
        // changes meanwhile.
        const bool cancelled = cancel && cancel->load();
        if (cancelled || std::chrono::steady_clock::now() >= end) {
            ::kill(-pid, SIGKILL);
            // Waits for the killed child so that it does not stay behind as a zombie.
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            error = cancelled ? std::string("reading the wires was cancelled")
                              : program + " did not finish within " +
                                    std::to_string(kGeometryTimeLimitMs / 1000) + " s";
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A nonzero status is returned without setting error; deckGeometry finds the reason in the
    // program's output.
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    error = program + " ended by signal " + std::to_string(WTERMSIG(status));
    return -1;
}

} // namespace

// Builds the result in a local and moves it to out at the end, so a bad table leaves out as it
// was.
bool parseSegmentationTable(std::string_view text, AntennaGeometry& out, std::string& error) {
    const std::size_t at = text.find("SEGMENTATION DATA");
    if (at == std::string_view::npos) {
        error = "nec2c printed no segmentation table";
        return false;
    }
    AntennaGeometry g;
    const auto ls = deckLines(text.substr(at));
    std::size_t i = 1;
    // The header: a few lines of titles before the first row.
    TableRow r;
    for (; i < ls.size() && i < 8; ++i)
        if (readRow(ls[i], r))
            break;
    for (; i < ls.size() && !blank(ls[i]); ++i) {
        if (!readRow(ls[i], r)) {
            error = "nec2c's segmentation table: cannot read the row \"" +
                    std::string(ls[i].substr(0, 120)) + "\"";
            return false;
        }
        const int want = int(g.segments.size()) + 1;
        // Numbers must run from 1 without gaps, which segmentIndex relies on. The negated
        // comparisons reject NaN as well as negative values.
        if (r.seg != want || r.self != want || !(r.length >= 0) || !(r.radius >= 0)) {
            error = "nec2c's segmentation table: segment " + std::to_string(want) +
                    " is out of order or has a negative length or radius";
            return false;
        }
        const WireSegment w = segmentOf(r);
        // Finite columns can still overflow here: x = 1e308 with a length of 1.7e308 along X gives
        // an end at infinity.
        if (!(std::isfinite(w.x1) && std::isfinite(w.y1) && std::isfinite(w.z1) &&
              std::isfinite(w.x2) && std::isfinite(w.y2) && std::isfinite(w.z2))) {
            error = "nec2c's segmentation table: segment " + std::to_string(want) +
                    " reaches beyond the numbers";
            return false;
        }
        g.segments.push_back(w);
    }
    if (g.segments.empty()) {
        error = "nec2c's segmentation table has no segments";
        return false;
    }
    // Looks for the echoed cards after the table and takes the first voltage source; feedSegment
    // becomes -1 if that card names a segment that does not exist.
    for (; i < ls.size(); ++i) {
        int tag = 0, seg = 0;
        if (voltageSource(ls[i], tag, seg)) {
            g.feedSegment = segmentIndex(g.segments, tag, seg);
            break;
        }
    }
    out = std::move(g);
    return true;
}

// Keeps everything up to and including GE, then only EX cards, and closes with an EN of its own. A
// deck of CM, CE, GW, GE, FR, EX, RP, EN becomes CM, CE, GW, GE, EX, EN: nec2c prints the table
// and echoes the source but is asked for no fields.
std::string geometryDeck(std::string_view deck) {
    std::string out;
    bool program = false;
    for (std::string_view l : deckLines(deck)) {
        const std::string c = deckCardName(l);
        if (c == "EN")
            break;
        if (!program || c == "EX")
            out += std::string(l) + "\n";
        // Set after the copy above, so that the GE card itself is kept.
        if (c == "GE")
            program = true;
    }
    out += "EN\n";
    return out;
}

// Runs before nec2c is started and returns an empty string when the deck is within the limit.
// Every line is counted, so the number in the message matches the deck.
std::string segmentCountProblem(std::string_view deck) {
    long long total = 0;
    int line = 0;
    for (std::string_view l : deckLines(deck)) {
        ++line;
        const std::string c = deckCardName(l);
        if (c == "GE" || c == "EN")
            break;
        if (c != "GW" && c != "GA" && c != "GH")
            continue;
        // Field 0 is the tag and field 1 the number of segments, on all three kinds of card.
        const auto f = deckCardFields(l);
        double ns = 0;
        if (f.size() < 2 || !parseDouble(f[1], ns))
            continue; // nec2c says what is wrong with it
        // The range tests come first, so the cast sees only values that fit. The sum is updated
        // inside the condition: two cards that each fit are refused at the second if together they
        // exceed the limit.
        if (ns < 0 || ns > double(kMaxDeckSegments) || (total += (long long)ns) > kMaxDeckSegments)
            return "line " + std::to_string(line) + ": " + c + " asks for " + formatGeneral(ns) +
                   " segments; a deck may have at most " + std::to_string(kMaxDeckSegments) +
                   " in all";
    }
    return {};
}

namespace {

// The last deck read: opening a deck for the setup and drawing its wires read it once.
struct GeometryMemo {
    std::mutex lock;
    // Empty until the first success; deckGeometry never looks up an empty key.
    std::string key;
    AntennaGeometry geometry;
} g_memo;

// Path, program, device, inode, size and modification time to the nanosecond: an edited or
// replaced deck gets a new key. The zero bytes separate the two names, as neither can contain one.
// Empty when the file cannot be examined, which bypasses the memo.
std::string memoKey(const std::string& path, const std::string& nec2c) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return path + '\0' + nec2c + '\0' + std::to_string(st.st_dev) + ':' +
           std::to_string(st.st_ino) + ':' + std::to_string(st.st_size) + ':' +
           std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec);
}

} // namespace

bool deckGeometry(const std::string& deckPath, AntennaGeometry& out, std::string& error,
                  const std::string& nec2c, const std::atomic<bool>* cancel) {
    // Taken before the deck is read: if the file changes during the run, the result is stored
    // under the old key and the next call misses it.
    const std::string key = memoKey(deckPath, nec2c);
    if (!key.empty()) {
        // Held only for the copy, not while nec2c runs, so a slow deck does not block other
        // callers. Two threads may then run the same deck, and the later one fills the memo.
        const std::lock_guard<std::mutex> hold(g_memo.lock);
        if (g_memo.key == key) {
            out = g_memo.geometry;
            return true;
        }
    }
    std::string text;
    if (!readNecDeck(deckPath, text, error))
        return false;
    if (const std::string problem = segmentCountProblem(text); !problem.empty()) {
        error = deckPath + ": " + problem;
        return false;
    }
    // Lives until the function returns, so every return below removes the folder.
    ScratchDir scratch;
    if (scratch.path.empty()) {
        error = std::string("cannot make a scratch folder: ") + std::strerror(errno);
        return false;
    }
    {
        // The inner scope closes the file before nec2c opens it.
        std::ofstream f(scratch.path / "deck.nec", std::ios::binary);
        f << geometryDeck(text);
        // Flushing here brings out a write error, such as a full disk, before the program is
        // started.
        if (!f.flush()) {
            error = (scratch.path / "deck.nec").string() + ": cannot write the deck";
            return false;
        }
    }
    std::string why;
    const int rc = runInFolder(nec2c, scratch.path, why, cancel);
    if (rc < 0) {
        error = deckPath + ": " + why;
        return false;
    }
    const std::string report = fileText(scratch.path / "deck.out");
    if (rc != 0) {
        // The program's own messages come first; the end of its report serves when it printed
        // none.
        why = lastLines(fileText(scratch.path / "nec2c.txt"));
        if (why.empty())
            why = lastLines(report);
        error = deckPath + ": nec2c refused the deck: " + (why.empty() ? "no reason given" : why);
        return false;
    }
    if (!parseSegmentationTable(report, out, why)) {
        error = deckPath + ": " + why;
        return false;
    }
    // Only a success is remembered, so a cancelled or failed read is tried again next time.
    if (!key.empty()) {
        const std::lock_guard<std::mutex> hold(g_memo.lock);
        g_memo.key = key;
        g_memo.geometry = out;
    }
    return true;
}

AntennaGeometry modelGeometry(const ANTDEF& rec) {
    AntennaGeometry g;
    // Guards the index against a count that is negative or beyond the array.
    const int n = std::clamp(rec.wireCount, 0, ANTDEF::MaxWires);
    for (int i = 0; i < n; ++i) {
        double v[7];
        // The first 56 bytes of the 72-byte record are seven doubles: both ends and the radius.
        // They are copied because a byte array need not be aligned for double.
        std::memcpy(v, rec.wires[std::size_t(i)].data(), sizeof v);
        if (!std::all_of(std::begin(v), std::end(v), [](double d) { return std::isfinite(d); }))
            continue;
        // Tag and number come from the record's place, not from the count of segments kept: if the
        // second of three wires is skipped, the others remain 1 and 3.
        g.segments.push_back(WireSegment{v[0], v[1], v[2], v[3], v[4], v[5], v[6], i + 1, i + 1});
    }
    return g;
}

GeometryExtent geometryExtent(const AntennaGeometry& g) {
    GeometryExtent e;
    auto add = [&](double x, double y, double z) {
        // The first point sets all six bounds, so the box does not stretch to the origin by
        // default.
        if (e.empty) {
            e = GeometryExtent{false, x, x, y, y, z, z};
            return;
        }
        e.xMin = std::min(e.xMin, x);
        e.xMax = std::max(e.xMax, x);
        e.yMin = std::min(e.yMin, y);
        e.yMax = std::max(e.yMax, y);
        e.zMin = std::min(e.zMin, z);
        e.zMax = std::max(e.zMax, z);
    };
    // The two ends bound a straight segment; the wire's radius is not added.
    for (const WireSegment& s : g.segments) {
        add(s.x1, s.y1, s.z1);
        add(s.x2, s.y2, s.z2);
    }
    return e;
}

double wavelengthMetres(double mhz) {
    // The speed of light in metres per microsecond over MHz: 145 gives about 2.07 m. Zero,
    // negative, infinite and NaN frequencies give 0, so a caller must check before dividing by the
    // result.
    return mhz > 0 && std::isfinite(mhz) ? 299.792458 / mhz : 0.0;
}
