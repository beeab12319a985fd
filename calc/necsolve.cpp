#include "necsolve.h"

#include "calcrequest.h"
#include "fieldstore.h"
#include "necdeck.h"
#include "necreport.h"
#include "vrdfile.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

std::string fileText(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// The last lines of nec2c's report that say what went wrong.
std::string reportTail(const std::string& report) {
    std::vector<std::string> keep;
    std::istringstream in(report);
    for (std::string l; std::getline(in, l);) {
        const auto a = l.find_first_not_of(" \t\r");
        if (a == std::string::npos)
            continue;
        keep.push_back(l.substr(a, l.find_last_not_of(" \t\r") - a + 1));
        if (keep.size() > 3)
            keep.erase(keep.begin());
    }
    std::string out;
    for (const std::string& l : keep)
        out += (out.empty() ? "" : " / ") + l;
    return out;
}

// A scratch folder that goes with its owner.
struct ScratchDir {
    ScratchDir() {
        std::string t = (fs::temp_directory_path() / "vireo-nec2c-XXXXXX").string();
        if (::mkdtemp(t.data()))
            path = t;
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path.empty())
            fs::remove_all(path, ec);
    }
    fs::path path;
};

// Runs nec2c -i IN -o OUT with its standard output and error in ERR. The exit status, or -1
// with `error` set when it could not be started.
int runNec2c(const std::string& program, const fs::path& in, const fs::path& out,
             const fs::path& err, std::string& error) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    std::string a0 = program, a1 = "-i", a2 = in.string(), a3 = "-o", a4 = out.string();
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program.c_str(), &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
        error = rc == ENOENT ? "nec2c is not installed: the nec2c package is needed to compute "
                               "NEC-2 decks"
                             : "cannot start " + program + ": " + std::strerror(rc);
        return -1;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    error = program + " ended by signal " + std::to_string(WTERMSIG(status));
    return -1;
}

// Moves the imported set onto the request's grid and power: exact coordinates, amplitudes and
// magnitudes scaled from the import's 1.2 W to the request's power.
bool placeSet(ImportedSet& set, const GridSpec& g, FieldSet& out, std::string& error) {
    if (set.points.size() != std::size_t(g.pointTotal())) {
        error = "nec2c gave " + std::to_string(set.points.size()) + " points, not " +
                std::to_string(g.pointTotal());
        return false;
    }
    const double scale = std::sqrt(g.power / 1.2);
    auto at = [](double a, double b, int n, int i) {
        return n <= 1 ? a : a + (b - a) * double(i) / double(n - 1);
    };
    std::size_t k = 0;
    for (int iz = 0; iz < g.nz; ++iz)
        for (int iy = 0; iy < g.ny; ++iy)
            for (int ix = 0; ix < g.nx; ++ix) {
                FieldPoint& p = set.points[k++];
                p.x = at(g.xStart, g.xStop, g.nx, ix);
                p.y = at(g.yStart, g.yStop, g.ny, iy);
                p.z = at(g.zStart, g.zStop, g.nz, iz);
                p.ampX *= scale;
                p.ampY *= scale;
                p.ampZ *= scale;
                p.magnitude *= scale;
            }
    out.points = std::move(set.points);
    out.grid = g;
    const Extremes x = extremesOf(out.points.span());
    out.max = x.max;
    out.min = x.min;
    out.loaded = true;
    return true;
}

} // namespace

bool solveNecDeck(const std::string& deck, const std::string& result, std::string& error,
                  NecSolveTimes* times, const std::string& nec2c) {
    const auto t0 = Clock::now();
    GridSpec req;
    if (!readRequest(requestPathBeside(deck), req, error))
        return false;
    if (req.pointTotal() <= 0 || req.fieldKind < 0 || req.fieldKind > 2 || !(req.power > 0)) {
        error = requestPathBeside(deck) + ": the request has no points, field or power";
        return false;
    }
    std::string text;
    if (!readNecDeck(deck, text, error))
        return false;
    ScratchDir scratch;
    if (scratch.path.empty()) {
        error = std::string("cannot make a scratch folder: ") + std::strerror(errno);
        return false;
    }
    const fs::path in = scratch.path / "deck.nec", out = scratch.path / "deck.out",
                   err = scratch.path / "nec2c.txt";
    {
        std::ofstream f(in, std::ios::binary);
        f << necDeckForRequest(text, req);
        if (!f.flush()) {
            error = in.string() + ": cannot write the deck";
            return false;
        }
    }
    const auto t1 = Clock::now();
    const int rc = runNec2c(nec2c, in, out, err, error);
    const auto t2 = Clock::now();
    if (rc < 0)
        return false;
    const std::string report = fileText(out);
    if (rc != 0) {
        std::string why = reportTail(fileText(err));
        if (why.empty())
            why = reportTail(report);
        error = deck + ": nec2c refused the deck: " + (why.empty() ? "no reason given" : why);
        return false;
    }

    FieldStore s;
    ImportedSet e, h;
    if (req.fieldKind != 1) {
        if (!parseNecReport(report, deck + " (nec2c report)", 0, e, error))
            return false;
        if (e.isH) {
            error = deck + ": nec2c printed no electric near field";
            return false;
        }
        if (!placeSet(e, req, s.e, error))
            return false;
    }
    if (req.fieldKind != 0) {
        // The magnetic table alone; the power comes from the budget before the tables.
        ImportedSet probe;
        double power = 0;
        if (req.fieldKind == 2)
            power = e.grid.power;
        const auto at = report.find("NEAR MAGNETIC FIELDS");
        if (at == std::string::npos) {
            error = deck + ": nec2c printed no magnetic near field";
            return false;
        }
        if (power <= 0) {
            if (!parseNecReport(report, deck + " (nec2c report)", 0, probe, error))
                return false;
            power = probe.grid.power;
        }
        const std::string_view tail = std::string_view(report).substr(report.rfind('\n', at) + 1);
        if (!parseNecReport(tail, deck + " (nec2c report)", power, h, error))
            return false;
        if (!placeSet(h, req, s.h, error))
            return false;
    }
    s.anyLoaded = true;
    s.power = req.power;
    const std::string part = result + ".part.vrd";
    const SaveResult saved = saveVrdFile(s, part);
    if (saved.status != SaveStatus::Saved) {
        error = saved.error;
        return false;
    }
    std::error_code ec;
    fs::rename(part, result, ec);
    if (ec) {
        fs::remove(part, ec);
        error = result + ": cannot write the result (" + ec.message() + ")";
        return false;
    }
    const auto t3 = Clock::now();
    if (times) {
        times->totalSeconds = seconds(t0, t3);
        times->nec2cSeconds = seconds(t1, t2);
    }
    return true;
}
