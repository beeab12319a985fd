#pragma once
// An owned array of points, allocated once to its exact size and not zero-filled
// (the loaders overwrite every record).

#include "records.h"

#include <cstddef>
#include <memory>
#include <new>
#include <span>

class PointArray {
public:
    PointArray() = default;
    // Raw storage: FieldPoint is an aggregate of doubles (an implicit-lifetime type), so its
    // records exist as soon as the storage does, without running the member initialisers.
    explicit PointArray(std::size_t n)
        : m_data(n ? static_cast<FieldPoint*>(::operator new(n * sizeof(FieldPoint))) : nullptr),
          m_size(n) {}

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    FieldPoint* data() { return m_data.get(); }
    const FieldPoint* data() const { return m_data.get(); }
    FieldPoint& operator[](std::size_t i) { return m_data.get()[i]; }
    const FieldPoint& operator[](std::size_t i) const { return m_data.get()[i]; }
    std::span<FieldPoint> span() { return {m_data.get(), m_size}; }
    std::span<const FieldPoint> span() const { return {m_data.get(), m_size}; }
    FieldPoint* begin() { return m_data.get(); }
    FieldPoint* end() { return m_data.get() + m_size; }
    const FieldPoint* begin() const { return m_data.get(); }
    const FieldPoint* end() const { return m_data.get() + m_size; }

private:
    struct Release {
        void operator()(FieldPoint* p) const { ::operator delete(p); }
    };
    std::unique_ptr<FieldPoint, Release> m_data;
    std::size_t m_size = 0;
};
