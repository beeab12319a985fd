/*
 * Reads by position with pread, so the descriptor's own offset is neither used nor moved and
 * threads can share one descriptor.
 */
#include "readat.h"

#include <cerrno>
#include <sys/types.h>
#include <unistd.h>

std::size_t readAt(int fd, void* buf, std::size_t n, std::size_t offset, int* error) {
    auto* bytes = static_cast<char*>(buf);
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, bytes + got, n - got, off_t(offset + got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0 && error)
            *error = errno;
        // Zero is the end of the file; `error` stays untouched.
        if (r <= 0)
            break;
        got += std::size_t(r);
    }
    return got;
}
