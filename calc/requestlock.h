#pragma once
// The advisory lock of a request file: two runs beside the same model folder would otherwise
// overwrite each other's request between its write and the solver's read, and each take the
// other's result for its own. Held from the request's write to the result's check. Toolkit-free.

#include <string>
#include <sys/types.h>

class RequestLock {
public:
    // The lock of `requestPath` ("temp.vrdt"): the file "temp.vrdt.lock" beside it, which
    // holds the owner's process id while it is held and is removed on release.
    explicit RequestLock(std::string requestPath);
    ~RequestLock();
    RequestLock(const RequestLock&) = delete;
    RequestLock& operator=(const RequestLock&) = delete;

    enum class Attempt { Held, Busy, Failed };
    // One try without waiting. Busy: another process holds it (holder() names it); Failed: the
    // lock file cannot be made (error says why). Once held, a request of an owner that is gone
    // (a run killed before it could tidy up) is removed.
    Attempt tryLock(std::string& error);
    bool held() const { return m_fd >= 0; }
    pid_t holder() const { return m_holder; }
    const std::string& lockPath() const { return m_lock; }
    void release();

private:
    std::string m_request, m_lock;
    int m_fd = -1;
    pid_t m_holder = 0;
};
