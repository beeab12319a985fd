/*
 * Builds the inputs of the calculation tests and inspects what a run leaves behind. ModelShape
 * gives the counts that modelBytes turns into the bytes of a model file, which writeBytes stores
 * in a folder from calcTempDir. SolverEnv steers the test solver through environment variables.
 * The solver's log is then read back with loggedPid or loggedLines, and processGone tells whether
 * a logged process has ended.
 */
#pragma once
// Helpers for the calculation tests: model files, temp folders, the test solver.

#include "../common/filebytes.h"
#include "../common/scratchdir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

inline std::filesystem::path calcTempDir(const std::string& name) {
    return scratchDir("calc", name);
}

// Counts of a model file; every record is filled with a byte pattern.
struct ModelShape {
    int32_t n = 0, w = 0, l = 0, s = 0, r = 0, t = 0;
    int32_t ground = 0;
    double real5 = 7.5;
};

// Appends the fields in file order without padding, in the machine's own byte order. The order is
// the format: moving a line shifts whatever follows. Distinct filler values make a field read from
// the wrong place easy to notice.
inline std::vector<uint8_t> modelBytes(const ModelShape& m) {
    std::vector<uint8_t> b;
    auto raw = [&](const void* p, std::size_t n) {
        const auto* c = static_cast<const uint8_t*>(p);
        b.insert(b.end(), c, c + n);
    };
    auto i32 = [&](int32_t v) { raw(&v, 4); };
    auto f64 = [&](double v) { raw(&v, 8); };
    auto fill = [&](std::size_t n, uint8_t v) { b.insert(b.end(), n, v); };
    fill(129, 'A');
    i32(m.n);
    for (int k = 0; k < 2 * m.n; ++k)
        f64(3.0);
    f64(m.real5);
    f64(8.5);
    for (int k = 0; k < 4 * m.n; ++k)
        i32(9);
    i32(11);
    i32(m.w);
    // A negative count is written as it is but gets no records. Without the max, the conversion to
    // size_t would turn it into a huge length.
    fill(72 * std::size_t(std::max(m.w, 0)), 0x72);
    i32(m.l);
    i32(15);
    fill(40 * std::size_t(std::max(m.l, 0)), 0x40);
    i32(17);
    i32(m.s);
    fill(216 * std::size_t(std::max(m.s, 0)), 0x16);
    i32(20);
    i32(21);
    f64(22.0);
    i32(23);
    i32(24);
    for (int k = 0; k < m.n; ++k)
        i32(25);
    i32(26);
    for (int k = 0; k < m.n; ++k)
        i32(27);
    i32(28);
    for (int k = 0; k < m.n; ++k)
        i32(29);
    f64(30.0);
    for (int k = 0; k < m.n; ++k)
        f64(31.0);
    f64(32.0);
    for (int k = 0; k < m.n; ++k)
        f64(33.0);
    i32(m.ground);
    for (int k = 0; k < 4; ++k)
        f64(35.0 + k);
    i32(39);
    i32(m.r);
    fill(176 * std::size_t(std::max(m.r, 0)), 0x76);
    i32(m.t);
    fill(std::size_t(std::max(m.t, 0)), 0x54);
    return b;
}

// Replaces a file that is already there.
inline void writeBytes(const std::filesystem::path& p, const std::vector<uint8_t>& b) {
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

#include "calcrequest.h"
#include "vrdfile.h"

#include <QByteArray>
#include <QtGlobal>
#include <csignal>
#include <sys/types.h>

// Sets the test solver's switches for one scope.
struct SolverEnv {
    // The names are kept as pointers, not copies, so they must outlive this object; string
    // literals do.
    explicit SolverEnv(std::initializer_list<std::pair<const char*, const char*>> vars) {
        for (const auto& [k, v] : vars) {
            qputenv(k, QByteArray(v));
            m_names.push_back(k);
        }
    }
    // Variables are removed, not set back, so a value from before the scope is lost.
    ~SolverEnv() {
        for (const char* k : m_names)
            qunsetenv(k);
    }
    std::vector<const char*> m_names;
};

// The pid the test solver logged first, or 0.
inline long loggedPid(const std::filesystem::path& log) {
    // A missing or empty log leaves word empty and gives 0, the value processGone does not accept
    // as a process.
    std::ifstream f(log);
    std::string word;
    long pid = 0;
    f >> word >> pid;
    return word == "pid" ? pid : 0;
}

inline bool processGone(long pid) {
    // No valid pid counts as not gone, so a test whose solver was never logged fails instead of
    // passing by accident.
    if (pid <= 0)
        return false;
    // A child that ended but was not reaped yet would still answer: read its state instead.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    // No entry under /proc means that the process has ended and been reaped.
    if (!stat)
        return true;
    std::string pidText, name, state;
    // The state is the third field, provided the program's name contains no blank. Z is a zombie
    // and X is dead.
    stat >> pidText >> name >> state;
    return state == "Z" || state == "X";
}

// The lines the test solver logged after its pid: "argc N", then one argument per line.
inline std::vector<std::string> loggedLines(const std::filesystem::path& log) {
    std::ifstream f(log);
    std::vector<std::string> lines;
    for (std::string l; std::getline(f, l);)
        lines.push_back(l);
    return lines;
}

// nx, ny and nz are points, not steps: 5 x 3 x 1 here, with zStart equal to zStop for the single
// plane.
inline GridSpec planeRequest(int kind = 0) {
    return GridSpec{.fieldKind = kind,
                    .power = 100,
                    .xStart = -1,
                    .xStop = 1,
                    .nx = 5,
                    .yStart = -2,
                    .yStop = 2,
                    .ny = 3,
                    .zStart = 1.2,
                    .zStop = 1.2,
                    .nz = 1};
}

#include <QString>

inline QString q(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}
