#include "necsolve.h"

#include "calcrequest.h"
#include "memory.h"
#include "necdeck.h"
#include "necreport.h"
#include "stalefiles.h"
#include "vrdfile.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// A file that cannot be opened gives an empty string, so a missing report shows up later as a
// parse error and a missing log as no reason given.
std::string fileText(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// The last lines of nec2c's report that say what went wrong, control bytes replaced.
std::string reportTail(const std::string& report) {
    std::vector<std::string> keep;
    std::istringstream in(report);
    for (std::string l; std::getline(in, l);) {
        const auto a = l.find_first_not_of(" \t\r");
        if (a == std::string::npos)
            continue;
        keep.push_back(l.substr(a, l.find_last_not_of(" \t\r") - a + 1));
        // Keeps a sliding window of three non-blank lines: when a fourth arrives the oldest goes,
        // so lines a, b, c, d come out as "b / c / d".
        if (keep.size() > 3)
            keep.erase(keep.begin());
    }
    std::string out;
    for (const std::string& l : keep)
        out += (out.empty() ? "" : " / ") + l;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    return out;
}

// A whole number from an environment variable: false when unset, `bad` when not one.
bool envNumber(const char* name, long lo, long hi, long& v, bool& bad) {
    const char* s = std::getenv(name);
    if (!s || !*s)
        return false;
    const std::string_view t = s;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole text has to be used up: "12x" stops at the x and is bad, and so are " 4" and "+4",
    // because from_chars takes neither leading blanks nor a plus sign. A number too large for long
    // is caught by the error code.
    bad = r.ec != std::errc() || r.ptr != t.data() + t.size() || v < lo || v > hi;
    return true;
}

// nec2c's coordinate of point k along an axis of a near-field card: it starts one step before
// the first point and adds the step for each point, so a strip that starts inside the grid must
// reproduce that sum, not start + k * step.
double cardAxisAt(double start, double step, int k) {
    // Repeated addition rounds at each step, so the result can differ in the last bits from a
    // single multiplication. Index 0 already passes through one subtraction and one addition.
    double t = start - step;
    for (int i = 0; i <= k; ++i)
        t += step;
    return t;
}

// A card start that nec2c turns into exactly `target` for its first point, or false.
bool cardStart(double target, double step, double& start) {
    // Searches outward from the target: the target itself first, then up to seven neighbouring
    // doubles on each side. `start` is left untouched when none of them fits, which necStripDeck
    // relies on for its fallback.
    double up = target, down = target;
    for (int i = 0; i < 8; ++i) {
        for (double c : {up, down})
            if ((c - step) + step == target) {
                start = c;
                return true;
            }
        up = std::nextafter(up, HUGE_VAL);
        down = std::nextafter(down, -HUGE_VAL);
    }
    return false;
}

// Moves the inner boundaries of consecutive parts (sizes) along an axis to where a card can
// start exactly, within a few points and keeping every part non-empty.
void exactBoundaries(std::vector<int>& sizes, double start, double step) {
    int at = 0;
    for (std::size_t i = 0; i + 1 < sizes.size(); ++i) {
        at += sizes[i];
        // `at` is the index where part i + 1 begins. The limits leave at least one item in both
        // neighbours: with sizes 4, 3, 3 the first boundary is at 4 and may move between 1 and 6.
        const int lo = at - sizes[i] + 1, hi = at + sizes[i + 1] - 1;
        for (int d = 0; d < 8; ++d) {
            double s = 0;
            // Tries the boundary itself, then 1 below, 1 above, 2 below, 2 above and so on down to
            // 4 below. If no candidate fits, the boundary stays where it was.
            const int b = d % 2 ? at - (d + 1) / 2 : at + d / 2;
            if (b < lo || b > hi || !cardStart(cardAxisAt(start, step, b), step, s))
                continue;
            // What one part gains the next one loses, so the total is unchanged, and `at` has to
            // follow for the next boundary to be counted from the right place.
            sizes[i] += b - at;
            sizes[i + 1] -= b - at;
            at = b;
            break;
        }
    }
}

// The termination signals and SIGCHLD, blocked while strips run and waited for.
sigset_t runSignals() {
    sigset_t s;
    sigemptyset(&s);
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGCHLD})
        sigaddset(&s, sig);
    return s;
}

// The imported sets of one strip's report: E and/or H as the request asks.
bool parseStripReport(const std::string& report, int kind, const std::string& name, ImportedSet& e,
                      ImportedSet& h, std::string& error) {
    if (kind != 1) {
        if (!parseNecReport(report, name, 0, e, error))
            return false;
        if (e.isH) {
            error = name + ": nec2c printed no electric near field";
            return false;
        }
    }
    if (kind != 0) {
        // The magnetic table alone; the power comes from the budget before the tables.
        double power = kind == 2 ? e.grid.power : 0;
        FieldMeta meta = e.meta;
        const auto at = report.find("NEAR MAGNETIC FIELDS");
        if (at == std::string::npos) {
            error = name + ": nec2c printed no magnetic near field";
            return false;
        }
        if (power <= 0) {
            ImportedSet probe;
            if (!parseNecReport(report, name, 0, probe, error))
                return false;
            power = probe.grid.power;
            meta = probe.meta;
        }
        const std::string_view tail = std::string_view(report).substr(report.rfind('\n', at) + 1);
        if (!parseNecReport(tail, name, power, h, error))
            return false;
        // The tail has no power budget or frequency: they are the report's.
        h.meta = meta;
    }
    return true;
}

// Moves an imported set onto the strip's exact coordinates, amplitudes and magnitudes scaled to
// the request's power at the feed: the import keeps them at 1.2 W radiated, which is
// 1.2 × P_in / P_rad at the feed (a transmitter delivers its power to the feed; with losses less
// of it is radiated).
bool placeSet(ImportedSet& set, const GridSpec& g, const NecStrip& s, std::vector<FieldPoint>& out,
              std::string& error) {
    if (set.points.size() != s.points) {
        error = "nec2c gave " + std::to_string(set.points.size()) + " points, not " +
                std::to_string(s.points);
        return false;
    }
    const double values = set.meta.valuesPower > 0 ? set.meta.valuesPower : 1.2;
    const double scale = std::sqrt(g.power / values);
    auto at = [](double a, double b, int n, int i) {
        return n <= 1 ? a : a + (b - a) * double(i) / double(n - 1);
    };
    out.resize(s.points);
    std::size_t k = 0;
    for (int iz = s.plane; iz < s.plane + s.planes; ++iz)
        for (int iy = s.firstRow; iy < s.firstRow + s.rows; ++iy)
            for (int ix = 0; ix < g.nx; ++ix) {
                FieldPoint p = set.points[k];
                p.x = at(g.xStart, g.xStop, g.nx, ix);
                p.y = at(g.yStart, g.yStop, g.ny, iy);
                p.z = at(g.zStart, g.zStop, g.nz, iz);
                p.ampX *= scale;
                p.ampY *= scale;
                p.ampZ *= scale;
                p.magnitude *= scale;
                out[k++] = p;
            }
    return true;
}

// Threads that read the strips' reports: a report reads in a small part of the time nec2c
// takes to write it, so a few keep up with every core.
constexpr std::size_t kReaders = 3;

// One nec2c process and its three scratch files. `strip` is an index into the plan, not into the
// list of strips to run.
struct Running {
    pid_t pid = 0;
    int strip = 0;
    fs::path deck, report, log;
};

// What the child needs between clone and exec, all made before: it shares this process's
// memory until exec and must not allocate.
struct Nec2cExec {
    const char* program;
    char** argv;
    const char* log;
    pid_t parent;
    const sigset_t* unblock;
};

int execNec2c(void* p) {
    const Nec2cExec& a = *static_cast<const Nec2cExec*>(p);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != a.parent)
        ::_exit(127);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGCHLD, SIGPIPE})
        ::sigaction(sig, &dfl, nullptr);
    ::sigprocmask(SIG_UNBLOCK, a.unblock, nullptr);
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(a.log, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0)
        ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execv(a.program, a.argv);
    ::_exit(127);
}

// Starts nec2c -i DECK -o REPORT with its output in LOG, in this process group; it dies with
// this process. 0 when it could not be started. The child shares this process's memory until
// it execs (as posix_spawn does, which cannot ask for the death signal): a fork copies the page
// tables under the memory lock the reading threads fault against, and took 2 to 10 ms a strip
// here while reports were read, the whole run's other cores waiting for their next strip.
pid_t startNec2c(const std::string& program, const Running& r, const sigset_t& unblock,
                 std::vector<char>& stack) {
    std::string a0 = program, a1 = "-i", a2 = r.deck.string(), a3 = "-o", a4 = r.report.string();
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), nullptr};
    const std::string log = r.log.string();
    Nec2cExec a{program.c_str(), argv, log.c_str(), ::getpid(), &unblock};
    // CLONE_VFORK: this thread waits until the child has exec'd or ended, so `a` and the stack
    // stay alive for it.
    const pid_t pid =
        ::clone(execNec2c, stack.data() + stack.size(), CLONE_VM | CLONE_VFORK | SIGCHLD, &a);
    return pid < 0 ? 0 : pid;
}

// The sizes of consecutive strips over `total` units (rows or planes) for `jobs` processes,
// largest first: each round of `jobs` strips takes about two thirds of what is left, and the
// last round shares the rest out evenly, a strip a process (each of `fewest` units or more). So
// a run begins with long strips and ends with short ones taken by whichever process is free,
// and no process waits long at the end for another. Two thirds rather than all: the processes
// do not run equally fast (15 at once here took 0.24 to 0.35 s on equal strips), and one up to
// 1.5 x slower on its first strip still ends with the others. Not less: every strip starts
// nec2c again (2.7 ms here for the example deck before its first point).
class GuidedCut {
public:
    GuidedCut(long long total, int jobs, long long fewest)
        : m_left(total), m_jobs(std::max(jobs, 1)), m_fewest(std::max(fewest, 1LL)) {}
    // The next strip, within `room` units (the rest of a plane); the rest of the room joins it
    // when that would be a strip under the least or under half this one.
    int take(int room) {
        if (m_inRound == 0 && m_lastParts == 0) {
            const long long j = m_jobs;
            if (m_left <= 2 * j * m_fewest) {
                m_lastParts = std::clamp(m_left / m_fewest, 1LL, j);
            } else {
                m_each = std::max(m_fewest, (2 * m_left + 3 * j - 1) / (3 * j));
                // The last round gets enough for every process.
                m_each = std::max(m_fewest, std::min(m_each, (m_left - j * m_fewest) / j));
            }
        }
        long long want = m_each;
        if (m_lastParts > 0) {
            want = (m_left + m_lastParts - 1) / m_lastParts;
            m_lastParts = std::max(m_lastParts - 1, 1LL);
        } else {
            m_inRound = (m_inRound + 1) % m_jobs;
        }
        long long n = std::min<long long>(want, room);
        if (room - n < std::max(m_fewest, (n + 1) / 2))
            n = room;
        m_left -= n;
        return int(n);
    }

private:
    long long m_left;
    int m_jobs;
    long long m_fewest;
    long long m_each = 0;
    int m_inRound = 0;
    long long m_lastParts = 0; // in the last round: the strips still to come
};

} // namespace

std::vector<NecStrip> planNecStrips(const GridSpec& g, int jobs, long minPoints) {
    std::vector<NecStrip> out;
    if (g.nx < 1 || g.ny < 1 || g.nz < 1)
        return out;
    jobs = std::max(jobs, 1);
    const NecNearBox box = necNearBox(g);
    const std::size_t nx = std::size_t(g.nx), ny = std::size_t(g.ny);
    const long long least = (std::max(minPoints, 1L) + g.nx - 1) / g.nx; // rows at least
    auto planes = [&](int first, int n) {
        NecStrip s;
        s.plane = first;
        s.planes = n;
        s.rows = g.ny;
        s.firstPoint = std::size_t(first) * ny * nx;
        s.points = std::size_t(n) * ny * nx;
        out.push_back(s);
    };
    // The next parts of `cut` covering n rows or planes of an axis from `start` in `step`s.
    auto cutAxis = [](GuidedCut& cut, int n, double start, double step) {
        std::vector<int> sizes;
        for (int done = 0; done < n;) {
            sizes.push_back(cut.take(n - done));
            done += sizes.back();
        }
        exactBoundaries(sizes, start, step);
        return sizes;
    };
    if (jobs == 1 || g.pointTotal() < 2 * std::max(minPoints, 1L)) {
        planes(0, g.nz);
        return out;
    }
    if (least >= g.ny && g.nz > 1) {
        // A strip holds a plane at least: strips of whole planes.
        const long long fewest = (least + g.ny - 1) / g.ny;
        GuidedCut cut(g.nz, jobs, fewest);
        int plane = 0;
        for (int n : cutAxis(cut, g.nz, box.z0, box.dz)) {
            planes(plane, n);
            plane += n;
        }
        return out;
    }
    // Rows within each plane, never across one.
    GuidedCut cut((long long)g.ny * g.nz, jobs, least);
    for (int iz = 0; iz < g.nz; ++iz) {
        int row = 0;
        for (int n : cutAxis(cut, g.ny, box.y0, box.dy)) {
            NecStrip s;
            s.plane = iz;
            s.firstRow = row;
            s.rows = n;
            s.firstPoint = (std::size_t(iz) * ny + std::size_t(row)) * nx;
            s.points = std::size_t(n) * nx;
            row += n;
            out.push_back(s);
        }
    }
    return out;
}

std::vector<int> necRunOrder(const std::vector<NecStrip>& plan) {
    std::vector<int> order(plan.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return plan[std::size_t(a)].points > plan[std::size_t(b)].points;
    });
    return order;
}

std::vector<int> necRankStrips(const std::vector<NecStrip>& plan, const std::vector<int>& rankJobs,
                               int rank) {
    std::vector<int> mine;
    if (rankJobs.empty())
        return mine;
    std::vector<double> load(rankJobs.size(), 0.0); // points a process
    for (int i : necRunOrder(plan)) {
        std::size_t to = 0;
        for (std::size_t r = 1; r < load.size(); ++r)
            if (load[r] < load[to])
                to = r;
        load[to] += double(plan[std::size_t(i)].points) / double(std::max(rankJobs[to], 1));
        if (int(to) == rank)
            mine.push_back(i);
    }
    return mine;
}

bool necJobs(int& jobs, std::string& error) {
    long v = 0;
    bool bad = false;
    // The strip size is read where it is used, without a word; a value that does not read is
    // refused here, as a bad job count is.
    if (envNumber("VIREO_NEC2C_STRIP_POINTS", 1, 1L << 40, v, bad) && bad) {
        error = std::string("VIREO_NEC2C_STRIP_POINTS must be a whole number from 1 to ") +
                std::to_string(1L << 40) + ", not \"" + std::getenv("VIREO_NEC2C_STRIP_POINTS") +
                "\"";
        return false;
    }
    bad = false;
    if (envNumber("VIREO_NEC2C_JOBS", 1, 4096, v, bad)) {
        if (bad) {
            error = std::string("VIREO_NEC2C_JOBS must be a whole number from 1 to 4096, not \"") +
                    std::getenv("VIREO_NEC2C_JOBS") + "\"";
            return false;
        }
        jobs = int(v);
        return true;
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    jobs = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    jobs = std::max(jobs, 1);
    return true;
}

long necMinStripPoints() {
    long v = 0;
    bool bad = false;
    // Unlike necJobs, a bad value is not reported here: it falls back to the default.
    if (envNumber("VIREO_NEC2C_STRIP_POINTS", 1, 1L << 40, v, bad) && !bad)
        return v;
    return kMinStripPoints;
}

std::string necStripDeck(std::string_view deckText, const GridSpec& request, const NecStrip& s) {
    NecNearBox box = necNearBox(request);
    // The first row and plane where nec2c has them in the whole grid; a single row or plane
    // needs no step, and then its start is exact.
    auto place = [](double& start, double& step, int first, int count) {
        // Taken from the whole grid's start and step before either is overwritten below. A strip
        // that begins at index 0 with several points keeps both as they are.
        const double target = cardAxisAt(start, step, first);
        if (count == 1) {
            start = target; // (target - 0) + 0 is target
            step = 0;
        } else if (first > 0 && !cardStart(target, step, start)) {
            // No card start reproduces the target exactly, so the target itself is used and the
            // first point may differ by rounding. exactBoundaries picks cuts that avoid this where
            // it can.
            start = target;
        }
    };
    place(box.y0, box.dy, s.firstRow, s.rows);
    place(box.z0, box.dz, s.plane, s.planes);
    box.ny = s.rows;
    box.nz = s.planes;
    return necDeckForBox(deckText, request.fieldKind, box);
}

std::string findProgram(const std::string& program) {
    auto runnable = [](const std::string& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
    };
    if (program.empty())
        return {};
    // A name with a slash is a path already and is not looked up in PATH, as in a shell.
    if (program.find('/') != std::string::npos)
        return runnable(program) ? program : std::string();
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const auto colon = rest.find(':');
        std::string dir(rest.substr(0, colon));
        // An empty PATH element, as in "/bin::/usr/bin", means the current folder.
        const std::string p = (dir.empty() ? std::string(".") : dir) + "/" + program;
        if (runnable(p))
            return p;
        if (colon == std::string_view::npos)
            return {};
        rest.remove_prefix(colon + 1);
    }
}

std::string nec2cMissingMessage() {
    return "nec2c is not installed: the nec2c package is needed to compute NEC-2 decks";
}

NecRunEnd runNecStrips(std::string_view deckText, const GridSpec& request,
                       const std::vector<NecStrip>& plan, const std::vector<int>& strips,
                       const std::string& scratch, const NecRunOptions& options,
                       const std::function<void(int, NecStripFields&&)>& done) {
    NecRunEnd end;
    const std::string program = findProgram(options.nec2c);
    if (program.empty()) {
        end.error = nec2cMissingMessage();
        return end;
    }
    const sigset_t set = runSignals();
    sigset_t old;
    ::pthread_sigmask(SIG_BLOCK, &set, &old);
    const std::string name = options.deckName.empty() ? "the deck" : options.deckName;
    const std::size_t jobs = std::size_t(std::max(options.jobs, 1));
    std::vector<Running> running;
    std::vector<char> childStack(256 << 10);
    std::size_t next = 0;
    const auto t0 = Clock::now();
    auto lastTick = t0, lastEnd = t0;

    auto removeFiles = [](const Running& r) {
        std::error_code ec;
        for (const fs::path& p : {r.deck, r.report, r.log})
            fs::remove(p, ec);
    };
    auto endAll = [&] {
        for (const Running& r : running)
            ::kill(r.pid, SIGKILL);
        for (const Running& r : running) {
            int st = 0;
            while (::waitpid(r.pid, &st, 0) < 0 && errno == EINTR) {
            }
            removeFiles(r);
        }
        running.clear();
    };
    // A strip that ended well is read by a few threads of their own, so that the next nec2c
    // starts at once; the fields go to `done` from this thread, in the order the reads end.
    // The threads are made once: a thread a strip cost a stack mapped and unmapped under the
    // memory lock the reads fault against, and held up the starts.
    struct Read {
        int strip = 0;
        NecStripFields fields;
        std::string error;
    };
    struct ToRead {
        Running r;
        std::string where;
    };
    std::mutex readsLock;
    std::condition_variable readsWake;
    std::deque<ToRead> toRead;
    bool closing = false;
    std::vector<Read> reads;
    std::size_t reading = 0;
    auto readStrip = [&, name](const Running& r, const std::string& where) {
        Read out;
        out.strip = r.strip;
        try {
            const NecStrip& s = plan[std::size_t(r.strip)];
            const std::string report = fileText(r.report);
            // nec2c does not say when its report could not be written whole: a full disk
            // reads as a report cut short, so the free space is looked at while it is there.
            std::error_code spaceError;
            const auto space = fs::space(r.report.parent_path(), spaceError);
            const bool full = !spaceError && space.available < (64u << 10);
            removeFiles(r);
            ImportedSet e, h;
            const std::string reportName = name + " (nec2c report" + where + ")";
            if (parseStripReport(report, request.fieldKind, reportName, e, h, out.error) &&
                (request.fieldKind == 1 || placeSet(e, request, s, out.fields.e, out.error)))
                if (request.fieldKind != 0)
                    placeSet(h, request, s, out.fields.h, out.error);
            if (!out.error.empty() && full)
                out.error = r.report.parent_path().string() + ": " + std::strerror(ENOSPC) +
                            ": nec2c's report" + where + " was cut short";
            out.fields.frequencyMHz =
                request.fieldKind == 1 ? h.meta.frequencyMHz : e.meta.frequencyMHz;
        } catch (const std::bad_alloc&) {
            out.error = name + ": not enough memory to read nec2c's report" + where;
        }
        removeFiles(r);
        const std::lock_guard<std::mutex> lock(readsLock);
        reads.push_back(std::move(out));
    };
    auto reader = [&] {
        while (true) {
            std::unique_lock<std::mutex> lock(readsLock);
            readsWake.wait(lock, [&] { return closing || !toRead.empty(); });
            if (closing)
                return;
            const ToRead job = std::move(toRead.front());
            toRead.pop_front();
            lock.unlock();
            readStrip(job.r, job.where);
        }
    };
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < std::min<std::size_t>(kReaders, jobs) && strips.size() > 1; ++i) {
        try {
            readers.emplace_back(reader);
        } catch (const std::system_error&) {
            break; // fewer threads, or none: the reads are made here
        }
    }
    // An ended strip: a read started, or the run's error.
    auto finish = [&](const Running& r, int status) {
        const std::string where = plan.size() > 1 ? " (strip " + std::to_string(r.strip + 1) +
                                                        " of " + std::to_string(plan.size()) + ")"
                                                  : std::string();
        if (WIFSIGNALED(status)) {
            end.error = name + ": nec2c ended by signal " + std::to_string(WTERMSIG(status)) +
                        where + ": no result";
        } else if (const int rc = WEXITSTATUS(status); rc == 127 && !fs::exists(r.report)) {
            end.error = "cannot start " + program;
        } else if (rc != 0) {
            std::string why = reportTail(fileText(r.log));
            if (why.empty())
                why = reportTail(fileText(r.report));
            end.error =
                name + ": nec2c refused the deck: " + (why.empty() ? "no reason given" : why);
        } else {
            ++reading;
            if (readers.empty()) {
                readStrip(r, where);
            } else {
                {
                    const std::lock_guard<std::mutex> lock(readsLock);
                    toRead.push_back({r, where});
                }
                readsWake.notify_one();
            }
            return;
        }
        removeFiles(r);
    };
    // Hands the reads that have ended to `done`.
    auto collect = [&] {
        std::vector<Read> got;
        {
            const std::lock_guard<std::mutex> lock(readsLock);
            got.swap(reads);
        }
        for (Read& r : got) {
            --reading;
            if (!end.error.empty())
                continue;
            if (!r.error.empty())
                end.error = r.error;
            else
                done(r.strip, std::move(r.fields));
        }
    };
    // Starts strips until `jobs` run or none is left.
    auto fill = [&] {
        while (end.error.empty() && running.size() < jobs && next < strips.size()) {
            Running r;
            r.strip = strips[next++];
            const std::string stem = "strip" + std::to_string(r.strip);
            r.deck = fs::path(scratch) / (stem + ".nec");
            r.report = fs::path(scratch) / (stem + ".out");
            r.log = fs::path(scratch) / (stem + ".txt");
            {
                std::ofstream f(r.deck, std::ios::binary);
                f << necStripDeck(deckText, request, plan[std::size_t(r.strip)]);
                if (!f.flush()) {
                    const int why = errno;
                    end.error = r.deck.string() + ": cannot write the deck" +
                                (why ? std::string(": ") + std::strerror(why) : std::string());
                    removeFiles(r);
                    return;
                }
            }
            r.pid = startNec2c(program, r, set, childStack);
            if (r.pid == 0) {
                end.error = "cannot start " + program + ": " + std::strerror(errno);
                removeFiles(r);
                return;
            }
            running.push_back(r);
        }
    };

    while (true) {
        fill();
        collect();
        if (!end.error.empty() || (running.empty() && reading == 0))
            break;
        bool reaped = false;
        for (std::size_t i = 0; i < running.size() && end.error.empty();) {
            int st = 0;
            const pid_t got = ::waitpid(running[i].pid, &st, WNOHANG);
            if (got != running[i].pid) {
                ++i;
                continue;
            }
            lastEnd = Clock::now();
            const Running r = running[i];
            running.erase(running.begin() + std::ptrdiff_t(i));
            // The next strip first: its core is free now, the read can wait.
            if (WIFEXITED(st) && WEXITSTATUS(st) == 0)
                fill();
            finish(r, st);
            reaped = true;
        }
        if (!end.error.empty())
            break;
        if (reaped)
            continue;
        // Reads end without a signal: look again soon while there are some.
        siginfo_t info{};
        int sig = 0;
        const int waitMs = reading > 0 ? 2 : options.tickMs;
        if (waitMs > 0) {
            const timespec ts{waitMs / 1000, long(waitMs % 1000) * 1000000L};
            sig = ::sigtimedwait(&set, &info, &ts);
        } else {
            sig = ::sigwaitinfo(&set, &info);
        }
        if (sig == SIGTERM || sig == SIGINT || sig == SIGHUP) {
            end.signal = sig;
            break;
        }
        if (options.tick && options.tickMs > 0 &&
            seconds(lastTick, Clock::now()) * 1000 >= options.tickMs) {
            lastTick = Clock::now();
            end.error = options.tick();
            if (!end.error.empty())
                break;
        }
    }
    endAll();
    {
        const std::lock_guard<std::mutex> lock(readsLock);
        closing = true;
        for (const ToRead& t : toRead)
            removeFiles(t.r);
        toRead.clear();
    }
    readsWake.notify_all();
    for (std::thread& t : readers)
        t.join();
    end.nec2cSeconds = seconds(t0, lastEnd);
    end.ok = end.error.empty() && end.signal == 0;
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return end;
}

NecScratch::NecScratch(const std::string& parent) {
    const fs::path dir = parent.empty() ? fs::temp_directory_path() : fs::path(parent);
    removeStaleOwned(dir.string(), "vireo-nec2c-");
    std::string t = (dir / (ownedPrefix("vireo-nec2c-") + "XXXXXX")).string();
    if (::mkdtemp(t.data()))
        path = t;
}

NecScratch::~NecScratch() {
    std::error_code ec;
    if (!path.empty())
        fs::remove_all(path, ec);
}

bool readNecJob(const std::string& deck, GridSpec& req, std::string& text, std::string& error) {
    if (!readRequest(requestPathBeside(deck), req, error))
        return false;
    if (req.pointTotal() <= 0 || req.fieldKind < 0 || req.fieldKind > 2 || !(req.power > 0)) {
        error = requestPathBeside(deck) + ": the request has no points, field or power";
        return false;
    }
    if (!readNecDeck(deck, text, error))
        return false;
    DeckSweep sweep;
    std::string why;
    if (!readDeckSweep(text, sweep, why, 1)) {
        error = deck + ": " + why;
        return false;
    }
    return true;
}

bool prepareNecStore(const GridSpec& req, FieldStore& s, std::string& error) {
    const uint64_t n = uint64_t(req.pointTotal());
    const uint64_t bytes = n * sizeof(FieldPoint) * (req.fieldKind == 2 ? 2 : 1);
    if (!memoryFits(bytes)) {
        error =
            "not enough memory for " + std::to_string(n) + " points (" + byteCountText(bytes) + ")";
        return false;
    }
    try {
        if (req.fieldKind != 1)
            s.e.points = PointArray(n);
        if (req.fieldKind != 0)
            s.h.points = PointArray(n);
    } catch (const std::bad_alloc&) {
        error = "not enough memory for " + std::to_string(n) + " points";
        return false;
    }
    s.e.grid = req;
    s.h.grid = req;
    s.power = req.power;
    // nec2c's amplitudes are peak values, scaled to the request's power at the feed.
    FieldMeta meta;
    meta.amplitude = AmplitudeConvention::Peak;
    meta.valuesPower = meta.sourcePower = req.power;
    s.e.meta = s.h.meta = meta;
    return true;
}

void placeNecStrip(const NecStrip& s, NecStripFields&& f, FieldStore& store) {
    if (f.frequencyMHz > 0)
        store.e.meta.frequencyMHz = store.h.meta.frequencyMHz = f.frequencyMHz;
    if (!f.e.empty())
        std::copy(f.e.begin(), f.e.end(), store.e.points.data() + s.firstPoint);
    if (!f.h.empty())
        std::copy(f.h.begin(), f.h.end(), store.h.points.data() + s.firstPoint);
}

std::string necPartPath(const std::string& result) {
    // One a killed run left beside the result is removed here.
    const fs::path target(result);
    const std::string prefix = target.filename().string() + ".part-";
    removeStaleOwned(target.parent_path().string(), prefix);
    return (target.parent_path() / (prefix + std::to_string(::getpid()) + ".vrd")).string();
}

namespace {

// The result written as `part` put in place as `result`, unless a signal came meanwhile.
bool placeNecResult(const std::string& part, const std::string& result, std::string& error) {
    // A signal that came while the result was written wins: no result.
    const sigset_t set = runSignals();
    sigset_t pending;
    sigpending(&pending);
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        if (sigismember(&pending, sig) && sigismember(&set, sig)) {
            std::error_code ec;
            fs::remove(part, ec);
            error = "ended by a signal";
            return false;
        }
    std::error_code ec;
    fs::rename(part, result, ec);
    if (ec) {
        fs::remove(part, ec);
        error = result + ": cannot write the result (" + ec.message() + ")";
        return false;
    }
    return true;
}

} // namespace

bool finishNecStore(FieldStore& s, const std::string& result, std::string& error) {
    for (FieldSet* set : {&s.e, &s.h}) {
        if (set->points.empty())
            continue;
        const Extremes x = extremesOf(set->points.span());
        set->max = x.max;
        set->min = x.min;
        set->loaded = true;
    }
    s.anyLoaded = true;
    const std::string part = necPartPath(result);
    const SaveResult saved = saveVrdFile(s, part);
    if (saved.status != SaveStatus::Saved) {
        error = saved.error;
        return false;
    }
    return placeNecResult(part, result, error);
}

std::string necProgressLine(std::size_t done, std::size_t total) {
    return "progress " + std::to_string(done) + " " + std::to_string(total) + "\n";
}

void reportNecProgress(std::size_t done, std::size_t total) {
    const std::string line = necProgressLine(done, total);
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    const char* file = std::getenv("VIREO_NEC2C_PROGRESS_FILE");
    if (!file || !*file)
        return;
    const std::string part = std::string(file) + ".part";
    {
        std::ofstream f(part, std::ios::binary | std::ios::trunc);
        f << line;
        // The progress file is a side channel: a failed write or rename is passed over and the
        // solve goes on.
        if (!f.flush())
            return;
    }
    std::error_code ec;
    fs::rename(part, file, ec);
}

bool solveNecDeck(const std::string& deck, const std::string& result, std::string& error,
                  const NecSolveOptions& options, NecSolveTimes* times, int* signal) {
    const auto t0 = Clock::now();
    GridSpec req;
    std::string text;
    if (!readNecJob(deck, req, text, error))
        return false;
    int jobs = options.jobs;
    if (jobs <= 0 && !necJobs(jobs, error))
        return false;
    const long minPoints = options.minPoints > 0 ? options.minPoints : necMinStripPoints();
    const std::vector<NecStrip> plan = planNecStrips(req, jobs, minPoints);
    // The strips go straight into the result file as they arrive, so that when the last nec2c
    // ends only the header and the sync are left to do.
    const std::string part = necPartPath(result);
    VrdWriter writer;
    if (!writer.open(part, req.fieldKind + 1, std::size_t(req.pointTotal()), error))
        return false;
    double frequencyMHz = 0;

    // Signals wait until the run has ended its nec2c processes and removed its files.
    const sigset_t set = runSignals();
    sigset_t old;
    ::pthread_sigmask(SIG_BLOCK, &set, &old);
    bool ok = false;
    double nec2cSeconds = 0;
    {
        NecScratch scratch;
        if (scratch.path.empty()) {
            error = std::string("cannot make a scratch folder: ") + std::strerror(errno);
        } else {
            const std::vector<int> all = necRunOrder(plan);
            NecRunOptions run;
            run.nec2c = options.nec2c;
            run.jobs = jobs;
            run.deckName = deck;
            std::size_t doneSoFar = 0;
            const std::size_t total = std::size_t(req.pointTotal());
            // A first figure at once: the share is known (none yet) from the start, not only
            // once the first strip ends.
            if (options.progress)
                reportNecProgress(0, total);
            const NecRunEnd end = runNecStrips(
                text, req, plan, all, scratch.path, run, [&](int i, NecStripFields&& f) {
                    const NecStrip& s = plan[std::size_t(i)];
                    if (f.frequencyMHz > 0)
                        frequencyMHz = f.frequencyMHz;
                    if (!f.e.empty())
                        writer.write(false, s.firstPoint, f.e.data(), f.e.size());
                    if (!f.h.empty())
                        writer.write(true, s.firstPoint, f.h.data(), f.h.size());
                    doneSoFar += s.points;
                    if (options.progress)
                        reportNecProgress(doneSoFar, total);
                });
            nec2cSeconds = end.nec2cSeconds;
            if (end.signal) {
                if (signal)
                    *signal = end.signal;
                error = "ended by signal " + std::to_string(end.signal);
            } else if (!end.ok) {
                error = end.error;
            } else {
                // nec2c's amplitudes are peak values, scaled to the request's power at the feed.
                FieldMeta meta;
                meta.amplitude = AmplitudeConvention::Peak;
                meta.valuesPower = meta.sourcePower = req.power;
                meta.frequencyMHz = frequencyMHz;
                ok = writer.commit(req, req.power, meta, error) &&
                     placeNecResult(part, result, error);
            }
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (ok && times) {
        times->totalSeconds = seconds(t0, Clock::now());
        times->nec2cSeconds = nec2cSeconds;
    }
    return ok;
}

bool solveNecDeck(const std::string& deck, const std::string& result, std::string& error,
                  NecSolveTimes* times, const std::string& nec2c) {
    NecSolveOptions o;
    o.nec2c = nec2c;
    // The other options keep their defaults: automatic jobs and strip size, no progress lines, and
    // no report of which signal ended the run except in the error text.
    return solveNecDeck(deck, result, error, o, times);
}
