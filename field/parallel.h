#pragma once
// Running independent jobs on a few threads inside one call.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

#include <sched.h>

// The CPUs this process may run on (its affinity mask), at least 1.
inline unsigned usableCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        return unsigned(std::max(1, CPU_COUNT(&set)));
    return std::max(1u, std::thread::hardware_concurrency());
}

// Threads worth using for `jobs` jobs: at most 8 and at most the CPUs the process may run on.
inline unsigned threadsFor(std::size_t jobs) {
    return unsigned(std::min<std::size_t>({jobs, usableCpus(), 8}));
}

// Runs job(i) for every i in [0, n) on up to `threads` threads, the calling thread among them,
// and returns when all are done. Jobs must not throw. When no thread can be started the calling
// thread runs them all.
template <class Job> void runJobs(std::size_t n, unsigned threads, const Job& job) {
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < n; i = next++)
            job(i);
    };
    std::vector<std::thread> helpers;
    helpers.reserve(threads);
    for (unsigned t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    work();
    for (std::thread& t : helpers)
        t.join();
}
