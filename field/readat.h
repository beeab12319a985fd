#pragma once
// Reading a stretch of a file by position, from any thread.

#include <cstddef>

// Reads [offset, offset + n) of the open file `fd` into `buf`, again after a signal and after a
// short read. Returns the bytes read: all n, or fewer at the end of the file or at an error,
// when `error` (if given) is set to the error's errno (and is left alone otherwise).
std::size_t readAt(int fd, void* buf, std::size_t n, std::size_t offset, int* error = nullptr);
