/*
 * Keeps a list of paths with the newest first and maps it to numbered keys of the settings file.
 * Adding and removing work on the caller's vector alone; writeRecentFiles changes only the text
 * held by the TIniFile, so the caller still has to run UpdateFile to save it.
 */
#include "recentfiles.h"

#include "inifile.h"

#include <algorithm>

namespace {

constexpr const char* kSection = "RecentFiles";

std::string key(std::size_t i) {
    return "File" + std::to_string(i + 1);
}

} // namespace

void addRecentFile(std::vector<std::string>& list, const std::string& path, std::size_t max) {
    if (path.empty())
        return;
    // Taking the path out first makes reopening a file a move to the front and not a second entry.
    removeRecentFile(list, path);
    list.insert(list.begin(), path);
    if (list.size() > max)
        list.resize(max);
}

bool removeRecentFile(std::vector<std::string>& list, const std::string& path) {
    const auto before = list.size();
    list.erase(std::remove(list.begin(), list.end(), path), list.end());
    return list.size() != before;
}

std::vector<std::string> readRecentFiles(const TIniFile& ini) {
    std::vector<std::string> list;
    for (std::size_t i = 0; i < kRecentFilesMax; ++i) {
        const std::string p = ini.ReadString(kSection, key(i), "");
        if (!p.empty() && std::find(list.begin(), list.end(), p) == list.end())
            list.push_back(p);
    }
    return list;
}

void writeRecentFiles(TIniFile& ini, const std::vector<std::string>& list) {
    if (list.empty() && !ini.SectionExists(kSection))
        return; // a settings file that never had recent files stays without the section
    // All the keys are written, so a shorter list clears old entries: with three paths, File4 to
    // File8 become empty.
    for (std::size_t i = 0; i < kRecentFilesMax; ++i) {
        const std::string p = i < list.size() ? list[i] : std::string();
        // A name with a line break cannot be stored; its key stays empty.
        if (!ini.WriteString(kSection, key(i), p))
            ini.WriteString(kSection, key(i), "");
    }
}
