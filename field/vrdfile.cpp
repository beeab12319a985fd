/*
 * Loads and saves .vrd files: a fixed header followed by one array of point records, or by two of
 * equal length, E before H. A load runs through readVrdFile, which has openVrdFile check the
 * header against the file size and then reads the records on several threads, and the store is
 * changed only once all of that has succeeded. A save goes through SafeFile, either in one pass
 * from the store or piecewise through VrdWriter, which needs open, then the writes, then commit.
 * Both saving paths build their header in headerBytes, so the layout that loading expects is
 * written in one place.
 */
#include "vrdfile.h"

#include "filename.h"
#include "memory.h"
#include "parallel.h"
#include "readat.h"
#include "safefile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string errnoText(int err) {
    return std::strerror(err);
}

// The first thing wrong with the records, by record number (1-based, over all sets).
struct RecordFault {
    // SIZE_MAX stands for no fault: a real record number is smaller, so keep() replaces it with
    // the first fault it is given.
    std::size_t record = SIZE_MAX;
    bool truncated = false; // else a magnitude that is not finite
    void keep(const RecordFault& o) {
        if (o.record < record)
            *this = o;
    }
};

// Reads the records of every set (`sets` arrays of `n`, one after the other from byte
// `offset` of the file) in pieces on a few threads, each with pread at its own place, folding
// the extremes of each megabyte while it is still in cache. Copying from the page cache is
// what a load costs; several cores do it in a fraction of one's time. The fault reported is the
// first by record number, as a reading from the front finds it.
bool readRecords(int fd, off_t offset, PointArray* const* arrays, Extremes* exts, std::size_t sets,
                 const std::string& path, std::string& error) {
    // The size of the first array stands for both, so with two sets the arrays must be equally
    // long.
    const std::size_t n = arrays[0]->size();
    constexpr std::size_t chunk = (1u << 20) / sizeof(FieldPoint);
    constexpr std::size_t piece = 16 * chunk; // records of one job
    // Rounded up, so a short last piece gets its own job: piece + 1 records make 2 pieces, and two
    // such sets make 4 jobs, of which 0 and 1 read the first set and 2 and 3 the second.
    const std::size_t piecesPerSet = (n + piece - 1) / piece;
    const std::size_t jobs = sets * piecesPerSet;
    // One slot per job: a thread writes only the slots of the job it runs, so no lock is needed,
    // and the results are combined after runJobs returns.
    std::vector<Extremes> pieceExt(jobs);
    std::vector<RecordFault> pieceFault(jobs);
    runJobs(jobs, threadsFor(jobs), [&](std::size_t job) {
        const std::size_t set = job / piecesPerSet;
        // With 2 pieces per set, job 3 is set 1, piece 1: it starts at record `piece` of that set
        // and stops at n, which may come before the piece is full.
        const std::size_t first = (job % piecesPerSet) * piece, last = std::min(n, first + piece);
        PointArray& arr = *arrays[set];
        Extremes& ext = pieceExt[job];
        const std::size_t base = set * n; // records before this set
        for (std::size_t i = first; i < last; i += chunk) {
            const std::size_t want = std::min(chunk, last - i);
            auto* to = reinterpret_cast<char*>(arr.data() + i);
            const std::size_t bytes = want * sizeof(FieldPoint);
            const off_t at = offset + off_t((base + i) * sizeof(FieldPoint));
            const std::size_t got = readAt(fd, to, bytes, std::size_t(at));
            if (got < bytes) { // the file shrank since its size was read
                // Whole records that did arrive are counted by the division, and the 1 added names
                // the record that was cut: if two and a half records of the first chunk came in,
                // the fault is record 3.
                pieceFault[job] = {base + i + got / sizeof(FieldPoint) + 1, true};
                return;
            }
            for (std::size_t k = i; k < i + want; ++k) {
                const double v = arr[k].magnitude;
                if (!std::isfinite(v)) {
                    // Ends this job only. Other jobs run on, and the loop after them picks the
                    // lowest record number among the faults they kept.
                    pieceFault[job] = {base + k + 1, false};
                    return;
                }
                ext.add(v);
            }
        }
    });
    RecordFault fault;
    for (std::size_t job = 0; job < jobs; ++job) {
        fault.keep(pieceFault[job]);
        // Uses the same job-to-set mapping as the reading above; the two must change together. On
        // a fault the extremes are merged as well, but the caller drops them.
        exts[job / piecesPerSet].merge(pieceExt[job]);
    }
    if (fault.record == SIZE_MAX)
        return true;
    error = vrdRecordFault(path, fault.record, fault.truncated);
    return false;
}

} // namespace

// Returns an open descriptor that the caller must close, or -1 with `error` set. `h` may already
// be overwritten when a later check fails, so it counts only on success.
int openVrdFile(const std::string& path, VrdHeader& h, std::string& error) {
    // Not blocking on open: a FIFO without a writer is refused below, not waited for.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = path + ": cannot open the file (" + errnoText(errno) + ")";
        return -1;
    }
    // The message is a finished string before close runs, so an errno quoted in it cannot be
    // changed by the close.
    const auto fail = [&](std::string message) {
        error = std::move(message);
        ::close(fd);
        return -1;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return fail(path + ": cannot read the file size (" + errnoText(errno) + ")");
    // Opening a directory read-only succeeds on Linux, so no errno is at hand here and the EISDIR
    // text is supplied by hand.
    if (!S_ISREG(st.st_mode))
        return fail(path + ": cannot open the file (" +
                    (S_ISDIR(st.st_mode) ? errnoText(EISDIR) : std::string("not a regular file")) +
                    ")");
    const auto fileSize = std::uintmax_t(st.st_size);
    // The header is read straight into the struct, so the file layout is the struct's own, padding
    // and host byte order included. Changing VrdHeader or GridSpec changes the format.
    if (fileSize < sizeof(VrdHeader) || ::pread(fd, &h, sizeof h, 0) != ssize_t(sizeof h))
        return fail(path + ": the file is shorter than the 240-byte header");
    // Kind 1 holds the E set alone, 2 the H set alone and 3 both.
    if (h.kind < 1 || h.kind > 3)
        return fail(path + ": unknown data kind " + std::to_string(h.kind) +
                    " (expected 1, 2 or 3)");
    const GridSpec& g = h.grid;
    if (g.nx <= 0 || g.ny <= 0 || g.nz <= 0)
        return fail(path + ": the grid counts " + std::to_string(g.nx) + " x " +
                    std::to_string(g.ny) + " x " + std::to_string(g.nz) + " are not all positive");
    const std::pair<const char*, double> values[] = {
        {"X start", g.xStart}, {"X stop", g.xStop}, {"Y start", g.yStart}, {"Y stop", g.yStop},
        {"Z start", g.zStart}, {"Z stop", g.zStop}, {"power", h.power},
    };
    for (const auto& [what, v] : values)
        if (!std::isfinite(v))
            return fail(path + ": the header's " + what + " is not a finite number");
    if (h.pointCount <= 0)
        return fail(path + ": the point count " + std::to_string(h.pointCount) +
                    " is not positive");
    // Ties the record count to the grid: 10 x 5 x 2 must announce exactly 100 points per set.
    if (int64_t{h.pointCount} != g.pointTotal())
        return fail(path + ": the point count " + std::to_string(h.pointCount) +
                    " does not equal the grid's " + std::to_string(g.nx) + " x " +
                    std::to_string(g.ny) + " x " + std::to_string(g.nz));
    // The count is known to be positive by now; a negative one would turn into a huge unsigned
    // number in this cast.
    const std::uintmax_t need =
        sizeof(VrdHeader) + vrdSetCount(h) * std::uintmax_t(h.pointCount) * sizeof(FieldPoint);
    // Only a file that is too short is refused. Bytes after the last announced record are accepted
    // and not read.
    if (fileSize < need)
        return fail(path + ": the file holds " + std::to_string(fileSize) +
                    " bytes but its header announces " + std::to_string(need));
    return fd;
}

std::string vrdRecordFault(const std::string& path, std::size_t record, bool truncated) {
    return truncated ? path + ": the file ends inside point record " + std::to_string(record)
                     : path + ": point record " + std::to_string(record) +
                           " has a magnitude that is not a finite number";
}

// `out` is assigned only at the very end, so a failed read leaves the caller's data as it was.
bool readVrdFile(const std::string& path, VrdData& out, std::string& error) {
    VrdHeader h;
    const int fd = openVrdFile(path, h, error);
    if (fd < 0)
        return false;
    // Closes the descriptor on each return below and also when an exception leaves the function.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    const std::size_t n = std::size_t(h.pointCount);
    const std::size_t sets = vrdSetCount(h);
    const std::uintmax_t recordBytes = sets * n * sizeof(FieldPoint);
    const std::string noMemory = path + ": not enough memory for " + std::to_string(n) +
                                 " points (" + byteCountText(recordBytes) + ")";
    // Asked before allocating because Linux may grant more memory than it can supply and fail only
    // when the pages are touched, which the bad_alloc handler below would not see.
    if (!memoryFits(recordBytes)) {
        error = noMemory;
        return false;
    }

    VrdData d;
    d.header = h;
    try {
        if (h.kind == 1 || h.kind == 3)
            d.e = PointArray(n);
        if (h.kind == 2 || h.kind == 3)
            d.h = PointArray(n);
    } catch (const std::bad_alloc&) {
        error = noMemory;
        return false;
    }
    // Lists the sets in file order. For kind 2 the first entry is H, for kind 1 it is E and the
    // second entry goes unused, and for kind 3 E comes before H, as saveVrdFile writes them.
    PointArray* arrays[2] = {h.kind == 2 ? &d.h : &d.e, &d.h};
    Extremes* exts[2] = {h.kind == 2 ? &d.hExt : &d.eExt, &d.hExt};
    Extremes found[2];
    if (!readRecords(fd, off_t(sizeof(VrdHeader)), arrays, found, sets, path, error))
        return false;
    for (std::size_t set = 0; set < sets; ++set)
        *exts[set] = found[set];
    out = std::move(d);
    return true;
}

// The counterpart of headerBytes, which stores a values or source power only where it differs from
// the header's: a field that is not a positive finite number therefore takes the header's power.
// With power 100, a stored 50 gives 50 and a stored 0 gives 100.
FieldMeta vrdMetaOf(const VrdHeader& h) {
    FieldMeta m;
    // A byte above the last known convention is ignored and the default of FieldMeta stays, so no
    // enum value without a name gets into the store.
    if (h.amplitude <= uint8_t(AmplitudeConvention::Rms))
        m.amplitude = AmplitudeConvention(h.amplitude);
    if (std::isfinite(h.frequencyMHz) && h.frequencyMHz > 0)
        m.frequencyMHz = h.frequencyMHz;
    m.valuesPower = std::isfinite(h.valuesPower) && h.valuesPower > 0 ? h.valuesPower : h.power;
    m.sourcePower = std::isfinite(h.sourcePower) && h.sourcePower > 0 ? h.sourcePower : h.power;
    return m;
}

// Moving the point arrays out of `d` leaves its header intact, so the reference `h` stays good
// throughout.
void installVrd(FieldStore& s, VrdData&& d) {
    const VrdHeader& h = d.header;
    s.power = h.power;
    const FieldMeta meta = vrdMetaOf(h);
    if (h.kind == 1 || h.kind == 3)
        installSet(s, false, std::move(d.e), h.grid, d.eExt, meta);
    if (h.kind == 2 || h.kind == 3)
        installSet(s, true, std::move(d.h), h.grid, d.hExt, meta);
    // With both sets in the file, E becomes the current one; H does so only when it came alone.
    makeSetCurrent(s, h.kind == 2);
}

bool loadVrdFile(FieldStore& store, const std::string& path, std::string& error) {
    VrdData d;
    try {
        if (!readVrdFile(path, d, error))
            return false;
    } catch (const std::bad_alloc&) {
        // Catches the allocations that readVrdFile does not handle itself, such as strings and the
        // per-job vectors.
        error = path + ": not enough memory to load the file";
        return false;
    }
    installVrd(store, std::move(d));
    return true;
}

std::string vrdTargetName(const std::string& name) {
    // Cuts off as many characters as extensionOf returns, so where it returns nothing, .vrd is
    // simply appended.
    return name.substr(0, name.size() - extensionOf(name).size()) + ".vrd";
}

int32_t vrdSaveKind(const FieldStore& s) {
    if (!s.e.loaded && !s.h.loaded)
        return 0;
    // Must come before the single-set tests, which would otherwise pick E alone even when both
    // sets fit in one file. With two different grids E wins, and H is chosen only if E's grid has
    // no points.
    if (s.e.loaded && s.h.loaded && s.e.grid.sameSampling(s.h.grid))
        return 3;
    if (s.e.loaded && s.e.grid.pointTotal() != 0)
        return 1;
    if (s.h.loaded && s.h.grid.pointTotal() != 0)
        return 2;
    return 0;
}

namespace {

// The header of a file of `kind` with `n` points a set on `grid`, byte for byte as written.
std::array<unsigned char, sizeof(VrdHeader)> headerBytes(int32_t kind, const GridSpec& grid,
                                                         double power, std::size_t n,
                                                         FieldMeta meta, const FieldMeta* other) {
    VrdHeader h;
    h.kind = kind;
    h.grid = grid;
    h.power = power == 0 ? 100.0 : power;
    h.pointCount = int32_t(n);
    // One header speaks for both sets: where they differ it says "not stated", which reads as
    // rms and can only overstate an exposure.
    if (other) {
        // `meta` is a copy, so the merging below leaves the set in the store untouched.
        const FieldMeta& o = *other;
        if (o.amplitude != meta.amplitude)
            meta.amplitude = AmplitudeConvention::NotStated;
        if (o.frequencyMHz != meta.frequencyMHz)
            meta.frequencyMHz = 0;
        // The smaller power overstates the field of the other set, never understates it.
        meta.valuesPower = meta.valuesPower > 0 && o.valuesPower > 0
                               ? std::min(meta.valuesPower, o.valuesPower)
                               : 0;
        // Two sets with values powers 50 and 100 and source powers 10 and 20 are written as 50 and
        // 20. If either set lacks one of these powers, that power is written as not stated.
        meta.sourcePower = meta.sourcePower > 0 && o.sourcePower > 0
                               ? std::max(meta.sourcePower, o.sourcePower)
                               : 0;
    }
    h.amplitude = uint8_t(meta.amplitude);
    // A negative, infinite or NaN frequency becomes 0, which vrdMetaOf passes over when the file
    // is read.
    h.frequencyMHz =
        std::isfinite(meta.frequencyMHz) && meta.frequencyMHz > 0 ? meta.frequencyMHz : 0;
    // Only where the magnitudes stand for another power than the header's.
    if (std::isfinite(meta.valuesPower) && meta.valuesPower > 0 && meta.valuesPower != h.power)
        h.valuesPower = meta.valuesPower;
    if (std::isfinite(meta.sourcePower) && meta.sourcePower > 0 && meta.sourcePower != h.power)
        h.sourcePower = meta.sourcePower;
    // Byte-exact header: zero the padding inside the grid record too.
    std::array<unsigned char, sizeof(VrdHeader)> out{};
    unsigned char* bytes = out.data();
    // Copied field by field because copying the struct whole could carry along undefined padding
    // bytes. A field added to VrdHeader or GridSpec needs its own line here, or it is written as
    // zeros.
    std::memcpy(bytes + offsetof(VrdHeader, kind), &h.kind, 4);
    const GridSpec& g = h.grid;
    unsigned char* gb = bytes + offsetof(VrdHeader, grid);
    std::memcpy(gb + offsetof(GridSpec, fieldKind), &g.fieldKind, 4);
    std::memcpy(gb + offsetof(GridSpec, power), &g.power, 8);
    std::memcpy(gb + offsetof(GridSpec, xStart), &g.xStart, 8);
    std::memcpy(gb + offsetof(GridSpec, xStop), &g.xStop, 8);
    std::memcpy(gb + offsetof(GridSpec, nx), &g.nx, 4);
    std::memcpy(gb + offsetof(GridSpec, yStart), &g.yStart, 8);
    std::memcpy(gb + offsetof(GridSpec, yStop), &g.yStop, 8);
    std::memcpy(gb + offsetof(GridSpec, ny), &g.ny, 4);
    std::memcpy(gb + offsetof(GridSpec, zStart), &g.zStart, 8);
    std::memcpy(gb + offsetof(GridSpec, zStop), &g.zStop, 8);
    std::memcpy(gb + offsetof(GridSpec, nz), &g.nz, 4);
    std::memcpy(bytes + offsetof(VrdHeader, power), &h.power, 8);
    std::memcpy(bytes + offsetof(VrdHeader, amplitude), &h.amplitude, 1);
    std::memcpy(bytes + offsetof(VrdHeader, pointCount), &h.pointCount, 4);
    std::memcpy(bytes + offsetof(VrdHeader, frequencyMHz), &h.frequencyMHz, 8);
    std::memcpy(bytes + offsetof(VrdHeader, valuesPower), &h.valuesPower, 8);
    std::memcpy(bytes + offsetof(VrdHeader, sourcePower), &h.sourcePower, 8);

    return out;
}

} // namespace

SaveResult saveVrdFile(const FieldStore& s, const std::string& name) {
    SaveResult r;
    const int32_t kind = vrdSaveKind(s);
    if (kind == 0)
        return r;
    r.path = vrdTargetName(name);
    // For kind 3 this is E, whose grid is written for both sets; vrdSaveKind has made sure that H
    // has the same sampling.
    const FieldSet& first = kind == 2 ? s.h : s.e;
    // Each set is written with its own size; on a shared grid both have the grid's count.
    const std::size_t n = first.points.size();

    const std::array<unsigned char, sizeof(VrdHeader)> bytes =
        headerBytes(kind, first.grid, s.power, n, first.meta, kind == 3 ? &s.h.meta : nullptr);
    SafeFile f(r.path);
    std::string error;
    bool ok = f.open(error);
    if (ok) {
        f.write(bytes.data(), bytes.size());
        if (kind == 1 || kind == 3)
            f.write(s.e.points.data(), s.e.points.size() * sizeof(FieldPoint));
        if (kind == 2 || kind == 3)
            f.write(s.h.points.data(), s.h.points.size() * sizeof(FieldPoint));
        // The results of the single writes are not looked at; success is judged by what commit
        // returns.
        ok = f.commit(error);
    }
    if (!ok) {
        r.status = SaveStatus::Failed;
        r.error = error;
        return r;
    }
    r.status = SaveStatus::Saved;
    // A .vrd file holds both sets only on one grid; the set left out is named.
    if (kind != 3 && s.e.loaded && s.h.loaded)
        r.warning = r.path + ": only the " + (kind == 1 ? "E" : "H") + " field was saved; the " +
                    (kind == 1 ? "H" : "E") +
                    " field lies on another grid and a .vrd file holds both only on one grid";
    return r;
}

bool VrdWriter::open(const std::string& path, int32_t kind, std::size_t points,
                     std::string& error) {
    m_file = std::make_unique<SafeFile>(path);
    m_kind = kind;
    m_points = points;
    if (!m_file->open(error))
        return false;
    const std::size_t sets = kind == 3 ? 2 : 1;
    const off_t size = off_t(sizeof(VrdHeader) + sets * points * sizeof(FieldPoint));
    // Gives the file its final size at once, so that pieces can then be written at their places in
    // any order. The bytes this adds read as zero until they are written.
    if (::ftruncate(m_file->fd(), size) != 0) {
        error = path + ": cannot write the file (" + errnoText(errno) + ")";
        m_file->discard();
        return false;
    }
    return true;
}

// Writes `count` records of one set from its record `firstPoint` on. The caller must keep
// firstPoint + count within the point count given to open, since an E piece that ran past it would
// land in the H records.
bool VrdWriter::write(bool h, std::size_t firstPoint, const FieldPoint* points, std::size_t count) {
    if (!m_file || m_file->fd() < 0)
        return false;
    // The H set comes second only in a file of both; in a file of kind 2 it starts right after the
    // header. With 1000 points, kind 3 and H, firstPoint 200 is record 1200 of the file, counted
    // from 0.
    const std::size_t set = h && m_kind == 3 ? 1 : 0;
    const off_t at = off_t(sizeof(VrdHeader) + (set * m_points + firstPoint) * sizeof(FieldPoint));
    const char* p = reinterpret_cast<const char*>(points);
    std::size_t left = count * sizeof(FieldPoint), done = 0;
    while (left > 0) {
        // pwrite may take fewer bytes than asked, so the loop goes on from `done`. It uses an
        // explicit offset and leaves the file position alone.
        const ssize_t n = ::pwrite(m_file->fd(), p + done, left, at + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A return of 0 sets no errno, so EIO stands in for it.
            m_file->fail(n < 0 ? errno : EIO);
            return false;
        }
        done += std::size_t(n);
        left -= std::size_t(n);
    }
    // Start the disk on it now, so that the sync at the end finds little left to write.
    (void)::sync_file_range(m_file->fd(), at, off_t(done), SYNC_FILE_RANGE_WRITE);
    return true;
}

// Writes the header last, so the grid, power and metadata need not be known while the records are
// written. The one `meta` speaks for both sets of a kind 3 file.
bool VrdWriter::commit(const GridSpec& grid, double power, const FieldMeta& meta,
                       std::string& error) {
    if (!m_file) {
        error = "no file to write";
        return false;
    }
    const auto bytes = headerBytes(m_kind, grid, power, m_points, meta, nullptr);
    const ssize_t n = ::pwrite(m_file->fd(), bytes.data(), bytes.size(), 0);
    // A short header write is not continued but counted as a failure, and commit is still called
    // to finish and give the result.
    if (n != ssize_t(bytes.size()))
        m_file->fail(n < 0 ? errno : EIO);
    return m_file->commit(error);
}

// Constructor and destructor are defined here, where SafeFile is a complete type, which a
// unique_ptr needs in order to delete it.
VrdWriter::VrdWriter() = default;
VrdWriter::~VrdWriter() = default;
