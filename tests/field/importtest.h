/*
 * Supplies the importer tests with input files and with proof that a failed load changed nothing.
 * A test writes a deck or report into a ScratchDir, may let nec2c turn the deck into a report in a
 * child process, and loads the result. For failures it fills a store with loadOnePointE, takes a
 * StoreImage before the import and compares it with one taken after.
 */
#pragma once
// Helpers for the importer tests: a scratch folder, running nec2c,
// and a comparable picture of a store.

#include "../common/filebytes.h"
#include "fieldstore.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace importtest {

// VIREO_FIXTURES has to be defined as a string, the folder of the stored reports, without a slash
// at its end being needed.
inline std::string fixture(const std::string& name) {
    return std::string(VIREO_FIXTURES) + "/" + name;
}

// A folder that is removed with its content.
class ScratchDir {
public:
    ScratchDir() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "vireo-import-XXXXXX").string();
        // mkdtemp writes the final name over the six X characters, so it gets a writable copy
        // ending in NUL. When it fails, m_path stays empty and the destructor removes nothing.
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (::mkdtemp(buf.data()))
            m_path = buf.data();
    }
    ~ScratchDir() {
        // The overload with an error code does not throw for file system errors, which matters
        // inside a destructor.
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    // A copy would own the same folder, and the first of the two to go would remove it under the
    // other.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Runs `nec2c -i deck -o out`; false when nec2c cannot be started or fails.
inline bool runNec2c(const std::string& deck, const std::string& out) {
    // The argument array takes pointers to writable characters, so each argument gets its own
    // string that outlives the spawn call.
    std::string prog = "nec2c", i = "-i", o = "-o", d = deck, r = out;
    char* argv[] = {prog.data(), i.data(), d.data(), o.data(), r.data(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "nec2c", &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0)
        return false;
    int status = 0;
    // Waiting collects the child and makes sure the output file is complete before a test reads
    // it.
    if (::waitpid(pid, &status, 0) != pid)
        return false;
    // The exit code means something only after a normal exit; a child ended by a signal counts as
    // failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline bool haveNec2c() {
    // The static runs the probe once per process and keeps the answer, so later tests skip or go
    // on without starting nec2c again.
    static const bool have = [] {
        ScratchDir dir;
        writeFileBytes(dir.file("probe.nec"), "CE\nGW 1 3 0 0 -0.25 0 0 0.25 0.001\nGE 0\n"
                                              "EX 0 1 2 0 1 0\nFR 0 1 0 0 299.8 0\nEN\n");
        return runNec2c(dir.file("probe.nec"), dir.file("probe.out"));
    }();
    return have;
}

inline bool sameGrid(const GridSpec& a, const GridSpec& b) {
    return a.fieldKind == b.fieldKind && a.power == b.power && a.sameSampling(b);
}

// Everything a failed import must leave as it was.
struct StoreImage {
    // The arrays are kept as addresses that are compared and not followed, so a set replaced by an
    // equally large one still shows as a change.
    const FieldPoint* ePoints;
    const FieldPoint* hPoints;
    std::size_t eSize, hSize;
    GridSpec eGrid, hGrid, currentGrid;
    double eMax, eMin, hMax, hMin, currentMax, currentMin, power;
    bool eLoaded, hLoaded, anyLoaded, currentIsH, hasCurrent;
    std::size_t currentOffset;
    int32_t pointCount;

    explicit StoreImage(const FieldStore& s)
        : ePoints(s.e.points.data()), hPoints(s.h.points.data()), eSize(s.e.points.size()),
          hSize(s.h.points.size()), eGrid(s.e.grid), hGrid(s.h.grid), currentGrid(s.currentGrid),
          eMax(s.e.max), eMin(s.e.min), hMax(s.h.max), hMin(s.h.min), currentMax(s.currentMax),
          currentMin(s.currentMin), power(s.power), eLoaded(s.e.loaded), hLoaded(s.h.loaded),
          anyLoaded(s.anyLoaded), currentIsH(s.currentIsH), hasCurrent(s.hasCurrent),
          currentOffset(s.currentOffset), pointCount(s.pointCount) {}

    bool operator==(const StoreImage& o) const {
        return sameGrid(eGrid, o.eGrid) && sameGrid(hGrid, o.hGrid) &&
               sameGrid(currentGrid, o.currentGrid) && ePoints == o.ePoints &&
               hPoints == o.hPoints && eSize == o.eSize && hSize == o.hSize && eMax == o.eMax &&
               eMin == o.eMin && hMax == o.hMax && hMin == o.hMin && currentMax == o.currentMax &&
               currentMin == o.currentMin && power == o.power && eLoaded == o.eLoaded &&
               hLoaded == o.hLoaded && anyLoaded == o.anyLoaded && currentIsH == o.currentIsH &&
               hasCurrent == o.hasCurrent && currentOffset == o.currentOffset &&
               pointCount == o.pointCount;
    }
};

// A store holding a one-point E set, as an earlier load leaves it.
inline void loadOnePointE(FieldStore& s, double gridPower) {
    s.e.points = PointArray(1);
    s.e.points[0] = FieldPoint{1, 2, 3, 0, 0, 0, 0, 0, 0, 7};
    s.e.grid = GridSpec{0, gridPower, 1, 1, 1, 2, 2, 1, 3, 3, 1};
    s.e.max = s.e.min = 7;
    s.e.loaded = s.anyLoaded = s.hasCurrent = true;
    s.currentIsH = false;
    s.pointCount = 1;
    s.currentGrid = s.e.grid;
    s.currentMax = s.currentMin = 7;
    // A gridPower of 0 stands for a store in which no power is known yet, which the tests for
    // missing power rely on.
    s.power = gridPower;
}

} // namespace importtest
