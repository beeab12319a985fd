/*
 * A stale entry is recognised by its name alone: removeStaleOwned walks one folder, ownerOfName
 * parses the process id out of each name, and processGone decides whether the entry may go.
 */
#include "stalefiles.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

bool processGone(pid_t pid) {
    // kill takes zero and negative ids as process groups, so they are ruled out first; signal 0
    // tests existence without delivering anything.
    return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

std::string ownedPrefix(const std::string& prefix) {
    return prefix + std::to_string(::getpid()) + "-";
}

pid_t ownerOfName(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return 0;
    const char* a = name.data() + prefix.size();
    const char* e = name.data() + name.size();
    long long pid = 0;
    const auto r = std::from_chars(a, e, pid);
    // Digits must be followed by '-' or '.': after the prefix, "123-ab" gives 123, while "123" and
    // "-5-ab" give 0, which removeStaleOwned skips.
    if (r.ec != std::errc() || r.ptr == a || r.ptr == e || (*r.ptr != '-' && *r.ptr != '.') ||
        pid <= 0 || pid > 0x7fffffff)
        return 0;
    return pid_t(pid);
}

int removeStaleOwned(const std::string& dir, const std::string& prefix) {
    int removed = 0;
    std::error_code ec;
    fs::directory_iterator it(dir.empty() ? fs::path(".") : fs::path(dir), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const pid_t owner = ownerOfName(it->path().filename().string(), prefix);
        if (owner == 0 || owner == ::getpid() || !processGone(owner))
            continue;
        std::error_code rm;
        // symlink_status: a link at such a name goes, never what it points to.
        if (fs::is_directory(fs::symlink_status(it->path(), rm)))
            fs::remove_all(it->path(), rm);
        else
            fs::remove(it->path(), rm);
        if (!rm)
            ++removed;
    }
    return removed;
}
