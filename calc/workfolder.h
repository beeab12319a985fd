#pragma once
// Where the program keeps its temporary result and request ("temp.vrd", "temp.vrdt"): beside
// the program when that folder can be written, else in a folder of the user's own.

#include <string>

// True when a file can be made in `folder` (tried, not guessed from the mode bits).
bool folderWritable(const std::string& folder);

// The user's folder for the program's temporary files: $XDG_CACHE_HOME/vireo, else
// $HOME/.cache/vireo (made when missing); "" when neither can be made.
std::string userWorkFolder();

// `programDir` when it can be written, else userWorkFolder() (or `programDir` when that fails
// too, so that the failure names the program's folder).
std::string workFolder(const std::string& programDir);
