/*
 * Replaces a file in one step: the bytes go to a temporary file in the target's own folder, which
 * is renamed over the target once complete, so a reader finds the old contents or the new. The
 * calls run open, write as often as needed, then commit. The first write error stays in m_error
 * and makes commit fail, and discard, run by the destructor too, drops a save that was not
 * committed. Under Sync::Later commit syncs neither file nor folder; syncFolder then syncs the
 * folder once for a batch.
 */
#include "safefile.h"

#include <cerrno>
#include <cstring>
#include <random>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kBufferSize = 1 << 20;
constexpr int kMaxLinks = 40;

// "a/b/c" gives "a/b", "/c" gives "/" and a bare "c" gives ".".
std::string parentOf(const std::string& p) {
    const auto slash = p.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return p.substr(0, slash);
}

std::string baseOf(const std::string& p) {
    const auto slash = p.find_last_of('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// Follows symbolic links until a name that is not one (it need not exist). 0 or an errno.
int resolveLinks(std::string path, std::string& out) {
    // Forty links in a row still resolve, since the last pass only has to find a name that is no
    // link; one more ends in ELOOP.
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            out = path;
            return 0;
        }
        // One byte more than the link's length: readlink cuts silently, so a filled buffer means
        // the link did not fit. Some file systems report size 0, hence the 255.
        std::string link(std::size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n < 0)
            return errno;
        if (std::size_t(n) >= link.size())
            return ENAMETOOLONG;
        link.resize(std::size_t(n));
        if (link.empty())
            return ENOENT;
        // A relative link counts from the folder that holds it: /a/b pointing to c/d becomes
        // /a/c/d.
        path = link[0] == '/' ? link : parentOf(path) + "/" + link;
    }
    return ELOOP;
}

std::string randomSuffix() {
    static constexpr char kChars[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // One generator per thread needs no lock. Names may still collide; the callers retry on
    // EEXIST.
    thread_local std::mt19937_64 rng{std::random_device{}()};
    std::string s(8, 'x');
    for (char& c : s)
        c = kChars[rng() % (sizeof kChars - 1)];
    return s;
}

bool hasPrefix(const char* name, const std::string& prefix) {
    return std::strncmp(name, prefix.c_str(), prefix.size()) == 0;
}

// Removes the named temporary files of `fileName` whose writer is gone: a live writer holds a
// lock on its file, so any that can be locked belongs to a save that was killed.
void removeStaleTemporaries(int dirFd, const std::string& fileName) {
    const std::string prefix = safeFileTemporaryPrefix(fileName);
    // closedir closes the descriptor it was given, so the scan gets a duplicate and dirFd stays
    // usable. The two share one read position, hence the rewind.
    const int scanFd = ::dup(dirFd);
    if (scanFd < 0)
        return;
    DIR* dir = ::fdopendir(scanFd);
    if (!dir) {
        ::close(scanFd);
        return;
    }
    ::rewinddir(dir);
    while (const dirent* e = ::readdir(dir)) {
        if (!hasPrefix(e->d_name, prefix))
            continue;
        // O_NONBLOCK keeps a FIFO of a matching name from hanging the open, and O_NOFOLLOW refuses
        // a link.
        const int fd = ::openat(dirFd, e->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(dirFd, e->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

// commit can give an unnamed file its name only through this folder, so open asks before creating
// one.
bool procFdAvailable() {
    return ::access("/proc/self/fd", X_OK) == 0;
}

} // namespace

// Creation and stale file removal both build on this prefix and must agree: "a.vrd" gives
// ".a.vrd.vireo-", followed by eight random characters.
std::string safeFileTemporaryPrefix(const std::string& fileName) {
    return "." + fileName + ".vireo-";
}

SafeFile::SafeFile(std::string path, Temporary temporary, Sync sync)
    : m_path(std::move(path)), m_temporary(temporary), m_sync(sync) {}

SafeFile::~SafeFile() {
    discard();
}

std::string SafeFile::message(const std::string& what, int err) const {
    return m_path + ": " + what + " (" + std::strerror(err) + ")";
}

bool SafeFile::open(std::string& error) {
    discard();
    m_error = 0;
    if (m_path.empty()) {
        error = "cannot create a file without a name";
        return false;
    }
    // The rename must hit the file behind a link; renaming over m_path itself would replace the
    // link.
    if (const int err = resolveLinks(m_path, m_target)) {
        error = message("cannot follow the link", err);
        return false;
    }
    struct stat old;
    const bool haveOld = ::stat(m_target.c_str(), &old) == 0;
    if (haveOld && S_ISDIR(old.st_mode)) {
        error = message("cannot replace a folder", EISDIR);
        return false;
    }
    if (haveOld && !S_ISREG(old.st_mode)) {
        error = m_path + ": cannot replace it, it is not a regular file";
        return false;
    }
    m_dir = parentOf(m_target);
    // Creating, linking, renaming and syncing all go through this descriptor, so they stay in the
    // same folder even if its path changes meanwhile.
    m_dirFd = ::open(m_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_dirFd < 0) {
        error = message("cannot create the file", errno);
        return false;
    }
    const std::string name = baseOf(m_target);
    removeStaleTemporaries(m_dirFd, name);

    // An unnamed file vanishes with its last descriptor, so a killed save leaves nothing behind.
    // Where the file system refuses, m_fd stays negative and the loop below makes a named one.
    if (m_temporary == Temporary::Auto && procFdAvailable()) {
        m_fd = ::openat(m_dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        m_unnamed = m_fd >= 0;
    }
    int err = 0;
    for (int attempt = 0; m_fd < 0 && attempt < 100; ++attempt) {
        const std::string temp = safeFileTemporaryPrefix(name) + randomSuffix();
        m_fd = ::openat(m_dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0)
            m_tempName = temp;
        else if ((err = errno) != EEXIST)
            break;
    }
    if (m_fd < 0) {
        error = message("cannot create the file", err);
        discard();
        return false;
    }
    // Marks the temporary file as in use for removeStaleTemporaries of another save.
    ::flock(m_fd, LOCK_EX);
    // Owner before mode, because changing the owner can clear the set-uid and set-gid bits.
    if (haveOld) {
        struct stat now;
        if (::fstat(m_fd, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid))
            (void)::fchown(m_fd, old.st_uid, old.st_gid); // allowed for root only; best effort
        if (::fchmod(m_fd, old.st_mode & 07777) != 0) {
            error = message("cannot keep the file's permissions", errno);
            discard();
            return false;
        }
        // Writing can clear the special bits as well, so commit sets the mode again after the last
        // byte. 04755 is remembered; 0755 leaves m_specialMode at 0.
        if (old.st_mode & 07000)
            m_specialMode = old.st_mode & 07777;
    }
    return true;
}

// Keeps the first error, and turns 0 into EIO so that a nonzero m_error marks every failure.
void SafeFile::fail(int err) {
    if (m_error == 0)
        m_error = err ? err : EIO;
}

bool SafeFile::writeRaw(const char* p, std::size_t left) {
    while (left > 0 && m_error == 0) {
        const ssize_t n = ::write(m_fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of nothing counts as an error, otherwise the loop could spin forever.
        if (n <= 0) {
            fail(n < 0 ? errno : EIO);
            break;
        }
        p += n;
        left -= std::size_t(n);
    }
    return m_error == 0;
}

bool SafeFile::flush() {
    const bool ok = writeRaw(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
    return ok;
}

// True may only mean buffered: a disk error can surface at a later write or at commit.
bool SafeFile::write(const void* data, std::size_t size) {
    if (m_fd < 0) {
        fail(EBADF);
        return false;
    }
    if (m_error)
        return false;
    const char* bytes = static_cast<const char*>(data);
    if (m_buffer.size() + size <= kBufferSize) {
        m_buffer.append(bytes, size);
        return true;
    }
    if (!flush())
        return false;
    // The buffer is empty here, so order holds either way. With 900,000 bytes waiting, 200,000
    // more exceed 1,048,576: the old ones are flushed and the new ones buffered. A piece of a full
    // buffer's size or more is written without the copy.
    if (size < kBufferSize) {
        m_buffer.append(bytes, size);
        return true;
    }
    return writeRaw(bytes, size);
}

bool SafeFile::commit(std::string& error) {
    if (m_fd < 0) {
        error = message("cannot write the file", m_error ? m_error : EBADF);
        return false;
    }
    auto failWith = [&](const std::string& what, int err) {
        error = message(what, err);
        discard();
        return false;
    };
    if (!flush())
        return failWith("cannot write the file", m_error);
    if (m_specialMode && ::fchmod(m_fd, m_specialMode) != 0)
        return failWith("cannot keep the file's permissions", errno);
    // Before the rename, so that a crash cannot leave the target's name on contents that never
    // reached the disk.
    if (m_sync == Sync::Each && ::fsync(m_fd) != 0)
        return failWith("cannot write the file", errno);
    // linkat cannot replace an existing name, so the unnamed file first gets a temporary one for
    // the rename to move. The /proc entry is a link, hence AT_SYMLINK_FOLLOW.
    if (m_unnamed) {
        const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
        for (int attempt = 0; m_tempName.empty() && attempt < 100; ++attempt) {
            const std::string temp = safeFileTemporaryPrefix(baseOf(m_target)) + randomSuffix();
            if (::linkat(AT_FDCWD, self.c_str(), m_dirFd, temp.c_str(), AT_SYMLINK_FOLLOW) == 0)
                m_tempName = temp;
            else if (errno != EEXIST)
                return failWith("cannot create the file", errno);
        }
        if (m_tempName.empty())
            return failWith("cannot create the file", EEXIST);
    }
    if (::renameat(m_dirFd, m_tempName.c_str(), m_dirFd, baseOf(m_target).c_str()) != 0)
        return failWith("cannot replace the file", errno);
    m_tempName.clear(); // it is the target now
    // The rename is durable only once the folder is synced. Some file systems cannot sync a
    // folder at all (EINVAL); a real I/O error is reported.
    const int synced = m_sync == Sync::Later || ::fsync(m_dirFd) == 0 ? 0 : errno;
    discard();
    // False here does not mean the old file survives: the new contents are already in place.
    if (synced == EIO) {
        error = message("the file was replaced but its folder could not be synced", synced);
        return false;
    }
    return true;
}

// Can be called repeatedly, since everything released is reset. m_error stays for commit to
// report; open clears it.
void SafeFile::discard() {
    if (m_fd >= 0 && !m_tempName.empty() && m_dirFd >= 0)
        ::unlinkat(m_dirFd, m_tempName.c_str(), 0);
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_dirFd >= 0)
        ::close(m_dirFd);
    m_fd = m_dirFd = -1;
    m_tempName.clear();
    m_unnamed = false;
    m_specialMode = 0;
    m_buffer.clear();
}

bool writeFileSafely(const std::string& path, std::string_view bytes, std::string& error,
                     SafeFile::Sync sync) {
    SafeFile f(path, SafeFile::Temporary::Auto, sync);
    if (!f.open(error))
        return false;
    // The result can be ignored, as commit fails after a failed write.
    f.write(bytes);
    return f.commit(error);
}

bool syncFolder(const std::string& dir, std::string& error) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = dir + ": cannot open the folder (" + std::strerror(errno) + ")";
        return false;
    }
    // One journal commit for the whole batch. Not syncfs: that would wait for every other
    // process's writeback on the same disk too, which is the wait the batch avoids.
    const int err = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (err == 0 || err == EINVAL)
        return true;
    error = dir + ": cannot sync the folder (" + std::strerror(err) + ")";
    return false;
}
