/*
 * Puts fuzz input into a file that a loader can open, and checks what loads and saves do to a
 * FieldStore. Input and saved files share one scratch folder, made on first use and kept for the
 * whole process. To test a failed load, a harness fills a store with preloadedStore, takes a
 * StoreImage, loads, and compares a second image; after a good load it runs checkSet and then
 * checkSaveAndReload. A broken check ends in fuzzFail, which aborts the process.
 */
#include "fuzzcheck.h"

#include "loadfile.h"
#include "vrdfile.h"

#include <cmath>
#include <cstring>
#include <iostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void fuzzFail(const std::string& what) {
    std::cerr << "fuzz check failed: " << what << std::endl;
    std::abort();
}

const std::string& scratchFolder() {
    // The lambda runs once, at the first call. mkdtemp replaces the XXXXXX inside templ itself, so
    // parallel fuzz processes get separate folders.
    static const std::string dir = [] {
        std::string base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string templ = base + "/vireo-fuzz-XXXXXX";
        if (!::mkdtemp(templ.data()))
            fuzzFail("cannot make a scratch folder in " + base);
        return templ;
    }();
    return dir;
}

std::string inputFile(const uint8_t* data, std::size_t size, const char* extension) {
    const std::string path = scratchFolder() + "/input" + extension;
    // O_TRUNC matters because the name is reused: without it a 10-byte input after a 50-byte one
    // would keep 40 old bytes.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FUZZ_CHECK(fd >= 0, path);
    std::size_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from done. With size 0 the file
    // stays empty.
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        FUZZ_CHECK(n > 0, path);
        done += std::size_t(n);
    }
    ::close(fd);
    return path;
}

namespace {

template <class T> void put(std::string& b, const T& v) {
    b.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// Goes member by member because padding bytes have no defined value and could make equal grids
// differ.
void putGrid(std::string& b, const GridSpec& g) {
    put(b, g.fieldKind);
    for (double v : {g.power, g.xStart, g.xStop, g.yStart, g.yStop, g.zStart, g.zStop})
        put(b, v);
    for (int32_t n : {g.nx, g.ny, g.nz})
        put(b, n);
}

void putSet(std::string& b, const FieldSet& s) {
    // The address goes in too, so an array replaced by one with equal contents still changes the
    // image. Images therefore compare one store with itself over time, not two stores.
    put(b, s.points.data());
    put(b, s.points.size());
    if (!s.points.empty())
        b.append(reinterpret_cast<const char*>(s.points.data()),
                 s.points.size() * sizeof(FieldPoint));
    putGrid(b, s.grid);
    put(b, s.max);
    put(b, s.min);
    put(b, s.loaded);
}

// Compares bits, so 0.0 and -0.0 count as different.
bool sameGridValues(const GridSpec& a, const GridSpec& b) {
    std::string x, y;
    putGrid(x, a);
    putGrid(y, b);
    return x == y;
}

} // namespace

StoreImage::StoreImage(const FieldStore& s) {
    putSet(bytes, s.e);
    putSet(bytes, s.h);
    put(bytes, s.anyLoaded);
    put(bytes, s.currentIsH);
    put(bytes, s.hasCurrent);
    put(bytes, s.currentOffset);
    put(bytes, s.pointCount);
    putGrid(bytes, s.currentGrid);
    put(bytes, s.currentMax);
    put(bytes, s.currentMin);
    put(bytes, s.power);
    const ViewExtents& v = s.view;
    for (double d : {v.xStart, v.xStop, v.yStart, v.yStop, v.zStart, v.zStop})
        put(bytes, d);
    for (int32_t n : {v.nx, v.ny, v.nz, s.slice.x, s.slice.y, s.slice.z})
        put(bytes, n);
}

bool StoreImage::operator==(const StoreImage& o) const {
    return bytes == o.bytes;
}

FieldStore preloadedStore() {
    FieldStore s;
    auto fill = [](FieldSet& set, int nx, double base) {
        set.grid = GridSpec{0, 100, -1, 1, nx, -1, 1, 2, 0, 0, 1};
        set.points = PointArray(std::size_t(2 * nx));
        for (std::size_t i = 0; i < set.points.size(); ++i)
            set.points[i] = FieldPoint{double(i), 0, 0, 0, 0, 0, 0, 0, 0, base + double(i)};
        const Extremes x = extremesOf(set.points.span());
        set.max = x.max;
        set.min = x.min;
        set.loaded = true;
    };
    // E gets 3 x 2 x 1 = 6 points with magnitudes 1 to 6, H gets 2 x 2 x 1 = 4 points with 0.5 to
    // 3.5. The 2 * nx in fill must stay in step with the ny and nz of its grid.
    fill(s.e, 3, 1);
    fill(s.h, 2, 0.5);
    s.anyLoaded = true;
    s.power = 42;
    makeSetCurrent(s, true);
    s.slice = SliceIndices{1, 1, 0};
    return s;
}

void checkMessage(const std::string& error, const std::string& path) {
    FUZZ_CHECK(!error.empty(), "a failed load says why");
    FUZZ_CHECK(error.find('\n') == std::string::npos && error.find('\r') == std::string::npos,
               error);
    FUZZ_CHECK(error.find(path) != std::string::npos, error);
}

void checkSet(const FieldSet& set) {
    if (!set.loaded)
        return;
    const GridSpec& g = set.grid;
    // Checked before the total, since two negative counts could multiply to a plausible number of
    // points.
    FUZZ_CHECK(g.nx > 0 && g.ny > 0 && g.nz > 0, "positive counts");
    FUZZ_CHECK(uint64_t(g.pointTotal()) == set.points.size(), "one record per grid point");
    for (double v : {g.xStart, g.xStop, g.yStart, g.yStop, g.zStart, g.zStop})
        FUZZ_CHECK(std::isfinite(v), "finite axes");
    Extremes x;
    for (const FieldPoint& p : set.points) {
        FUZZ_CHECK(std::isfinite(p.magnitude), "finite magnitudes");
        x.add(p.magnitude);
    }
    FUZZ_CHECK(x.max == set.max && x.min == set.min, "the extremes of the set");
}

void checkSaveAndReload(const FieldStore& s) {
    const std::string target = scratchFolder() + "/saved.vrd";
    const SaveResult r = saveVrdFile(s, target);
    FUZZ_CHECK(r.status == SaveStatus::Saved, r.error);
    FieldStore back;
    std::string error;
    FUZZ_CHECK(loadVrdFile(back, r.path, error), error);
    // Tells which sets to expect back: 1 for E, 2 for H, 3 for both.
    const int32_t kind = vrdSaveKind(s);
    auto same = [](const FieldSet& a, const FieldSet& b) {
        return a.loaded == b.loaded && a.points.size() == b.points.size() &&
               (a.points.empty() || std::memcmp(a.points.data(), b.points.data(),
                                                a.points.size() * sizeof(FieldPoint)) == 0) &&
               a.max == b.max && a.min == b.min;
    };
    if (kind == 1 || kind == 3) {
        FUZZ_CHECK(same(s.e, back.e), "the E set reloads as it was saved");
        FUZZ_CHECK(sameGridValues(s.e.grid, back.e.grid), "the E grid reloads");
    }
    if (kind == 2 || kind == 3) {
        FUZZ_CHECK(same(s.h, back.h), "the H set reloads as it was saved");
        // When both sets are saved, H is expected back on the grid of E, not on its own.
        FUZZ_CHECK(sameGridValues(kind == 3 ? s.e.grid : s.h.grid, back.h.grid),
                   "the H grid reloads");
    }
    // A power of 0 comes back as 100; other values, such as 42, must return exactly.
    FUZZ_CHECK(back.power == (s.power == 0 ? 100 : s.power), "the power reloads");
    FUZZ_CHECK(kind == 3 || !(s.e.loaded && s.h.loaded) || !r.warning.empty(),
               "a set left out is named");
    ::unlink(r.path.c_str());
}
