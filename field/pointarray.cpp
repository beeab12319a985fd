#include "pointarray.h"

#include <cstdint>
#include <new>

#include <sys/mman.h>

namespace {

// Arrays from this size on get a mapping of their own in huge pages where the system has them
// (transparent huge pages, "madvise" or "always"): a load then spends its time copying the
// data, not in hundreds of thousands of page faults for fresh 4 kB pages.
constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kMappedFrom = 4 * kHugePage;

} // namespace

PointArray::PointArray(std::size_t n) : m_size(n) {
    if (n == 0)
        return;
    if (n > SIZE_MAX / sizeof(FieldPoint))
        throw std::bad_alloc();
    const std::size_t bytes = n * sizeof(FieldPoint);
    if (bytes < kMappedFrom) {
        m_data = static_cast<FieldPoint*>(::operator new(bytes));
        return;
    }
    // Round up to whole huge pages and map one more, so that the array can start on a huge
    // page boundary; the ends beyond it are given back.
    const std::size_t size = (bytes + kHugePage - 1) / kHugePage * kHugePage;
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
    m_data = reinterpret_cast<FieldPoint*>(start);
    m_mapped = size;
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
