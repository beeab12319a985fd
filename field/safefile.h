#pragma once
// Replacing a file so that a failed or interrupted save never destroys the old one.
//
//     SafeFile f(path);
//     if (!f.open(error)) ...
//     f.write(bytes, n); ...          // or write to f.fd() directly
//     if (!f.commit(error)) ...       // the old file is whole unless commit returns true
//
// The new content goes to an unnamed temporary file (O_TMPFILE) in the target's folder where the
// file system allows, otherwise to a hidden temporary file beside the target, locked while it is
// written; a later save of the same target removes such files left by a save that was killed.
// Commit syncs the file, renames it over the target and syncs the folder. A target that is a
// symbolic link is written through to the file it points to; an existing file keeps its mode
// (and owner, where allowed). Errors are one line naming the file and the system's reason.

#include <cstddef>
#include <string>
#include <string_view>

class SafeFile {
public:
    enum class Temporary {
        Auto,  // unnamed where the file system allows, else named
        Named, // always a named temporary beside the target (tests)
    };
    // Whether commit waits until the file and its folder are on the disk. A sync can wait
    // seconds behind other processes' writeback, so a batch of files the user can make again
    // (the frames of an animation) is written without and its folder synced once at the end
    // (syncFolder). Unsynced, a crash soon after may leave such a file empty or the old one in
    // place, never a mix of both.
    enum class Sync {
        Each,  // file and folder synced by commit
        Later, // the caller syncs the folder once the batch is written
    };

    explicit SafeFile(std::string path, Temporary temporary = Temporary::Auto,
                      Sync sync = Sync::Each);
    ~SafeFile(); // discards what was written unless committed
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    // Creates the temporary file. False with a message when the target cannot be written (its
    // folder is missing or closed to us, it is a folder or not a regular file).
    bool open(std::string& error);

    // Appends bytes. A failure is remembered and reported by commit.
    bool write(const void* data, std::size_t size);
    bool write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }

    // The temporary file's descriptor, for writers that need one (-1 before open). Whoever
    // writes to it directly reports failures with fail().
    int fd() const { return m_fd; }
    void fail(int err);

    // Puts the new content in place. On failure the old file is untouched, the temporary file
    // is removed and `error` holds the reason.
    bool commit(std::string& error);

    // Drops what was written; the old file stays as it was.
    void discard();

    const std::string& path() const { return m_path; }
    // The file that is replaced: the path with symbolic links followed.
    const std::string& target() const { return m_target; }
    // The name of the named temporary file in use, empty for an unnamed one (tests).
    const std::string& temporaryName() const { return m_tempName; }

private:
    bool flush();
    bool writeRaw(const char* data, std::size_t size);
    std::string message(const std::string& what, int err) const;

    std::string m_path, m_target, m_dir, m_tempName;
    Temporary m_temporary;
    Sync m_sync;
    int m_fd = -1;
    int m_dirFd = -1;
    bool m_unnamed = false;
    int m_error = 0; // first errno of a failed write
    // The old file's setuid, setgid and sticky bits with its permissions: a write by a process
    // without CAP_FSETID clears the first two, so they are set again once the data is written.
    unsigned m_specialMode = 0;
    std::string m_buffer;
};

// The whole save in one call: writes `bytes` to `path` as SafeFile does.
bool writeFileSafely(const std::string& path, std::string_view bytes, std::string& error,
                     SafeFile::Sync sync = SafeFile::Sync::Each);

// Puts what was written into the folder `dir` (and renamed there) on the disk: the end of a
// batch written with SafeFile::Sync::Later. File systems that cannot sync a folder (EINVAL) are
// not an error; false with a message naming the folder on a real failure.
bool syncFolder(const std::string& dir, std::string& error);

// The prefix of the named temporary files of a target: "." + the file's name + ".vireo-".
std::string safeFileTemporaryPrefix(const std::string& fileName);
