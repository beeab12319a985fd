#pragma once
// How much memory a load may still take, checked before a large allocation so that a file
// that does not fit is a message, not an abort or the out-of-memory killer.

#include <cstdint>
#include <string>

// Bytes that can be allocated now: the system's available memory and free swap, less under an
// address-space or data-size limit, and no more than the cap set below.
uint64_t availableMemory();

// True when `bytes` more fit in availableMemory().
bool memoryFits(uint64_t bytes);

// Caps what availableMemory() reports (0: no cap). For tests and for users who want a bound.
void setMemoryCap(uint64_t bytes);

// A byte count for messages, in decimal units: "512 bytes", "1.5 kB", "343 GB".
std::string byteCountText(uint64_t bytes);
