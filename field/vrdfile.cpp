#include "vrdfile.h"

#include "filename.h"
#include "memory.h"
#include "safefile.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::string errnoText(int err) {
    return std::strerror(err);
}

// Reads `n` records in chunks, folding the extremes while each chunk is still in cache.
bool readRecords(std::FILE* f, PointArray& arr, Extremes& ext, const std::string& path,
                 std::size_t recordBase, std::string& error) {
    constexpr std::size_t chunk = (1u << 20) / sizeof(FieldPoint);
    const std::size_t n = arr.size();
    for (std::size_t i = 0; i < n; i += chunk) {
        const std::size_t want = std::min(chunk, n - i);
        const std::size_t got = std::fread(arr.data() + i, sizeof(FieldPoint), want, f);
        if (got != want) {
            error = path + ": the file ends inside point record " +
                    std::to_string(recordBase + i + got + 1);
            return false;
        }
        for (std::size_t k = i; k < i + want; ++k) {
            const double v = arr[k].magnitude;
            if (!std::isfinite(v)) {
                error = path + ": point record " + std::to_string(recordBase + k + 1) +
                        " has a magnitude that is not a finite number";
                return false;
            }
            ext.add(v);
        }
    }
    return true;
}

} // namespace

bool readVrdFile(const std::string& path, VrdData& out, std::string& error) {
    // Not blocking on open: a FIFO without a writer is refused below, not waited for.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = path + ": cannot open the file (" + errnoText(errno) + ")";
        return false;
    }
    FilePtr f(::fdopen(fd, "rb"));
    if (!f) {
        error = path + ": cannot open the file (" + errnoText(errno) + ")";
        ::close(fd);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = path + ": cannot read the file size (" + errnoText(errno) + ")";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = path + ": cannot open the file (" +
                (S_ISDIR(st.st_mode) ? errnoText(EISDIR) : std::string("not a regular file")) + ")";
        return false;
    }
    std::setvbuf(f.get(), nullptr, _IONBF, 0);
    const auto fileSize = std::uintmax_t(st.st_size);
    VrdHeader h;
    if (fileSize < sizeof(VrdHeader) || std::fread(&h, sizeof h, 1, f.get()) != 1) {
        error = path + ": the file is shorter than the 240-byte header";
        return false;
    }
    if (h.kind < 1 || h.kind > 3) {
        error = path + ": unknown data kind " + std::to_string(h.kind) + " (expected 1, 2 or 3)";
        return false;
    }
    const GridSpec& g = h.grid;
    if (g.nx <= 0 || g.ny <= 0 || g.nz <= 0) {
        error = path + ": the grid counts " + std::to_string(g.nx) + " x " + std::to_string(g.ny) +
                " x " + std::to_string(g.nz) + " are not all positive";
        return false;
    }
    const std::pair<const char*, double> values[] = {
        {"X start", g.xStart}, {"X stop", g.xStop}, {"Y start", g.yStart}, {"Y stop", g.yStop},
        {"Z start", g.zStart}, {"Z stop", g.zStop}, {"power", h.power},
    };
    for (const auto& [what, v] : values)
        if (!std::isfinite(v)) {
            error = path + ": the header's " + what + " is not a finite number";
            return false;
        }
    if (h.pointCount <= 0) {
        error = path + ": the point count " + std::to_string(h.pointCount) + " is not positive";
        return false;
    }
    if (int64_t{h.pointCount} != g.pointTotal()) {
        error = path + ": the point count " + std::to_string(h.pointCount) +
                " does not equal the grid's " + std::to_string(g.nx) + " x " +
                std::to_string(g.ny) + " x " + std::to_string(g.nz);
        return false;
    }
    const std::size_t n = std::size_t(h.pointCount);
    const std::size_t sets = h.kind == 3 ? 2 : 1;
    const std::uintmax_t recordBytes = sets * n * sizeof(FieldPoint);
    const std::uintmax_t need = sizeof(VrdHeader) + recordBytes;
    if (fileSize < need) {
        error = path + ": the file holds " + std::to_string(fileSize) +
                " bytes but its header announces " + std::to_string(need);
        return false;
    }
    const std::string noMemory = path + ": not enough memory for " + std::to_string(n) +
                                 " points (" + byteCountText(recordBytes) + ")";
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
    if (h.kind == 1 || h.kind == 3) {
        if (!readRecords(f.get(), d.e, d.eExt, path, 0, error))
            return false;
    }
    if (h.kind == 2 || h.kind == 3) {
        if (!readRecords(f.get(), d.h, d.hExt, path, h.kind == 3 ? n : 0, error))
            return false;
    }
    out = std::move(d);
    return true;
}

void installVrd(FieldStore& s, VrdData&& d) {
    const VrdHeader& h = d.header;
    s.power = h.power;
    if (h.kind == 1 || h.kind == 3)
        installSet(s, false, std::move(d.e), h.grid, d.eExt);
    if (h.kind == 2 || h.kind == 3)
        installSet(s, true, std::move(d.h), h.grid, d.hExt);
    makeSetCurrent(s, h.kind == 2);
}

bool loadVrdFile(FieldStore& store, const std::string& path, std::string& error) {
    VrdData d;
    try {
        if (!readVrdFile(path, d, error))
            return false;
    } catch (const std::bad_alloc&) {
        error = path + ": not enough memory to load the file";
        return false;
    }
    installVrd(store, std::move(d));
    return true;
}

std::string vrdTargetName(const std::string& name) {
    return name.substr(0, name.size() - extensionOf(name).size()) + ".vrd";
}

int32_t vrdSaveKind(const FieldStore& s) {
    if (!s.e.loaded && !s.h.loaded)
        return 0;
    if (s.e.loaded && s.h.loaded && s.e.grid.sameSampling(s.h.grid))
        return 3;
    if (s.e.loaded && s.e.grid.pointTotal() != 0)
        return 1;
    if (s.h.loaded && s.h.grid.pointTotal() != 0)
        return 2;
    return 0;
}

SaveResult saveVrdFile(const FieldStore& s, const std::string& name) {
    SaveResult r;
    const int32_t kind = vrdSaveKind(s);
    if (kind == 0)
        return r;
    r.path = vrdTargetName(name);
    const FieldSet& first = kind == 2 ? s.h : s.e;
    // Each set is written with its own size; on a shared grid both have the grid's count.
    const std::size_t n = first.points.size();

    VrdHeader h;
    h.kind = kind;
    h.grid = first.grid;
    h.power = s.power == 0 ? 100.0 : s.power;
    h.pointCount = int32_t(n);
    // Byte-exact header: zero the padding inside the grid record too.
    unsigned char bytes[sizeof(VrdHeader)] = {};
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
    std::memcpy(bytes + offsetof(VrdHeader, pointCount), &h.pointCount, 4);

    SafeFile f(r.path);
    std::string error;
    bool ok = f.open(error);
    if (ok) {
        f.write(bytes, sizeof bytes);
        if (kind == 1 || kind == 3)
            f.write(s.e.points.data(), s.e.points.size() * sizeof(FieldPoint));
        if (kind == 2 || kind == 3)
            f.write(s.h.points.data(), s.h.points.size() * sizeof(FieldPoint));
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
