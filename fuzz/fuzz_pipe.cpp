// The CSV and report importers reading through a pipe, as from `vireo --info <(cmd)`: the same
// bytes must give the same result as from a regular file (the same records, or the same
// message). The first byte picks the importer and how the writer cuts the bytes into writes.
#include "fuzzcheck.h"
#include "loadfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <thread>

namespace {

// The bytes written to a pipe from a thread, in writes of `chunk` bytes; the importer opens the
// pipe by a name ending in `extension` (a link to /proc/self/fd/N).
class PipeInput {
public:
    PipeInput(const uint8_t* data, std::size_t size, std::size_t chunk, const char* extension) {
        int fds[2];
        FUZZ_CHECK(::pipe2(fds, O_CLOEXEC) == 0, "pipe");
        m_read = fds[0];
        m_path = scratchFolder() + "/pipe/input" + extension;
        ::mkdir((scratchFolder() + "/pipe").c_str(), 0700);
        ::unlink(m_path.c_str());
        const std::string target = "/proc/self/fd/" + std::to_string(m_read);
        FUZZ_CHECK(::symlink(target.c_str(), m_path.c_str()) == 0, m_path);
        m_writer = std::thread([=] {
            std::size_t done = 0;
            while (done < size) {
                const ssize_t n = ::write(fds[1], data + done, std::min(chunk, size - done));
                if (n <= 0)
                    break; // the reader gave up: the import's result says so
                done += std::size_t(n);
            }
            ::close(fds[1]);
        });
    }
    ~PipeInput() {
        ::close(m_read); // a writer still blocked ends with EPIPE
        m_writer.join();
        ::unlink(m_path.c_str());
    }
    const std::string& path() const { return m_path; }

private:
    int m_read = -1;
    std::string m_path;
    std::thread m_writer;
};

template <class T> void put(std::string& b, const T& v) {
    b.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// The values of a set, member by member (a GridSpec has padding).
std::string setBytes(const FieldSet& s) {
    std::string b;
    const GridSpec& g = s.grid;
    put(b, g.fieldKind);
    for (double v :
         {g.power, g.xStart, g.xStop, g.yStart, g.yStop, g.zStart, g.zStop, s.max, s.min})
        put(b, v);
    for (int32_t n : {g.nx, g.ny, g.nz})
        put(b, n);
    b += s.loaded ? '1' : '0';
    if (s.loaded)
        b.append(reinterpret_cast<const char*>(s.points.data()),
                 s.points.size() * sizeof(FieldPoint));
    return b;
}

std::string storeBytes(const FieldStore& s) {
    std::string b = setBytes(s.e) + setBytes(s.h);
    put(b, s.power);
    b += s.currentIsH ? 'h' : 'e';
    b += s.anyLoaded ? '1' : '0';
    return b;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    signal(SIGPIPE, SIG_IGN);
    const char* extension = (data[0] & 1) ? ".csv" : ".out";
    const std::size_t chunk = std::size_t(1) << ((data[0] >> 1) & 15); // 1 B .. 32 KiB
    ++data;
    --size;

    const std::string file = inputFile(data, size, extension);
    FieldStore fromFile = preloadedStore();
    std::string fileError;
    const bool fileOk = loadFieldFile(fromFile, file, fileError);

    FieldStore fromPipe = preloadedStore();
    std::string pipeError;
    bool pipeOk = false;
    std::string pipePath;
    {
        const PipeInput pipe(data, size, chunk, extension);
        pipePath = pipe.path();
        pipeOk = loadFieldFile(fromPipe, pipe.path(), pipeError);
    }
    FUZZ_CHECK(fileOk == pipeOk, "file: " + (fileOk ? "loaded" : fileError) +
                                     ", pipe: " + (pipeOk ? "loaded" : pipeError));
    if (!pipeOk) {
        checkMessage(pipeError, pipePath);
        FUZZ_CHECK(replaced(pipeError, pipePath, file) == fileError,
                   "the same message: " + fileError + " | " + pipeError);
    }
    FUZZ_CHECK(storeBytes(fromFile) == storeBytes(fromPipe), "the same store after the load");
    return 0;
}
