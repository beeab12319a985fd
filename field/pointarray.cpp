#include "pointarray.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include <sys/mman.h>

namespace {

// Arrays from this size on get a mapping of their own in huge pages where the system has them
// (transparent huge pages, "madvise" or "always"): a load then spends its time copying the
// data, not in hundreds of thousands of page faults for fresh 4 kB pages.
constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kMappedFrom = 4 * kHugePage;

std::size_t wholeHugePages(std::size_t bytes) {
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

// `bytes` rounded up to whole huge pages, mapped on a huge page boundary; throws bad_alloc.
void* mapAligned(std::size_t bytes, std::size_t& size) {
    // Map one huge page more, so that the array can start on a huge page boundary; the ends
    // beyond it are given back.
    size = wholeHugePages(bytes);
    void* p = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                     -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    auto* base = static_cast<char*>(p);
    const auto addr = reinterpret_cast<std::uintptr_t>(base);
    char* start = base + (kHugePage - addr % kHugePage) % kHugePage;
    if (start > base)
        ::munmap(base, std::size_t(start - base));
    if (char* end = start + size; end < base + size + kHugePage)
        ::munmap(end, std::size_t(base + size + kHugePage - end));
    ::madvise(start, size, MADV_HUGEPAGE); // a hint: without huge pages it is plain memory
    return start;
}

std::size_t bytesFor(std::size_t n) {
    if (n > SIZE_MAX / sizeof(FieldPoint) - kHugePage)
        throw std::bad_alloc();
    return n * sizeof(FieldPoint);
}

} // namespace

PointArray::PointArray(std::size_t n) : m_size(n) {
    if (n == 0)
        return;
    const std::size_t bytes = bytesFor(n);
    if (bytes < kMappedFrom) {
        m_data = static_cast<FieldPoint*>(::operator new(bytes));
        return;
    }
    m_data = static_cast<FieldPoint*>(mapAligned(bytes, m_mapped));
}

void PointArray::resize(std::size_t n) {
    if (n == m_size)
        return;
    const std::size_t bytes = n ? bytesFor(n) : 0;
    if (m_mapped && bytes >= kMappedFrom && bytes <= m_mapped) {
        // Within the mapping: the pages beyond the new end are given back.
        const std::size_t keep = wholeHugePages(bytes);
        if (keep < m_mapped)
            ::munmap(reinterpret_cast<char*>(m_data) + keep, m_mapped - keep);
        m_mapped = keep;
        m_size = n;
        return;
    }
    if (m_mapped && bytes > m_mapped) {
        // The pages move to a bigger mapping; nothing is copied.
        std::size_t size = 0;
        void* to = mapAligned(bytes, size);
        if (::mremap(m_data, m_mapped, m_mapped, MREMAP_MAYMOVE | MREMAP_FIXED, to) == MAP_FAILED) {
            ::munmap(to, size);
            throw std::bad_alloc();
        }
        m_data = static_cast<FieldPoint*>(to);
        m_mapped = size;
        m_size = n;
        return;
    }
    PointArray bigger(n);
    if (const std::size_t kept = std::min(n, m_size))
        std::memcpy(static_cast<void*>(bigger.m_data), m_data, kept * sizeof(FieldPoint));
    *this = std::move(bigger);
}

void PointArray::release() noexcept {
    if (!m_data)
        return;
    if (m_mapped)
        ::munmap(m_data, m_mapped);
    else
        ::operator delete(m_data);
    m_data = nullptr;
    m_size = 0;
    m_mapped = 0;
}
