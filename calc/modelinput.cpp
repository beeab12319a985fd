/*
 * Opens a path, checks what kind of file it turned out to be, and reads a whole file into memory
 * up to a limit. The reader goes through the opener, which hands over a descriptor only when it
 * reports Opened; the caller must then close it. Text reaches the caller only after a complete
 * read.
 */
#include "modelinput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::string sizeText(std::size_t bytes) {
    if (bytes % (std::size_t(1) << 20) == 0)
        return std::to_string(bytes >> 20) + " MB";
    return std::to_string(bytes) + " bytes";
}

} // namespace

ModelInput openModelInput(const std::string& path, int& fd, std::string& error) {
    fd = -1;
    // Not blocking on open: a FIFO without a writer is refused below instead of waited for.
    const int f = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (f < 0) {
        // Saved at once, because later calls may change errno.
        const int err = errno;
        if (err == ENOENT)
            return ModelInput::Missing;
        error = path + ": cannot be read: " + std::strerror(err);
        return ModelInput::Refused;
    }
    // Asks about the open descriptor rather than the path, so the answer holds for the very file
    // that will be read.
    struct stat st {};
    if (::fstat(f, &st) != 0) {
        error = path + ": cannot be read: " + std::strerror(errno);
        ::close(f);
        return ModelInput::Refused;
    }
    if (!S_ISREG(st.st_mode)) {
        error =
            path + (S_ISDIR(st.st_mode)
                        ? std::string(": is a directory")
                        : std::string(": is not a regular file (a pipe, a device or a socket)"));
        ::close(f);
        return ModelInput::Refused;
    }
    // Non-blocking mode was only needed for the open; the other status flags are kept.
    const int flags = ::fcntl(f, F_GETFL);
    if (flags >= 0)
        ::fcntl(f, F_SETFL, flags & ~O_NONBLOCK);
    fd = f;
    return ModelInput::Opened;
}

bool readBoundedFile(const std::string& path, std::size_t limit, std::string& text,
                     std::string& error) {
    int fd = -1;
    switch (openModelInput(path, fd, error)) {
    case ModelInput::Missing:
        error = path + ": no such file";
        return false;
    case ModelInput::Refused:
        return false;
    case ModelInput::Opened:
        break;
    }
    std::string out;
    char buf[1 << 16];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = path + ": cannot be read: " + std::strerror(errno);
            ok = false;
            break;
        }
        if (n == 0)
            break;
        // Counted while reading and tested before appending, so the text never grows past the
        // limit even if the file does. With a limit of 16777216, a file of exactly that size
        // passes and one byte more is refused as larger than 16 MB.
        if (out.size() + std::size_t(n) > limit) {
            error = path + ": larger than " + sizeText(limit) + ", more than a NEC-2 deck holds";
            ok = false;
            break;
        }
        out.append(buf, std::size_t(n));
    }
    ::close(fd);
    if (ok)
        text = std::move(out);
    return ok;
}
