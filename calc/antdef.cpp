/*
 * Reads a binary model file into an ANTDEF record and a ModelGlobals, and holds one process-wide
 * instance of each. openModel opens the path and hands the stream to readModel, which takes the
 * fields in file order through a FieldReader and checks each count before using it to size a read.
 * A file that ends early is accepted with the fields it had, while a count out of range or a read
 * error refuses it. The caller's record and globals change only on success.
 */
#include "antdef.h"

#include "modelinput.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

void ANTDEF::reset() {
    text.fill(0);
    entryCount = 0;
    reals3.fill(0.0);
    reals4.fill(0.0);
    real5 = real6 = 14.15;
    ints7.fill(0);
    ints8.fill(0);
    ints9.fill(0);
    ints10.fill(0);
    int11 = 0;
    wireCount = 0;
    for (auto& w : wires)
        w.fill(0);
    sourceCount = 0;
    int15 = 0;
    for (auto& s : sources)
        s.fill(0);
    int17 = 0;
    loadCount = 0;
    for (auto& l : loads)
        l.fill(0);
    int20 = 800;
    int21 = 80;
    real22 = 2.0;
    int23 = 2;
    int24 = 0;
    ints25.fill(0);
    int26 = 1;
    ints27.fill(1);
    int28 = 1;
    ints29.fill(1);
    real30 = 1.0;
    reals31.fill(1.0);
    real32 = 1.0;
    reals33.fill(1.0);
    extraCount = 0;
    for (auto& x : extra)
        x.fill(0);
    trailingLength = 0;
    trailing.clear();
    // clear() keeps the capacity, so this asks for the block's memory to be given back too.
    trailing.shrink_to_fit();
}

namespace {

// Reads whole fields until the file ends; a field cut short counts as not read.
class FieldReader {
public:
    explicit FieldReader(std::FILE* f) : m_f(f) {}
    bool ended() const { return m_ended; }

    // Goes through a temporary buffer so that a field cut short leaves dst with its earlier value.
    // The first short read sets m_ended, after which every later call fails without touching the
    // stream.
    bool bytes(void* dst, std::size_t n) {
        if (m_ended)
            return false;
        if (n == 0)
            return true;
        std::vector<uint8_t> buf(n);
        if (std::fread(buf.data(), 1, n, m_f) != n) {
            m_ended = true;
            return false;
        }
        std::memcpy(dst, buf.data(), n);
        return true;
    }
    template <class T> bool value(T& v) { return bytes(&v, sizeof v); }
    // n is not checked here: it must lie within 0 .. K, as a negative value would turn into a huge
    // size. readModel passes a count that went through countFits.
    template <class T, std::size_t K> bool first(std::array<T, K>& a, int32_t n) {
        return bytes(a.data(), sizeof(T) * std::size_t(n));
    }
    template <std::size_t R, std::size_t K>
    bool records(std::array<std::array<uint8_t, R>, K>& a, int32_t n) {
        // The records lie back to back, so one read fills n of them: R = 40 and n = 2 take 80
        // bytes.
        return bytes(a.data(), R * std::size_t(n));
    }

private:
    std::FILE* m_f;
    bool m_ended = false;
};

bool countFits(int32_t n, int32_t max, const char* what, std::string& error) {
    if (n >= 0 && n <= max)
        return true;
    error = std::string(what) + " " + std::to_string(n) + " is beyond the capacity of " +
            std::to_string(max);
    return false;
}

} // namespace

// The order of the reads is the file layout, so none can be moved. Both r and g are filled in
// place and stay partly filled on TooLarge or Short, which is why openModel passes copies.
ModelRead readModel(ANTDEF& r, ModelGlobals& g, std::FILE* f, std::string& error) {
    FieldReader in(f);
    auto done = [&] { return in.ended() ? ModelRead::Short : ModelRead::Complete; };
    // A count that does not fit refuses the file; a count cut off by the end of the file is
    // simply not read.
    auto count = [&](int32_t& n, int32_t max, const char* what) {
        int32_t v = 0;
        if (!in.value(v))
            return true;
        if (!countFits(v, max, what, error))
            return false;
        n = v;
        return true;
    };

    in.bytes(r.text.data(), r.text.size());
    if (!count(r.entryCount, ANTDEF::MaxEntries, "the entry count"))
        return ModelRead::TooLarge;
    // This one count sizes all the per-entry arrays, including those read much further down.
    const int32_t n = r.entryCount;
    in.first(r.reals3, n);
    in.first(r.reals4, n);
    in.value(r.real5);
    in.value(r.real6);
    in.first(r.ints7, n);
    in.first(r.ints8, n);
    in.first(r.ints9, n);
    in.first(r.ints10, n);
    in.value(r.int11);
    if (!count(r.wireCount, ANTDEF::MaxWires, "the wire count"))
        return ModelRead::TooLarge;
    in.records(r.wires, r.wireCount);
    if (!count(r.sourceCount, ANTDEF::MaxSources, "the count of 40-byte records"))
        return ModelRead::TooLarge;
    in.value(r.int15);
    in.records(r.sources, r.sourceCount);
    in.value(r.int17);
    if (!count(r.loadCount, ANTDEF::MaxLoads, "the count of 216-byte records"))
        return ModelRead::TooLarge;
    in.records(r.loads, r.loadCount);
    in.value(r.int20);
    in.value(r.int21);
    in.value(r.real22);
    in.value(r.int23);
    in.value(r.int24);
    in.first(r.ints25, n);
    in.value(r.int26);
    in.first(r.ints27, n);
    in.value(r.int28);
    in.first(r.ints29, n);
    in.value(r.real30);
    in.first(r.reals31, n);
    in.value(r.real32);
    in.first(r.reals33, n);
    in.value(g.groundFlag);
    in.value(g.real35);
    in.value(g.real36);
    in.value(g.real37);
    in.value(g.real38);
    in.value(g.int39);
    if (!count(r.extraCount, ANTDEF::MaxExtra, "the count of 176-byte records"))
        return ModelRead::TooLarge;
    in.records(r.extra, r.extraCount);
    if (!count(r.trailingLength, ANTDEF::MaxTrailing, "the trailing block length"))
        return ModelRead::TooLarge;
    if (r.trailingLength > 0 && !in.ended()) {
        r.trailing.resize(std::size_t(r.trailingLength));
        // After a short read the block is empty although trailingLength keeps the length the file
        // announced.
        if (!in.bytes(r.trailing.data(), r.trailing.size()))
            r.trailing.clear();
    }
    return done();
}

ModelOpen openModel(const std::string& path, ANTDEF& rec, ModelGlobals& globals,
                    std::string& error) {
    int fd = -1;
    switch (openModelInput(path, fd, error)) {
    case ModelInput::Missing:
        return ModelOpen::Missing;
    case ModelInput::Refused:
        return ModelOpen::Refused;
    case ModelInput::Opened:
        break;
    }
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        // A failed fdopen leaves the descriptor with this function; after a successful one, fclose
        // closes it.
        error = path + ": cannot be read: " + std::strerror(errno);
        ::close(fd);
        return ModelOpen::Refused;
    }
    // Read into a fresh record first, so that a refused file changes nothing.
    auto fresh = std::make_unique<ANTDEF>();
    ModelGlobals g = globals;
    std::string why;
    const ModelRead r = readModel(*fresh, g, f, why);
    // FieldReader sees a read error as an early end, so only ferror tells the two apart. It has to
    // be asked, and errno saved, before fclose.
    const bool readError = std::ferror(f) != 0;
    const int readErrno = errno;
    std::fclose(f);
    if (r == ModelRead::TooLarge) {
        error = path + ": " + why;
        return ModelOpen::Refused;
    }
    if (readError) {
        error = path + ": cannot be read: " + std::strerror(readErrno);
        return ModelOpen::Refused;
    }
    // Reached for Short as well as Complete.
    rec = std::move(*fresh);
    globals = g;
    return ModelOpen::Opened;
}

namespace {
std::unique_ptr<ANTDEF>& antdefHolder() {
    static std::unique_ptr<ANTDEF> rec;
    return rec;
}
} // namespace

// Creates the record on first use, and again after freeAntdef.
ANTDEF& antdef() {
    auto& p = antdefHolder();
    if (!p)
        p = std::make_unique<ANTDEF>();
    return *p;
}

ModelGlobals& modelGlobals() {
    static ModelGlobals g;
    return g;
}

// References obtained from antdef() dangle after this call; modelGlobals() is unaffected.
void freeAntdef() {
    antdefHolder().reset();
}
