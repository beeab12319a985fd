/*
 * Picks a folder for temporary files: the program's own when a probe file can be created there,
 * else a cache folder found through the user's environment.
 */
#include "workfolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

bool folderWritable(const std::string& folder) {
    if (folder.empty())
        return false;
    std::string probe = (fs::path(folder) / ".vireo-write-XXXXXX").string();
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

std::string userWorkFolder() {
    fs::path base;
    // A relative XDG_CACHE_HOME is passed over in favour of HOME, so the folder does not depend on
    // the current directory.
    if (const char* c = std::getenv("XDG_CACHE_HOME"); c && *c == '/')
        base = c;
    else if (const char* h = std::getenv("HOME"); h && *h)
        base = fs::path(h) / ".cache";
    else
        return {};
    const fs::path dir = base / "vireo";
    std::error_code ec;
    fs::create_directories(dir, ec);
    // create_directories() returns false for a folder that already exists, so the folder itself is
    // tested instead.
    return fs::is_directory(dir, ec) ? dir.string() : std::string();
}

std::string workFolder(const std::string& programDir) {
    if (folderWritable(programDir))
        return programDir;
    const std::string user = userWorkFolder();
    return user.empty() ? programDir : user;
}
