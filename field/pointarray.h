#pragma once
// An owned array of points, allocated once to its exact size and not zero-filled
// (the loaders overwrite every record).

#include "records.h"

#include <cstddef>
#include <span>
#include <utility>

class PointArray {
public:
    PointArray() = default;
    // Raw storage: FieldPoint is an aggregate of doubles (an implicit-lifetime type), so its
    // records exist as soon as the storage does, without running the member initialisers.
    // Throws std::bad_alloc when the memory cannot be had.
    explicit PointArray(std::size_t n);
    ~PointArray() { release(); }
    PointArray(PointArray&& o) noexcept
        : m_data(std::exchange(o.m_data, nullptr)), m_size(std::exchange(o.m_size, 0)),
          m_mapped(std::exchange(o.m_mapped, 0)) {}
    PointArray& operator=(PointArray&& o) noexcept {
        if (this != &o) {
            release();
            m_data = std::exchange(o.m_data, nullptr);
            m_size = std::exchange(o.m_size, 0);
            m_mapped = std::exchange(o.m_mapped, 0);
        }
        return *this;
    }
    // Keeps the first min(n, size()) records; the others are raw storage. Growing a big array
    // moves its pages without copying them; shrinking gives the pages beyond the end back.
    void resize(std::size_t n);

    PointArray(const PointArray&) = delete;
    PointArray& operator=(const PointArray&) = delete;

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    FieldPoint* data() { return m_data; }
    const FieldPoint* data() const { return m_data; }
    FieldPoint& operator[](std::size_t i) { return m_data[i]; }
    const FieldPoint& operator[](std::size_t i) const { return m_data[i]; }
    std::span<FieldPoint> span() { return {m_data, m_size}; }
    std::span<const FieldPoint> span() const { return {m_data, m_size}; }
    FieldPoint* begin() { return m_data; }
    FieldPoint* end() { return m_data + m_size; }
    const FieldPoint* begin() const { return m_data; }
    const FieldPoint* end() const { return m_data + m_size; }

    // Whether the array lives in a mapping of its own that asks for huge pages (big arrays).
    bool hugePages() const { return m_mapped != 0; }

private:
    void release() noexcept;
    FieldPoint* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_mapped = 0; // bytes of the mapping, or 0 for the heap
};
