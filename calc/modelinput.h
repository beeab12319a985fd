#pragma once
// Opening an antenna model or a NEC-2 deck for reading: never waiting on a FIFO, regular files
// only, and a bound on the size of a deck. The solver reads the same path afterwards, so anything
// that is not a plain file (a folder, a pipe, a device) is refused before a run starts.

#include <cstddef>
#include <string>

enum class ModelInput {
    Opened,  // `fd` is open for reading (blocking), on a regular file
    Missing, // no file of that name
    Refused, // `error` names the path and the reason
};

// Opens `path` without blocking on the open, checks that it is a regular file and returns a
// blocking descriptor. "PATH: is a directory", "PATH: cannot be read: Permission denied",
// "PATH: is not a regular file (a pipe, a device or a socket)".
ModelInput openModelInput(const std::string& path, int& fd, std::string& error);

// The largest NEC-2 deck that is read: a deck is text of a few thousand cards.
inline constexpr std::size_t kMaxDeckBytes = std::size_t(16) << 20;

// Reads the whole of a regular file of at most `limit` bytes into `text`; a larger one is refused
// with a message naming the bound. Missing files are refused as "PATH: no such file".
bool readBoundedFile(const std::string& path, std::size_t limit, std::string& text,
                     std::string& error);
