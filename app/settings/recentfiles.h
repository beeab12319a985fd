#pragma once
// The list of the files opened last, newest first, and its section of the settings file.
// Toolkit-free.

#include <string>
#include <vector>

class TIniFile;

inline constexpr std::size_t kRecentFilesMax = 8;

// Puts `path` at the front; an equal entry further down goes, and the list keeps at most `max`
// entries. An empty path changes nothing.
void addRecentFile(std::vector<std::string>& list, const std::string& path,
                   std::size_t max = kRecentFilesMax);

// Removes every entry equal to `path`; true when one was there.
bool removeRecentFile(std::vector<std::string>& list, const std::string& path);

// Section "RecentFiles", keys "File1" (newest) .. "File8". Reading skips empty and repeated
// entries and keeps at most eight; writing replaces what the section held (and adds no section
// for an empty list).
std::vector<std::string> readRecentFiles(const TIniFile& ini);
void writeRecentFiles(TIniFile& ini, const std::vector<std::string>& list);
