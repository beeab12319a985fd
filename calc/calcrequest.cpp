/*
 * Carries a calculation from request to checked result: stores the request, picks the solver and
 * its arguments, then decides whether the result file is new and answers what was asked. Request
 * and header travel as raw memory images of GridSpec and VrdHeader, so the layout of those structs
 * is the file format. A stamp of the result path has to be taken before the run and another after
 * it for writtenBetween to compare. readResultHeader then supplies the header that resultMismatch
 * holds against the request. Functions with an `error` parameter return false and leave the
 * caller's output struct untouched on failure.
 */
#include "calcrequest.h"

#include "safefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

CalcState& calcState() {
    // Built on the first call; callers share this one object through the reference, so a change
    // made by one is seen by the others.
    static CalcState s;
    return s;
}

std::string requestPathBeside(const std::string& path) {
    // "/a/b.wzk" gives "/a/temp.vrdt"; a bare file name has an empty parent and gives "temp.vrdt"
    // in the working folder. Models in the same folder share one request file.
    return (std::filesystem::path(path).parent_path() / "temp.vrdt").string();
}

bool writeRequest(const std::string& path, const GridSpec& request, std::string& error) {
    std::string why;
    if (writeFileSafely(
            path, std::string_view(reinterpret_cast<const char*>(&request), sizeof request), why))
        return true;
    error = "Can not write " + why;
    return false;
}

bool readRequest(const std::string& path, GridSpec& request, std::string& error) {
    // Opened without blocking and checked before a byte is read: a FIFO at the request's name
    // would otherwise hold the solver until something writes into it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = "Can not open " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // Checked on the open descriptor, not the path, so the file examined is the one that is read
    // even if the name is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = path + ": the request is not a regular file";
        return false;
    }
    GridSpec g;
    char extra = 0;
    std::size_t got = 0;
    // One read may deliver fewer bytes than asked, so it repeats until the struct is full; an
    // interrupted call is retried, while end of file or an error ends the loop with `got` short.
    while (got < sizeof g) {
        const ssize_t n = ::read(fd, reinterpret_cast<char*>(&g) + got, sizeof g - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    // Tries for one byte past the struct: only 0, the end of the file, is accepted, so an 89-byte
    // file is refused just like an 87-byte one.
    ssize_t more = 0;
    while ((more = ::read(fd, &extra, 1)) < 0 && errno == EINTR) {
    }
    ::close(fd);
    const bool ok = got == sizeof g && more == 0;
    if (!ok) {
        error = path + ": a request is exactly " + std::to_string(sizeof g) + " bytes";
        return false;
    }
    request = g;
    return true;
}

std::string makerSolverPath(const std::string& programDir, const char* envSolver) {
    if (envSolver && *envSolver)
        return envSolver;
    return (std::filesystem::path(programDir) / "VRSolver32.exe").string();
}

std::string solverFor(const std::string& model, const std::string& programDir) {
    std::string ext = std::filesystem::path(model).extension().string();
    // The cast keeps std::tolower defined for bytes above 127, which a signed char would pass as
    // negative values. Lower-casing makes ".NEC" count as a deck.
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".nec") {
        const char* env = std::getenv("VIREO_DECK_SOLVER");
        if (env && *env)
            return env;
        return (std::filesystem::path(programDir) / "vireo-nec2c").string();
    }
    // Any extension other than .nec, or none at all, ends up here.
    return makerSolverPath(programDir, std::getenv("VIREO_SOLVER"));
}

SolverCommand solverCommand(const std::string& program, const std::string& model,
                            const std::string& result) {
    return {program, {model, result}};
}

FileStamp stampOf(const std::string& path) {
    FileStamp s;
    struct stat st {};
    // An empty path and a failed stat both give the default stamp, so "nothing there" compares
    // equal to itself.
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return s;
    s.exists = true;
    s.device = uint64_t(st.st_dev);
    s.inode = uint64_t(st.st_ino);
    s.size = int64_t(st.st_size);
    s.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.ctimeNs = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

bool writtenBetween(const FileStamp& before, const FileStamp& after) {
    // Any differing field counts: a file put in place by a rename shows another inode, and a
    // rewrite of equal size shows in the times. A file deleted during the run gives false.
    return after.exists && !(before == after);
}

bool readResultHeader(const std::string& path, VrdHeader& header, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = path + ": cannot be read: " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // `ok` carries the outcome down to the single close below, so no failure returns early and
    // leaks the descriptor.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok)
        error = path + ": not a regular file";
    VrdHeader h;
    if (ok) {
        std::size_t got = 0;
        while (got < sizeof h) {
            const ssize_t n =
                ::pread(fd, reinterpret_cast<char*>(&h) + got, sizeof h - got, off_t(got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += std::size_t(n);
        }
        // Unlike a request, a longer file is fine here, since the header is only its beginning.
        ok = got == sizeof h;
        if (!ok)
            error = path + ": shorter than the " + std::to_string(sizeof h) + "-byte header";
    }
    ::close(fd);
    if (ok)
        header = h;
    return ok;
}

namespace {

// Uses the result's numbering, so a request's kind has to be raised by 1 first; nullptr for any
// other number.
const char* kindName(int32_t vrdKind) {
    switch (vrdKind) {
    case 1:
        return "E";
    case 2:
        return "H";
    case 3:
        return "E and H";
    default:
        return nullptr;
    }
}

bool sameEnd(double a, double b, double size) {
    // Without this an infinite end would make the tolerance infinite too and match any value.
    if (!std::isfinite(a) || !std::isfinite(b))
        return false;
    // The largest magnitude sets the tolerance: on an axis from 0 to 10, an end of 0.000005 still
    // equals 0, as 1e-6 * 10 is allowed. The 1e-3 floor keeps it above zero when the axis has no
    // length and lies at 0.
    const double scale = std::max({std::fabs(size), std::fabs(a), std::fabs(b), 1e-3});
    return std::fabs(a - b) <= 1e-6 * scale;
}

std::string number(double v, int digits = 6) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return buf;
}

// The digits that tell two different values apart, 6 at least.
int digitsApart(double a, double b) {
    // For 100 and 100.00001 this climbs to 8, the first count at which the texts differ. 17 digits
    // separate any two doubles, and the bound also ends the loop for NaN, which never equals
    // itself.
    int d = 6;
    while (d < 17 && !(a == b) && number(a, d) == number(b, d))
        ++d;
    return d;
}

} // namespace

std::string resultMismatch(const GridSpec& request, const VrdHeader& result) {
    std::string out;
    auto add = [&out](const std::string& what) { out += (out.empty() ? "" : "; ") + what; };
    // The numbers decide the mismatch and the names only word it, so a result of kind 7 is
    // reported as "unknown (7)".
    const char* asked = kindName(request.fieldKind + 1);
    const char* got = kindName(result.kind);
    if (result.kind != request.fieldKind + 1)
        add(std::string("the kind is ") +
            (got ? got : "unknown (" + std::to_string(result.kind) + ")") + ", " +
            (asked ? asked : "?") + " was asked");
    const GridSpec& g = result.grid;
    if (g.nx != request.nx || g.ny != request.ny || g.nz != request.nz)
        add("the grid is " + std::to_string(g.nx) + " x " + std::to_string(g.ny) + " x " +
            std::to_string(g.nz) + " points, " + std::to_string(request.nx) + " x " +
            std::to_string(request.ny) + " x " + std::to_string(request.nz) + " were asked");
    // a0 and a1 are the result's ends, r0 and r1 the requested ones.
    const struct {
        const char* axis;
        double a0, a1, r0, r1;
    } axes[] = {{"X", g.xStart, g.xStop, request.xStart, request.xStop},
                {"Y", g.yStart, g.yStop, request.yStart, request.yStop},
                {"Z", g.zStart, g.zStop, request.zStart, request.zStop}};
    for (const auto& a : axes) {
        const double size = a.r1 - a.r0;
        if (!sameEnd(a.a0, a.r0, size) || !sameEnd(a.a1, a.r1, size)) {
            const int d = std::max(digitsApart(a.a0, a.r0), digitsApart(a.a1, a.r1));
            add(std::string(a.axis) + " runs " + number(a.a0, d) + " to " + number(a.a1, d) + ", " +
                number(a.r0, d) + " to " + number(a.r1, d) + " was asked");
        }
    }
    // Another run's result at the same name (1 W where 100 W was asked) is no result of ours.
    if (!(std::fabs(result.power - request.power) <= 1e-9 * std::fabs(request.power))) {
        // A NaN power also gets here, because the test is a negated <=. For 100 W the allowance is
        // 1e-7 W; for a request of 0 W only exactly 0 passes.
        const int d = digitsApart(result.power, request.power);
        add("the power is " + number(result.power, d) + " W, " + number(request.power, d) +
            " W was asked");
    }
    return out;
}
