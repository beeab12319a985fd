// vireo-nec2c-mpi DECK RESULT: the deck solver across the hosts of an MPI job
// (mpirun -n N [--hostfile FILE] vireo-nec2c-mpi DECK RESULT, or srun under Slurm). Rank 0
// reads the request beside DECK and the deck and hands them to every rank; the strips of the
// grid go to the ranks in proportion to the CPUs each may use; each rank runs its strips with
// nec2c on its own host and sends their rows to rank 0, which joins them in grid order, writes
// "progress DONE TOTAL" to stderr after each strip and writes RESULT, exactly as vireo-nec2c.
#include "necsolve.h"

#include <mpi.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

enum Tag : int { kStrip = 1, kStripData = 2, kFinal = 3, kStop = 4 };

struct StripHeader {
    int32_t strip = 0;
    int32_t pad = 0;
    uint64_t eCount = 0, hCount = 0;
    double frequencyMHz = 0;
};

constexpr std::size_t kChunk = std::size_t(1) << 30;
constexpr int kMessage = 512;

std::string hostName() {
    char h[256] = {};
    ::gethostname(h, sizeof h - 1);
    return h;
}

// True when SIGTERM, SIGINT or SIGHUP waits: the strips' loop will take it and end the run.
bool endSignalWaits() {
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, SIGTERM) || sigismember(&pending, SIGINT) ||
           sigismember(&pending, SIGHUP);
}

// Waits for a transfer while the termination signals are blocked, giving up (false) when one
// arrives: a peer that has gone must not keep this rank from ending its nec2c processes.
bool finish(MPI_Request& r) {
    for (int flag = 0;;) {
        MPI_Test(&r, &flag, MPI_STATUS_IGNORE);
        if (flag)
            return true;
        if (endSignalWaits())
            return false;
        const timespec pause{0, 200000};
        ::nanosleep(&pause, nullptr);
    }
}

bool sendBytes(const void* data, std::size_t n, int to, int tag) {
    const char* p = static_cast<const char*>(data);
    do {
        const std::size_t part = std::min(n, kChunk);
        MPI_Request r;
        MPI_Isend(p, int(part), MPI_BYTE, to, tag, MPI_COMM_WORLD, &r);
        if (!finish(r))
            return false;
        p += part;
        n -= part;
    } while (n > 0);
    return true;
}

bool recvBytes(void* data, std::size_t n, int from, int tag) {
    char* p = static_cast<char*>(data);
    do {
        const std::size_t part = std::min(n, kChunk);
        MPI_Request r;
        MPI_Irecv(p, int(part), MPI_BYTE, from, tag, MPI_COMM_WORLD, &r);
        if (!finish(r))
            return false;
        p += part;
        n -= part;
    } while (n > 0);
    return true;
}

void sendStrip(int index, const NecStripFields& f) {
    StripHeader h;
    h.strip = index;
    h.eCount = f.e.size();
    h.hCount = f.h.size();
    h.frequencyMHz = f.frequencyMHz;
    if (!sendBytes(&h, sizeof h, 0, kStrip))
        return;
    if (!f.e.empty() && !sendBytes(f.e.data(), f.e.size() * sizeof(FieldPoint), 0, kStripData))
        return;
    if (!f.h.empty())
        sendBytes(f.h.data(), f.h.size() * sizeof(FieldPoint), 0, kStripData);
}

// False when a signal came first.
bool recvStrip(int from, int& index, NecStripFields& f) {
    StripHeader h;
    if (!recvBytes(&h, sizeof h, from, kStrip))
        return false;
    f.e.resize(h.eCount);
    f.h.resize(h.hCount);
    if (h.eCount && !recvBytes(f.e.data(), h.eCount * sizeof(FieldPoint), from, kStripData))
        return false;
    if (h.hCount && !recvBytes(f.h.data(), h.hCount * sizeof(FieldPoint), from, kStripData))
        return false;
    index = h.strip;
    f.frequencyMHz = h.frequencyMHz;
    return true;
}

// A fixed-size message for gathers: "" is no problem.
std::vector<char> messageBytes(const std::string& m) {
    std::vector<char> b(kMessage, 0);
    std::memcpy(b.data(), m.data(), std::min<std::size_t>(m.size(), kMessage - 1));
    return b;
}

// Ends the process as `sig` would, after MPI has been told.
[[noreturn]] void endBySignal(int sig) {
    ::signal(sig, SIG_DFL);
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &s, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);
}

} // namespace

int main(int argc, char** argv) {
    // Blocked before MPI starts its threads, so that they never take the termination signals:
    // the strips' loop waits for them and ends its nec2c processes first.
    sigset_t block;
    sigemptyset(&block);
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGCHLD})
        sigaddset(&block, sig);
    ::pthread_sigmask(SIG_BLOCK, &block, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    MPI_Init(&argc, &argv);
    // MPI_Init may have unblocked them on this thread: they are waited for, never delivered.
    ::pthread_sigmask(SIG_BLOCK, &block, nullptr);
    int rank = 0, size = 1;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    auto fail = [&](const std::string& message) {
        if (rank == 0)
            std::fprintf(stderr, "%s\n", message.c_str());
        MPI_Finalize();
        return 1;
    };
    if (argc != 3)
        return fail("usage: mpirun -n N [--hostfile FILE] vireo-nec2c-mpi DECK RESULT");
    const std::string deck = argv[1], result = argv[2];

    // Rank 0 reads the job and hands it on.
    GridSpec req{};
    std::string text, error;
    FieldStore store;
    int ok = 1;
    if (rank == 0) {
        ok = readNecJob(deck, req, text, error) ? 1 : 0;
        if (ok && !prepareNecStore(req, store, error)) {
            error = deck + ": " + error;
            ok = 0;
        }
    }
    MPI_Bcast(&ok, 1, MPI_INT, 0, MPI_COMM_WORLD);
    if (!ok)
        return fail(error);
    MPI_Bcast(&req, int(sizeof req), MPI_BYTE, 0, MPI_COMM_WORLD);
    uint64_t length = text.size();
    MPI_Bcast(&length, 1, MPI_UINT64_T, 0, MPI_COMM_WORLD);
    text.resize(length);
    for (std::size_t at = 0; at < length; at += kChunk)
        MPI_Bcast(text.data() + at, int(std::min<std::size_t>(kChunk, length - at)), MPI_BYTE, 0,
                  MPI_COMM_WORLD);

    // Every rank: nec2c on its host and the processes it may run.
    int jobs = 1;
    std::string problem;
    if (findProgram("nec2c").empty())
        problem = nec2cMissingMessage();
    else if (!necJobs(jobs, problem))
        jobs = 1;
    if (!problem.empty())
        problem = "host " + hostName() + " (rank " + std::to_string(rank) + "): " + problem;
    const std::vector<char> mine = messageBytes(problem);
    std::vector<char> all(std::size_t(kMessage) * std::size_t(size));
    MPI_Allgather(mine.data(), kMessage, MPI_CHAR, all.data(), kMessage, MPI_CHAR, MPI_COMM_WORLD);
    std::vector<int> rankJobs(static_cast<std::size_t>(size));
    MPI_Allgather(&jobs, 1, MPI_INT, rankJobs.data(), 1, MPI_INT, MPI_COMM_WORLD);
    for (int r = 0; r < size; ++r)
        if (all[std::size_t(r) * kMessage] != 0)
            return fail(std::string(&all[std::size_t(r) * kMessage]) + ": no result");

    // The strips, shared out in proportion to the ranks' processes, long ones first.
    long long totalJobs = 0;
    for (int j : rankJobs)
        totalJobs += j;
    const std::vector<NecStrip> plan =
        planNecStrips(req, int(std::min<long long>(totalJobs, INT_MAX)), necMinStripPoints());
    const std::vector<int> strips = necRankStrips(plan, rankJobs, rank);

    const std::size_t total = std::size_t(req.pointTotal());
    std::size_t done = 0;
    reportNecProgress(0, total); // a first figure at once, as vireo-nec2c gives
    int finals = 0;              // the other ranks that have ended
    std::string firstError;
    auto place = [&](int index, NecStripFields&& f) {
        placeNecStrip(plan[std::size_t(index)], std::move(f), store);
        done += plan[std::size_t(index)].points;
        reportNecProgress(done, total);
    };
    // Rank 0 takes what the others send: a strip, or their end with a message.
    auto receive = [&](bool wait) {
        while (true) {
            int flag = 0;
            MPI_Status st;
            MPI_Iprobe(MPI_ANY_SOURCE, MPI_ANY_TAG, MPI_COMM_WORLD, &flag, &st);
            if (!flag && wait) {
                if (endSignalWaits())
                    return;
                const timespec pause{0, 200000};
                ::nanosleep(&pause, nullptr);
                continue;
            }
            if (!flag)
                return;
            if (st.MPI_TAG == kStrip) {
                int index = 0;
                NecStripFields f;
                if (!recvStrip(st.MPI_SOURCE, index, f))
                    return; // a signal: the strips' loop ends the run
                if (firstError.empty())
                    place(index, std::move(f));
            } else if (st.MPI_TAG == kFinal) {
                int n = 0;
                MPI_Get_count(&st, MPI_CHAR, &n);
                std::string m(std::size_t(std::max(n, 0)), '\0');
                MPI_Recv(m.data(), n, MPI_CHAR, st.MPI_SOURCE, kFinal, MPI_COMM_WORLD,
                         MPI_STATUS_IGNORE);
                ++finals;
                if (!m.empty() && firstError.empty())
                    firstError = m;
            } else {
                MPI_Recv(nullptr, 0, MPI_BYTE, st.MPI_SOURCE, st.MPI_TAG, MPI_COMM_WORLD,
                         MPI_STATUS_IGNORE);
            }
            if (wait)
                return;
        }
    };

    NecRunOptions options;
    options.jobs = jobs;
    options.deckName = deck;
    options.tickMs = size > 1 ? 20 : 0;
    if (rank == 0) {
        options.tick = [&] {
            receive(false);
            return firstError;
        };
    } else {
        options.tick = [&] {
            int flag = 0;
            MPI_Iprobe(0, kStop, MPI_COMM_WORLD, &flag, MPI_STATUS_IGNORE);
            return flag ? std::string("stopped") : std::string();
        };
    }
    NecRunEnd end;
    {
        // Inside Open MPI's session folder of this rank when there is one: mpirun removes it
        // even when it ends the rank before the rank can.
        const char* session = std::getenv("OMPI_FILE_LOCATION");
        std::error_code ec;
        NecScratch scratch(session && std::filesystem::is_directory(session, ec) ? session : "");
        if (scratch.path.empty()) {
            end.error = "cannot make a scratch folder: " + std::string(std::strerror(errno));
        } else {
            end = runNecStrips(text, req, plan, strips, scratch.path, options,
                               [&](int index, NecStripFields&& f) {
                                   if (rank == 0)
                                       place(index, std::move(f));
                                   else
                                       sendStrip(index, f);
                               });
        }
    }
    if (end.signal)
        endBySignal(end.signal);
    if (rank != 0) {
        std::string m =
            end.ok || end.error == "stopped"
                ? std::string()
                : "host " + hostName() + " (rank " + std::to_string(rank) + "): " + end.error;
        MPI_Send(m.data(), int(m.size()), MPI_CHAR, 0, kFinal, MPI_COMM_WORLD);
        MPI_Finalize();
        return m.empty() ? 0 : 1;
    }
    if (!end.ok && firstError.empty())
        firstError = end.error;
    if (!firstError.empty())
        for (int r = 1; r < size; ++r)
            MPI_Send(nullptr, 0, MPI_BYTE, r, kStop, MPI_COMM_WORLD);
    while (finals < size - 1 && !endSignalWaits())
        receive(true);
    // A signal after the strips: nothing runs and nothing is left; end as it would.
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        sigset_t pending;
        sigpending(&pending);
        if (sigismember(&pending, sig)) {
            std::error_code ec;
            std::filesystem::remove(necPartPath(result), ec);
            endBySignal(sig);
        }
    }
    if (firstError.empty() && done != total)
        firstError =
            "the ranks gave " + std::to_string(done) + " of " + std::to_string(total) + " points";
    if (firstError.empty() && !finishNecStore(store, result, firstError) && firstError.empty())
        firstError = result + ": cannot write the result";
    if (endSignalWaits()) // it came while the result was written: there is none
        for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
            sigset_t pending;
            sigpending(&pending);
            if (sigismember(&pending, sig))
                endBySignal(sig);
        }
    if (!firstError.empty()) {
        std::fprintf(stderr, "%s\n", firstError.c_str());
        MPI_Finalize();
        return 1;
    }
    MPI_Finalize();
    return 0;
}
