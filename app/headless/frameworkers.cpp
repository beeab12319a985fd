/*
 * Draws the frames of a FrameWork in forked processes and hands the pictures to its sink in frame
 * order. Parent and workers share one anonymous mapping, which holds two picture slots for each
 * worker followed by one message buffer for each. Frame k belongs to worker k % n. One pipe
 * carries a token to the worker for each slot it may fill, and another carries a status byte back
 * for each frame, so a slot is never written while the parent reads it. Every way out after the
 * mapping is made goes through stopAll, which ends and reaps the workers and unmaps the memory.
 */
#include "frameworkers.h"

#include "parallel.h"

#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr std::size_t kSlots = 2;                  // pictures in flight for each worker
constexpr std::size_t kInFlightBytes = 384u << 20; // all workers' slots together
constexpr std::size_t kMessageBytes = 1024;        // a worker's error text

// Status bytes a worker writes after each frame.
constexpr char kDrawn = 'd', kFailed = 'f';

std::size_t frameBytes(const FrameWork& w) {
    return std::size_t(w.width) * std::size_t(w.height) * 4;
}

// False at end of file as well as on an error, which is how each side learns that the other has
// gone; a signal arriving during the call only repeats it.
bool readByte(int fd, char& c) {
    for (;;) {
        const ssize_t n = ::read(fd, &c, 1);
        if (n == 1)
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        return false;
    }
}

bool writeByte(int fd, char c) {
    for (;;) {
        const ssize_t n = ::write(fd, &c, 1);
        if (n == 1)
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        return false;
    }
}

struct Worker {
    pid_t pid = -1;
    int go = -1;   // parent -> worker: a slot is free
    int done = -1; // worker -> parent: a frame is drawn (or failed)
};

// The body of worker `index`: frames index, index + n, ...; slot j % kSlots for its j-th.
[[noreturn]] void runWorker(const FrameWork& work, unsigned index, unsigned n, unsigned char* area,
                            char* message, int go, int done) {
    std::signal(SIGPIPE, SIG_IGN);
    // The text is stored before the status byte is sent, so it is complete when the parent reads
    // that byte. The copy leaves the last byte of the zeroed buffer alone, so long text is cut but
    // still terminated. _exit keeps the child from running the exit handlers and flushing the
    // stdio buffers it inherited from the parent.
    auto failed = [&](const std::string& error) {
        std::strncpy(message, error.c_str(), kMessageBytes - 1);
        writeByte(done, kFailed);
        ::_exit(1);
    };
    try {
        std::string error;
        if (!work.start(error))
            failed(error);
        std::size_t j = 0;
        // With n = 3, worker 1 draws frames 1, 4, 7 and 10 as its j = 0, 1, 2 and 3, into its
        // slots 0, 1, 0 and 1.
        for (std::size_t k = index; k < work.count; k += n, ++j) {
            char token = 0;
            if (!readByte(go, token))
                ::_exit(0); // the parent stopped
            unsigned char* slot =
                area + (std::size_t(index) * kSlots + j % kSlots) * frameBytes(work);
            if (!work.draw(k, slot, error))
                failed(error);
            if (!writeByte(done, kDrawn))
                ::_exit(0);
        }
    } catch (const std::exception& e) {
        failed(e.what());
    } catch (...) {
        failed("a frame worker failed");
    }
    ::_exit(0);
}

// Reaps the process, so the caller must forget the pid afterwards or stopAll would wait for it a
// second time.
std::string endOf(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return "it was lost";
    if (WIFSIGNALED(status))
        return std::string("it was ended by signal ") + std::to_string(WTERMSIG(status)) + " (" +
               ::strsignal(WTERMSIG(status)) + ")";
    return "its exit status was " + std::to_string(WEXITSTATUS(status));
}

} // namespace

unsigned frameWorkersFor(const FrameWork& work) {
    // At least 1, so that an empty picture cannot cause a division by zero.
    const std::size_t bytes = std::max<std::size_t>(frameBytes(work), 1);
    // A 3840 x 2160 picture takes 33177600 bytes, so two slots take 66355200 and six workers fit.
    // The result is 0 when two slots alone exceed the limit.
    const std::size_t fit = kInFlightBytes / (bytes * kSlots);
    return unsigned(std::min<std::size_t>(threadsFor(work.count), fit));
}

bool drawFramesInWorkers(const FrameWork& work, unsigned n, std::string& error) {
    const std::size_t bytes = frameBytes(work);
    const std::size_t areaBytes = std::size_t(n) * kSlots * bytes + std::size_t(n) * kMessageBytes;
    void* map =
        ::mmap(nullptr, areaBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) {
        error = std::string("cannot share memory with the frame workers (") + std::strerror(errno) +
                ")";
        return false;
    }
    auto* area = static_cast<unsigned char*>(map);
    char* messages = reinterpret_cast<char*>(area + std::size_t(n) * kSlots * bytes);
    std::memset(messages, 0, std::size_t(n) * kMessageBytes);

    std::vector<Worker> workers(n);
    bool ok = true;
    // A worker that died is reported, not fatal to the parent writing to it.
    const auto oldPipe = std::signal(SIGPIPE, SIG_IGN);
    // All the go pipes are closed before the first wait, so a worker blocked on a token sees end
    // of file and exits instead of being waited for indefinitely. Entries with a pid or descriptor
    // of -1 are skipped, which lets this run on a partly started set.
    auto stopAll = [&](bool kill) {
        for (Worker& w : workers) {
            if (w.go >= 0)
                ::close(w.go);
            if (kill && w.pid > 0)
                ::kill(w.pid, SIGKILL);
            w.go = -1;
        }
        for (Worker& w : workers) {
            if (w.pid > 0)
                ::waitpid(w.pid, nullptr, 0);
            if (w.done >= 0)
                ::close(w.done);
            w.pid = -1;
            w.done = -1;
        }
        ::munmap(map, areaBytes);
        std::signal(SIGPIPE, oldPipe);
    };
    // Output the parent has buffered must not be written twice.
    std::fflush(nullptr);
    for (unsigned i = 0; i < n && ok; ++i) {
        int go[2], done[2];
        if (::pipe2(go, O_CLOEXEC) != 0) {
            ok = false;
            break;
        }
        if (::pipe2(done, O_CLOEXEC) != 0) {
            ::close(go[0]);
            ::close(go[1]);
            ok = false;
            break;
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(go[1]);
            ::close(done[0]);
            // A copy of an earlier worker's go end kept here would hold that pipe open, and that
            // worker would not see end of file when the parent closes its own end.
            for (unsigned k = 0; k < i; ++k) { // the ends of the workers before this one
                ::close(workers[k].go);
                ::close(workers[k].done);
            }
            runWorker(work, i, n, area, messages + std::size_t(i) * kMessageBytes, go[0], done[1]);
        }
        ::close(go[0]);
        ::close(done[1]);
        // Stored before the pid is checked, so that stopAll also closes these two pipe ends when
        // fork failed.
        workers[i] = Worker{pid, go[1], done[0]};
        if (pid < 0) {
            ok = false;
            break;
        }
        // One token for each slot lets a worker draw a second frame while its first still waits
        // for the parent.
        for (std::size_t s = 0; s < kSlots && ok; ++s)
            ok = writeByte(go[1], 1);
    }
    if (!ok) {
        error = std::string("cannot start the frame workers (") + std::strerror(errno) + ")";
        stopAll(true);
        return false;
    }

    // Waiting on the workers in turn gives frame order without sorting: one that is ahead stops
    // when its tokens run out.
    for (std::size_t k = 0; k < work.count; ++k) {
        const unsigned i = unsigned(k % n);
        const std::size_t j = k / n;
        Worker& w = workers[i];
        char status = 0;
        // The parent closed its copy of the write end after the fork, so end of file here means
        // that this worker has ended.
        if (!readByte(w.done, status)) {
            error = "a frame worker ended before frame " + std::to_string(k) +
                    " was drawn: " + endOf(w.pid);
            w.pid = -1;
            stopAll(true);
            return false;
        }
        if (status != kDrawn) {
            const char* m = messages + std::size_t(i) * kMessageBytes;
            error = *m ? std::string(m) : "frame " + std::to_string(k) + " could not be drawn";
            stopAll(true);
            return false;
        }
        const unsigned char* slot = area + (std::size_t(i) * kSlots + j % kSlots) * bytes;
        const QImage rgba(slot, work.width, work.height, work.width * 4, QImage::Format_RGBA8888);
        // The QImage above only wraps the shared slot. The conversion must come before the token
        // goes back, because the worker may then overwrite those pixels.
        const QImage picture = rgba.convertToFormat(QImage::Format_RGB32); // a copy of its own
        if (!work.sink(k, picture, error)) {
            stopAll(true);
            return false;
        }
        // The slot is free again; a worker that has no frames left has gone and cannot read.
        if (k + std::size_t(kSlots) * n < work.count)
            writeByte(w.go, 1);
    }
    stopAll(false);
    return true;
}
