#pragma once
// Scratch and temporary files that carry their owner's process id in their name
// ("PREFIX<pid>-XXXXXX" or "PREFIX<pid>.EXT"), so that what a killed run (SIGKILL, a power cut)
// left behind is known as stale by any later run: its owner is gone. Toolkit-free.

#include <string>
#include <sys/types.h>

// True when no process `pid` exists (a process of another user still counts as there).
bool processGone(pid_t pid);

// "PREFIX<pid of this process>-" : the start of a name this process owns.
std::string ownedPrefix(const std::string& prefix);

// The owner's process id of a name "PREFIX<pid>-..." or "PREFIX<pid>....", or 0 when the name
// is not of that form.
pid_t ownerOfName(const std::string& name, const std::string& prefix);

// Removes (a folder with its content) every entry of `dir` named "PREFIX<pid>-..." (or ".")
// whose owner
// is gone. Returns how many were removed; entries it cannot remove are left alone.
int removeStaleOwned(const std::string& dir, const std::string& prefix);
