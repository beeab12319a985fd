/*
 * Estimates the memory a load may take as the smallest of several bounds. A bound that is
 * unlimited or cannot be read becomes UINT64_MAX and so drops out of the minimum. The cap is the
 * only state kept between calls; the other figures are read afresh each time, and nothing is
 * reserved, so an answer can go stale.
 */
#include "memory.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/resource.h>

namespace {

std::atomic<uint64_t> g_cap{0};

// A field of /proc/meminfo in bytes, or -1 when it is not there.
int64_t meminfoField(const char* text, const char* key) {
    const char* at = std::strstr(text, key);
    if (!at)
        return -1;
    at += std::strlen(key);
    // from_chars does not skip leading spaces, so the padding after the key has to go first.
    while (*at == ' ')
        ++at;
    int64_t kb = 0;
    const auto r = std::from_chars(at, at + std::strlen(at), kb);
    // The figure is in units of 1024 bytes: 2048 gives 2097152.
    return r.ec == std::errc() ? kb * 1024 : -1;
}

uint64_t systemAvailable() {
    std::FILE* f = std::fopen("/proc/meminfo", "re");
    if (!f)
        return UINT64_MAX;
    char text[8192];
    // One byte is held back for the terminator that strstr and strlen rely on.
    const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = '\0';
    const int64_t avail = meminfoField(text, "MemAvailable:");
    const int64_t swap = meminfoField(text, "SwapFree:");
    if (avail < 0)
        return UINT64_MAX;
    // A missing SwapFree is -1 and counts as no swap.
    return uint64_t(avail) + uint64_t(std::max<int64_t>(swap, 0));
}

uint64_t limitOf(int resource) {
    rlimit r{};
    if (::getrlimit(resource, &r) != 0 || r.rlim_cur == RLIM_INFINITY)
        return UINT64_MAX;
    return uint64_t(r.rlim_cur);
}

} // namespace

uint64_t availableMemory() {
    uint64_t bytes = std::min({systemAvailable(), limitOf(RLIMIT_AS), limitOf(RLIMIT_DATA)});
    if (const uint64_t cap = g_cap.load())
        bytes = std::min(bytes, cap);
    return bytes;
}

bool memoryFits(uint64_t bytes) {
    return bytes <= availableMemory();
}

void setMemoryCap(uint64_t bytes) {
    g_cap = bytes;
}

std::string byteCountText(uint64_t bytes) {
    if (bytes < 1000)
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    static const char* const kUnits[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
    double v = double(bytes) / 1000;
    int unit = 0;
    // The unit bound keeps the index inside kUnits.
    while (v >= 1000 && unit < 5) {
        v /= 1000;
        ++unit;
    }
    // Rounded down: the figure never claims more than there is.
    const bool tenths = v < 10;
    // 1990 bytes give 1.99, then 19 tenths, hence "1.9 kB"; 343900 bytes give "343 kB".
    v = tenths ? std::floor(v * 10) / 10 : std::floor(v);
    char buf[32];
    const auto r =
        std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, tenths ? 1 : 0);
    return std::string(buf, r.ptr) + " " + kUnits[unit];
}
