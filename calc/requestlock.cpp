#include "requestlock.h"

#include "stalefiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>

namespace {

pid_t pidIn(int fd) {
    char buf[32] = {};
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    long long pid = 0;
    if (n <= 0 || std::from_chars(buf, buf + n, pid).ec != std::errc() || pid <= 0)
        return 0;
    return pid_t(pid);
}

} // namespace

RequestLock::RequestLock(std::string requestPath)
    : m_request(std::move(requestPath)), m_lock(m_request + ".lock") {}

RequestLock::~RequestLock() {
    release();
}

RequestLock::Attempt RequestLock::tryLock(std::string& error) {
    if (m_fd >= 0)
        return Attempt::Held;
    // A lock file removed by its last holder between our open and our lock is not the lock any
    // more: try again on the file that lies at the name now.
    for (int tries = 0; tries < 100; ++tries) {
        const int fd = ::open(m_lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0) {
            error = m_lock + ": cannot lock the request file: " + std::strerror(errno);
            return Attempt::Failed;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            error = m_lock + ": not a regular file";
            return Attempt::Failed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int why = errno;
            m_holder = pidIn(fd);
            ::close(fd);
            if (why == EWOULDBLOCK)
                return Attempt::Busy;
            error = m_lock + ": cannot lock the request file: " + std::strerror(why);
            return Attempt::Failed;
        }
        struct stat now {};
        if (::stat(m_lock.c_str(), &now) != 0 || now.st_ino != st.st_ino ||
            now.st_dev != st.st_dev) {
            ::close(fd);
            continue;
        }
        // A pid left in the file is a holder that died without its release: its request too
        // is stale.
        if (const pid_t old = pidIn(fd); old > 0 && processGone(old)) {
            std::error_code ec;
            std::filesystem::remove(m_request, ec);
        }
        const std::string pid = std::to_string(::getpid());
        if (::ftruncate(fd, 0) != 0 ||
            ::pwrite(fd, pid.data(), pid.size(), 0) != ssize_t(pid.size())) {
            ::close(fd);
            error = m_lock + ": cannot write the lock file: " + std::strerror(errno);
            return Attempt::Failed;
        }
        m_fd = fd;
        m_holder = ::getpid();
        return Attempt::Held;
    }
    error = m_lock + ": the lock file keeps changing";
    return Attempt::Failed;
}

void RequestLock::release() {
    if (m_fd < 0)
        return;
    // Removed while still locked: a waiting run then finds the file gone and makes a new one.
    ::unlink(m_lock.c_str());
    ::close(m_fd);
    m_fd = -1;
}
